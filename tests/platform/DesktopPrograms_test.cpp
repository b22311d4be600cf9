/*
 * Checks that a file is handed to the program registered for its kind, and that the call returns
 * false when no program is registered. The fixture builds a small desktop in a temporary folder
 * out of a script, a desktop entry and a list of defaults. The script runs as its own process and
 * answers through a file, so the test waits for that file and compares its content with the path
 * it sent.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/desktop/DesktopPrograms.h"
#include "support/DesktopUrls.h"

namespace terravol {
namespace {

// A desktop of its own, as the desktop's registry reads it from the XDG folders: one program, the default for one
// kind of file, which writes down the file it was handed.
class DesktopProgramsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *variable : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
            qputenv(variable, QFile::encodeName(desktop.filePath(QString::fromLatin1(variable))));
        const QString applications = desktop.filePath(QStringLiteral("XDG_DATA_HOME/applications"));
        ASSERT_TRUE(QDir().mkpath(applications));
        const QString program = desktop.filePath(QStringLiteral("take.sh"));
        // In the script $0 is its own path, so the answer lands in the file that tookFile names.
        // Printing with '%s' adds no newline, which keeps the comparison with the path exact.
        writeFile(program, "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.took\"\n");
        ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        writeFile(QDir(applications).filePath(QStringLiteral("take.desktop")),
                  "[Desktop Entry]\nType=Application\nName=Take\nExec=" + QFile::encodeName(program)
                      + " %f\nMimeType=application/x-terravol-taken;\n");
        ASSERT_TRUE(QDir().mkpath(desktop.filePath(QStringLiteral("XDG_CONFIG_HOME"))));
        writeFile(desktop.filePath(QStringLiteral("XDG_CONFIG_HOME/mimeapps.list")),
                  "[Default Applications]\napplication/x-terravol-taken=take.desktop\n");
        tookFile = program + QStringLiteral(".took");
        // The real desktop, not the tests' recorder.
        setDesktopOpener({});
    }
    void TearDown() override { test::DesktopUrls::instance().install(); }

    static void writeFile(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QTemporaryDir desktop;
    QString tookFile;
};

TEST_F(DesktopProgramsTest, HandsAFileToTheProgramForItsKindAndSaysWhenThereIsNone)
{
    // The space and the Chinese character show whether the path arrives as one argument with its
    // encoding intact.
    const QString file = desktop.filePath(QStringLiteral("表 1.xlsx"));
    writeFile(file, "workbook");
    EXPECT_FALSE(openWithDesktopProgram(file, QStringLiteral("application/x-terravol-unknown")));
    ASSERT_TRUE(openWithDesktopProgram(file, QStringLiteral("application/x-terravol-taken")));
    // Waiting for a size above zero matters, because the shell creates the file empty before
    // printf writes to it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile(tookFile).size() > 0; }, 20000));
    QFile took(tookFile);
    ASSERT_TRUE(took.open(QIODevice::ReadOnly));
    EXPECT_EQ(QFile::decodeName(took.readAll()), file);
}

} // namespace
} // namespace terravol
