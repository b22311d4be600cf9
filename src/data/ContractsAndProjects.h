#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "data/DbResult.h"
#include "data/GridSource.h"

namespace terravol {

struct ContractRow
{
    qint64 id = 0;
    QString name;
};

struct ProjectRow
{
    qint64 id = 0;
    qint64 contractId = 0;
    QString name;
};

// The contract sections (DBCONTRACT) and their projects (DBPROJECT). Names compare exactly: letter case and
// blanks count. Lists come in the order the database returns them. Keys start at 1, so 0 stands for "none"
// where a call takes a key to leave out.
class ContractsAndProjects
{
public:
    explicit ContractsAndProjects(Database &db) : m_db(db) {}

    DbResult<QList<ContractRow>> contracts();
    DbResult<std::optional<ContractRow>> contract(qint64 contractId);
    DbResult<qint64> addContract(const QString &name);
    // Whether a contract section other than exceptId carries the name.
    DbResult<bool> contractNameTaken(const QString &name, qint64 exceptId = 0);
    // Every column of every contract section.
    static GridSource contractGrid();

    DbResult<QList<ProjectRow>> projectsOf(qint64 contractId);
    // The project of that key in that contract section, and the first one of that name there.
    DbResult<std::optional<ProjectRow>> project(qint64 contractId, qint64 projectId);
    DbResult<std::optional<ProjectRow>> projectNamed(qint64 contractId, const QString &name);
    // The project of that key, in whichever contract section.
    DbResult<std::optional<ProjectRow>> projectById(qint64 projectId);
    DbResult<qint64> addProject(qint64 contractId, const QString &name);
    // Whether a project other than exceptId, in any contract section, carries the name.
    DbResult<bool> projectNameTaken(const QString &name, qint64 exceptId = 0);
    DbResult<qint64> projectCount();
    // Every column of the projects of one contract section.
    static GridSource projectGrid(qint64 contractId);

private:
    Database &m_db;
};

} // namespace terravol
