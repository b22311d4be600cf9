#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QTranslator>

#include "shell/Main.h"
#include "ui/ProgramLocale.h"

#include <clocale>

namespace {

// Without a login session nobody has made the user's runtime folder, which holds the single-instance lock:
// Qt would warn and fall back to a folder in /tmp. The user's own cache folder serves instead. It is named
// before the application object exists, since that already looks into it.
void provideRuntimeFolder()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QString folder = QDir(cache).filePath(QStringLiteral("terravol"));
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
}

// Qt reads the system's locale from the environment while the application object is made, and its own
// dialogs write dates and sizes in that form: it is to read Chinese whatever the machine's locale. The user's
// setting is given back to the C library and to the programs started from here.
class ChineseSystemLocale
{
public:
    ChineseSystemLocale() : m_userSet(qEnvironmentVariableIsSet(kVariable)), m_userValue(qgetenv(kVariable))
    {
        qputenv(kVariable, "zh_CN.UTF-8");
    }
    void giveBackUserLocale() const
    {
        if (m_userSet)
            qputenv(kVariable, m_userValue);
        else
            qunsetenv(kVariable);
        std::setlocale(LC_ALL, "");
    }

private:
    static constexpr const char *kVariable = "LC_ALL";
    bool m_userSet;
    QByteArray m_userValue;
};

} // namespace

int main(int argc, char **argv)
{
    provideRuntimeFolder();
    const ChineseSystemLocale chinese;
    QApplication app(argc, argv);
    chinese.giveBackUserLocale();
    QLocale::setDefault(terravol::programLocale());
    // The buttons and dialogs that Qt labels itself speak the program's language too.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);
    return terravol::Main() ? app.exec() : 1;
}
