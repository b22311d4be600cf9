/*
 * Checks bulk writing and bulk reading against a real project database, with each test run on both
 * engines. Rows go in through two linked writers, stations and the lines that hang from them, and
 * come back through ordinary queries, the bulk table read or the native select. The writing tests
 * share one order: open a transaction, add rows, finish the last writer of the chain, then commit.
 * The failure tests look at what remains afterwards: a refused row or a failed select must make
 * the commit fail and leave the table empty.
 */
#include <QDate>
#include <QDateTime>
#include <gtest/gtest.h>

#include "data/ProjectSchema.h"
#include "platform/db/BulkInsert.h"
#include "platform/db/BulkRead.h"
#include "support/ProjectDatabases.h"

namespace terravol {
namespace {

class BulkInsertTest : public test::BothDatabasesTest
{
protected:
    // The contract goes in before the project that refers to it. Both keys are fixed, so the tests
    // can name project 9 as the parent of their stations, and 999 as one that does not exist.
    void seed() override
    {
        ASSERT_TRUE(db.exec("INSERT INTO DBCONTRACT (CONTRACT_ID, CONTRACT_NAME) VALUES (7, '一标')"));
        ASSERT_TRUE(db.exec("INSERT INTO DBPROJECT (PROJECT_ID, CONTRACT_ID, PROJECT_NAME) VALUES (9, 7, '主线')"));
    }

    // The values given to add() follow this column order.
    BulkInsert stations{db, "DBSTATION", {"STATION_ID", "PROJECT_ID", "STATION_NAME", "STATION"}};
    // Holds a pointer to stations as its parent writer. Members are destroyed in reverse order, so
    // with stations declared first the pointer stays valid for as long as lines exists.
    BulkInsert lines{db, "DBHDM_LINE", {"LINE_ID", "STATION_ID", "LINE_TYPE_ID", "LINE_NAME", "LINE_DATE"}, &stations};
};

// Texts that COPY's text form or a statement would trip over, NULLs, numbers and dates come back as they
// went in, and a child's batch never reaches the database before its parents.
TEST_P(BulkInsertTest, RowsComeBackAsTheyWentInAndParentsGoFirst)
{
    // The text holds a backslash followed by the letter n and, right after it, a real newline. A
    // writer that left the backslash unescaped in COPY's text form would bring back two newlines.
    const QString awkward = "K0\t+'1\"\\n\n中文\r";
    Transaction work(db);
    ASSERT_FALSE(stations.add({11, 9, awkward, 12.345}).isError());
    // An untyped null and a null that carries the type Double must both be stored as NULL.
    ASSERT_FALSE(stations.add({12, 9, QVariant(), QVariant(QMetaType(QMetaType::Double))}).isError());
    ASSERT_FALSE(lines.add({21, 11, 1, "地面线", QDate(2024, 2, 29)}).isError());
    ASSERT_FALSE(lines.finish().isError()) << db.lastError().text.toStdString();
    ASSERT_TRUE(work.commit()) << db.lastError().text.toStdString();
    // The rows brought their own keys, 11 and 12, so the counters are moved on before the insert
    // at the end asks for a new key and expects 13.
    ASSERT_FALSE(ProjectSchema::followStoredKeys(db).isError());

    const DbRows rows = *db.query("SELECT STATION_NAME, STATION FROM DBSTATION ORDER BY STATION_ID");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].value(0).toString(), awkward);
    EXPECT_DOUBLE_EQ(rows[0].value(1).toDouble(), 12.345);
    EXPECT_TRUE(rows[1].value(0).isNull());
    EXPECT_TRUE(rows[1].value(1).isNull());
    // The date is compared inside the database: one row is found only if the bulk writer stored
    // the same value that a bound QDate stands for.
    EXPECT_EQ(db.query("SELECT LINE_DATE FROM DBHDM_LINE WHERE LINE_DATE = ?", {QDate(2024, 2, 29)})->size(), 1);
    // The key counters follow the keys written.
    EXPECT_EQ(db.insertReturningKey("INSERT INTO DBSTATION (PROJECT_ID) VALUES (9)", {}, "STATION_ID"), 13);
}

TEST_P(BulkInsertTest, ARefusedRowDoomsTheTransaction)
{
    Transaction work(db);
    ASSERT_FALSE(stations.add({11, 9, "K0+000.00", 0.0}).isError());
    // A missing parent may be noticed when the row is added or only when the batch is sent, so the
    // first error of the two calls is taken.
    const DbError refused = [&] {
        const DbError added = stations.add({12, 999, "K0+020.00", 20.0});
        return added.isError() ? added : stations.finish();
    }();
    EXPECT_EQ(refused.kind, DbErrorKind::ForeignKey);
    EXPECT_FALSE(work.commit());
    // Station 11 was valid by itself, yet it has to be gone along with the refused row.
    EXPECT_EQ(db.query("SELECT COUNT(*) FROM DBSTATION")->first().value(0).toInt(), 0);
}

