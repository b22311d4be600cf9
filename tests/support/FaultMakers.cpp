/*
 * Makes faults that tests need and an ordinary machine does not offer: unwritable files, a server
 * that stops, a lost network, a full disk, a damaged page, a competing writer. Apart from the page
 * damage, objects hold them, set up by constructors and undone by destructors, often in an order
 * that matters. Where an object has error(), a test reads it before relying on the fault.
 * Privileges and network namespaces belong to a thread, so such objects are made and destroyed on
 * the same one. The competing writers run on their own threads and signal through atomics.
 */
#include "support/FaultMakers.h"

#include "data/DbResult.h"
#include "platform/db/Database.h"

#include <gtest/gtest.h>
#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QProcess>
#include <QRandomGenerator>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace terravol::test {

namespace {

const QString kLogin = QStringLiteral("terravol_test");
const QString kServerUser = QStringLiteral("postgres");

// The newest server of the machine's, as scripts/with-test-server.sh takes it.
QString serverTools()
{
    // Numeric sorting puts 16 after 9.6, where plain text order would put 9.6 last. With no
    // version installed the answer is empty, which ThrowawayServer reports as its error.
    QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCollator numeric;
    numeric.setNumericMode(true);
    std::sort(versions.begin(), versions.end(), numeric);
    return versions.isEmpty() ? QString() : QStringLiteral("/usr/lib/postgresql/%1/bin").arg(versions.last());
}

// Succeeds only on a normal exit with code 0 within 60 seconds. On failure error receives the
// command line and the program's merged output; on success it is left untouched, so an older text
// in it stays.
bool runProgram(const QString &program, const QStringList &arguments, QString &error)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    error = program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ")
            + QString::fromLocal8Bit(process.readAll()).trimmed();
    return false;
}

constexpr QFile::Permissions kReadable = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
constexpr QFile::Permissions kEnterable = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;

// Sets whether the calling thread may write files whatever their modes.
bool overrideFileModes(bool override)
{
    // Process id 0 means the calling thread. Version 3 of the interface passes the capabilities as
    // two 32-bit halves, hence the array of two; CAP_DAC_OVERRIDE lies in the first.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    // Only the effective set changes. The permitted set keeps the capability, which is what allows
    // it to be raised again later.
    if (override)
        data[0].effective |= 1u << CAP_DAC_OVERRIDE;
    else
        data[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
    return ::syscall(SYS_capset, &header, data) == 0;
}

// How often a connection of this process found a desktop file's writer's place taken and waited for it.
std::atomic<int> desktopWaits = 0;

// In the place of the connection's own wait for a taken file (as long, the connections' 5 s), counting it.
int countedWait(void *, int tries)
{
    // SQLite passes the number of earlier calls for the same wait and gives up with a busy error
    // when the answer is 0. At 1 ms a call, 5000 tries make at least 5 s.
    ++desktopWaits;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return tries < 5000;
}

void countWaitsOfOpenFiles()
{
    for (const QString &name : QSqlDatabase::connectionNames()) {
        // The false keeps a closed connection from being opened by the look-up. Handles of other
        // drivers are passed over by their type name, and a null handle is skipped.
        const QVariant handle = QSqlDatabase::database(name, false).driver()->handle();
        // A SQLite connection has one busy handler, so setting this one replaces the timeout the
        // connection had.
        if (qstrcmp(handle.typeName(), "sqlite3*") == 0)
            if (sqlite3 *file = *static_cast<sqlite3 *const *>(handle.data()))
                sqlite3_busy_handler(file, countedWait, nullptr);
    }
}

} // namespace

UnwritableFile::UnwritableFile(const QString &path) : m_path(path), m_folder(QFileInfo(path).isDir())
{
    // Folders keep their execute bits, without which nothing inside them could be reached.
    if (!QFile::setPermissions(path, m_folder ? kReadable | kEnterable : kReadable)) {
        m_error = QStringLiteral("cannot take the write permission from ") + path;
        return;
    }
    // Root passes over file modes, so taking the bits away is not enough for it. The flag is set
    // only after the modes were changed, so an early return leaves no privilege to give back.
    m_privilegeGivenUp = ::geteuid() == 0;
    if (m_privilegeGivenUp && !overrideFileModes(false))
        m_error = QStringLiteral("root cannot give up writing whatever the file modes");
}

