#include "data/AreaRunWriter.h"

#include <QHash>
#include <algorithm>

#include "data/ProjectSchema.h"
#include "platform/db/BulkInsert.h"

namespace terravol {

namespace {

// The overwritten values of a batch, from which one UPDATE a table takes them (AREA_RUN_VALUES). Lengths go
// in as NUMERIC, so that the server rounds them to its three decimals as it rounds a value written straight
// into the column.
const QStringList kValuesColumns{QStringLiteral("ROW_KIND"), QStringLiteral("ROW_KEY"), QStringLiteral("FIRST_VALUE"),
                                 QStringLiteral("SECOND_VALUE")};

const QString kUpdateAreas =
    QStringLiteral("UPDATE DBHDM_AREA SET CUT_AREA = v.FIRST_VALUE, FILL_AREA = v.SECOND_VALUE FROM AREA_RUN_VALUES v "
                   "WHERE v.ROW_KIND = ? AND DBHDM_AREA.DBHDM_AREA_ID = v.ROW_KEY");
const QString kUpdateSubAreas = QStringLiteral(
    "UPDATE DBHDM_SUBAREA SET AREA_RATIO = v.FIRST_VALUE, SUBAREA = v.SECOND_VALUE FROM AREA_RUN_VALUES v "
    "WHERE v.ROW_KIND = ? AND DBHDM_SUBAREA.SUBAREA_ID = v.ROW_KEY");

// The server checks the keys of each new row with a plan it makes at its first check in the session and then
// keeps. Made while the area table looks empty to it (emptied and vacuumed), that plan scans the table, which
// the run makes grow, at every row. With no scan to choose, the checks find their row through its index
// whatever the tables' statistics; the setting ends with the transaction.
const QString kChecksThroughIndexes = QStringLiteral("SET LOCAL enable_seqscan = off");

QVariant nullableKey(std::optional<qint64> key)
{
    return key ? QVariant(*key) : QVariant(QMetaType(QMetaType::LongLong));
}

} // namespace

DbResult<qint64> AreaRunWriter::addArea(const AreaRow &area)
{
    const qint64 standIn = m_nextStandIn--;
    m_rows.push_back(
        {RowKind::NewArea, standIn, area.lineId, area.linePreId, area.cutArea.value_or(0), area.fillArea.value_or(0)});
    return standIn;
}

DbError AreaRunWriter::setAreas(qint64 areaId, double fill, double cut)
{
    m_rows.push_back({RowKind::AreaValues, areaId, 0, std::nullopt, cut, fill});
    return {};
}

DbResult<qint64> AreaRunWriter::addSubArea(const SubAreaRow &subArea)
{
    const qint64 standIn = m_nextStandIn--;
    m_rows.push_back({RowKind::NewSubArea, subArea.areaId, 0, subArea.areaTypeId, subArea.ratio.value_or(0),
                      subArea.subArea.value_or(0), standIn});
    return standIn;
}

DbError AreaRunWriter::setSubArea(qint64 subAreaId, double ratio, double subArea)
{
    // A sub-area still queued takes the values in its own row: it is written once, with the last ones.
    const auto queued = std::find_if(m_rows.rbegin(), m_rows.rend(), [&](const Row &row) {
        return row.kind == RowKind::NewSubArea && row.standIn == subAreaId;
    });
    if (queued != m_rows.rend()) {
        queued->first = ratio;
        queued->second = subArea;
        return {};
    }
    m_rows.push_back({RowKind::SubAreaValues, subAreaId, 0, std::nullopt, ratio, subArea});
    return {};
}

AreaRunWriter::Station::Station(AreaRunWriter &writer, const QString &name)
    : m_writer(writer), m_firstRow(writer.m_rows.size())
{
    writer.m_stations.push_back({name, m_firstRow, m_firstRow});
}

AreaRunWriter::Station::~Station()
{
    if (m_kept) {
        m_writer.m_stations.back().endRow = m_writer.m_rows.size();
        return;
    }
    m_writer.m_rows.resize(m_firstRow);
    m_writer.m_stations.pop_back();
}

QList<std::pair<QString, DbError>> AreaRunWriter::write()
{
    QList<std::pair<QString, DbError>> refused;
    const auto forget = [this] {
        m_rows.clear();
        m_stations.clear();
    };
    if (m_rows.empty()) {
        forget();
        return refused;
    }
    DbError failure;
    {
        Transaction whole(m_db);
        failure = whole.isActive() ? writeRows(0, m_rows.size()) : m_db.lastError();
        if (!failure.isError() && whole.commit()) {
            forget();
            return refused;
        }
        if (!failure.isError())
            failure = m_db.lastError();
    }
    // A database that fails as a whole would fail each station again: the batch is refused as one.
    if (failure.concernsWholeDatabase()) {
        refused.append({m_stations.front().name + QStringLiteral(" - ") + m_stations.back().name, failure});
        forget();
        return refused;
    }
    for (const KeptStation &station : m_stations) {
        Transaction one(m_db);
        DbError failure = one.isActive() ? writeRows(station.firstRow, station.endRow) : m_db.lastError();
        if (!failure.isError() && !one.commit())
            failure = m_db.lastError();
        if (failure.isError())
            refused.append({station.name, failure});
    }
    forget();
    return refused;
}

DbError AreaRunWriter::writeRows(std::size_t firstRow, std::size_t endRow)
{
    if (const DbError e = insertNew(firstRow, endRow); e.isError())
        return e;
    return updateStored(firstRow, endRow);
}

// New records first, then their sub-areas, each table's rows with keys reserved for them at once.
DbError AreaRunWriter::insertNew(std::size_t firstRow, std::size_t endRow)
{
    qint64 newAreas = 0;
    qint64 newSubAreas = 0;
    for (std::size_t i = firstRow; i < endRow; ++i) {
        newAreas += m_rows[i].kind == RowKind::NewArea ? 1 : 0;
        newSubAreas += m_rows[i].kind == RowKind::NewSubArea ? 1 : 0;
    }
    if (newAreas + newSubAreas == 0)
        return {};
    if (m_db.isServer())
        if (const DbError e = execute(m_db, kChecksThroughIndexes); e.isError())
            return e;
    QHash<qint64, qint64> keys; // stand-in -> the record's key
    BulkInsert areas(m_db, QStringLiteral("DBHDM_AREA"),
                     {QStringLiteral("DBHDM_AREA_ID"), QStringLiteral("LINE_ID"), QStringLiteral("LINE_PRE_ID"),
                      QStringLiteral("CUT_AREA"), QStringLiteral("FILL_AREA")});
    if (newAreas > 0) {
        const DbResult<qint64> first = ProjectSchema::reserveKeys(m_db, QStringLiteral("DBHDM_AREA"), newAreas);
        if (!first)
            return first.error();
        qint64 key = *first;
        for (std::size_t i = firstRow; i < endRow; ++i) {
            const Row &row = m_rows[i];
            if (row.kind != RowKind::NewArea)
                continue;
            keys.insert(row.key, key);
            if (const DbError e = areas.add({key++, row.lineId, nullableKey(row.other), row.first, row.second});
                e.isError())
                return e;
        }
        if (const DbError e = areas.finish(); e.isError())
            return e;
    }
    if (newSubAreas == 0)
        return {};
    const DbResult<qint64> first = ProjectSchema::reserveKeys(m_db, QStringLiteral("DBHDM_SUBAREA"), newSubAreas);
    if (!first)
        return first.error();
    BulkInsert subAreas(m_db, QStringLiteral("DBHDM_SUBAREA"),
                        {QStringLiteral("SUBAREA_ID"), QStringLiteral("DBHDM_AREA_ID"), QStringLiteral("AREA_TYPE_ID"),
                         QStringLiteral("AREA_RATIO"), QStringLiteral("SUBAREA")});
    qint64 key = *first;
    for (std::size_t i = firstRow; i < endRow; ++i) {
        const Row &row = m_rows[i];
        if (row.kind != RowKind::NewSubArea)
            continue;
        if (const DbError e = subAreas.add({key++, keys.value(row.key, row.key), *row.other, row.first, row.second});
            e.isError())
            return e;
    }
    return subAreas.finish();
}

// The values of stored rows through the scratch table, one UPDATE a table.
DbError AreaRunWriter::updateStored(std::size_t firstRow, std::size_t endRow)
{
    const auto isUpdate = [](const Row &row) {
        return row.kind == RowKind::AreaValues || row.kind == RowKind::SubAreaValues;
    };
    if (std::none_of(m_rows.begin() + qsizetype(firstRow), m_rows.begin() + qsizetype(endRow), isUpdate))
        return {};
    if (const DbError e = execute(m_db, QStringLiteral("CREATE TEMPORARY TABLE AREA_RUN_VALUES (ROW_KIND INTEGER, "
                                                       "ROW_KEY BIGINT, FIRST_VALUE NUMERIC, SECOND_VALUE NUMERIC)"));
        e.isError())
        return e;
    BulkInsert values(m_db, QStringLiteral("AREA_RUN_VALUES"), kValuesColumns);
    for (std::size_t i = firstRow; i < endRow; ++i) {
        const Row &row = m_rows[i];
        if (isUpdate(row))
            if (const DbError e = values.add({int(row.kind), row.key, row.first, row.second}); e.isError())
                return e;
    }
    if (const DbError e = values.finish(); e.isError())
        return e;
    for (const auto &[update, kind] :
         {std::pair{kUpdateAreas, RowKind::AreaValues}, std::pair{kUpdateSubAreas, RowKind::SubAreaValues}})
        if (const DbError e = execute(m_db, update, {int(kind)}); e.isError())
            return e;
    return execute(m_db, QStringLiteral("DROP TABLE AREA_RUN_VALUES"));
}

} // namespace terravol
