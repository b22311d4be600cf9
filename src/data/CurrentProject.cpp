/*
 * Keeps the choice of current project and contract section in the settings as two numbers under
 * separate sections. Reading tolerates text around the number, so a hand-edited value still gives
 * a usable integer.
 */
#include "data/CurrentProject.h"

#include <QRegularExpression>

#include "platform/settings/SettingsStore.h"

namespace terravol {

namespace {

const QString kProjectSection = QStringLiteral("PROJECT_NAME");
const QString kProjectKey = QStringLiteral("PROJECT_ID");
const QString kContractSection = QStringLiteral("CONTRACT_NAME");
const QString kContractKey = QStringLiteral("CONTRACT_ID");

// " 12abc" gives 12, "-1" gives -1, "3.7" gives 3, and "abc" gives 0. A number too large for 64
// bits also gives 0, as toLongLong fails.
qint64 leadingInteger(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?\\d+)"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

} // namespace

qint64 currentProjectIdSetting()
{
    return leadingInteger(getSetting(kProjectSection, kProjectKey, QStringLiteral("1")));
}

qint64 currentContractIdSetting()
{
    return leadingInteger(getSetting(kContractSection, kContractKey, QStringLiteral("1")));
}

SettingsSaveError saveCurrentProjectSetting(qint64 projectId, qint64 contractId)
{
    SettingsSaveError failure = saveSetting(kProjectSection, kProjectKey, QString::number(projectId));
    // Written even when the project's key failed, so both choices are attempted.
    failure.keepFirst(saveSetting(kContractSection, kContractKey, QString::number(contractId)));
    return failure;
}

} // namespace terravol
