/*
 * Settles the names of grid rows: freeName() finds one for a new row, and OwnName judges a renamed
 * one. Both leave the lookup to a callback named taken and pass its failure on or tell it.
 */
#include "ui/UniqueName.h"

#include "data/ProjectSchema.h"
#include "platform/messages/MessageService.h"
#include "ui/DatabaseFailure.h"

namespace terravol {

DbResult<std::optional<QString>> freeName(const QString &wanted, NameCounter &counter,
                                          const std::function<DbResult<bool>(const QString &name)> &taken)
{
    QString name = wanted;
    for (;;) {
        const DbResult<bool> inUse = taken(name);
        if (!inUse)
            return inUse.error();
        if (!*inUse)
            return std::optional<QString>(name);
        // At the end the counter stays put, so its suffix is tried once; when that name is taken
        // too, it equals the current name and the loop ends.
        const bool atEnd = counter.value == NameCounter::kMost;
        if (atEnd && name == wanted + QString::number(counter.value))
            return std::optional<QString>();
        name = wanted + QString::number(counter.value);
        // Steps on as soon as a suffix is used: from 0, a taken "A" leads to "A0" and leaves the
        // counter at 1.
        if (!atEnd)
            ++counter.value;
    }
}

bool namesFit(const QStringList &names, MsgIcon icon)
{
    for (const QString &name : names) {
        if (name.size() > ProjectSchema::kNameLength) {
            showMessage(QStringLiteral("名称不能超过%1个字符").arg(ProjectSchema::kNameLength), icon);
            return false;
        }
    }
    return true;
}

bool OwnName::operator()(GridRowEdit &edit) const
{
    const QString name = edit.value(column).toString();
    // An unchanged name passes without the other checks or a lookup.
    if (name == edit.storedValue(column).toString())
        return true;
    if (name.trimmed().isEmpty()) {
        showMessage(emptyMessage, MsgIcon::Exclamation);
        return false;
    }
    if (!namesFit({name}))
        return false;
    const DbResult<bool> inUse = taken(name, edit.key());
    if (inUse && *inUse)
        showMessage(takenMessage.arg(name), MsgIcon::Exclamation);
    tellDatabaseFailure(inUse.error(), messageOwner());
    // A failed lookup refuses the name too, as it leaves open whether another row carries it.
    return inUse && !*inUse;
}

} // namespace terravol
