#include "ui/ProjectDatabaseChecks.h"

#include <QDir>

#include "data/ProjectSchema.h"
#include "platform/db/DesktopFileAccess.h"
#include "platform/messages/MessageService.h"

namespace terravol {

bool projectFileWritable(const ConnectString &where)
{
    if (where.kind != ConnectString::Kind::DesktopFile)
        return true;
    const QString problem = desktopFileWriteProblem(where.filePath);
    if (problem.isEmpty())
        return true;
    showMessage(problem, MsgIcon::Exclamation);
    return false;
}

bool holdsProjectTables(Database &db)
{
    const DbResult<QStringList> missing = ProjectSchema::missingTables(db);
    if (missing && missing->isEmpty())
        return true;
    const ConnectString &where = db.where();
    const QString name =
        where.kind == ConnectString::Kind::DesktopFile ? QDir::toNativeSeparators(where.filePath) : where.database;
    const QString found = missing ? QStringLiteral("缺少数据表 ") + missing->join(QStringLiteral("、"))
                                  : QStringLiteral("无法读取其数据表：") + missing.error().text;
    showMessage(QStringLiteral("所选数据库不是本系统的工程数据库（%1）：\n%2").arg(found, name), MsgIcon::Critical);
    return false;
}

} // namespace terravol
