#include "quantities/AreaRun.h"

#include <QSet>
#include <algorithm>
#include <optional>

#include "core/FillCutArea.h"
#include "core/NumberText.h"
#include "core/SubAreaShares.h"
#include "platform/db/WorkLock.h"
#include "ui/DatabaseFailure.h"
#include "ui/ProgramLocale.h"

namespace terravol {

namespace {

const QString kCurrentLineWrong = QStringLiteral("当前本期断面线数据有误，请检查！");
const QString kPreviousLineWrong = QStringLiteral("当前前期断面线数据有误，请检查！");
const QString kProjectBusy = QStringLiteral("另一个土石方计算正在计算本工程，请等它结束后再计算");

// The project busy, with the computer that runs the other calculation and since when, as far as they are known.
QString projectBusy(const WorkHolder &holder)
{
    if (holder.computer.isEmpty())
        return kProjectBusy;
    if (!holder.since.isValid())
        return kProjectBusy + QStringLiteral("（计算机：%1）").arg(holder.computer);
    return kProjectBusy
           + QStringLiteral("（计算机：%1，开始于 %2 %3）")
                 .arg(holder.computer, programDateText(holder.since.date()),
                      holder.since.time().toString(QStringLiteral("HH:mm")));
}

} // namespace

AreaRun::AreaRun(Database &db, AreaChoices choices, WindowMessages messages, RunProgress &status)
    : m_db(db), m_writer(db), m_choices(std::move(choices)), m_messages(messages), m_reporter(messages),
      m_run(status, m_reporter, {QStringLiteral("工程量计算结束"), QStringLiteral("工程量计算失败 ")}),
      m_range({RangeParts::Points::OfLineTypes, {m_choices.currentLine, m_choices.previousLine}, true})
{}

bool AreaRun::answeredYes(const QString &question, MsgIcon icon)
{
    return m_messages.show(Message{question, icon, MsgButtons::YesNo}) == MsgAnswer::Yes;
}

qint64 AreaRun::lineAt(const StationRow &station, qint64 lineTypeId) const
{
    const LineRow *line = m_range.lineOfType(station, lineTypeId);
    return line ? line->id : -1;
}

void AreaRun::ShowMessage(const QString &stage, const QString &stationAndLine)
{
    m_run.setStatusText(stage);
    m_run.setStatusDetail(stationAndLine);
}

AreaRun::RangeEnd AreaRun::rangeEndChainage(const QString &stationName, double &chainage)
{
    const DbResult<std::optional<StationRow>> station =
        StationsAndBreaks(m_db).stationNamed(m_choices.projectId, stationName);
    if (tellDatabaseFailure(station.error(), m_messages))
        return RangeEnd::Unread;
    // A station without a chainage cannot bound a range either.
    if (!*station || !(*station)->station) {
        m_messages.show(Message{stationName + QStringLiteral("桩号中记录为空")});
        return RangeEnd::NotFound;
    }
    chainage = *(*station)->station;
    return RangeEnd::Placed;
}

bool AreaRun::SubAreaType(const QString &name, FillOrCut &fillCut, qint64 &areaTypeId)
{
    if (const AreaTypeRow *type = m_range.areaType(name)) {
        fillCut = type->fillCut;
        areaTypeId = type->id;
        return true;
    }
    m_messages.show(Message{QStringLiteral("面积类型不存在")});
    return false;
}

DbError AreaRun::WAreaToDB(qint64 currentLineId, qint64 previousLineId, double &fill, double &cut, qint64 &areaId,
                           StationResult &result)
{
    fill = 0;
    cut = 0;
    // A line with a point that lacks its offset or its elevation is as wrong for the areas as one without points.
    const LinePoints &current = m_range.pointsOf(currentLineId);
    if (current.points.empty() || current.incompletePoints > 0) {
        result = StationResult::LineDataMissing;
        m_messages.show(Message{kCurrentLineWrong, MsgIcon::Exclamation});
        return {};
    }
    const LinePoints &previous = m_range.pointsOf(previousLineId);
    if (previous.points.empty() || previous.incompletePoints > 0) {
        result = StationResult::LineDataMissing;
        m_messages.show(Message{kPreviousLineWrong, MsgIcon::Exclamation});
        return {};
    }
    CalcFillCutArea(previous.points, current.points, cut, fill);

    if (const std::optional<qint64> stored = m_range.areaOf(currentLineId, previousLineId)) {
        if (!UpdateAllArea && !answeredYes(QStringLiteral("填或挖面积记录已存在,是否全部更新"))) {
            UpdateAllArea = false;
            return {};
        }
        UpdateAllArea = true;
        if (DbError e = m_writer.setAreas(*stored, fill, cut); e.isError())
            return e;
        areaId = *stored;
    } else {
        const DbResult<qint64> added = m_writer.addArea({0, currentLineId, previousLineId, cut, fill});
        if (!added)
            return added.error();
        areaId = *added;
    }
    result = StationResult::Written;
    return {};
}

DbError AreaRun::MCalcSubArea(qint64 areaId, double fill, double cut)
{
    // The rows this station made join the stored ones: two ticked classes of one name are one class, and the
    // second entry overwrites the row the first made.
    QList<SubAreaRow> rows = m_range.subAreasOf(areaId);
    // Zeroing is done last, on the stored rows that this station does not write again: the station is one
    // transaction, so the outcome is the same as zeroing every row first.
    QSet<qint64> toZero;
    if (!rows.isEmpty()) {
        if (UpdateZero || answeredYes(QStringLiteral("分类面积已存在,是否要进行清零操作"))) {
            UpdateZero = true;
            for (const SubAreaRow &row : rows)
                toZero.insert(row.id);
        } else {
            UpdateZero = false;
        }
    }
    for (const AreaTypeRatio &entry : m_entries) {
        const SubAreaValue value =
            shareOf({entry.areaTypeId, entry.fillCut != FillOrCut::Fill, entry.percentage}, fill, cut);
        const auto row = std::find_if(rows.cbegin(), rows.cend(),
                                      [&](const SubAreaRow &r) { return r.areaTypeId == entry.areaTypeId; });
        if (row == rows.cend()) {
            const SubAreaRow made{0, areaId, entry.areaTypeId, value.ratio, value.subArea};
            const DbResult<qint64> added = m_writer.addSubArea(made);
            if (!added)
                return added.error();
            rows.append(made);
            rows.last().id = *added;
            continue;
        }
        if (!UpdateSubArea && !answeredYes(QStringLiteral("分类面积已存在,是否全部更新"))) {
            UpdateSubArea = false;
            break;
        }
        UpdateSubArea = true;
        if (DbError e = m_writer.setSubArea(row->id, value.ratio, value.subArea); e.isError())
            return e;
        toZero.remove(row->id);
    }
    for (const qint64 id : toZero)
        if (DbError e = m_writer.setSubArea(id, 0, 0); e.isError())
            return e;
    return {};
}

// The chosen classes in list order. A class that is no longer stored is left out: its share must not be
// written under another class.
QList<AreaRun::AreaTypeRatio> AreaRun::collectAreaTypeRatios()
{
    QList<AreaTypeRatio> entries;
    for (const AreaChoices::ClassShare &share : m_choices.classes) {
        AreaTypeRatio entry;
        entry.name = share.name;
        entry.percentage = share.percentage;
        if (SubAreaType(entry.name, entry.fillCut, entry.areaTypeId))
            entries.append(entry);
    }
    return entries;
}

// Asked once for the whole run: No goes on with the percentages as they are at every station.
bool AreaRun::percentagesAccepted(const QList<AreaTypeRatio> &entries)
{
    std::vector<ClassShare> shares;
    for (const AreaTypeRatio &entry : entries)
        shares.push_back({entry.areaTypeId, entry.fillCut != FillOrCut::Fill, entry.percentage});
    const ShareSums sums = sumShares(shares);
    if (sums.complete())
        return true;
    return !answeredYes(QStringLiteral("含量比例输入不对,是否退出重新检查")
                            + QString::fromStdString(plainText(sums.fill)) + QLatin1Char(',')
                            + QString::fromStdString(plainText(sums.cut)),
                        MsgIcon::Exclamation);
}

// The types, told when they cannot be read.
bool AreaRun::readTypes()
{
    if (tellDatabaseFailure(m_range.readTypes(m_db), m_messages))
        return false;
    m_currentTypeId = m_range.lineTypeId(m_choices.currentLine);
    m_previousTypeId = m_range.lineTypeId(m_choices.previousLine);
    return true;
}

// The station's rows are queued for the run's batch: a failure takes back this station's only.
DbError AreaRun::calcStation(const StationRow &station)
{
    AreaRunWriter::Station rows(m_writer, station.name);
    double fill = 0;
    double cut = 0;
    qint64 areaId = 0;
    StationResult result = StationResult::Nothing;
    if (DbError e =
            WAreaToDB(lineAt(station, m_currentTypeId), lineAt(station, m_previousTypeId), fill, cut, areaId, result);
        e.isError())
        return e;
    if (result == StationResult::Written)
        if (DbError e = MCalcSubArea(areaId, fill, cut); e.isError())
            return e;
    rows.keep();
    return {};
}

// The stations in batches, each named in the status before anything is told of it. A batch that cannot be
// begun or committed stops the walk: its stations, named as a station failure is, are not stored; the
// batches before it stay. So does a failure of the database as a whole. False when it stopped so.
bool AreaRun::walk()
{
    const QList<StationRow> &stations = m_range.stations();
    const qsizetype count = stations.size();
    qsizetype batchStart = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const StationRow &station = stations.at(i);
        ShowMessage(QStringLiteral("当前桩号和断面线"), station.name + m_choices.currentLine);
        m_run.item(station.name, [&] { return calcStation(station); });
        m_run.setProgress(int((i + 1) * 100 / count));
        if ((i + 1) % kStationsPerCommit == 0 || i + 1 == count) {
            if (!storeBatch(stations.at(batchStart).name + QStringLiteral(" - ") + station.name))
                return false;
            batchStart = i + 1;
        }
    }
    return true;
}

