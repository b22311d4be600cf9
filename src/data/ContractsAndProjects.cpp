/*
 * Looks up, adds and counts contract sections and projects, and describes the grids that show
 * them. Rows come back through contractOf and projectOf, which read columns by position, so the
 * SELECT lists must keep that order. In the single-row lookups a missing row is a successful
 * answer holding nothing, distinct from a database failure; callers have to test both levels.
 */
#include "data/ContractsAndProjects.h"

namespace terravol {

namespace {

ContractRow contractOf(const QSqlRecord &row)
{
    return {row.value(0).toLongLong(), row.value(1).toString()};
}

// Four lookups below share this reader; a column added to or moved in one SELECT must be changed
// in them all.
ProjectRow projectOf(const QSqlRecord &row)
{
    return {row.value(0).toLongLong(), row.value(1).toLongLong(), row.value(2).toString()};
}

} // namespace

DbResult<QList<ContractRow>> ContractsAndProjects::contracts()
{
    return rowsOf(selectRows(m_db, QStringLiteral("SELECT CONTRACT_ID, CONTRACT_NAME FROM DBCONTRACT")), contractOf);
}

// A caller checks the result first and then the optional in it: an unknown key gives ok() with no
// row.
DbResult<std::optional<ContractRow>> ContractsAndProjects::contract(qint64 contractId)
{
    return firstOf(rowsOf(
        selectRows(m_db, QStringLiteral("SELECT CONTRACT_ID, CONTRACT_NAME FROM DBCONTRACT WHERE CONTRACT_ID = ?"),
                   {contractId}),
        contractOf));
}

DbResult<qint64> ContractsAndProjects::addContract(const QString &name)
{
    return insertRow(m_db, QStringLiteral("INSERT INTO DBCONTRACT (CONTRACT_NAME) VALUES (?)"), {name},
                     QStringLiteral("CONTRACT_ID"));
}

// exceptId lets a section keep its own name on renaming: if section 3 is called "A", asking for
// "A" with exceptId 3 answers false, and with the default 0 answers true.
DbResult<bool> ContractsAndProjects::contractNameTaken(const QString &name, qint64 exceptId)
{
    return anyRow(selectRows(
        m_db, QStringLiteral("SELECT CONTRACT_ID FROM DBCONTRACT WHERE CONTRACT_NAME = ? AND CONTRACT_ID <> ?"),
        {name, exceptId}));
}

GridSource ContractsAndProjects::contractGrid()
{
    return {QStringLiteral("SELECT CONTRACT_ID, CONTRACT_NAME FROM DBCONTRACT"),
            {},
            QStringLiteral("DBCONTRACT"),
            QStringLiteral("CONTRACT_ID")};
}

DbResult<QList<ProjectRow>> ContractsAndProjects::projectsOf(qint64 contractId)
{
    return rowsOf(selectRows(m_db,
                             QStringLiteral("SELECT PROJECT_ID, CONTRACT_ID, PROJECT_NAME FROM DBPROJECT "
                                            "WHERE CONTRACT_ID = ?"),
                             {contractId}),
                  projectOf);
}

// Both keys must match, so a project that exists under another contract section is answered as
// none; projectById finds it regardless.
DbResult<std::optional<ProjectRow>> ContractsAndProjects::project(qint64 contractId, qint64 projectId)
{
    return firstOf(rowsOf(selectRows(m_db,
                                     QStringLiteral("SELECT PROJECT_ID, CONTRACT_ID, PROJECT_NAME FROM DBPROJECT "
                                                    "WHERE CONTRACT_ID = ? AND PROJECT_ID = ?"),
                                     {contractId, projectId}),
                          projectOf));
}

// Has no ORDER BY, so where several projects of the section share the name, which one comes first
// is up to the database.
DbResult<std::optional<ProjectRow>> ContractsAndProjects::projectNamed(qint64 contractId, const QString &name)
{
    return firstOf(rowsOf(selectRows(m_db,
                                     QStringLiteral("SELECT PROJECT_ID, CONTRACT_ID, PROJECT_NAME FROM DBPROJECT "
                                                    "WHERE CONTRACT_ID = ? AND PROJECT_NAME = ?"),
                                     {contractId, name}),
                          projectOf));
}

DbResult<std::optional<ProjectRow>> ContractsAndProjects::projectById(qint64 projectId)
{
    return firstOf(rowsOf(
        selectRows(m_db,
                   QStringLiteral("SELECT PROJECT_ID, CONTRACT_ID, PROJECT_NAME FROM DBPROJECT WHERE PROJECT_ID = ?"),
                   {projectId}),
        projectOf));
}

DbResult<qint64> ContractsAndProjects::addProject(qint64 contractId, const QString &name)
{
    return insertRow(m_db, QStringLiteral("INSERT INTO DBPROJECT (CONTRACT_ID, PROJECT_NAME) VALUES (?, ?)"),
                     {contractId, name}, QStringLiteral("PROJECT_ID"));
}

// Looks across contract sections, unlike projectNamed. If section 1 has a project "A", the name is
// taken for section 2 as well, although projectNamed(2, "A") may find nothing.
DbResult<bool> ContractsAndProjects::projectNameTaken(const QString &name, qint64 exceptId)
{
    return anyRow(
        selectRows(m_db, QStringLiteral("SELECT PROJECT_ID FROM DBPROJECT WHERE PROJECT_NAME = ? AND PROJECT_ID <> ?"),
                   {name, exceptId}));
}

DbResult<qint64> ContractsAndProjects::projectCount()
{
    const DbResult<DbRows> rows = selectRows(m_db, QStringLiteral("SELECT COUNT(*) FROM DBPROJECT"));
    if (!rows)
        return rows.error();
    // COUNT(*) without GROUP BY gives exactly one row even for an empty table, so first() has a
    // row to read.
    return rows->first().value(0).toLongLong();
}

// Only describes the read and runs nothing; the contract key travels as a parameter of the query,
// and the last two texts name the table and its key column.
GridSource ContractsAndProjects::projectGrid(qint64 contractId)
{
    return {QStringLiteral("SELECT PROJECT_ID, CONTRACT_ID, PROJECT_NAME FROM DBPROJECT WHERE CONTRACT_ID = ?"),
            {contractId},
            QStringLiteral("DBPROJECT"),
            QStringLiteral("PROJECT_ID")};
}

} // namespace terravol
