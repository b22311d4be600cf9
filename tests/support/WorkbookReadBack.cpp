/*
 * Runs the Python dump script on a workbook and parses the JSON it prints; output that is not a
 * JSON object comes back as an empty object.
 */
#include "support/WorkbookReadBack.h"

#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>

namespace terravol::test {

QJsonObject readWorkbookBack(const QString &path)
{
    QProcess python;
    python.start(QStringLiteral(TERRAVOL_PYTHON),
                 {QStringLiteral(TERRAVOL_TEST_SOURCE_DIR "/platform/dump_workbook.py"), path});
    python.waitForFinished(60000);
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

} // namespace terravol::test
