#pragma once

#include <QMetaType>

namespace terravol {

// Whether values of the type are whole numbers: bound and written as 64-bit integers, typed and shown without
// decimals. A bool is one (0 or 1: the desktop file keeps truth values as integers, and the server reads "1"
// and "0" as integers and as truth values alike); a char is a character, written as text.
inline bool isWholeNumber(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Bool: return true;
    default: return false;
    }
}

} // namespace terravol
