#pragma once

#include <QDate>
#include <QString>

#include "core/SheetLayout.h"

namespace terravol {

class Database;
class WindowMessages;

// What the section-drawing window's boxes hold for a run of cross-section sheets.
struct SectionSheetChoices
{
    qint64 projectId = 0;
    QString projectName;
    // The first and last station of the range, by name.
    QString startStation;
    QString endStation;
    // The texts of the previous and current line boxes: the lines of every station in line-name mode, and
    // what decides how a section and its table are drawn in either mode.
    LineBoxes boxes;
    // Date mode: each station's lines are found for the period from periodStart to periodEnd.
    bool linesByDates = false;
    QDate periodStart;
    QDate periodEnd;
    SheetInputs sheet;
    // The scale box's text as typed, the maker's name and the print date, for the one-section sheet's table.
    QString scaleText;
    QString maker;
    QString printDate;
};

// Draws the cross-sections of the range into the drawing window's drawing, erased first: one station per
// sheet with its frame and point table, or several per sheet in columns under one frame, the sheets side by
// side from the origin along +X; then shows the whole drawing. A drawing changed and not saved is offered for
// saving first, as on closing its window; when the user keeps it, it stays as it is and nothing is drawn. A
// range end that cannot be placed on the chainage is refused with a message before the drawing is touched. A
// station is drawn only from its own lines: one whose lines cannot be found for the period, one of whose lines
// has no points, or one of whose points lacks an offset or an elevation is left out with a message. Every
// question and message of the run stands over the window it is given. Takes boxes that refuseSheet accepted
// for the layout. The hourglass shows for the whole run.
void drawSectionSheets(Database &db, const SectionSheetChoices &choices, SheetLayout layout,
                       const WindowMessages &messages);

} // namespace terravol