UnwritableFile::~UnwritableFile()
{
    if (m_privilegeGivenUp)
        overrideFileModes(true);
    // Leaves a file at 0644 and a folder at 0755.
    QFile::setPermissions(m_path, (m_folder ? kReadable | kEnterable : kReadable) | QFile::WriteOwner);
}

UnsavableSettings::UnsavableSettings(Kind kind) : m_file(QSettings(QStringLiteral("PROJECT")).fileName())
{
    if (kind == Kind::ReadOnlyFile) {
        QFile file(m_file);
        // Append makes the file when there is none and keeps what it holds when there is one.
        if (!file.open(QIODevice::Append)) {
            m_error = QStringLiteral("cannot make ") + m_file;
            return;
        }
        file.close();
        m_readOnly.emplace(m_file);
        m_error = m_readOnly->error();
        return;
    }
    const QString kept = m_file + QStringLiteral(".kept");
    // QFile::rename() does not replace an existing file, so a leftover .kept would block the move.
    QFile::remove(kept);
    // Stays false when there was no settings file, and the destructor then has nothing to bring
    // back.
    m_moved = QFileInfo::exists(m_file) && QFile::rename(m_file, kept);
    if (QFileInfo::exists(m_file)) {
        m_error = QStringLiteral("cannot move away ") + m_file;
    } else if (kind == Kind::ReadOnlyFolder) {
        m_readOnly.emplace(QFileInfo(m_file).absolutePath());
        m_error = m_readOnly->error();
    } else {
        m_folderInPlace = QDir().mkdir(m_file);
        if (!m_folderInPlace)
            m_error = QStringLiteral("cannot put a folder in the place of ") + m_file;
    }
}

UnsavableSettings::~UnsavableSettings()
{
    // The order matters: the folder must be writable again before anything in it is renamed, and
    // the folder standing in the file's place must be gone before the file can return to its name.
    m_readOnly.reset();
    if (m_folderInPlace)
        QDir().rmdir(m_file);
    if (m_moved)
        QFile::rename(m_file + QStringLiteral(".kept"), m_file);
}

ThrowawayServer::ThrowawayServer()
{
    m_bin = serverTools();
    if (m_bin.isEmpty()) {
        m_error = QStringLiteral("no PostgreSQL server on this machine");
        return;
    }
    // initdb and the server refuse to run as root, so runTool() then starts them as the server's
    // user.
    m_asServerUser = ::geteuid() == 0;
    m_password = QStringLiteral("pw-%1").arg(QRandomGenerator::global()->generate());
    QFile passwordFile(m_dir.filePath(QStringLiteral("pwfile")));
    if (!passwordFile.open(QIODevice::WriteOnly) || passwordFile.write(m_password.toUtf8() + '\n') < 0) {
        m_error = QStringLiteral("cannot write ") + passwordFile.fileName();
        return;
    }
    // Closing writes the buffered password out before initdb reads the file.
    passwordFile.close();
    // The server's user has to read the password file and create the data folder, so the whole
    // temporary folder is handed to it.
    if (m_asServerUser
        && !runProgram(QStringLiteral("chown"), {QStringLiteral("-R"), kServerUser, m_dir.path()}, m_error))
        return;
    if (!runTool(QStringLiteral("initdb"),
                 {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-U"), kLogin,
                  QStringLiteral("--pwfile=") + passwordFile.fileName(), QStringLiteral("--auth-local=scram-sha-256"),
                  QStringLiteral("--auth-host=scram-sha-256"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                  QStringLiteral("--locale=C.UTF-8")}))
        return;
    // Another program's server may hold a port: a few tries at others.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Gives a port from 40000 to 59999, since bounded() leaves out its upper limit.
        m_port = 40000 + int(QRandomGenerator::global()->bounded(20000));
        if (start()) {
            // PGPORT is redirected only after a successful start, with the earlier value kept for
            // the destructor.
            m_sharedPort = qgetenv("PGPORT");
            qputenv("PGPORT", QByteArray::number(m_port));
            return;
        }
    }
    // Port 0 tells the destructor that there is no server to stop and no PGPORT to put back. The
    // error text is that of the last try.
    m_port = 0;
}

