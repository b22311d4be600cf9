#pragma once

#include <QString>

#include "ui/DataGrid.h"

class QWidget;

namespace terravol::test {

// The model a grid shows, as the grid's window set it.
inline GridModel *gridModelOf(const DataGrid *grid)
{
    return qobject_cast<GridModel *>(grid->model());
}

// Types into a cell of a grid as a user does: the cell becomes current, its editor opens and takes the text
// (replacing what it showed). The grid's window must be the active one. The row is written when the user
// moves on: call leaveTo (the focus goes to that widget) or press Enter in QApplication::focusWidget().
void typeIntoCell(DataGrid *grid, int row, const QString &column, const QString &text);
void leaveTo(QWidget *next);

} // namespace terravol::test
