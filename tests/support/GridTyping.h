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

// Types the text key by key into whatever has the focus, as the keyboard does.
void typeKeys(const QString &text);
// Types into a cell of a grid as a user does: the cell becomes current, as a click makes it, and the text is
// typed there: its first key opens the cell's editor, which takes the keys in place of what the cell showed.
// The grid's window must be the active one. The row is written when the user moves on: call leaveTo (the
// focus goes to that widget) or press Enter in QApplication::focusWidget().
void typeIntoCell(DataGrid *grid, int row, const QString &column, const QString &text);
void leaveTo(QWidget *next);

} // namespace terravol::test
