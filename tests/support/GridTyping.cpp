#include "support/GridTyping.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "ui/DataGrid.h"

namespace terravol::test {

void typeIntoCell(DataGrid *grid, int row, const QString &column, const QString &text)
{
    const QModelIndex cell = grid->model()->index(row, test::gridModelOf(grid)->columnOf(column));
    grid->setFocus();
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr) << "no editor opened on " << column.toStdString();
    editor->selectAll();
    if (text.isEmpty())
        QTest::keyClick(editor, Qt::Key_Delete);
    for (const QChar c : text) {
        QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(editor, &typed);
    }
}

void leaveTo(QWidget *next)
{
    next->setFocus();
}

} // namespace terravol::test
