#pragma once

#include <QDate>
#include <QString>
#include <functional>

#include "core/SheetLayout.h"
#include "data/LongRun.h"
#include "data/StationRange.h"
#include "platform/messages/MessageService.h"

namespace terravol {

class Database;
class DrawingDocument;
class DrawingWindow;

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

// The drawing a run of sheets draws on: its document, and the drawing window that shows it where there is one.
struct SheetDrawing
{
    DrawingWindow *window = nullptr;
    DrawingDocument *document = nullptr;
};
// Opens the drawing when the run first needs it; no document when none could be opened, which the opener has
// told.
using OpenDrawing = std::function<SheetDrawing()>;

// One run of the drawing button: the cross-sections of the range drawn into the drawing, erased first: one
// station per sheet with its frame and point table, or several per sheet in columns under one frame, the
// sheets side by side from the origin along +X; then the whole drawing shown. A drawing changed and not saved
// is offered for saving first, as on closing its window; when the user keeps it, it stays as it is and nothing
// is drawn. A station is drawn only from its own lines: one whose lines cannot be found for the period, one of
// whose lines has no points, or one of whose points lacks an offset or an elevation is left out with a
// message. Every question and message of the run stands over the window it is given. Takes boxes that
// refuseSheet accepted for the layout.
class SectionSheetRun
{
public:
    SectionSheetRun(Database &db, SectionSheetChoices choices, SheetLayout layout, WindowMessages messages);

    // Places both end names on the chainage; false after a message when one cannot be placed, and then nothing
    // is to be drawn and the drawing is not touched.
    bool placeRange();
    // Opens the drawing and draws the sheets into it; the hourglass shows from here to the end.
    void draw(const OpenDrawing &openDrawing);

private:
    void drawRange(DrawingDocument &document, LongRun &run);

    Database &m_db;
    const SectionSheetChoices m_choices;
    const SheetLayout m_layout;
    WindowMessages m_messages;
    StationRange m_range;
};

} // namespace terravol
