#pragma once

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/ScriptedMessages.h"

namespace terravol::test {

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

    // An empty file without the project tables, and a path where nothing is.
    QString foreignDatabaseFile();
    QString missingFile() const;

    ScriptedMessages &messages = ScriptedMessages::instance();
    int programEnds = 0;
    QTemporaryDir dir;

private:
    QTemporaryDir m_runtimeDir;
    QString m_fileAnswer;
};

} // namespace terravol::test