// The batch's transaction begins only once its stations are computed and their questions answered: while it
// lasts, another copy of the program on the same desktop file waits to write.
bool AreaRun::storeBatch(const QString &names)
{
    Transaction batch(m_db);
    if (!m_run.item(names, [&] { return batch.isActive() ? DbError{} : m_db.lastError(); }))
        return false;
    for (const auto &refused : m_writer.write())
        m_run.item(refused.first, [&] { return refused.second; });
    if (m_run.stopped())
        return false;
    return m_run.item(names, [&] { return batch.commit() ? DbError{} : m_db.lastError(); });
}

// The status shows how the run ended, and no station.
bool AreaRun::end()
{
    m_run.setStatusDetail(QString());
    return m_run.finish();
}

bool AreaRun::failed()
{
    m_run.stop();
    return end();
}

bool AreaRun::calculate()
{
    if (!readTypes())
        return failed();
    // One run of a project at a time, in this program or another: a second would find the first one's new
    // records gone from what it read, and have them refused.
    const WorkLock runLock(m_db, WorkLock::Work::AreaRun, m_choices.projectId);
    if (!runLock.held()) {
        if (runLock.failure().isError())
            tellDatabaseFailure(runLock.failure(), m_messages);
        else
            m_messages.show(Message{projectBusy(runLock.holder()), MsgIcon::Exclamation});
        return failed();
    }
    // A range end that is not found bounds no range: nothing is walked. One that could not be read fails the
    // run, told once.
    StationRange range{m_choices.projectId, 0, 0};
    const RangeEnd from = rangeEndChainage(m_choices.startStation, range.from);
    if (from == RangeEnd::Unread)
        return failed();
    const RangeEnd to = rangeEndChainage(m_choices.endStation, range.to);
    if (to == RangeEnd::Unread)
        return failed();
    if (from == RangeEnd::NotFound || to == RangeEnd::NotFound)
        return true;
    if (tellDatabaseFailure(m_range.readRange(m_db, range), m_messages))
        return failed();

    ShowMessage(QStringLiteral("开始工程量计算"), QString());
    if (!m_range.stations().isEmpty()) {
        m_entries = collectAreaTypeRatios();
        if (!percentagesAccepted(m_entries))
            return failed();
    }
    if (!walk())
        return failed();
    return end();
}

} // namespace terravol