ThrowawayServer::~ThrowawayServer()
{
    if (m_port == 0)
        return;
    qputenv("PGPORT", m_sharedPort);
    // An immediate stop skips the orderly shutdown, which is enough for data about to be deleted.
    // It runs before the temporary folder goes, since members are destroyed after this body.
    runTool(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")),
                                       QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("stop")});
}

bool ThrowawayServer::runTool(const QString &tool, const QStringList &arguments)
{
    const QString program = m_bin + QLatin1Char('/') + tool;
    if (m_asServerUser)
        return runProgram(QStringLiteral("runuser"),
                          QStringList{QStringLiteral("-u"), kServerUser, QStringLiteral("--"), program} + arguments,
                          m_error);
    return runProgram(program, arguments, m_error);
}

bool ThrowawayServer::start()
{
    // Clears the text of an earlier failed try, so that error() is empty once a later one
    // succeeds.
    m_error.clear();
    return runTool(
        QStringLiteral("pg_ctl"),
        {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-l"),
         m_dir.filePath(QStringLiteral("server.log")), QStringLiteral("-w"), QStringLiteral("-o"),
         QStringLiteral("-c listen_addresses=127.0.0.1 -c port=%1 -c unix_socket_directories=%2 -c fsync=off")
             .arg(m_port)
             .arg(m_dir.path()),
         QStringLiteral("start")});
}

bool ThrowawayServer::stop()
{
    return runTool(QStringLiteral("pg_ctl"),
                   {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-m"),
                    QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")});
}

ConnectString ThrowawayServer::connect(const QString &database) const
{
    return ConnectString::serverDatabase(QStringLiteral("127.0.0.1"), kLogin, m_password, database);
}

// The process id and a random number keep logins of parallel test programs apart. The name stands
// unquoted in the statements, where PostgreSQL folds it to lower case, so prefix should be lower
// case.
ThrowawayLogin::ThrowawayLogin(const QString &prefix, const QStringList &setUp, QStringList tearDown,
                               const ConnectString &where)
    : name(QStringLiteral("%1_%2_%3")
               .arg(prefix)
               .arg(QCoreApplication::applicationPid())
               .arg(QRandomGenerator::global()->generate())),
      m_tearDown(std::move(tearDown))
{
    // Failures here are recorded against the running test, but construction goes on.
    EXPECT_TRUE(cluster.open(where)) << cluster.lastError().text.toStdString();
    EXPECT_TRUE(cluster.exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(name, password)));
    for (const QString &statement : setUp)
        EXPECT_TRUE(cluster.exec(statement.arg(name))) << cluster.lastError().text.toStdString();
}

ThrowawayLogin::~ThrowawayLogin()
{
    for (const QString &statement : m_tearDown)
        cluster.exec(statement.arg(name));
    // PostgreSQL refuses to drop a role that still owns objects or holds rights, so these go
    // first. DROP OWNED reaches only the database this connection is on.
    cluster.exec(QStringLiteral("DROP OWNED BY %1").arg(name));
    cluster.exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(name));
}

