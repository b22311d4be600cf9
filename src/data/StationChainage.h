#pragma once

#include <QString>

#include "core/StationName.h"
#include "platform/db/ConnectString.h"

namespace terravol {

// The break rows of one project, read afresh from its database at every call.
class ProjectBreakRows : public BreakRowSource
{
public:
    ProjectBreakRows(const ConnectString &where, qint64 projectId);
    bool readBreakRows(std::vector<BreakRow> &rows) override;

private:
    ConnectString m_where;
    qint64 m_projectId;
};

// Actual chainage of a station name of the current project, or -1; `name` is normalised in place. A name
// before the break that opens its numbering is reported in a message box.
double StaNameToStation(QString &name);

} // namespace terravol
