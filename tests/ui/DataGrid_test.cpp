/*
 * Drives the grid with real key presses and clicks, then compares two things: where the current
 * cell went and what the database holds. An edit first waits in the model and is written when the
 * row or the grid is left, or when submitPending is called, so the tests read the table itself to
 * tell a pending edit from a stored one. The last test checks the key filters of single text boxes
 * and needs no database.
 */
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "data/ContractsAndProjects.h"
#include "data/StationsAndBreaks.h"
#include "support/GridTyping.h"
#include "support/ProjectDatabases.h"
#include "ui/DataGrid.h"
#include "ui/KeyFilters.h"

namespace terravol {
namespace {

// A break grid: two hidden keys, then three editable columns.
class DataGridTest : public test::DesktopDatabaseTest
{
protected:
    void seed() override
    {
        ContractsAndProjects catalog(db);
        project = *catalog.addProject(*catalog.addContract("一标"), "主线");
        StationsAndBreaks breaks(db);
        // The query sorts by the second name, so AK1+000 is row 0 and BK2+000 is row 1.
        for (const char *name : {"AK1+000", "BK2+000"})
            ASSERT_TRUE(breaks.addBreak({0, project, "K0+000", name, 0}));
        model.setColumns({GridColumn::hide("BREAK_ID"), GridColumn::hide("PROJECT_ID")});
        ASSERT_FALSE(
            model.load({"SELECT * FROM DBBREAKSTATION ORDER BY STATION_NAME2", {}, "DBBREAKSTATION", "BREAK_ID"})
                .isError());
        grid = new DataGrid("DataGrid1", &window);
        elsewhere = new QPushButton("elsewhere", &window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(grid);
        layout->addWidget(elsewhere);
        grid->setModel(&model);
        // The window must be shown and active, because the tests send keys to whichever widget has
        // the focus.
        window.show();
        QApplication::setActiveWindow(&window);
        grid->setFocus();
    }

    QModelIndex cell(int row, const char *column) const { return model.index(row, model.columnOf(column)); }

    QString stored(int row, const char *column)
    {
        // Asks the database by the row's key instead of the model, which would already show an
        // unwritten edit. The column goes into the text because a placeholder can only stand for a
        // value.
        return db
            .query(QStringLiteral("SELECT %1 FROM DBBREAKSTATION WHERE BREAK_ID = ?").arg(column), {model.key(row)})
            ->first()
            .value(0)
            .toString();
    }

    // Declared before the window, so the grid inside the window is destroyed while its model still
    // exists.
    GridModel model{db};
    QWidget window;
    DataGrid *grid = nullptr;
    QPushButton *elsewhere = nullptr;
    qint64 project = 0;
};

TEST_F(DataGridTest, EnterWalksTheEditableColumnsAndLeavingARowWritesIt)
{
    EXPECT_TRUE(grid->isColumnHidden(model.columnOf("BREAK_ID")));
    QSignalSpy pastLastRow(grid, &DataGrid::enterPastLastRow);

    test::typeIntoCell(grid, 0, "STATION_NAME1", "K9+000");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(grid->currentIndex(), cell(0, "STATION_NAME2"));
    // Enter closed the editor but stayed in the row, so the old value is still stored.
    EXPECT_EQ(stored(0, "STATION_NAME1"), "K0+000");
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(grid->currentIndex(), cell(0, "STATION"));
    QTest::keyClick(grid, Qt::Key_Return);
    // After the last column Enter passes over the hidden keys to the next row's first editable
    // cell, and leaving row 0 writes it.
    EXPECT_EQ(grid->currentIndex(), cell(1, "STATION_NAME1"));
    EXPECT_EQ(stored(0, "STATION_NAME1"), "K9+000");

    // In the last cell of the last row there is nowhere to go: the grid sends its signal and
    // stays.
    grid->setCurrentIndex(cell(1, "STATION"));
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(pastLastRow.count(), 1);
    EXPECT_EQ(grid->currentIndex(), cell(1, "STATION"));
}

// Qt's warnings that an editor was handed over or closed twice, once by the grid and once by its delegate.
TEST_F(DataGridTest, EnterInAnEditorMovesOnWithoutAWarning)
{
    // Static because a message handler is a plain function and its lambda can capture nothing;
    // cleared because it outlives one run of the test.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type != QtDebugMsg)
                warnings << text;
        });
    // As a window that adds a row there and goes to it.
    QObject::connect(grid, &DataGrid::enterPastLastRow, grid, [this] { grid->goToRow(0); });
    test::typeIntoCell(grid, 0, "STATION_NAME1", "K9+000");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->currentIndex(), cell(0, "STATION_NAME2"));
    test::typeIntoCell(grid, 1, "STATION", "50");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Lets queued work, such as the closing of the editor, run while the handler is still in place
    // to catch its warnings.
    QCoreApplication::processEvents();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    // The move to row 0 came from the connected slot, and leaving row 1 that way wrote its 50.
    EXPECT_EQ(grid->currentIndex(), cell(0, "STATION_NAME1"));
    EXPECT_EQ(stored(1, "STATION").toDouble(), 50);
}

TEST_F(DataGridTest, LeavingTheGridWritesThePendingRow)
{
    test::typeIntoCell(grid, 1, "STATION", "1234.5");
    test::leaveTo(elsewhere);
    EXPECT_EQ(stored(1, "STATION").toDouble(), 1234.5);
}

