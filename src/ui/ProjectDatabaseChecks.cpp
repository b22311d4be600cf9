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

// What the check found of the database the user chose, and which database it is.
QString foundText(const QString &what, const QString &found, const ConnectString &where)
{
    return QStringLiteral("%1（%2）：\n%3").arg(what, found, databaseName(where));
}

// The tables and the columns a finding names, each kind after its own words.
QString namedTablesAndColumns(const QString &tablesWord, const QStringList &tables, const QString &columnsWord,
                              const QStringList &columns)
{
    QStringList named;
    if (!tables.isEmpty())
        named.append(tablesWord + tables.join(QStringLiteral("、")));
    if (!columns.isEmpty())
        named.append(columnsWord + columns.join(QStringLiteral("、")));
    return named.join(QStringLiteral("；"));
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
        return !tellDatabaseFailure(
            gaps.error(), messageOwner(),
            foundText(QStringLiteral("无法读取所选数据库的数据表目录"), failureText(gaps.error()), db.where()));
    }
    if (gaps->tables.contains(QStringLiteral("DBCONTRACT"))) {
        showMessage(notOurs, notOursIcon);
        return false;
    }
    if (gaps->lacksSchema()) {
        showMessage(foundText(QStringLiteral("所选数据库不是本软件的项目数据库"),
                              namedTablesAndColumns(QStringLiteral("缺少数据表 "), gaps->tables,
                                                    QStringLiteral("缺少数据列 "), gaps->columns),
                              db.where()),
                    MsgIcon::Critical);
        return false;
    }
    if (gaps->lacksRights()) {
        showMessage(foundText(failurePhrase(DbError{DbErrorKind::NoRights, {}}),
                              namedTablesAndColumns(QStringLiteral("不能读取数据表 "), gaps->unreadableTables,
                                                    QStringLiteral("不能读取数据列 "), gaps->unreadableColumns),
                              db.where()),
                    MsgIcon::Critical);
        return false;
    }
    // Every table and column is there and may be read: a read of DBCONTRACT that fails says what stood in the
    // way, not that the database is none of this software's.
    return !tellDatabaseFailure(ProjectSchema::probe(db), messageOwner());
}

} // namespace terravol
