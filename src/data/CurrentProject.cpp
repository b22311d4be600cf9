#include "shell/CurrentProject.h"

#include <QRegularExpression>

#include "platform/settings/SettingsStore.h"

namespace terravol {

namespace {

qint64 leadingNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?\\d+)"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

} // namespace

qint64 currentProjectIdSetting()
{
    return leadingNumber(getSetting(QStringLiteral("PROJECT_NAME"), QStringLiteral("PROJECT_ID"), QStringLiteral("1")));
}

} // namespace terravol
