#include "ui/ProjectDatabaseChecks.h"

#include <QDir>

#include "data/ProjectSchema.h"
#include "platform/db/DesktopFileAccess.h"
#include "ui/DatabaseFailure.h"

namespace terravol {

namespace {

QString databaseName(const ConnectString &where)
{
    return where.kind == ConnectString::Kind::DesktopFile ? QDir::toNativeSeparators(where.filePath) : where.database;
}

QString notProjectDatabaseText(const ConnectString &where, const QString &found)
{
    return QStringLiteral("所选数据库不是本系统的工程数据库（%1）：\n%2").arg(found, databaseName(where));
}

} // namespace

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

void tellOpenFailure(const DbError &error, const QString &cannotConnect, MsgIcon icon)
{
    if (error.kind == DbErrorKind::CannotConnect)
        showMessage(cannotConnect, icon);
    else
        tellDatabaseFailure(error, messageOwner());
}

bool holdsProjectDatabase(Database &db, const QString &notOurs, MsgIcon notOursIcon)
{
    const DbResult<ProjectSchema::SchemaGaps> gaps = ProjectSchema::schemaGaps(db);
    if (!gaps) {
        tellDatabaseFailure(
            gaps.error(), messageOwner(),
            notProjectDatabaseText(db.where(), QStringLiteral("无法读取其数据表：") + gaps.error().text));
        return false;
    }
    if (gaps->tables.contains(QStringLiteral("DBCONTRACT"))) {
        showMessage(notOurs, notOursIcon);
        return false;
    }
    if (!gaps->isEmpty()) {
        QStringList found;
        if (!gaps->tables.isEmpty())
            found.append(QStringLiteral("缺少数据表 ") + gaps->tables.join(QStringLiteral("、")));
        if (!gaps->columns.isEmpty())
            found.append(QStringLiteral("缺少数据列 ") + gaps->columns.join(QStringLiteral("、")));
        showMessage(notProjectDatabaseText(db.where(), found.join(QStringLiteral("；"))), MsgIcon::Critical);
        return false;
    }
    // The catalogue shows DBCONTRACT: a read of it that fails says what stood in the way, not that the
    // database is none of this system's.
    return !tellDatabaseFailure(ProjectSchema::probe(db), messageOwner());
}

} // namespace terravol
