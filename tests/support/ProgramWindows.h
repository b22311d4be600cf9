#pragma once

#include <QEvent>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <optional>

#include "support/ProjectDatabases.h"
#include "support/ScriptedMessages.h"

namespace terravol::test {

// Counts how often a window is brought to the front of the others.
class RaiseCounter : public QObject
{
public:
    explicit RaiseCounter(QWidget &window) { window.installEventFilter(this); }
    int raises = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        raises += event->type() == QEvent::ZOrderChange;
        return false;
    }
};

// The desktop database paths the windows meet: a project file, a file without the project tables, one with
// DBCONTRACT alone, a project file whose DBHDM_POINT lacks ELEVATION, a project file cut off halfway, a path
// where nothing is, and no path at all.
enum class DesktopFile { Project, Foreign, ContractsOnly, LacksColumn, Truncated, Missing, Empty };
// What start-up and the settings window say of the file with DBCONTRACT alone.
QString lacksProjectTables(const QString &path);
// What they say of a project database whose DBHDM_POINT lacks ELEVATION, a file's path or a server database's
// name.
QString lacksElevationColumn(const QString &name);
// The rights on a server project database that a login is given by statements in which %1 is its name
// (ThrowawayLogin), and what the roads to it then find that the login may not read, in the words of their
// message; nothing where it may read the whole database.
struct LoginRights
{
    const char *name;
    QStringList grants;
    QString withheld;
};
QList<LoginRights> loginRightsCases();
// What they say of a login that may not read what withheld names, in the server database of that name.
QString lacksRights(const QString &withheld, const QString &database);
// What they say of the file cut off halfway.
inline const QString kTruncatedFileText =
    QStringLiteral("数据库文件已损坏: database disk image is malformed Unable to execute statement");

// Each case starts with no window loaded, empty settings, fresh shared state, no waits at start-up, and
// neither a real end of the program nor a real file dialog; it leaves no window behind.
class ProgramWindowTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The file that the next open dialog answers with (empty: cancelled), and what it was asked.
    void answerFileDialog(const QString &file);
    QStringList fileDialogTitles;
    QStringList fileDialogFilters;

    // A path of that kind; a project file lasts as long as the test.
    QString desktopFile(DesktopFile kind);
    QString missingFile() const;

    ScriptedMessages &messages = ScriptedMessages::instance();
    int programEnds = 0;
    QTemporaryDir dir;

private:
    // A database file of one table.
    QString foreignDatabaseFile(const QString &name, const QString &table);

    QTemporaryDir m_runtimeDir;
    QString m_fileAnswer;
    std::optional<ScratchProjectDatabase> m_project;
};

// A window test on a fresh project database of either engine, named by ConnectString and DatabaseType ("ACCESS"
// for the desktop file, "SQL SERVER" for the server database; SqlConnectString too on the server). A fixture
// lays its rows in seed(), never in SetUp(): seed() runs only once the database is open, so without a test
// server the server cases skip. INSTANTIATE_TEST_SUITE_P(Engines, Suite, bothEngines(), engineName).
class ProjectWindowTest : public ProgramWindowTest, public testing::WithParamInterface<Engine>
{
protected:
    void SetUp() final;
    virtual void seed() {}
    // Contract "一标" with a project of that name in it, saved as the current project.
    void addCurrentProject(const QString &name = QStringLiteral("主线"));

    std::optional<ScratchProjectDatabase> scratch;
    Database db;                      // the test's own connection, for seeding and checking
    qint64 contract = 0, project = 0; // those of addCurrentProject
};

} // namespace terravol::test
