#include "project/StationChainage.h"

#include "platform/db/Database.h"
#include "platform/messages/MessageService.h"
#include "shell/TerravolMain.h"

namespace terravol {

ProjectBreakRows::ProjectBreakRows(const ConnectString &where, qint64 projectId)
    : m_where(where), m_projectId(projectId)
{
}

bool ProjectBreakRows::readBreakRows(std::vector<BreakRow> &rows)
{
    Database db;
    if (!db.open(m_where))
        return false;
    const std::optional<DbRows> found = db.query(
        QStringLiteral("SELECT STATION_NAME2, STATION FROM DBBREAKSTATION WHERE PROJECT_ID = ? ORDER BY STATION_NAME2"),
        {m_projectId});
    if (!found)
        return false;
    rows.clear();
    rows.reserve(found->size());
    for (const QSqlRecord &row : *found)
        rows.push_back({row.value(0).toString().toStdString(), row.value(1).toDouble()});
    return true;
}

double StaNameToStation(QString &name)
{
    const TerravolMain &state = terravolMain();
    ProjectBreakRows breaks(state.ConnectString, state.ProjectID);
    std::string text = name.toStdString();
    const double chainage = StaNameToStation(text, breaks, [](const std::string &message) {
        showMessage(QString::fromStdString(message), MsgIcon::Critical, MsgButtons::Ok);
    });
    name = QString::fromStdString(text);
    return chainage;
}

} // namespace terravol
