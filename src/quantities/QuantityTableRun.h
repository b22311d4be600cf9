#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include "core/QuantityTable.h"
#include "data/LongRun.h"
#include "data/StationsAndBreaks.h"
#include "platform/messages/MessageService.h"
#include "ui/MessageReporter.h"

namespace terravol {

class TableLookups;
class Workbook;
class Worksheet;

enum class TableKind { Standard, Norvel };

// What a table run reads of the table window's choices.
struct TableChoices
{
    QString startName; // the range's end stations, as chosen
    QString endName;
    bool byLineNames = true; // the two lines by line type name, else by a period of dates
    QString currentLine;     // line type names of the current and the previous stage
    QString previousLine;
    QDate startDate; // the period
    QDate endDate;
    QStringList areaTypes; // one sheet each, in this order
    QString maker;
    QString checker;
};

// One run of a table button: the range placed from its end names, then one sheet per area type in a workbook
// made from the template. The walk shows each station's lookup messages as it reaches the station and asks
// whether to stop at a station whose area was not computed, over the window it is given.
class QuantityTableRun
{
public:
    // The hourglass shows from here until the run is destroyed.
    QuantityTableRun(Database &db, qint64 projectId, TableKind kind, TableChoices choices, WindowMessages messages);

    // Places both end names on the chainage; false after a message when one cannot be placed, and then nothing
    // is to be written.
    bool placeRange();
    // Writes the sheets into `book`; answers the last sheet written, null when none was. Every sheet that cannot
    // be written, and every area type that cannot name its sheet, is reported in a message.
    Worksheet *write(Workbook &book);

private:
    // One sheet; null, after saying why, when it cannot be written.
    Worksheet *writeSheet(Workbook &book, const TableLookups &lookups, const QString &areaType);
    SheetPlan plan(const TableLookups &lookups, const QString &areaType);
    // The area and centre elevations of a station as the mode looks them up.
    PeriodArea areaAt(const TableLookups &lookups, const StationRow &station, const QString &areaType,
                      QStringList &notes) const;

    Database &m_db;
    qint64 m_projectId;
    TableKind m_kind;
    TableChoices m_choices;
    WindowMessages m_messages;
    MessageReporter m_reporter;
    LongRun m_run;
    double m_from = -1;
    double m_to = -1;
};

} // namespace terravol
