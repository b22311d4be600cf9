#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "data/DbResult.h"
#include "data/GridModel.h"
#include "platform/messages/MessageService.h"

namespace terravol {

// A window's counter of suffixed names: 0 when the program starts, never reset while it runs, and held to
// a 16-bit count, so it stops at 32767.
struct NameCounter
{
    static constexpr int kMost = 32767;
    int value = 0;
};

// The name a new row gets: the wanted name when no stored row carries it, else the wanted name followed by
// the digits of the counter, which moves on until a name no row carries turns up. None when the counter stands
// at its end and that name is taken too; the lookup's failure when it fails.
DbResult<std::optional<QString>> freeName(const QString &wanted, NameCounter &counter,
                                          const std::function<DbResult<bool>(const QString &name)> &taken);

// Whether the names fit their columns (ProjectSchema::kNameLength); when one is longer, the message (with the
// window's icon for its refused names) says how long a name may be.
bool namesFit(const QStringList &names, MsgIcon icon = MsgIcon::Exclamation);

// What a renamed row must keep: a name that is not empty (blanks alone count as empty), that fits its column,
// and that no other row carries. Refusals are shown with emptyMessage, the length message or takenMessage
// (its %1 the name); a failed lookup is told as a database failure. For the row check of a grid of named
// rows (GridModel::setRowCheck).
struct OwnName
{
    QString column;
    std::function<DbResult<bool>(const QString &name, qint64 exceptKey)> taken;
    QString emptyMessage;
    QString takenMessage;

    bool operator()(GridRowEdit &edit) const;
};

} // namespace terravol
