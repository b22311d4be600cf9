#pragma once

#include <QString>
#include <functional>

#include "data/DbResult.h"
#include "data/LongRun.h"
#include "data/StationChainage.h"

namespace terravol {

// Why a batch of stations is refused before anything is written.
enum class StationBatchRefusal {
    None,
    StepNotAboveZero,
    StartCannotBePlaced, // no "K", or a chainage that is negative (before its break, or no break opens its
                         // numbering) or too large to be a number
    EndCannotBePlaced,   // no "K", or a chainage too large to be a number
    PrefixesDiffer,
    NotSteppable, // chainages too large for the step to be added exactly
    TooManyStations,
};

// The most stations one batch may make.
constexpr double kMostStationsPerBatch = 100000;

// Stations from a start name to an end name every step metres, all in the start name's numbering.
struct StationBatch
{
    StationBatchRefusal refusal = StationBatchRefusal::None;
    QString startName; // normalised
    QString endName;   // normalised
    QString prefix;
    double start = 0;
    double end = 0;
    double step = 0;
    double count = 0; // the stations the batch would make, when it is not refused for its chainages
};

// Reads and checks a batch as typed. A start name that lies before the break opening its numbering has been
// told through `reporter` by StaNameToStation when this answers; a start refused while the break rows could
// not be read (breaks.readFailure()) is refused for that failure, not for its name.
StationBatch planStationBatch(QString startName, QString endName, double step, ProjectBreakRows &breaks,
                              Reporter &reporter);

// Adds the stations of a batch that the project lacks, each with its chainage, in one transaction that holds
// the guard over the project's names (StationsAndBreaks::guardStationNames) from its start; a name the project
// has already, whichever copy stored it, is left as it is (counted in existing). passed(name, existed) follows
// each name of the batch in turn, inside the transaction: it must not wait for the user. A failure stops `run`,
// and nothing of the batch is stored: the result says where it failed (taking the guard, which another copy
// holding it past the lock wait fails as Locked, or reading the project's stations; a station; the commit)
// and counts in notStored the stations it would have added. The names are placed by the break rows that the
// plan read, and never told of: the plan placed the start, after which every name of its numbering lies.
RunResult addStationBatch(Database &db, qint64 projectId, const StationBatch &batch, ProjectBreakRows &breaks,
                          LongRun &run, const std::function<void(const QString &name, bool existed)> &passed);

} // namespace terravol