PrivateNetwork::PrivateNetwork()
{
    // The handle must be taken before unshare(), as it is the only way back to the machine's
    // network. O_CLOEXEC keeps it out of the programs started later.
    m_machineNetwork = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (m_machineNetwork < 0 || ::unshare(CLONE_NEWNET) != 0) {
        m_error = QStringLiteral("no network of the test's own: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    // A new network namespace starts with its loopback link down.
    if (!setLoopbackUp(true))
        m_error = QStringLiteral("the loopback link does not come up");
}

PrivateNetwork::~PrivateNetwork()
{
    if (m_machineNetwork < 0)
        return;
    ::setns(m_machineNetwork, CLONE_NEWNET);
    ::close(m_machineNetwork);
}

// The ip program inherits the network of the thread that starts it, so this must be called on the
// thread that made the object.
bool PrivateNetwork::setLoopbackUp(bool up)
{
    QString error;
    return runProgram(QStringLiteral("ip"),
                      {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
                       up ? QStringLiteral("up") : QStringLiteral("down")},
                      error);
}

SmallDisk::SmallDisk(int megabytes)
{
    // Mode 0777 lets another user, such as the one a server runs as, write here too.
    const QByteArray size = QByteArray("size=") + QByteArray::number(megabytes) + "m,mode=0777";
    if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV, size.constData())
        != 0) {
        m_error =
            QStringLiteral("no small file system of the test's own: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_mounted = true;
}

SmallDisk::~SmallDisk()
{
    // MNT_DETACH takes the mount out of the tree even while files on it are open, so the temporary
    // folder can be removed afterwards.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

ConnectString SmallDisk::takeProjectFile(Database &db)
{
    // The path is read while db is still open, and db is closed before the copy so that no
    // connection is using the file. If the copy fails, db stays closed.
    const QString from = db.where().filePath;
    db.close();
    const ConnectString onDisk = ConnectString::desktopFile(path() + QStringLiteral("/project.db"));
    if (!QFile::copy(from, onDisk.filePath) || !db.open(onDisk))
        return {};
    return onDisk;
}

bool SmallDisk::fill()
{
    QFile filler(m_dir.filePath(QStringLiteral("filler")));
    // Unbuffered, so each write meets the file system at once and a full disk shows as a short
    // write. Append lets a later call go on from where the filler ends.
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    const QByteArray block(4096, 'x');
    // On a disk of 1 MB this takes at most 256 blocks of 4096 bytes. Only a short write ends the
    // loop, so call it only when error() is empty, as UnwritableFolders does.
    while (filler.write(block) == block.size()) {
    }
    return true;
}

void SmallDisk::giveBack()
{
    QFile::remove(m_dir.filePath(QStringLiteral("filler")));
}

UnwritableFolders::UnwritableFolders(const QString &scratch) : m_locked(scratch + QStringLiteral("/locked"))
{
    // The locked folder is made writable here and loses its write permission only through deny().
    // The missing one is just named, never made.
    QDir().mkdir(m_locked);
    m_places = {{scratch + QStringLiteral("/missing"), QStringLiteral("文件夹不存在")},
                {m_locked, QStringLiteral("没有写入权限")}};
    if (m_disk.error().isEmpty() && m_disk.fill())
        m_places.append({m_disk.path(), QStringLiteral("磁盘已满")});
}

std::optional<UnwritableFile> UnwritableFolders::deny(const Place &place) const
{
    if (place.folder != m_locked)
        return std::nullopt;
    // Built in place because an UnwritableFile can be neither copied nor moved. The other places
    // need no help to refuse a file, so they get an empty answer.
    return std::optional<UnwritableFile>(std::in_place, m_locked);
}

BusyWriter::BusyWriter(const ConnectString &where)
{
    m_thread = std::thread([this, where] {
        // The connection is opened on this thread because Qt allows a database connection to be
        // used only by the thread that created it.
        Database db;
        const auto fail = [&](const QString &why) {
            // The text is written before its flag, so a reader that sees m_failed finds it
            // complete. m_started is set on failure too, or the constructor would wait for ever.
            m_failure = why;
            m_failed = true;
            m_started = true;
        };
        if (!db.open(where))
            return fail(db.lastError().text);
        for (int round = 0; !m_stop; ++round) {
            {
                // The inner block ends the transaction object before the 1 ms pause, so the
                // writer's place is free during it.
                Transaction rename(db);
                if (!db.exec(QStringLiteral("UPDATE DBCONTRACT SET CONTRACT_NAME = ? WHERE CONTRACT_ID = "
                                            "(SELECT MIN(CONTRACT_ID) FROM DBCONTRACT)"),
                             {QStringLiteral("另一副本改名%1").arg(round % 2)}))
                    return fail(db.lastError().text);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                if (!rename.commit())
                    return fail(db.lastError().text);
            }
            // Counted before m_started is set, so commits() is at least 1 when the constructor
            // returns without a failure.
            ++m_commits;
            m_started = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    while (!m_started)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

BusyWriter::~BusyWriter()
{
    stop();
}

void BusyWriter::stop()
{
    m_stop = true;
    // The check lets a test call stop() itself and the destructor call it again.
    if (m_thread.joinable())
        m_thread.join();
}

QString BusyWriter::failure() const
{
    return m_failed ? m_failure : QString();
}

QString damageTablePage(Database &db, const QString &table)
{
    const std::optional<DbRows> layout = db.query(
        QStringLiteral("SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master WHERE name = ?"),
        {table});
    if (!layout || layout->isEmpty())
        return QStringLiteral("no page of ") + table + QStringLiteral(": ") + db.lastError().text;
    // The path is taken before closing. The connection must be closed so that no cached page hides
    // the damage from the next reader.
    const QString path = db.where().filePath;
    db.close();
    QFile file(path);
    const qint64 page = layout->first().value(0).toLongLong();
    const qint64 pageSize = layout->first().value(1).toLongLong();
    // SQLite numbers pages from 1: root page 5 with pages of 4096 bytes starts at byte 16384. The
    // first byte of that page holds its type, so overwriting the start is enough.
    if (!file.open(QIODevice::ReadWrite) || !file.seek((page - 1) * pageSize)
        || file.write(QByteArray(8, '\xff')) != 8)
        return file.errorString();
    return QString();
}

WriterInTheWay::WriterInTheWay(const ConnectString &where, std::function<DbError(Database &db)> work) : m_where(where)
{
    // Runs before the thread opens its own connections, so waits of those are not counted.
    if (where.kind == ConnectString::Kind::DesktopFile)
        countWaitsOfOpenFiles();
    m_desktopWaitsBefore = desktopWaits;
    m_thread = std::thread([this, work = std::move(work)] {
        Database db;
        // A second connection does the watching, because within one transaction PostgreSQL keeps
        // showing the same snapshot of pg_stat_activity, and the writer's own connection would
        // never see a new waiter.
        Database watcher;
        if (!db.open(m_where) || !watcher.open(m_where)) {
            m_result = db.lastError().isError() ? db.lastError() : watcher.lastError();
            m_ready = true;
            return;
        }
        Transaction transaction(db);
        m_result = transaction.isActive() ? work(db) : db.lastError();
        // Set after m_result, on success and failure alike, since the constructor waits for it.
        // When the work failed, the thread ends without a commit.
        m_ready = true;
        if (m_result.isError())
            return;
        while (!m_released && !anotherConnectionWaits(watcher))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // If finish() ended the loop, m_released is true and nobody counts as kept waiting.
        // Otherwise the loop ended because a waiter was seen.
        m_keptOneWaiting = !m_released;
        if (!transaction.commit())
            m_result = db.lastError();
    });
    while (!m_ready)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

WriterInTheWay::~WriterInTheWay()
{
    passOver(finish());
}

DbError WriterInTheWay::finish()
{
    // Releases the loop and then joins, so m_result is read only after the thread's last write to
    // it. A second call finds nothing to join and gives the same answer.
    m_released = true;
    if (m_thread.joinable())
        m_thread.join();
    return m_result;
}

bool WriterInTheWay::anotherConnectionWaits(Database &watcher) const
{
    // On a desktop file a wait counts only beyond the number noted at construction, so those met
    // in earlier tests do not matter.
    if (!watcher.isServer())
        return desktopWaits > m_desktopWaitsBefore;
    const std::optional<DbRows> waiting =
        watcher.query(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                     "AND wait_event_type = 'Lock'"));
    // A query that fails counts as no waiter, and the thread then keeps its transaction open until
    // finish().
    return waiting && !waiting->isEmpty() && waiting->first().value(0).toInt() > 0;
}

} // namespace terravol::test
