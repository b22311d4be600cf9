#pragma once

#include <QString>

#include <memory>

#include "platform/db/ConnectString.h"
#include "platform/settings/SettingsStore.h"
#include "platform/workbook/Workbook.h"
#include "ui/ExcelApplication.h"

namespace terravol {

class DrawingDocument;
class DrawingSpace;
class DrawingWindow;

// The state that the windows share between them. One object for the whole run; tests start each case on a
// fresh one with reset().
struct TerravolMain
{
    // Connection
    terravol::ConnectString ConnectString;
    terravol::ConnectString SqlConnectString;
    QString DatabaseType;
    QString DatabaseName;
    QString BKDatabasePath;
    QString ServerName;
    QString UserName;

    // Current contract section and project
    qint64 ContractID = 1;
    qint64 ProjectID = 1;

    // Gate of the main toolbar's work keys
    bool DBConnected = false;
    bool ProjectReady = false;

    // Remembered list positions and choices carried from one window to the next
    int StationIndex = 0;
    int StaStartIndex = 0;
    int StaEndIndex = 0;
    int CurLineIndex = 0;
    int PreLineIndex = 0;
    bool SgxByTime = false;
    QString CurLineTypeName;

    // Which windows are open
    bool ProBaseLoaded = false;
    bool PointFormLoaded = false;

    // The settings failure told in this run: the same one is not told again at every save
    SettingsSaveError unsavedSettingsTold;

    // Spreadsheet: the application, the workbook a table run builds and the sheet it is writing
    std::shared_ptr<ExcelApplication> ExcelApp;
    std::shared_ptr<Workbook> ExcelBook;
    Worksheet *ExcelSheet = nullptr;

    // The drawing window and its drawing, attached by InitAutoCAD; null until then.
    DrawingWindow *AcadApp = nullptr;
    DrawingDocument *AcadDoc = nullptr;
    DrawingSpace *AcadModelSpace = nullptr;
    DrawingSpace *AcadPaperSpace = nullptr;

    static TerravolMain &instance();
    static void reset();
};

inline TerravolMain &terravolMain()
{
    return TerravolMain::instance();
}

// Reads the connection settings into DatabaseType, DatabaseName, BKDatabasePath, ServerName and UserName.
void GetConnectSetting();

// Tells the user that settings could not be kept (the file and the reason) and that the choice holds for this
// run only; once a run for one file and reason, however often the saves fail. Nothing after a save that went
// through.
void tellUnsavedSettings(const SettingsSaveError &failure);

// Counts the projects of the database ConnectString names and opens the toolbar's gate (ProjectReady)
// whatever the count: a database without projects must let the projects window make the first one, and
// one whose count cannot be read is reported by each work window when it loads.
void countProjectsIntoGate();

} // namespace terravol