// However the user reaches a cell, what is typed there takes the place of what it showed, also where the editor
// stops at the column's length.
TEST_F(DataGridTest, TypingReplacesTheTextOfACellHoweverItWasReached)
{
    grid->limitText({"STATION_NAME1", "STATION_NAME2"}, 60);
    // Returns the key press for later, so the focus widget is looked up when the way is taken, by
    // which time an editor may have the focus.
    const auto key = [](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        return [key, modifiers] { QTest::keyClick(QApplication::focusWidget(), key, modifiers); };
    };
    const auto click = [this](bool twice) {
        return [this, twice] {
            const QPoint centre = grid->visualRect(cell(1, "STATION_NAME2")).center();
            // A double click reaches a widget as a plain click followed by the double-click event,
            // so the first click is sent in both cases.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre);
            if (twice)
                QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, centre);
        };
    };
    const struct
    {
        const char *way;
        int fromRow;
        const char *fromColumn;
        bool editing; // an editor is open on the cell the way starts from
        std::function<void()> reach;
        int row;
        const char *column;
    } ways[] = {
        {"Tab", 0, "STATION_NAME1", true, key(Qt::Key_Tab), 0, "STATION_NAME2"},
        {"Shift+Tab", 0, "STATION_NAME2", true, key(Qt::Key_Backtab, Qt::ShiftModifier), 0, "STATION_NAME1"},
        {"Enter", 0, "STATION_NAME1", true, key(Qt::Key_Return), 0, "STATION_NAME2"},
        {"Right", 1, "STATION_NAME1", false, key(Qt::Key_Right), 1, "STATION_NAME2"},
        {"Down", 0, "STATION_NAME2", true, key(Qt::Key_Down), 1, "STATION_NAME2"},
        {"a click", 0, "STATION_NAME1", false, click(false), 1, "STATION_NAME2"},
        {"a double click", 0, "STATION_NAME1", false, click(true), 1, "STATION_NAME2"},
        {"F2", 1, "STATION_NAME2", false, key(Qt::Key_F2), 1, "STATION_NAME2"},
    };
    // Numbers the texts K1+000, K2+000 and so on, so that a value left by an earlier way cannot
    // pass for this one.
    int typed = 0;
    for (const auto &way : ways) {
        SCOPED_TRACE(way.way);
        // The way before ended on the button outside the grid.
        grid->setFocus();
        grid->setCurrentIndex(cell(way.fromRow, way.fromColumn));
        if (way.editing)
            grid->edit(grid->currentIndex());
        way.reach();
        // Stops here if the way led elsewhere, since the typing would then land in another cell.
        ASSERT_EQ(grid->currentIndex(), cell(way.row, way.column));
        const QString text = QStringLiteral("K%1+000").arg(++typed);
        test::typeKeys(text);
        test::leaveTo(elsewhere);
        // Only the typed text may remain: Tab reaches the cell showing AK1+000, and K1+000 must
        // replace it, not join it.
        EXPECT_EQ(stored(way.row, way.column), text);
    }
}

// A row written while an editor is open in it (a window writes its grid's edits before it acts) shows what is
// stored, and the editor keeps its text as it was, selected to be typed over.
TEST_F(DataGridTest, ARowWrittenWhileAnEditorIsOpenInItLeavesTheEditorAsItWas)
{
    test::typeIntoCell(grid, 0, "STATION_NAME1", "K9+000");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(grid->currentIndex(), cell(0, "STATION_NAME2"));
    // The current cell stays in row 0, so the write comes from this call and not from leaving the
    // row.
    ASSERT_FALSE(model.submitPending().isError());
    EXPECT_EQ(stored(0, "STATION_NAME1"), "K9+000");
    test::typeKeys("CK3+000");
    test::leaveTo(elsewhere);
    // Had the write dropped the selection, the keys would have been added to the old AK1+000.
    EXPECT_EQ(stored(0, "STATION_NAME2"), "CK3+000");
}

TEST(KeyFilterTest, EachBoxKeepsTheCharactersItTakes)
{
    const struct
    {
        void (*filter)(QWidget *);
        QString kept;
    } cases[] = {
        {refuseTyping, ""},
        {keepDatabaseNameCharacters, "Ab_9"},
        {keepDigits, "9"},
        {keepTrapezoidCharacters, "9./"},
        {keepTrapezoidElevationCharacters, "9./-"},
        {keepPointGridCharacters, "9./-"},
    };
    for (const auto &c : cases) {
        QLineEdit box;
        c.filter(&box);
        // Each box is sent the same nine characters; keepTrapezoidCharacters, for one, lets 9,
        // point and slash through and drops the minus that its elevation counterpart keeps.
        QTest::keyClicks(&box, "Ab_9./-+ ");
        // This character has no key code, so the event is built by hand with key 0 and the text
        // alone.
        QKeyEvent chinese(QEvent::KeyPress, 0, Qt::NoModifier, "中");
        QCoreApplication::sendEvent(&box, &chinese);
        EXPECT_EQ(box.text(), c.kept);
        QTest::keyClick(&box, Qt::Key_Backspace);
        // Backspace must still work under a filter: 9./ becomes 9. while an empty box stays empty.
        EXPECT_EQ(box.text(), c.kept.chopped(c.kept.isEmpty() ? 0 : 1));
    }
}

} // namespace
} // namespace terravol
