#include "platform/settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <stdexcept>
#include <unistd.h>

namespace terravol {

namespace {

const QString kApplication = QStringLiteral("PROJECT");

QString keyPath(const QString &section, const QString &key)
{
    return section + QLatin1Char('/') + key;
}

// Texts saved in this run that the file could not take, by key path: they hold until the program ends.
QHash<QString, QString> &keptForThisRun()
{
    static QHash<QString, QString> texts;
    return texts;
}

const QString kFolderInPlace = QStringLiteral("设置文件的位置上是一个文件夹");

// What this process may do to a file, by its effective rights: a privilege it gave up counts as gone.
bool mayAccess(const QString &path, int mode)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), mode, AT_EACCESS) == 0;
}

// What a write of a small file into the folder meets (an errno value); 0 when it goes through.
int folderWriteFailure(const QString &folder)
{
    QByteArray probe = QFile::encodeName(QDir(folder).filePath(QStringLiteral(".terravol-probe-XXXXXX")));
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return errno;
    const QByteArray block(4096, '\0');
    const ssize_t written = ::write(fd, block.constData(), size_t(block.size()));
    const int failure = written == block.size() ? 0 : written < 0 ? errno : ENOSPC;
    ::close(fd);
    ::unlink(probe.constData());
    return failure;
}

// The store reports only that its file could not be written; what stands in the way is found here.
QString whyUnwritable(const QString &file)
{
    const QFileInfo info(file);
    if (info.isDir())
        return kFolderInPlace;
    if (info.exists() && !mayAccess(file, W_OK))
        return QStringLiteral("设置文件只读");
    switch (const int failure = folderWriteFailure(info.absolutePath())) {
    case 0: return QStringLiteral("设置文件无法写入");
    case ENOSPC:
    case EDQUOT: return QStringLiteral("磁盘已满");
    case EACCES:
    case EPERM: return QStringLiteral("设置文件所在的文件夹不可写");
    case EROFS: return QStringLiteral("设置文件所在的磁盘只读");
    default: return QStringLiteral("设置文件无法写入，") + QString::fromLocal8Bit(std::strerror(failure));
    }
}

void requireSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("加密库 libsodium 无法初始化");
}

// Interactive limits: a hash takes a fraction of a second, which a settings save can afford.
QString hashSecret(const QString &secret)
{
    requireSodium();
    const QByteArray utf8 = secret.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw std::runtime_error("计算密码散列时内存不足");
    return QString::fromLatin1(hash);
}

} // namespace

// The store takes a file it cannot read for an empty one, and says nothing.
SettingsReadError settingsReadError()
{
    const QString file = QSettings(kApplication).fileName();
    const QFileInfo info(file);
    if (info.isDir())
        return {file, kFolderInPlace};
    if (info.exists() && !mayAccess(file, R_OK))
        return {file, QStringLiteral("设置文件不可读")};
    return {file, QString()};
}

QString getSetting(const QString &section, const QString &key, const QString &defaultValue)
{
    const QString path = keyPath(section, key);
    const auto kept = keptForThisRun().constFind(path);
    if (kept != keptForThisRun().constEnd())
        return *kept;
    return QSettings(kApplication).value(path, defaultValue).toString();
}

SettingsSaveError saveSetting(const QString &section, const QString &key, const QString &value)
{
    const QString path = keyPath(section, key);
    QSettings store(kApplication);
    store.setValue(path, value);
    store.sync();
    if (store.status() == QSettings::NoError) {
        keptForThisRun().remove(path);
        return {};
    }
    keptForThisRun().insert(path, value);
    return {store.fileName(), whyUnwritable(store.fileName())};
}

bool hasSetting(const QString &section, const QString &key)
{
    const QString path = keyPath(section, key);
    return keptForThisRun().contains(path) || QSettings(kApplication).contains(path);
}

void clearSettings()
{
    keptForThisRun().clear();
    QSettings(kApplication).clear();
}

SettingsSaveError saveProtectedSetting(const QString &section, const QString &key, const QString &secret)
{
    return saveSetting(section, key, hashSecret(secret));
}

bool protectedSettingMatches(const QString &section, const QString &key, const QString &typed)
{
    requireSodium();
    const QByteArray hash = getSetting(section, key).toLatin1();
    const QByteArray utf8 = typed.toUtf8();
    return !hash.isEmpty()
           && crypto_pwhash_str_verify(hash.constData(), utf8.constData(),
                                       static_cast<unsigned long long>(utf8.size()))
                  == 0;
}

} // namespace terravol
