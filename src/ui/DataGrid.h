#pragma once

#include <QHash>
#include <QPointer>
#include <QTableView>
#include <functional>

#include "data/GridModel.h"

namespace terravol {

// The grid of every grid window, over a GridModel. It hides the columns the model hides, writes the pending
// row when its current row changes and when it loses the focus, and tells a write the database refuses in
// front of its window (databaseFailureText), as it tells a row that another user changed or deleted since it
// was read (staleRowText, or the window's own words). Enter moves on: to the next editable column of the row, else
// to the first editable column of the next row; on the last row it emits enterPastLastRow instead, where a window
// adds a row when it should. However a cell is reached, its editor opens with its text selected, so that typing
// replaces it, and an open editor keeps its text while the model shows its row anew.
class DataGrid : public QTableView
{
    Q_OBJECT

public:
    DataGrid(const QString &objectName, QWidget *parent);

    using QTableView::edit;
    void setModel(QAbstractItemModel *model) override;
    // Makes the row current, in its first editable column (or the first shown one).
    void goToRow(int row);
    // The current row, or the first when no cell is current.
    int currentRowOrFirst() const;
    // Asked before an editor opens on a cell; false keeps the cell from being edited (the check shows its own
    // message).
    void setEditCheck(std::function<bool(const QModelIndex &cell)> check) { m_editCheck = std::move(check); }
    // Tells a row that another user changed or deleted since the grid read it, in place of the grid's own
    // staleRowText: for a window that may know more of what went with the row.
    void setStaleRowTeller(std::function<void(StaleRow what)> tell) { m_staleRowTeller = std::move(tell); }
    // The editors of these columns stop at length characters, what the columns hold.
    void limitText(const QStringList &columns, int length);
    // Hands an open editor's text to the model and writes the pending row, as leaving the grid does, so that
    // what was typed is stored before the window shows something else.
    void submitEdits();
    // A fixed height of at least `least` that shows whole rows under the header, none cut.
    void setHeightInWholeRows(int least);

signals:
    void enterPastLastRow();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void commitData(QWidget *editor) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) override;

private:
    void handOver(QWidget *editor);
    void fitWholeRows();
    static bool isEnter(const QKeyEvent *event);
    void moveOn();
    void applyHiddenColumns();
    void focusMoved(QWidget *from, QWidget *to);
    bool holds(const QWidget *widget) const;
    int nextEditableColumn(int row, int after) const;
    void limitEditor(QWidget *editor, int column) const;

    QPointer<GridModel> m_model;
    std::function<bool(const QModelIndex &cell)> m_editCheck;
    std::function<void(StaleRow what)> m_staleRowTeller;
    QHash<QString, int> m_textLengths; // by column name
    int m_wholeRowsLeast = 0;
    bool m_handingOver = false;
};

} // namespace terravol
