#pragma once

#include <QList>
#include <QString>
#include <utility>
#include <vector>

#include "data/AreasAndClasses.h"

namespace terravol {

// What an area run stores of its stations, written a batch of stations at a time in a few statements
// whatever the batch's size, where one statement a row would cost the server a round trip each: the new
// records and sub-areas with keys reserved for them through BulkInsert (COPY on the server), the overwritten
// ones through a scratch table and one UPDATE a table. A batch the database refuses is taken back and
// written again a station at a time, each in a savepoint of its own, so that a station the database refuses
// stores nothing and the others are stored.
//
// The run queues a station's rows with the calls of AreasAndClasses, which answer as those do (a queued row
// is never refused here); a new row's key stands for it until the batch is written, and the values set on a
// new sub-area's key go into its queued row.
class AreaRunWriter
{
public:
    explicit AreaRunWriter(Database &db) : m_db(db) {}

    DbResult<qint64> addArea(const AreaRow &area);
    DbError setAreas(qint64 areaId, double fill, double cut);
    DbResult<qint64> addSubArea(const SubAreaRow &subArea);
    DbError setSubArea(qint64 subAreaId, double ratio, double subArea);

    // The rows queued while it lives are one station's; they are taken back when it goes unless kept.
    class Station
    {
    public:
        Station(AreaRunWriter &writer, const QString &name);
        ~Station();
        Station(const Station &) = delete;
        Station &operator=(const Station &) = delete;
        void keep() { m_kept = true; }

    private:
        AreaRunWriter &m_writer;
        std::size_t m_firstRow;
        bool m_kept = false;
    };

    // Writes the kept stations inside the open transaction and forgets them. Answers the stations the
    // database refused, each with why, in their order; a failure of the database as a whole, once, for the
    // batch ("<first> - <last>").
    QList<std::pair<QString, DbError>> write();

private:
    enum class RowKind { NewArea, AreaValues, NewSubArea, SubAreaValues };
    // One queued row: a new record (key: its stand-in, other: the previous line), a new sub-area (key: its
    // record, other: its class, standIn: its own), or the values of a stored row (key: the row's).
    struct Row
    {
        RowKind kind;
        qint64 key;
        qint64 lineId;
        std::optional<qint64> other;
        double first;       // CUT_AREA or AREA_RATIO
        double second;      // FILL_AREA or SUBAREA
        qint64 standIn = 0; // a new sub-area's
    };
    struct KeptStation
    {
        QString name;
        std::size_t firstRow, endRow;
    };

    DbError writeRows(std::size_t firstRow, std::size_t endRow);
    DbError insertNew(std::size_t firstRow, std::size_t endRow);
    DbError updateStored(std::size_t firstRow, std::size_t endRow);

    Database &m_db;
    std::vector<Row> m_rows;
    std::vector<KeptStation> m_stations;
    qint64 m_nextStandIn = -1;
};

} // namespace terravol
