#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QTranslator>

#include "shell/Main.h"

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

} // namespace

int main(int argc, char **argv)
{
    provideRuntimeFolder();
    QApplication app(argc, argv);
    // The buttons and dialogs that Qt labels itself speak the program's language too.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);
    return terravol::Main() ? app.exec() : 1;
}
