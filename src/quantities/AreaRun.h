#pragma once

#include <QList>
#include <QString>

#include "data/AreaRunWriter.h"
#include "data/AreasAndClasses.h"
#include "data/LinesAndPoints.h"
#include "data/LongRun.h"
#include "data/StationsAndBreaks.h"
#include "platform/messages/MessageService.h"
#include "quantities/SectionRange.h"
#include "ui/MessageReporter.h"

namespace terravol {

// What the earthwork calculation window asks of a run.
struct AreaChoices
{
    // A ticked soil/rock class of the window's list, by name, with its percentage.
    struct ClassShare
    {
        QString name;
        double percentage = 0;
    };

    qint64 projectId = 0;
    // The range's end stations and the two lines, as the window names them.
    QString startStation;
    QString endStation;
    QString previousLine;
    QString currentLine;
    // In the list's order.
    QList<ClassShare> classes;
};

// One run of the area calculation: for the stations of a chainage range it computes the fill and the cut
// between a previous and a current line, stores them as the area record of the line pair, and splits them by
// the chosen classes with their percentages into sub-areas. The run reads the whole range once (stations,
// lines, points, area records and sub-areas) and stores each station whole or not at all; the steps work on
// what it read. It asks its questions and shows its messages over the window it is given, and
// its status through the window's status panels.
class AreaRun
{
public:
    // Stations are committed a batch at a time, each under a savepoint of its own inside its batch: a station
    // that fails leaves nothing and the others stay, while the database commits (and the server waits for its
    // disk) once a batch rather than once a station. The server keeps the savepoints of a transaction in a cache
    // of 64 and slows every snapshot once a transaction holds more, so a batch stays below that.
    static constexpr int kStationsPerCommit = 50;

    // What a station's area record came to.
    enum class StationResult { Nothing = 0, Written = 1, LineDataMissing = -1 };

    // A chosen class as the run takes it.
    struct AreaTypeRatio
    {
        QString name;
        FillOrCut fillCut = FillOrCut::Fill;
        qint64 areaTypeId = 0;
        double percentage = 0;
    };

    // The hourglass shows from here until the run is destroyed.
    AreaRun(Database &db, AreaChoices choices, WindowMessages messages, RunProgress &status);

    // The whole run; false when it failed, and its status says so. A range end that is not found bounds no
    // range: the run ends after saying so, with nothing walked and the status as it was.
    bool calculate();

    // The steps of the run.
    // How a range end was placed: at the chainage of the project's station of its name; not found, after saying
    // so, when the project has no such station with a chainage; unread when the lookup failed, which is told.
    enum class RangeEnd { Placed, NotFound, Unread };
    RangeEnd rangeEndChainage(const QString &stationName, double &chainage);
    // Computes and stores the area record of a station's line pair, asking before it overwrites one.
    // Throws GeometryError when the areas cannot be computed.
    DbError WAreaToDB(qint64 currentLineId, qint64 previousLineId, double &fill, double &cut, qint64 &areaId,
                      StationResult &result);
    // Stores the sub-areas of an area record, asking before it zeroes or overwrites stored ones.
    DbError MCalcSubArea(qint64 areaId, double fill, double cut);
    // The kind and the key of the area type of that name; false, after saying so, when there is none.
    bool SubAreaType(const QString &name, FillOrCut &fillCut, qint64 &areaTypeId);
    // The status text, and the station and line at hand.
    void ShowMessage(const QString &stage, const QString &stationAndLine);

private:
    bool answeredYes(const QString &question, MsgIcon icon = MsgIcon::None);
    bool readTypes();
    QList<AreaTypeRatio> collectAreaTypeRatios();
    bool percentagesAccepted(const QList<AreaTypeRatio> &entries);
    bool walk();
    bool storeBatch(const QString &names);
    DbError calcStation(const StationRow &station);
    bool end();
    bool failed();

    // The station's line of that type; -1 when it has none.
    qint64 lineAt(const StationRow &station, qint64 lineTypeId) const;

    Database &m_db;
    AreaRunWriter m_writer; // what the stations of the batch at hand store
    const AreaChoices m_choices;
    WindowMessages m_messages;
    MessageReporter m_reporter;
    LongRun m_run;

    // What the run reads before the first station (the points of its two line types only), and the classes it
    // splits into.
    SectionRange m_range;
    qint64 m_currentTypeId = -1;
    qint64 m_previousTypeId = -1;
    QList<AreaTypeRatio> m_entries;

    // Set by a Yes to the overwrite questions, so that each is asked until its first Yes: area records,
    // sub-areas, zeroing. A run starts with them cleared.
    bool UpdateAllArea = false;
    bool UpdateSubArea = false;
    bool UpdateZero = false;
};

} // namespace terravol
