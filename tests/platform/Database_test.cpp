#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <ctime>
#include <optional>
#include <thread>

#include "platform/db/Database.h"
#include "support/FaultMakers.h"
#include "support/ProjectDatabases.h"

namespace terravol {
namespace {

TEST(DesktopOpen, WhatIsNotADatabaseFileFailsAndNothingIsCreated)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing.db");
    const QString notADatabase = dir.filePath("notes.txt");
    {
        QFile text(notADatabase);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("these are not the tables you are looking for, not by a long way at all");
    }
    for (const QString &path : {QString(), dir.path(), missing, notADatabase}) {
        SCOPED_TRACE(path.toStdString());
        Database db;
        EXPECT_FALSE(db.open(ConnectString::desktopFile(path)));
        EXPECT_EQ(db.lastError().kind, DbErrorKind::CannotConnect);
        EXPECT_FALSE(db.isOpen());
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"notes.txt"});
}

class DesktopConnection : public test::DesktopDatabaseTest
{
};

TEST_F(DesktopConnection, EveryConnectionChecksKeysAndKeepsARollbackJournal)
{
    Database second;
    ASSERT_TRUE(second.open(scratch->connectString()));
    for (Database *connection : {&db, &second}) {
        EXPECT_EQ(connection->query("PRAGMA foreign_keys")->first().value(0).toInt(), 1);
        EXPECT_EQ(connection->query("PRAGMA journal_mode")->first().value(0).toString(), "delete");
        EXPECT_EQ(connection->query("PRAGMA synchronous")->first().value(0).toInt(), 1); // NORMAL
    }
}

// A file in write-ahead-log mode, as the program made them before, that another copy holds open (an older
// copy, here this test's connection that put the file in that mode) is opened and used as it is. The first
// open that has it alone switches it to the rollback journal, with every row the log held.
TEST_F(DesktopConnection, AFileInTheLogsModeIsUsedAsItIsBesideAnotherCopyAndSwitchedByAnOpenThatHasItAlone)
{
    ASSERT_EQ(db.query("PRAGMA journal_mode=WAL")->first().value(0).toString(), "wal");
    ASSERT_TRUE(db.exec("INSERT INTO DBCONTRACT (CONTRACT_NAME) VALUES (?)", {"in the log"}));
    {
        Database beside;
        ASSERT_TRUE(beside.open(scratch->connectString())) << beside.lastError().text.toStdString();
        EXPECT_EQ(beside.lastError().kind, DbErrorKind::None);
        EXPECT_EQ(beside.query("PRAGMA journal_mode")->first().value(0).toString(), "wal");
        EXPECT_TRUE(beside.exec("INSERT INTO DBCONTRACT (CONTRACT_NAME) VALUES (?)", {"beside"}));
    }
    db.close();
    Database alone;
    ASSERT_TRUE(alone.open(scratch->connectString())) << alone.lastError().text.toStdString();
    EXPECT_EQ(alone.query("PRAGMA journal_mode")->first().value(0).toString(), "delete");
    EXPECT_EQ(alone.query("SELECT COUNT(*) FROM DBCONTRACT")->first().value(0).toInt(), 2);
}

TEST_F(DesktopConnection, EachObjectOwnsItsConnectionAndRemovesIt)
{
    const QStringList before = QSqlDatabase::connectionNames();
    {
        Database a, b;
        ASSERT_TRUE(a.open(scratch->connectString()));
        ASSERT_TRUE(b.open(scratch->connectString()));
        EXPECT_EQ(QSqlDatabase::connectionNames().size(), before.size() + 2);
        ASSERT_TRUE(a.exec("INSERT INTO DBCONTRACT (CONTRACT_NAME) VALUES (?)", {"甲"}));
        EXPECT_EQ(b.query("SELECT COUNT(*) FROM DBCONTRACT")->first().value(0).toInt(), 1);
    }
    EXPECT_EQ(QSqlDatabase::connectionNames(), before);
}

