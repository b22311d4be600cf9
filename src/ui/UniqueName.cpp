#include "ui/UniqueName.h"

namespace terravol {

std::optional<QString> freeName(const QString &wanted, NameCounter &counter,
                                const std::function<DbResult<bool>(const QString &name)> &taken)
{
    QString name = wanted;
    for (;;) {
        const DbResult<bool> inUse = taken(name);
        if (!inUse)
            return std::nullopt;
        if (!*inUse)
            return name;
        const bool atEnd = counter.value == NameCounter::kMost;
        if (atEnd && name == wanted + QString::number(counter.value))
            return std::nullopt;
        name = wanted + QString::number(counter.value);
        if (!atEnd)
            ++counter.value;
    }
}

} // namespace terravol
