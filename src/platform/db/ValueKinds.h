#pragma once

#include <QMetaType>

namespace terravol {

// Whether values of the type are whole numbers: bound and written as 64-bit integers, typed and shown without
// decimals. A bool is one (0 or 1: the desktop file keeps truth values as integers, and the server reads "1"
// and "0" as integers and as truth values alike), and so are signed char and unsigned char, the 8-bit integers
// (qint8, quint8). A plain char is a character and is written as text, which is what a char column holds on
// both engines (CHAR gives a file's column text affinity; the server's char(n) is a text of n characters). No
// value read from either engine has a char type: those come only from the program's own values.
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