// A desktop file whose disk fills: a statement that cannot write the journal is told as a full disk, inside a
// transaction (the journal takes a page before the row changes it) and alone, and so is the commit of the
// transaction it failed in.
TEST(DesktopDiskFull, ACommitOrAStatementThatFindsTheDiskFullIsADiskFull)
{
    test::SmallDisk disk(1);
    if (!disk.error().isEmpty())
        GTEST_SKIP() << disk.error().toStdString();
    const QString path = disk.path() + "/project.db";
    {
        test::ScratchProjectDatabase scratch(test::Engine::Desktop);
        ASSERT_TRUE(QFile::copy(scratch.connectString().filePath, path));
    }
    Database db;
    ASSERT_TRUE(db.open(ConnectString::desktopFile(path))) << db.lastError().text.toStdString();
    ASSERT_TRUE(db.exec("INSERT INTO DBCONTRACT (CONTRACT_NAME) VALUES (?)", {"甲"}));
    ASSERT_TRUE(disk.fill());
    {
        Transaction work(db);
        EXPECT_FALSE(db.exec("INSERT INTO DBCONTRACT (CONTRACT_NAME) VALUES (?)", {"乙"}));
        EXPECT_EQ(db.lastError().kind, DbErrorKind::DiskFull) << db.lastError().text.toStdString();
        EXPECT_FALSE(work.commit());
        EXPECT_EQ(db.lastError().kind, DbErrorKind::DiskFull) << db.lastError().text.toStdString();
    }
    EXPECT_FALSE(db.exec("INSERT INTO DBCONTRACT (CONTRACT_NAME) VALUES (?)", {"丙"}));
    EXPECT_EQ(db.lastError().kind, DbErrorKind::DiskFull) << db.lastError().text.toStdString();
    disk.giveBack();
    EXPECT_EQ(db.query("SELECT COUNT(*) FROM DBCONTRACT")->first().value(0).toInt(), 1);
}

TEST(ServerOpen, AWrongPasswordOrServerIsACannotConnect)
{
    if (!test::testServerConfigured())
        GTEST_SKIP() << "no test server";
    ConnectString wrongPassword = test::testServerConnect(kServerMaintenanceDatabase);
    wrongPassword.password += "x";
    ConnectString noDatabase = test::testServerConnect("terravol_no_such_database");
    ConnectString noServer = test::testServerConnect(kServerMaintenanceDatabase);
    noServer.server = "no-such-host.invalid";
    for (const ConnectString &where : {wrongPassword, noDatabase, noServer}) {
        SCOPED_TRACE((where.server + '/' + where.database).toStdString());
        Database db;
        EXPECT_FALSE(db.open(where, 1));
        EXPECT_EQ(db.lastError().kind, DbErrorKind::CannotConnect);
        EXPECT_FALSE(db.lastError().text.contains(where.password));
    }
}

class ServerCatalogue : public test::ServerDatabaseTest
{
};

TEST_F(ServerCatalogue, ListsProjectDatabasesAndLogins)
{
    // "(Local)" is whatever server libpq reaches by default; the test script points that at its cluster.
    ConnectString local = test::testServerConnect(kServerMaintenanceDatabase);
    for (const QString &name : {QStringLiteral("(local)"), kLocalServerName}) {
        local.server = name;
        Database probe;
        EXPECT_TRUE(probe.open(local, 1)) << name.toStdString() << ": " << probe.lastError().text.toStdString();
    }
    Database server;
    ASSERT_TRUE(server.open(local, 1)) << server.lastError().text.toStdString();

    const QStringList databases = serverDatabaseNames(server).value_or(QStringList{});
    EXPECT_TRUE(databases.contains(scratch->connectString().database));
    for (const char *hidden : {"postgres", "template0", "template1"})
        EXPECT_FALSE(databases.contains(hidden)) << hidden;
    EXPECT_TRUE(serverLoginNames(server).value_or(QStringList{}).contains(local.login));
}

