/*
 * Opens the database on the current project for a work window, with the settings window as the way
 * out on failure.
 */
#include "ui/CurrentProjectOpen.h"

#include "data/CurrentProject.h"
#include "platform/messages/MessageService.h"
#include "ui/TerravolMain.h"
#include "ui/WindowLinks.h"

namespace terravol {

bool openOnCurrentProject(Database &db)
{
    TerravolMain &m = terravolMain();
    m.ProjectID = currentProjectIdSetting();
    m.ContractID = currentContractIdSetting();
    return db.open(m.ConnectString);
}

void sendToDatabaseSettings(const QString &failureMessage)
{
    if (!failureMessage.isEmpty())
        showMessage(failureMessage);
    showDatabaseWindow();
}

DbResult<std::optional<ProjectRow>> openCurrentProject(Database &db)
{
    // The lambda reads ProjectID only after openOnCurrentProject has refreshed it; an earlier read
    // could give the previous project.
    return openCurrentProject(db, [&db] { return ContractsAndProjects(db).projectById(terravolMain().ProjectID); });
}

} // namespace terravol
