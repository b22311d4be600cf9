#pragma once

#include <QString>
#include <QVariantList>

namespace terravol {

// The rows a grid shows and where its edits go: a SELECT with its bound values, the table its rows are
// stored in and that table's key column, which the SELECT must return. The SELECT names columns of that table
// only, as the table names them: a write answers them back as it stored them. The data-access classes make
// these; a window hands them to its GridModel and never writes the text itself.
struct GridSource
{
    QString select;
    QVariantList params;
    QString table;
    QString keyColumn;
};

} // namespace terravol