// A login that may not touch a table is refused for its rights, whether it reads or writes: the database itself
// takes writes, so the refusal is no read-only database.
TEST_F(ServerCatalogue, ATableTheLoginMayNotTouchIsRefusedForItsRights)
{
    const QString login = QStringLiteral("tv_guest_%1").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(db.exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'guest'").arg(login)));
    ConnectString guest = scratch->connectString();
    guest.login = login;
    guest.password = QStringLiteral("guest");
    {
        Database asGuest;
        ASSERT_TRUE(asGuest.open(guest, 1)) << asGuest.lastError().text.toStdString();
        EXPECT_FALSE(asGuest.query("SELECT * FROM DBCONTRACT"));
        EXPECT_EQ(asGuest.lastError().kind, DbErrorKind::NoRights);
        EXPECT_FALSE(asGuest.exec("INSERT INTO DBCONTRACT (CONTRACT_NAME) VALUES (?)", {QStringLiteral("一标")}));
        EXPECT_EQ(asGuest.lastError().kind, DbErrorKind::NoRights);
    }
    EXPECT_TRUE(db.exec(QStringLiteral("DROP ROLE %1").arg(login))) << db.lastError().text.toStdString();
}

// Texts that would break a statement if they were pasted into it, and dates, go in and come back as they are.
class BoundValues : public test::BothDatabasesTest
{
};

TEST_P(BoundValues, TextsAndDatesComeBackUnchangedAndKeysAreNumbered)
{
    const QString awkward = "K0'; DROP TABLE DBCONTRACT; -- \"路基\" ?";
    const QDate day(2023, 12, 31);
    const QString insertContract = "INSERT INTO DBCONTRACT (CONTRACT_NAME) VALUES (?)";
    EXPECT_EQ(db.insertReturningKey(insertContract, {"一"}, "CONTRACT_ID"), 1);
    const std::optional<qint64> contract = db.insertReturningKey(insertContract, {awkward}, "CONTRACT_ID");
    EXPECT_EQ(contract, 2);
    const std::optional<qint64> project =
        db.insertReturningKey("INSERT INTO DBPROJECT (CONTRACT_ID, PROJECT_NAME) VALUES (?, ?)",
                              {contract.value_or(0), awkward}, "PROJECT_ID");
    const std::optional<qint64> station =
        db.insertReturningKey("INSERT INTO DBSTATION (PROJECT_ID, STATION_NAME) VALUES (?, ?)",
                              {project.value_or(0), "K0+000.00"}, "STATION_ID");
    ASSERT_TRUE(db.exec("INSERT INTO DBHDM_LINE (STATION_ID, LINE_TYPE_ID, LINE_DATE) VALUES (?, ?, ?)",
                        {station.value_or(0), 1, day}))
        << db.lastError().text.toStdString();

    const std::optional<DbRows> rows =
        db.query("SELECT CONTRACT_NAME FROM DBCONTRACT WHERE CONTRACT_NAME = ?", {awkward});
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1);
    EXPECT_EQ(rows->first().value("contract_name").toString(), awkward);
    EXPECT_EQ(db.query("SELECT LINE_DATE FROM DBHDM_LINE WHERE LINE_DATE = ?", {day})->first().value(0).toDate(), day);
}

// A date and time of day bound on a machine whose time zone is not the server's comes back as it went in.
TEST_F(ServerCatalogue, ATimeOfDayCrossesTimeZonesUnchanged)
{
    const QByteArray savedTz = qgetenv("TZ"), savedPgTz = qgetenv("PGTZ");
    qputenv("TZ", "Asia/Shanghai");
    qputenv("PGTZ", "UTC"); // the server's own zone, as libpq hands it to the session
    tzset();
    const QDateTime midnight(QDate(2024, 3, 5), QTime(0, 0));
    std::optional<QDateTime> back;
    {
        Database other;
        ASSERT_TRUE(other.open(scratch->connectString())) << other.lastError().text.toStdString();
        ASSERT_TRUE(other.exec("CREATE TEMPORARY TABLE dated (d timestamp)"));
        ASSERT_TRUE(other.exec("INSERT INTO dated VALUES (?)", {midnight}));
        back = other.query("SELECT d FROM dated")->first().value(0).toDateTime();
    }
    savedTz.isNull() ? qunsetenv("TZ") : qputenv("TZ", savedTz);
    savedPgTz.isNull() ? qunsetenv("PGTZ") : qputenv("PGTZ", savedPgTz);
    tzset();
    EXPECT_EQ(back, midnight);
}

