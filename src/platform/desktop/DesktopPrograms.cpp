// GLib's headers come before Qt's, whose keywords would clash with names in them.
#include <gio/gio.h>

#include "platform/desktop/DesktopPrograms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstring>
#include <filesystem>
#include <memory>

#include "core/FileFailure.h"

namespace terravol {

namespace {

const QString kProgramFolder = QStringLiteral("Terravol");

DesktopOpener installedOpener;

struct ObjectUnref
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
template<class T> using GObjectPtr = std::unique_ptr<T, ObjectUnref>;

// The desktop's opener (xdg-open and the like) reports success once it has started, whether or not a program
// then takes the file; asking the desktop's registry for the program and starting it here tells both apart.
bool launchDesktopProgram(const QString &path, const QString &mimeType)
{
    const GObjectPtr<GAppInfo> program(g_app_info_get_default_for_type(mimeType.toUtf8().constData(), FALSE));
    if (!program)
        return false;
    const GObjectPtr<GFile> file(g_file_new_for_path(QFile::encodeName(path).constData()));
    GList files{file.get(), nullptr, nullptr};
    GError *error = nullptr;
    const bool started = g_app_info_launch(program.get(), &files, nullptr, &error);
    if (error)
        g_error_free(error);
    return started;
}

// A file where the folder, or a folder above it, should be is named; any other failure is the system's.
QString folderFailure(const QString &folder, int systemCode)
{
    for (QFileInfo at(folder); !at.isRoot(); at = QFileInfo(at.absolutePath())) {
        if (at.exists() && !at.isDir())
            return at.absoluteFilePath() == QFileInfo(folder).absoluteFilePath()
                       ? QStringLiteral("已有同名文件")
                       : QStringLiteral("已有同名文件 %1").arg(QDir::toNativeSeparators(at.absoluteFilePath()));
        if (at.exists())
            break;
    }
    const std::string_view phrase = fileFailurePhrase(systemCode);
    return phrase.empty() ? QString::fromLocal8Bit(std::strerror(systemCode)) : QString::fromUtf8(phrase);
}

} // namespace

QString programDocumentsFolder(QString *whyNot)
{
    const QString folder =
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(kProgramFolder);
    std::error_code failure;
    std::filesystem::create_directories(QFile::encodeName(folder).constData(), failure);
    if (whyNot)
        *whyNot = failure ? folderFailure(folder, failure.value()) : QString();
    return folder;
}

bool openWithDesktopProgram(const QString &path, const QString &mimeType)
{
    return installedOpener ? installedOpener(path, mimeType) : launchDesktopProgram(path, mimeType);
}

void setDesktopOpener(DesktopOpener opener)
{
    installedOpener = std::move(opener);
}

} // namespace terravol
