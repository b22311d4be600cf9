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

StationBatchResult addStationBatch(Database &db, qint64 projectId, const StationBatch &batch, ProjectBreakRows &breaks,
                                   LongRun &run, const std::function<void(const QString &name, bool existed)> &passed)
{
    StationBatchResult result;
    // A failure between the items stops the run as an item's does.
    const auto stopAt = [&](const QString &name, const DbError &failure) {
        result.failedName = name;
        result.failure = failureText(failure);
        run.itemOrStop(name, [&] { return failure; });
    };
    const DbResult<QList<StationRow>> stored = StationsAndBreaks(db).stationsOf(projectId);
    if (!stored) {
        stopAt(QString(), stored.error());
        return result;
    }
    QSet<QString> names;
    for (const StationRow &station : *stored)
        names.insert(station.name);

    StationsAndBreaks stations(db);
    Transaction work(db);
    if (!work.isActive()) {
        stopAt(QString(), db.lastError());
        return result;
    }
    const double span = batch.end - batch.start;
    for (double value = batch.start; value <= batch.end; value = nextBatchMetres(value, batch.end, batch.step)) {
        QString name = MeterToStaName(batch.prefix, value);
        const bool existed = names.contains(name);
        if (run.stopped()) {
            // Counted only: the transaction that would hold them is lost.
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
        const bool added = run.itemOrStop(name, [&] {
            QString placed = name;
            const double chainage = StaNameToStation(placed, breaks, run.reporter());
            if (chainage < 0)
                return DbError{DbErrorKind::Other, QStringLiteral("桩号无法换算为里程")};
            return stations.addStation(projectId, name, chainage).error();
        });
        if (added) {
            ++result.added;
        } else {
            result.failedName = name;
            result.failure = run.stopReason().why;
            result.notStored = result.added + 1;
        }
        run.setProgress(span > 0 ? int((value - batch.start) * 100 / span) : 100);
    }
    if (!run.stopped() && !work.commit()) {
        stopAt(QString(), db.lastError());
        result.commitFailed = true;
        result.notStored = result.added;
    }
    if (run.stopped())
        result.added = 0;
    return result;
}

} // namespace terravol