// The session takes the machine's zone by its name as the name stands, a zone in POSIX form among them; a
// name with a quote in it is a name the server does not know, and changes nothing else.
TEST_F(ServerCatalogue, TheSessionTakesTheMachinesZoneByItsNameAlone)
{
    const QByteArray savedTz = qgetenv("TZ"), savedPgTz = qgetenv("PGTZ");
    qputenv("PGTZ", "UTC");
    const struct
    {
        QByteArray machine;
        QString session;
    } cases[] = {
        {"Asia/Shanghai", "Asia/Shanghai"},
        {"<+08>-8", "<+08>-8"},
        {"Asia/Tokyo'; SET TIME ZONE 'Asia/Kolkata", "UTC"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.machine.toStdString());
        qputenv("TZ", c.machine);
        tzset();
        Database other;
        ASSERT_TRUE(other.open(scratch->connectString())) << other.lastError().text.toStdString();
        const std::optional<DbRows> zone = other.query("SELECT current_setting('TimeZone')");
        ASSERT_TRUE(zone) << other.lastError().text.toStdString();
        EXPECT_EQ(zone->first().value(0).toString(), c.session);
    }
    savedTz.isNull() ? qunsetenv("TZ") : qputenv("TZ", savedTz);
    savedPgTz.isNull() ? qunsetenv("PGTZ") : qputenv("PGTZ", savedPgTz);
    tzset();
}

TEST_P(BoundValues, AMissingTableIsAFailureOfItsOwnKind)
{
    EXPECT_FALSE(db.query("SELECT * FROM DBNOTHING"));
    EXPECT_EQ(db.lastError().kind, DbErrorKind::Other);
    EXPECT_FALSE(db.lastError().text.isEmpty());
    EXPECT_TRUE(db.exec("DELETE FROM DBCONTRACT"));
    EXPECT_FALSE(db.lastError().isError());
}

INSTANTIATE_TEST_SUITE_P(Engines, BoundValues, test::bothEngines(), test::engineName);

// Work in one transaction is stored whole or not at all.
class Transactions : public test::BothDatabasesTest
{
protected:
    int contracts() { return db.query("SELECT COUNT(*) FROM DBCONTRACT")->first().value(0).toInt(); }
    bool addContract(const QString &name)
    {
        return db.exec("INSERT INTO DBCONTRACT (CONTRACT_NAME) VALUES (?)", {name});
    }
};

TEST_P(Transactions, OnlyACommitKeepsTheWorkAndAFailedStatementRollsItAllBack)
{
    {
        Transaction work(db);
        ASSERT_TRUE(work.isActive());
        ASSERT_TRUE(addContract("left behind"));
    }
    EXPECT_EQ(contracts(), 0);

    {
        Transaction work(db);
        ASSERT_TRUE(addContract("kept"));
        ASSERT_TRUE(work.commit()) << db.lastError().text.toStdString();
    }
    EXPECT_EQ(contracts(), 1);

    Transaction work(db);
    ASSERT_TRUE(addContract("first of a refused pair"));
    EXPECT_FALSE(db.exec("INSERT INTO DBPROJECT (CONTRACT_ID, PROJECT_NAME) VALUES (?, ?)", {999, "no contract"}));
    EXPECT_FALSE(work.commit());
    EXPECT_EQ(db.lastError().kind, DbErrorKind::ForeignKey);
    EXPECT_EQ(contracts(), 1);
}

TEST_P(Transactions, ANestedTransactionUndoesOnlyItsOwnPart)
{
    Transaction outer(db);
    ASSERT_TRUE(addContract("outer"));
    {
        Transaction refused(db);
        ASSERT_TRUE(refused.isActive());
        ASSERT_TRUE(addContract("inner, refused"));
        EXPECT_FALSE(db.exec("INSERT INTO DBPROJECT (CONTRACT_ID, PROJECT_NAME) VALUES (?, ?)", {999, "x"}));
        EXPECT_FALSE(refused.commit());
    }
    {
        Transaction dropped(db);
        ASSERT_TRUE(addContract("inner, dropped"));
    }
    {
        Transaction kept(db);
        ASSERT_TRUE(addContract("inner, kept"));
        ASSERT_TRUE(kept.commit()) << db.lastError().text.toStdString();
    }
    ASSERT_TRUE(outer.commit()) << db.lastError().text.toStdString();
    QStringList names;
    const DbRows rows = db.query("SELECT CONTRACT_NAME FROM DBCONTRACT ORDER BY CONTRACT_ID").value_or(DbRows{});
    for (const QSqlRecord &row : rows)
        names << row.value(0).toString();
    EXPECT_EQ(names, (QStringList{"outer", "inner, kept"}));
}

