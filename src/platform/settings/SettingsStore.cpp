#include "platform/settings/SettingsStore.h"

#include <QSettings>
#include <sodium.h>
#include <stdexcept>

namespace terravol {

namespace {

const QString kApplication = QStringLiteral("PROJECT");

QString keyPath(const QString &section, const QString &key)
{
    return section + QLatin1Char('/') + key;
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

QString getSetting(const QString &section, const QString &key, const QString &defaultValue)
{
    return QSettings(kApplication).value(keyPath(section, key), defaultValue).toString();
}

void saveSetting(const QString &section, const QString &key, const QString &value)
{
    QSettings(kApplication).setValue(keyPath(section, key), value);
}

bool hasSetting(const QString &section, const QString &key)
{
    return QSettings(kApplication).contains(keyPath(section, key));
}

void saveProtectedSetting(const QString &section, const QString &key, const QString &secret)
{
    saveSetting(section, key, hashSecret(secret));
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
