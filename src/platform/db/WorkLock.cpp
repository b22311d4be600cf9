#include "platform/db/WorkLock.h"

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace terravol {

namespace {

// The holder's declaration: the seconds since the epoch at which it took the work, then its computer's
// name. The time comes first, so a server that cuts a long name short keeps it whole.
QString declarationOfThisCopy()
{
    return QStringLiteral("%1 %2").arg(QDateTime::currentSecsSinceEpoch()).arg(QSysInfo::machineHostName());
}

WorkHolder holderDeclared(const QString &declaration)
{
    const qsizetype space = declaration.indexOf(QLatin1Char(' '));
    if (space <= 0)
        return {};
    bool isTime = false;
    const qint64 seconds = declaration.left(space).toLongLong(&isTime);
    return {declaration.mid(space + 1).trimmed(), isTime ? QDateTime::fromSecsSinceEpoch(seconds) : QDateTime()};
}

// The byte whose lock is the work, far past the declaration: where a network's locks keep others from reading
// what is locked (a Windows server's), a copy kept out still reads who holds the work.
constexpr off_t kWorkByte = off_t(1) << 30;
constexpr qsizetype kLongestDeclaration = 512;

} // namespace

WorkLock::WorkLock(Database &db, Work work, qint64 projectId)
    : m_db(db), m_work(static_cast<int>(work)), m_projectId(projectId)
{
    if (db.isServer())
        takeOnServer(declarationOfThisCopy());
    else
        takeBesideFile(declarationOfThisCopy());
}

WorkLock::~WorkLock()
{
    if (m_file >= 0)
        ::close(m_file);
    else if (m_held && m_db.isServer())
        m_db.exec(QStringLiteral("SELECT pg_advisory_unlock(?, ?), set_config('application_name', '', false)"),
                  {m_work, qint32(m_projectId)});
}

// The holder declares itself in its session's application name, the one thing of another session that the
// server shows every login (its address and start only to the same login or a reader of all statistics).
void WorkLock::takeOnServer(const QString &declaration)
{
    const std::optional<DbRows> taken = m_db.query(
        QStringLiteral(
            "SELECT CASE WHEN pg_try_advisory_lock(?, ?) THEN set_config('application_name', ?, false) END"),
        {m_work, qint32(m_projectId), declaration});
    if (!taken) {
        m_failure = m_db.lastError();
        return;
    }
    m_held = !taken->first().value(0).isNull();
    if (m_held)
        return;
    // A lock of two keys shows them as its class and object, unsigned.
    const std::optional<DbRows> holder =
        m_db.query(QStringLiteral("SELECT a.application_name FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
                                  "WHERE l.locktype = 'advisory' AND l.granted AND l.objsubid = 2 "
                                  "AND l.database = (SELECT oid FROM pg_database WHERE datname = current_database()) "
                                  "AND l.classid::bigint = ? AND l.objid::bigint = ?"),
                   {m_work, qint64(quint32(qint32(m_projectId)))});
    if (!holder)
        m_failure = m_db.lastError();
    else if (!holder->isEmpty())
        m_holder = holderDeclared(holder->first().value(0).toString());
}

// An open file description's lock on a file beside the project file: the system drops it with the process
// that holds it, and over a network folder the file protocols' own locks carry it, whichever computer holds
// it. The file stays on disk: one removed could be locked by one copy and made anew by another.
void WorkLock::takeBesideFile(const QString &declaration)
{
    const QFileInfo project(m_db.where().filePath);
    const QByteArray path =
        QFile::encodeName(QStringLiteral("%1.work-%2-%3.lock")
                              .arg(project.absoluteFilePath(), QString::number(m_work), QString::number(m_projectId)));
    // Made with the project file's rights, past this process's mask, as the engine makes its journal: whoever
    // may write the project may take its work.
    struct stat projectFile = {};
    const mode_t rights = ::stat(QFile::encodeName(project.absoluteFilePath()).constData(), &projectFile) == 0
                              ? projectFile.st_mode & 0666
                              : 0644;
    const int file = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, rights);
    // A folder where no file can be made takes no writes to the project either (its journal is made there):
    // the work goes on unguarded and fails at its first write.
    if (file < 0) {
        m_held = true;
        return;
    }
    struct stat made = {};
    if (::fstat(file, &made) == 0 && made.st_size == 0 && (made.st_mode & 0777) != rights) {
        [[maybe_unused]] const int rightsSet = ::fchmod(file, rights);
    }

    struct flock work = {};
    work.l_type = F_WRLCK;
    work.l_whence = SEEK_SET;
    work.l_start = kWorkByte;
    work.l_len = 1;
    if (::fcntl(file, F_OFD_SETLK, &work) == 0) {
        m_file = file;
        m_held = true;
        // Emptied first: a declaration that cannot be written (a full disk) leaves the holder unknown rather
        // than named as whoever held the work before.
        const QByteArray text = declaration.toUtf8();
        [[maybe_unused]] const bool declared =
            ::ftruncate(file, 0) == 0 && ::pwrite(file, text.constData(), text.size(), 0) == text.size();
        return;
    }
    if (errno == EAGAIN || errno == EACCES) {
        QByteArray text(kLongestDeclaration, '\0');
        const ssize_t read = ::pread(file, text.data(), text.size(), 0);
        m_holder = holderDeclared(QString::fromUtf8(text.left(read > 0 ? read : 0)));
    } else {
        // A filesystem that keeps no locks: the engine, which locks the project file alike, writes nothing
        // there either.
        m_held = true;
    }
    ::close(file);
}

} // namespace terravol
