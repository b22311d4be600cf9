#include "data/StationBatch.h"

#include <QSet>
#include <cmath>

#include "core/StationBatch.h"
#include "data/StationsAndBreaks.h"

namespace terravol {

StationBatch planStationBatch(QString startName, QString endName, double step, ProjectBreakRows &breaks,
                              Reporter &reporter)
{
    StationBatch batch;
    batch.step = step;
    batch.prefix = StaNamePrefix(startName);
    const QString endPrefix = StaNamePrefix(endName);
    batch.startName = startName;
    batch.endName = endName;
    batch.start = StaNameToMeter(startName);
    batch.end = StaNameToMeter(endName);
    if (!(step > 0))
        batch.refusal = StationBatchRefusal::StepNotAboveZero;
    else if (batch.prefix.isEmpty())
        batch.refusal = StationBatchRefusal::StartCannotBePlaced;
    else if (endPrefix.isEmpty() || !std::isfinite(batch.end))
        batch.refusal = StationBatchRefusal::EndCannotBePlaced;
    else if (endPrefix != batch.prefix)
        batch.refusal = StationBatchRefusal::PrefixesDiffer;
    // Chainage grows with the name within one numbering: when the start can be placed, every name can.
    else if (StaNameToStation(startName, breaks, reporter) < 0)
        batch.refusal = StationBatchRefusal::StartCannotBePlaced;
    if (batch.refusal != StationBatchRefusal::None)
        return batch;
    const std::optional<double> count = batchStationCount(batch.start, batch.end, step);
    batch.count = count.value_or(0);
    if (!count)
        batch.refusal = StationBatchRefusal::NotSteppable;
    else if (*count > kMostStationsPerBatch)
        batch.refusal = StationBatchRefusal::TooManyStations;
    return batch;
}

namespace {

// Stores one new station of the batch with its chainage; false when it failed, which stops `run`.
bool storeStation(StationsAndBreaks &stations, qint64 projectId, const QString &name, ProjectBreakRows &breaks,
                  LongRun &run)
{
    QString placed = name;
    const double chainage = StaNameToStation(placed, breaks, run.reporter());
    if (chainage < 0) {
        run.stopAt({name, QStringLiteral("桩号无法换算为里程"), {}});
        return false;
    }
    return run.itemOrStop(name, [&] { return stations.addStation(projectId, name, chainage).error(); });
}

// The batch's names in turn, each one the project lacks (`names` holds what it has) stored in the transaction
// at hand. Once a station has failed, the names after it are counted only: the transaction is lost.
RunResult storeNewStations(StationsAndBreaks &stations, qint64 projectId, const StationBatch &batch,
                           ProjectBreakRows &breaks, QSet<QString> names, LongRun &run,
                           const std::function<void(const QString &name, bool existed)> &passed)
{
    RunResult result;
    const double span = batch.end - batch.start;
    for (double value = batch.start; value <= batch.end; value = nextBatchMetres(value, batch.end, batch.step)) {
        const QString name = MeterToStaName(batch.prefix, value);
        const bool existed = names.contains(name);
        if (run.stopped()) {
            if (!existed) {
                names.insert(name);
                ++result.notStored;
            }
            continue;
        }
        passed(name, existed);
        if (existed) {
            ++result.existing;
            continue;
        }
        names.insert(name);
        if (storeStation(stations, projectId, name, breaks, run)) {
            ++result.added;
        } else {
            result.failedAt = RunResult::Step::Item;
            result.failure = run.stopReason();
            result.notStored = result.added + 1;
        }
        run.setProgress(span > 0 ? int((value - batch.start) * 100 / span) : 100);
    }
    return result;
}

} // namespace

RunResult addStationBatch(Database &db, qint64 projectId, const StationBatch &batch, ProjectBreakRows &breaks,
                          LongRun &run, const std::function<void(const QString &name, bool existed)> &passed)
{
    // The names the project has are read inside the transaction, under the guard over them: another copy cannot
    // add one of the batch's names between the read and the writes. A copy that holds the guard past the lock
    // wait (a batch of many stations) stops this one as locked, before anything is read or written.
    Transaction work(db);
    if (!work.isActive())
        return RunResult::stopped(RunResult::Step::Start, run.stopBetweenItems(db.lastError()));
    StationsAndBreaks stations(db);
    if (const DbError guarded = stations.guardStationNames(projectId); guarded.isError())
        return RunResult::stopped(RunResult::Step::Start, run.stopBetweenItems(guarded));
    const DbResult<QList<StationRow>> stored = stations.stationsOf(projectId);
    if (!stored)
        return RunResult::stopped(RunResult::Step::Start, run.stopBetweenItems(stored.error()));
    QSet<QString> names;
    for (const StationRow &station : *stored)
        names.insert(station.name);
    RunResult result = storeNewStations(stations, projectId, batch, breaks, std::move(names), run, passed);
    if (!run.stopped() && !work.commit()) {
        result.failedAt = RunResult::Step::Commit;
        result.failure = run.stopBetweenItems(db.lastError());
        result.notStored = result.added;
    }
    if (run.stopped())
        result.added = 0;
    return result;
}

} // namespace terravol
