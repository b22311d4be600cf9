#pragma once

#include <QtGlobal>

#include "platform/settings/SettingsStore.h"

namespace terravol {

// The current project and contract section as the settings name them, written by the projects window and
// read by every work window when it loads: the leading decimal number of the stored text (0 when it has
// none), 1 when nothing is stored.
qint64 currentProjectIdSetting();
qint64 currentContractIdSetting();

// Writes the project's key first, then the contract section's. -1 as the project: no current project. Answers
// the first key the file could not take; the choice still holds for this run.
SettingsSaveError saveCurrentProjectSetting(qint64 projectId, qint64 contractId);

} // namespace terravol