// What a bulk writer wrote, a bulk read hands back: awkward texts, NULLs, numbers, and dates with and without
// a time of day.
TEST_P(BulkInsertTest, ABulkReadHandsBackWhatWasWritten)
{
    const QString awkward = "K0\t+'1\"\\n\n中文\r";
    Transaction work(db);
    ASSERT_FALSE(stations.add({11, 9, awkward, 12.345}).isError());
    ASSERT_FALSE(stations.add({12, 9, QVariant(), QVariant(QMetaType(QMetaType::Double))}).isError());
    ASSERT_FALSE(lines.add({21, 11, 1, "地面线", QDate(2024, 2, 29)}).isError());
    // This date is passed as ISO text with milliseconds, where the row before passes a plain
    // QDate.
    ASSERT_FALSE(lines.add({22, 11, 2, "设计线", "2024-03-01T08:30:05.250"}).isError());
    ASSERT_FALSE(lines.finish().isError()) << db.lastError().text.toStdString();

    // Both reads append to this one list, so indexes 0 and 1 are the stations and 2 and 3 the
    // lines.
    QList<QVariantList> rows;
    const auto keep = [&](const QVariantList &row) {
        rows.append(row);
        // An empty DbError tells the read to go on to the next row.
        return DbError{};
    };
    ASSERT_FALSE(
        readRows(db, "DBSTATION",
                 {{"STATION_ID", ValueKind::Integer}, {"STATION_NAME", ValueKind::Text}, {"STATION", ValueKind::Real}},
                 "STATION_ID", keep)
            .isError());
    ASSERT_FALSE(readRows(db, "DBHDM_LINE", {{"LINE_ID", ValueKind::Integer}, {"LINE_DATE", ValueKind::DateTime}},
                          "LINE_ID", keep)
                     .isError());
    ASSERT_TRUE(work.commit());

    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], (QVariantList{qint64(11), awkward, 12.345}));
    EXPECT_EQ(rows[1].at(0), qint64(12));
    EXPECT_TRUE(rows[1].at(1).isNull());
    EXPECT_TRUE(rows[1].at(2).isNull());
    // A date without a time of day comes back as midnight UTC.
    EXPECT_EQ(rows[2].at(1).toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(rows[3].at(1).toDateTime(), QDateTime(QDate(2024, 3, 1), QTime(8, 30, 5, 250), Qt::UTC));
}

TEST_P(BulkInsertTest, ABulkReadStopsAtTheFirstRowItsReaderRefuses)
{
    for (int id : {11, 12, 13})
        ASSERT_TRUE(db.exec("INSERT INTO DBSTATION (STATION_ID, PROJECT_ID) VALUES (?, 9)", {id}));
    int seen = 0;
    const DbError stop =
        readRows(db, "DBSTATION", {{"STATION_ID", ValueKind::Integer}}, "STATION_ID", [&](const QVariantList &) {
            // The second of the three rows is refused: seen stays at 2, and the reader's own error
            // is what readRows returns.
            return ++seen == 2 ? DbError{DbErrorKind::Other, "enough"} : DbError{};
        });
    EXPECT_EQ(stop.text, "enough");
    EXPECT_EQ(seen, 2);
    // The connection is free for the next statement.
    EXPECT_EQ(db.query("SELECT COUNT(*) FROM DBSTATION")->first().value(0).toInt(), 3);
}

