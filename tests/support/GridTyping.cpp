/*
 * Plays a user's typing for grid tests by sending key events to the widget that has the focus, so
 * cell editors open and fill through the grid's own event handling. The focus is looked up afresh
 * for each key, since the first key may move it from the grid to a new editor.
 */
#include "support/GridTyping.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "ui/DataGrid.h"

namespace terravol::test {

void typeKeys(const QString &text)
{
    for (const QChar c : text) {
        const char latin = c.toLatin1();
        // Only ASCII characters get a key code; any other, such as a Chinese one, goes as
        // Key_unknown and is carried by the event's text alone.
        const Qt::Key key = c.unicode() < 0x80 ? QTest::asciiToKey(latin) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), key, QString(c), Qt::NoModifier);
    }
}

void typeIntoCell(DataGrid *grid, int row, const QString &column, const QString &text)
{
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(row, test::gridModelOf(grid)->columnOf(column)));
    // A text is typed over what the cell shows; an empty one, by emptying the editor that F2 opens.
    if (text.isEmpty()) {
        QTest::keyClick(grid, Qt::Key_F2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    } else {
        typeKeys(text);
    }
    ASSERT_NE(qobject_cast<QLineEdit *>(QApplication::focusWidget()), nullptr)
        << "no editor opened on " << column.toStdString();
}

void leaveTo(QWidget *next)
{
    next->setFocus();
}

} // namespace terravol::test
