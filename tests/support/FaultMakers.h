#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <optional>
#include <thread>

#include "platform/db/ConnectString.h"
#include "platform/db/Database.h"
#include "support/ScratchDatabase.h"

namespace terravol::test {

// Spoils the first page of a table of a desktop project file (the page no longer says what kind of page it
// is), so that the engine finds the file damaged when it next reads that table. db, open on the file, is
// closed first. Answers why it could not, or an empty text.
QString damageTablePage(Database &db, const QString &table);

// A PostgreSQL cluster of one test's own on loopback, which the test may stop and start again, unlike the
// shared test server that every test program uses. When the test runs as root the server runs as the
// server's own user, which it insists on. While it lives it is the server "127.0.0.1" reaches (libpq's
// PGPORT names its port).
class ThrowawayServer
{
public:
    // Makes the cluster and starts it; error() says why when it could not be had.
    ThrowawayServer();
    ~ThrowawayServer();
    ThrowawayServer(const ThrowawayServer &) = delete;
    ThrowawayServer &operator=(const ThrowawayServer &) = delete;

    const QString &error() const { return m_error; }
    // Stops the server as its administrator would: every connection to it is ended at once.
    bool stop();
    bool start();
    ConnectString connect(const QString &database) const;

private:
    bool runTool(const QString &tool, const QStringList &arguments);

    QTemporaryDir m_dir;
    QString m_bin;
    QString m_password;
    int m_port = 0;
    QByteArray m_sharedPort;
    bool m_asServerUser = false;
    QString m_error;
};

// The calling thread, and the programs it starts from then on, on a network of their own that has only a
// loopback link, which the test takes down (packets are lost without a word, as on a link that dropped)
// and up again. Only root may make one; error() says so otherwise. The thread goes back to the machine's
// network when the object goes.
class PrivateNetwork
{
public:
    PrivateNetwork();
    ~PrivateNetwork();
    PrivateNetwork(const PrivateNetwork &) = delete;
    PrivateNetwork &operator=(const PrivateNetwork &) = delete;

    const QString &error() const { return m_error; }
    bool setLoopbackUp(bool up);

private:
    int m_machineNetwork = -1;
    QString m_error;
};

// A file or folder that the test's own process cannot write while the object lives, as one of another user's
// would be: its modes forbid writing (a folder's still let it be read and entered), and a test that runs as
// root gives up, on the calling thread, the privilege that passes over them. Both come back when the object
// goes.
class UnwritableFile
{
public:
    explicit UnwritableFile(const QString &path);
    ~UnwritableFile();
    UnwritableFile(const UnwritableFile &) = delete;
    UnwritableFile &operator=(const UnwritableFile &) = delete;

    const QString &error() const { return m_error; }

private:
    QString m_path;
    bool m_folder = false;
    bool m_privilegeGivenUp = false;
    QString m_error;
};

// The settings store's file made one the store cannot write while the object lives: a read-only file, a
// folder standing in its place, or no file in a read-only folder. What the file held comes back when the
// object goes.
class UnsavableSettings
{
public:
    enum class Kind { ReadOnlyFile, FolderInPlace, ReadOnlyFolder };

    explicit UnsavableSettings(Kind kind);
    ~UnsavableSettings();
    UnsavableSettings(const UnsavableSettings &) = delete;
    UnsavableSettings &operator=(const UnsavableSettings &) = delete;

    const QString &file() const { return m_file; }
    const QString &error() const { return m_error; }

private:
    QString m_file;
    std::optional<UnwritableFile> m_readOnly;
    bool m_moved = false;
    bool m_folderInPlace = false;
    QString m_error;
};

// A small file system of the test's own, a tmpfs on a temporary folder, where a test keeps a project file or
// a server's tablespace and then takes up the room that is left, as on a disk that fills. Only root may mount
// one; error() says why when it could not be had. It is unmounted when the object goes.
class SmallDisk
{
public:
    explicit SmallDisk(int megabytes = 8);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    const QString &error() const { return m_error; }
    QString path() const { return m_dir.path(); }
    // Copies the desktop project file that db is open on onto this disk and opens db on the copy, so that what
    // the program writes there meets the disk's room. Answers the copy's place; an empty path when it failed.
    ConnectString takeProjectFile(Database &db);
    // Takes up all the room that is left; giveBack() frees it again.
    bool fill();
    void giveBack();

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_error;
};

// The folders a file cannot be written in, each with the phrase a user reads first: one that is not there,
// one this process may not write in, and a full disk (left out where no small disk can be mounted).
class UnwritableFolders
{
public:
    struct Place
    {
        QString folder;
        QString phrase;
    };

