#include "ui/DataGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QScopedValueRollback>

#include <algorithm>

#include "data/GridModel.h"
#include "ui/ChangedMeanwhile.h"
#include "ui/DatabaseFailure.h"

namespace terravol {

DataGrid::DataGrid(const QString &objectName, QWidget *parent) : QTableView(parent)
{
    setObjectName(objectName);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked
                    | QAbstractItemView::EditKeyPressed);
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    connect(qApp, &QApplication::focusChanged, this, &DataGrid::focusMoved);
}

void DataGrid::setModel(QAbstractItemModel *model)
{
    m_model = qobject_cast<GridModel *>(model);
    QTableView::setModel(model);
    if (!m_model)
        return;
    connect(m_model, &QAbstractItemModel::modelReset, this, &DataGrid::applyHiddenColumns);
    connect(m_model, &QAbstractItemModel::headerDataChanged, this, &DataGrid::applyHiddenColumns);
    // After the view's own handler, which hands an open editor's text to the row being left.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, m_model,
            [this] { passOver(m_model->submitPending()); });
    // Every write of the grid, whoever asks for it, is refused through here: told once, whatever the caller.
    connect(m_model, &GridModel::writeRefused, this,
            [this](int, const DbError &error) { tellDatabaseFailure(error, window()); });
    connect(m_model, &GridModel::staleWriteRefused, this, [this](StaleRow what) {
        if (m_staleRowTeller)
            m_staleRowTeller(what);
        else
            WindowMessages(window()).show({staleRowText(what), MsgIcon::Exclamation});
    });
    applyHiddenColumns();
}

void DataGrid::applyHiddenColumns()
{
    for (int column = 0; column < m_model->columnCount(); ++column)
        setColumnHidden(column, m_model->isHidden(column));
}

bool DataGrid::holds(const QWidget *widget) const
{
    return widget && (widget == this || isAncestorOf(widget));
}

// A focus leaving the grid (for a button, another window, or none) writes the pending row; an editor that
// was open has handed over its text by then.
void DataGrid::focusMoved(QWidget *from, QWidget *to)
{
    if (m_model && holds(from) && !holds(to))
        passOver(m_model->submitPending()); // told through writeRefused
}

int DataGrid::nextEditableColumn(int row, int after) const
{
    for (int column = after + 1; column < m_model->columnCount(); ++column) {
        if (!isColumnHidden(column) && (m_model->flags(m_model->index(row, column)) & Qt::ItemIsEditable))
            return column;
    }
    return -1;
}

void DataGrid::goToRow(int row)
{
    if (!m_model || row < 0 || row >= m_model->rowCount())
        return;
    int column = nextEditableColumn(row, -1);
    for (int shown = 0; column < 0 && shown < m_model->columnCount(); ++shown)
        if (!isColumnHidden(shown))
            column = shown;
    setCurrentIndex(m_model->index(row, std::max(column, 0)));
}

int DataGrid::currentRowOrFirst() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : 0;
}

void DataGrid::submitEdits()
{
    if (QWidget *editor = indexWidget(currentIndex()); editor && state() == QAbstractItemView::EditingState)
        handOver(editor);
    if (m_model)
        passOver(m_model->submitPending()); // told through writeRefused
}

void DataGrid::limitText(const QStringList &columns, int length)
{
    for (const QString &column : columns)
        m_textLengths.insert(column.toUpper(), length);
}

void DataGrid::setHeightInWholeRows(int least)
{
    m_wholeRowsLeast = least;
    fitWholeRows();
}

// The header's height is known for sure only once the grid is shown, with the fonts its texts take.
void DataGrid::showEvent(QShowEvent *event)
{
    fitWholeRows();
    QTableView::showEvent(event);
}

void DataGrid::fitWholeRows()
{
    if (m_wholeRowsLeast <= 0)
        return;
    const int frame = horizontalHeader()->sizeHint().height() + 2 * frameWidth();
    const int row = verticalHeader()->defaultSectionSize();
    setFixedHeight(frame + std::max(1, (m_wholeRowsLeast - frame + row - 1) / row) * row);
}