// A native select binds its values, awkward texts among them, and hands each value back as stored; a
// statement that the driver ran just before leaves nothing on the connection in its way.
TEST_P(BulkInsertTest, ANativeSelectBindsItsValuesAndHandsBackEachKindAsStored)
{
    // Unlike the texts above, this one also holds a question mark, which must not be taken for a
    // placeholder when it is bound.
    const QString awkward = "K0\t+'1\"?\\n\n中文\r";
    Transaction work(db);
    ASSERT_FALSE(stations.add({11, 9, awkward, 12.345}).isError());
    ASSERT_FALSE(stations.add({12, 9, QVariant(), QVariant(QMetaType(QMetaType::Double))}).isError());
    ASSERT_FALSE(stations.add({13, 9, "K0+040.00", 40.0}).isError());
    ASSERT_FALSE(lines.add({21, 11, 1, "地面线", QDate(2024, 2, 29)}).isError());
    ASSERT_FALSE(lines.add({22, 11, 2, "设计线", "2024-03-01T08:30:05.250"}).isError());
    ASSERT_FALSE(lines.finish().isError()) << db.lastError().text.toStdString();
    ASSERT_EQ(db.query("SELECT COUNT(*) FROM DBSTATION")->first().value(0).toInt(), 3);

    struct Read
    {
        qint64 id;
        QString name;
        std::optional<double> station;
        // Kept apart from name, because a QString alone may not tell NULL from an empty text.
        bool nameIsNull;
    };
    QList<Read> stationRows;
    // Each arm of the OR matches one station: 11 by its name, 12 by its NULL, 13 because 40.0 >
    // 39.9995. A bound value rounded to 40 would lose station 13.
    ASSERT_FALSE(readSelect(db,
                            "SELECT STATION_ID, STATION_NAME, STATION FROM DBSTATION "
                            "WHERE PROJECT_ID = ? AND (STATION_NAME = ? OR STATION IS NULL OR STATION > ?) "
                            "ORDER BY STATION_ID",
                            {qint64(9), awkward, 39.9995},
                            [&](const NativeRow &row) {
                                stationRows.append({row.value(0).toLongLong(), row.value(1).toString(),
                                                    row.value(2).toOptionalDouble(), row.value(1).isNull()});
                            })
                     .isError())
        << db.lastError().text.toStdString();
    QList<QDateTime> dates;
    ASSERT_FALSE(readSelect(db, "SELECT LINE_DATE FROM DBHDM_LINE WHERE STATION_ID = ? ORDER BY LINE_ID", {11},
                            [&](const NativeRow &row) { dates.append(row.value(0).toDateTime()); })
                     .isError());
    ASSERT_TRUE(work.commit());

    ASSERT_EQ(stationRows.size(), 3);
    EXPECT_EQ(stationRows[0].id, 11);
    EXPECT_EQ(stationRows[0].name, awkward);
    EXPECT_EQ(stationRows[0].station, 12.345);
    EXPECT_TRUE(stationRows[1].nameIsNull);
    EXPECT_EQ(stationRows[1].station, std::nullopt);
    EXPECT_EQ(stationRows[2].station, 40.0);
    EXPECT_EQ(dates, (QList<QDateTime>{QDateTime(QDate(2024, 2, 29), QTime(0, 0), Qt::UTC),
                                       QDateTime(QDate(2024, 3, 1), QTime(8, 30, 5, 250), Qt::UTC)}));
}

// A whole number of any width, a truth value among them, is written and bound as a number on both engines.
TEST_P(BulkInsertTest, WholeNumbersOfEveryWidthAreWrittenAndBoundAsNumbers)
{
    // The character types are the risky ones: 33 and 34 are also the codes of an exclamation mark
    // and a double quote, and must not be written as such. The truth value becomes key 1.
    const QVariant keys[] = {QVariant::fromValue<short>(31),       QVariant::fromValue<ushort>(32),
                             QVariant::fromValue<signed char>(33), QVariant::fromValue<uchar>(34),
                             QVariant::fromValue<long>(35),        QVariant(true)};
    // As a character, 9 would be a tab; as a number it is the seeded project.
    const QVariant project = QVariant::fromValue<uchar>(9);
    Transaction work(db);
    for (const QVariant &key : keys)
        ASSERT_FALSE(stations.add({key, project, QString::number(key.toLongLong()), 1.0}).isError()) << key.typeName();
    ASSERT_FALSE(stations.finish().isError()) << db.lastError().text.toStdString();
    for (const QVariant &key : keys) {
        QList<qint64> found;
        ASSERT_FALSE(readSelect(db, "SELECT STATION_ID FROM DBSTATION WHERE STATION_ID = ? AND PROJECT_ID = ?",
                                {key, project}, [&](const NativeRow &row) { found.append(row.value(0).toLongLong()); })
                         .isError())
            << key.typeName() << ": " << db.lastError().text.toStdString();
        EXPECT_EQ(found, QList<qint64>{key.toLongLong()}) << key.typeName();
    }
    ASSERT_TRUE(work.commit());
}

TEST_P(BulkInsertTest, AFailedNativeSelectIsReportedAndDoomsTheTransaction)
{
    Transaction work(db);
    // This row would match the select's condition, so a count of 0 shows that the reader was not
    // called for the failed statement.
    ASSERT_TRUE(db.exec("INSERT INTO DBSTATION (STATION_ID, PROJECT_ID) VALUES (11, 9)"));
    int seen = 0;
    const DbError failed = readSelect(db, "SELECT NO_SUCH_COLUMN FROM DBSTATION WHERE PROJECT_ID = ?", {9},
                                      [&](const NativeRow &) { ++seen; });
    EXPECT_EQ(failed.kind, DbErrorKind::Other);
    EXPECT_FALSE(failed.text.isEmpty());
    EXPECT_EQ(seen, 0);
    // A failed read is enough to refuse the commit, and the station inserted before it is undone.
    EXPECT_FALSE(work.commit());
    // The connection is free for the next statement.
    EXPECT_EQ(db.query("SELECT COUNT(*) FROM DBSTATION")->first().value(0).toInt(), 0);
}

// Parameterized tests run only once instantiated; this gives every test above one run per engine,
// named after it.
INSTANTIATE_TEST_SUITE_P(Engines, BulkInsertTest, test::bothEngines(), test::engineName);

} // namespace
} // namespace terravol