    // The folders are made below scratch.
    explicit UnwritableFolders(const QString &scratch);

    const QList<Place> &places() const { return m_places; }
    // While the answer lives, place cannot be written: the folder without the right to write is made so.
    std::optional<UnwritableFile> deny(const Place &place) const;

private:
    SmallDisk m_disk{1};
    QString m_locked;
    QList<Place> m_places;
};

// A login of the test's own on the test server, shaped by statements in which %1 is its name, run in the
// database that where names (rights on tables are given database by database). It goes with the object, after
// the statements that undo what it was given and with whatever it was given in that database.
struct ThrowawayLogin
{
    ThrowawayLogin(const QString &prefix, const QStringList &setUp, QStringList tearDown = {},
                   const ConnectString &where = testServerConnect(kServerMaintenanceDatabase));
    ~ThrowawayLogin();
    ThrowawayLogin(const ThrowawayLogin &) = delete;
    ThrowawayLogin &operator=(const ThrowawayLogin &) = delete;

    QString name;
    QString password = QStringLiteral("throwaway");
    QStringList m_tearDown;
    Database cluster;
};

// Another copy of the program on the same project database, committing small changes all along while the
// object lives: on a thread and a connection of its own it renames the contract of the smallest key again and
// again, each rename a transaction that holds the writer's place for 2 ms, then leaves it free for 1 ms. The
// constructor returns once the first rename is committed (or failed).
class BusyWriter
{
public:
    explicit BusyWriter(const ConnectString &where);
    ~BusyWriter();
    BusyWriter(const BusyWriter &) = delete;
    BusyWriter &operator=(const BusyWriter &) = delete;

    // Ends the renames; what the counts say from then on is final.
    void stop();
    int commits() const { return m_commits; }
    // The first rename the database refused, with why; empty while none was.
    QString failure() const;

private:
    std::atomic<bool> m_stop = false;
    std::atomic<bool> m_started = false;
    std::atomic<int> m_commits = 0;
    std::atomic<bool> m_failed = false;
    QString m_failure; // written before m_failed is set
    std::thread m_thread;
};

// Another copy of the program in the middle of its writing transaction, so that a test lands that copy's write
// at the very moment the code under test waits for it, not at the mercy of timing. On a thread and a connection
// of its own it begins the transaction and does its work in it (under the guard its writer takes); the
// constructor returns then. It commits once a connection of this process is kept waiting for the database (for
// a lock on the server; for the writer's place on a desktop file, seen on the connections open when the object
// was made), or when the test calls finish(): code that does not wait for it has done its work by then.
class WriterInTheWay
{
public:
    WriterInTheWay(const ConnectString &where, std::function<DbError(Database &db)> work);
    ~WriterInTheWay();
    WriterInTheWay(const WriterInTheWay &) = delete;
    WriterInTheWay &operator=(const WriterInTheWay &) = delete;

    // Lets the transaction commit if it still waits, and answers what its work or its commit met.
    DbError finish();
    // Whether a connection waited for it before it committed.
    bool keptOneWaiting() const { return m_keptOneWaiting; }

private:
    bool anotherConnectionWaits(Database &watcher) const;

    ConnectString m_where;
    int m_desktopWaitsBefore = 0;
    std::atomic<bool> m_ready = false;
    std::atomic<bool> m_released = false;
    std::atomic<bool> m_keptOneWaiting = false;
    DbError m_result; // written before the thread ends
    std::thread m_thread;
};

} // namespace terravol::test