TEST_P(Transactions, AClosedConnectionCannotBeginOne)
{
    db.close();
    Transaction work(db);
    EXPECT_FALSE(work.isActive());
    EXPECT_EQ(db.lastError().kind, DbErrorKind::CannotConnect);
    EXPECT_FALSE(work.commit());
}

// Another copy of the program commits small changes all along: work that reads and then writes waits for
// each of them to end, and is never refused for them.
TEST_P(Transactions, WorkThatReadsThenWritesWaitsForAnotherCopysCommits)
{
    ASSERT_TRUE(addContract("renamed by the other copy"));
    test::BusyWriter otherCopy(scratch->connectString());
    const int before = otherCopy.commits();
    for (int i = 0; i < 20; ++i) {
        Transaction work(db);
        ASSERT_TRUE(work.isActive()) << i << ": " << db.lastError().text.toStdString();
        ASSERT_EQ(contracts(), i + 1);
        // Time enough for the other copy to commit, or to hold its place, between the read and the write.
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
        ASSERT_TRUE(addContract(QString::number(i))) << i << ": " << db.lastError().text.toStdString();
        ASSERT_TRUE(work.commit()) << i << ": " << db.lastError().text.toStdString();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    otherCopy.stop();
    EXPECT_EQ(otherCopy.failure(), QString());
    EXPECT_GT(otherCopy.commits(), before);
    EXPECT_EQ(contracts(), 21);
}

// A write that another copy holds past the wait is refused as Locked, but only after the wait.
TEST_P(Transactions, ALockHeldPastTheWaitIsToldOnlyAfterTheWait)
{
    ASSERT_TRUE(addContract("held"));
    Database otherCopy;
    ASSERT_TRUE(otherCopy.open(scratch->connectString()));
    Transaction holding(otherCopy);
    ASSERT_TRUE(otherCopy.exec("UPDATE DBCONTRACT SET CONTRACT_NAME = ?", {"held by the other copy"}));
    QElapsedTimer waited;
    waited.start();
    {
        Transaction work(db);
        if (work.isActive() && contracts() == 1)
            db.exec("UPDATE DBCONTRACT SET CONTRACT_NAME = ?", {"this copy's"});
        EXPECT_FALSE(work.commit());
    }
    EXPECT_EQ(db.lastError().kind, DbErrorKind::Locked) << db.lastError().text.toStdString();
    EXPECT_GE(waited.elapsed(), 4500);
    holding.rollback();
    EXPECT_EQ(db.query("SELECT CONTRACT_NAME FROM DBCONTRACT")->first().value(0).toString(), "held");
}

// A copy that reads one state of the database throughout (the transfer's source) keeps no one from writing on
// the server. On a desktop file, whose rollback journal a reader must be gone from before a commit rewrites
// the file, another copy's write waits for it and goes through once it ends.
TEST_P(Transactions, AReadingTransactionKeepsAWriterWaitingOnlyOnADesktopFile)
{
    ASSERT_TRUE(addContract("before"));
    std::optional<Transaction> reading(std::in_place, db, Transaction::Kind::Reading);
    ASSERT_EQ(contracts(), 1);
    std::atomic<bool> written = false;
    std::thread otherCopy([&] {
        Database other;
        written = other.open(scratch->connectString())
                  && other.exec("INSERT INTO DBCONTRACT (CONTRACT_NAME) VALUES (?)", {"meanwhile"});
    });
    if (GetParam() == test::Engine::Desktop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(written);
        reading.reset();
    }
    otherCopy.join();
    EXPECT_TRUE(written);
    reading.reset();
    EXPECT_EQ(contracts(), 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, Transactions, test::bothEngines(), test::engineName);

class ServerStatements : public test::ServerDatabaseTest
{
};

// The server shows what a connection holds prepared: one statement per text, however often it runs (the
// two texts here, and the one that gave the session its time zone when it opened).
TEST_F(ServerStatements, AStatementIsPreparedOncePerConnection)
{
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(db.exec("INSERT INTO DBCONTRACT (CONTRACT_NAME) VALUES (?)", {QString::number(i)}));
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(
            db.query("SELECT CONTRACT_NAME FROM DBCONTRACT WHERE CONTRACT_NAME = ?", {QString::number(i)})->size(), 1);
    EXPECT_EQ(db.query("SELECT COUNT(*) FROM pg_prepared_statements")->first().value(0).toInt(), 3);
}

} // namespace
} // namespace terravol