bool DataGrid::isEnter(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

void DataGrid::keyPressEvent(QKeyEvent *event)
{
    if (!isEnter(event) || !m_model || !currentIndex().isValid()) {
        QTableView::keyPressEvent(event);
        return;
    }
    moveOn();
}

void DataGrid::moveOn()
{
    const QModelIndex current = currentIndex();
    const int column = nextEditableColumn(current.row(), current.column());
    if (column >= 0)
        setCurrentIndex(m_model->index(current.row(), column));
    else if (current.row() + 1 < m_model->rowCount())
        goToRow(current.row() + 1);
    else
        emit enterPastLastRow();
}

// Enter in an editor: the delegate would hand over its text and close it only later, from the event queue, by
// when moving on may have closed it already and the view no longer knows it. The grid does both at once, then
// moves on.
bool DataGrid::eventFilter(QObject *watched, QEvent *event)
{
    auto *editor = qobject_cast<QWidget *>(watched);
    if (event->type() != QEvent::KeyPress || !editor || editor != indexWidget(currentIndex())
        || !isEnter(static_cast<QKeyEvent *>(event)) || static_cast<QKeyEvent *>(event)->modifiers() & Qt::AltModifier)
        return QTableView::eventFilter(watched, event);
    handOver(editor);
    moveOn();
    return true;
}

void DataGrid::handOver(QWidget *editor)
{
    const QPersistentModelIndex cell = currentIndex();
    const QPointer<QWidget> handed(editor);
    commitData(editor);
    if (handed && handed == indexWidget(cell))
        closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// A refusal box shown while an editor's text is handed over takes the focus, and the window, seeing the focus
// leave the grid, submits the grid's edits: closing the editor under the hand-over, it left Tab's closing an
// editor the view no longer held, and itself, its focus widget gone, gave the focus to its first control once
// active again. The editor stays open until the hand-over returns; whoever handed it over closes it then.
void DataGrid::commitData(QWidget *editor)
{
    if (m_handingOver)
        return;
    const QScopedValueRollback<bool> handing(m_handingOver, true);
    QTableView::commitData(editor);
}

// The window is active again only when the window manager says so, after the box has gone: an editor closed
// meanwhile has not the focus, but is still the one its window gives it to, and the grid takes that place.
void DataGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (m_handingOver)
        return;
    const bool windowFocus = editor && !editor->hasFocus() && window()->focusWidget() == editor;
    QTableView::closeEditor(editor, hint);
    const QWidget *next = window()->focusWidget();
    if (windowFocus && (!next || next == editor || !next->isVisible()))
        setFocus();
}

bool DataGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    const bool opensEditor = state() != EditingState && index.isValid()
                             && (trigger == AllEditTriggers || (editTriggers() & trigger))
                             && (index.flags() & Qt::ItemIsEditable);
    if (opensEditor && m_editCheck && !m_editCheck(index))
        return false;
    const bool opened = QTableView::edit(index, trigger, event);
    // Watched after the delegate, so the grid sees its keys first.
    if (QWidget *editor = opensEditor && opened ? indexWidget(index) : nullptr) {
        editor->installEventFilter(this);
        limitEditor(editor, index.column());
    }
    return opened;
}

// A line edit takes its length by setting its text again, which drops the selection it opened with (its whole
// text, so that typing replaces it): the selection is put back.
void DataGrid::limitEditor(QWidget *editor, int column) const
{
    auto *box = qobject_cast<QLineEdit *>(editor);
    for (auto limit = m_textLengths.cbegin(); box && limit != m_textLengths.cend(); ++limit) {
        if (m_model->columnOf(limit.key()) != column)
            continue;
        const int start = box->selectionStart();
        const int selected = box->selectionLength();
        box->setMaxLength(limit.value());
        if (selected > 0)
            box->setSelection(start, selected);
    }
}

// Cells shown anew (a row written, or read as stored) are painted again; an editor open among them keeps its
// text and selection, so that what the user types there is what is written.
void DataGrid::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    const QModelIndex current = currentIndex();
    const bool editorAmong = state() == EditingState && indexWidget(current) && current.row() >= topLeft.row()
                             && current.row() <= bottomRight.row() && current.column() >= topLeft.column()
                             && current.column() <= bottomRight.column();
    if (editorAmong)
        viewport()->update();
    else
        QTableView::dataChanged(topLeft, bottomRight, roles);
}

} // namespace terravol
