#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace terravol {

// The key of each name among rows that carry a name and an id (line types, soil/rock classes): the first
// row of each name, as a lookup by name in the database finds it.
template<class Row> QHash<QString, qint64> idsByName(const QList<Row> &rows)
{
    QHash<QString, qint64> ids;
    for (const Row &row : rows)
        ids.insert(row.name, ids.value(row.name, row.id));
    return ids;
}

} // namespace terravol
