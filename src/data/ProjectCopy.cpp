#include "data/ProjectCopy.h"

#include <QDateTime>
#include <QHash>
#include <array>
#include <cmath>
#include <optional>

#include "core/LineTypeNames.h"
#include "data/AreasAndClasses.h"
#include "data/LinesAndPoints.h"
#include "data/ProjectSchema.h"
#include "platform/db/BulkInsert.h"
#include "platform/db/BulkRead.h"

namespace terravol::ProjectCopy {

namespace {

enum TableIndex { Contract, Project, Break, Station, LineType, Line, Point, Area, AreaType, SubArea, TableCount };

enum class WhenNull {
    Stays,
    Zero,          // DELTA: a point without one is level with the centre
    RefusedByFile, // DISTANCE: the server may leave it empty, the file may not
};

struct CopiedColumn
{
    const char *name;
    ValueKind kind;
    int parent = -1;    // the table whose copies the column refers to
    bool loose = false; // a reference without a foreign key: it may name a row that is gone
    WhenNull whenNull = WhenNull::Stays;
};

struct CopiedTable
{
    const char *name;
    const char *key;
    bool recordsPairs; // other tables refer to its rows
    QList<CopiedColumn> columns;
    int progress = 0; // where the progress stands once the table is done; 0 leaves it
};

// In the order of the copy, parents before children.
const std::array<CopiedTable, TableCount> &copiedTables()
{
    static const std::array<CopiedTable, TableCount> all = {{
        {"DBCONTRACT", "CONTRACT_ID", true, {{"CONTRACT_NAME", ValueKind::Text}}, 10},
        {"DBPROJECT",
         "PROJECT_ID",
         true,
         {{"PROJECT_NAME", ValueKind::Text}, {"CONTRACT_ID", ValueKind::Integer, Contract}},
         20},
        {"DBBREAKSTATION",
         "BREAK_ID",
         false,
         {{"STATION_NAME1", ValueKind::Text},
          {"STATION_NAME2", ValueKind::Text},
          {"STATION", ValueKind::Real},
          {"PROJECT_ID", ValueKind::Integer, Project}},
         40},
        {"DBSTATION",
         "STATION_ID",
         true,
         {{"STATION_NAME", ValueKind::Text},
          {"STATION", ValueKind::Real},
          {"PROJECT_ID", ValueKind::Integer, Project}}},
        {"DBLINE_TYPE", "LINE_TYPE_ID", true, {{"LINE_NAME", ValueKind::Text}}},
        {"DBHDM_LINE",
         "LINE_ID",
         true,
         {{"STATION_ID", ValueKind::Integer, Station},
          {"LINE_TYPE_ID", ValueKind::Integer, LineType},
          {"LINE_NAME", ValueKind::Text},
          {"LINE_DATE", ValueKind::DateTime}},
         50},
        {"DBHDM_POINT",
         "DBHDM_POINT_ID",
         false,
         {{"ORDER_ID", ValueKind::Integer},
          {"POINT_TYPE_ID", ValueKind::Integer},
          {"DISTANCE", ValueKind::Real, -1, false, WhenNull::RefusedByFile},
          {"ELEVATION", ValueKind::Real},
          {"DELTA", ValueKind::Real, -1, false, WhenNull::Zero},
          {"LINE_ID", ValueKind::Integer, Line}},
         80},
        {"DBHDM_AREA",
         "DBHDM_AREA_ID",
         true,
         {{"LINE_ID", ValueKind::Integer, Line},
          {"LINE_PRE_ID", ValueKind::Integer, Line, true},
          {"CUT_AREA", ValueKind::Real},
          {"FILL_AREA", ValueKind::Real}}},
        {"DBAREA_TYPE",
         "AREA_TYPE_ID",
         true,
         {{"AREA_TYPE_NAME", ValueKind::Text}, {"FILL_CUT_ID", ValueKind::Integer}}},
        {"DBHDM_SUBAREA",
         "SUBAREA_ID",
         false,
         {{"AREA_TYPE_ID", ValueKind::Integer, AreaType},
          {"AREA_RATIO", ValueKind::Real},
          {"SUBAREA", ValueKind::Real},
          {"DBHDM_AREA_ID", ValueKind::Integer, Area}},
         100},
    }};
    return all;
}

constexpr qsizetype kLongestText = 60;
// A refusal names this many rows; the rest are counted.
constexpr qsizetype kNamedProblems = 20;
// Rows read between two chances for the windows to repaint.
constexpr qint64 kRowsBetweenRepaints = 4096;

qsizetype characters(const QString &text)
{
    qsizetype count = 0;
    for (const QChar c : text)
        count += c.isLowSurrogate() ? 0 : 1;
    return count;
}

QString columnList(const CopiedTable &table)
{
    QStringList names;
    for (const CopiedColumn &column : table.columns)
        names << QLatin1String(column.name);
    return names.join(QStringLiteral(", "));
}

// Whether a database holds the ten tables with the columns the copy reads and writes.
DbError holdsCopiedTables(Database &db)
{
    for (const CopiedTable &table : copiedTables())
        if (!db.exec(QStringLiteral("SELECT %1, %2 FROM %3 WHERE 1 = 0")
                         .arg(QLatin1String(table.key), columnList(table), QLatin1String(table.name))))
            return db.lastError();
    return {};
}

// Where the copy failed: none when it went on.
using Failure = std::optional<RunFailure>;

// A failure the user reads in the database's own words.
RunFailure asItIs(const DbError &error)
{
    return {QString(), error.text, error};
}

Failure openChecked(Database &db, const ConnectString &where, const QString &which)
{
    if (!db.open(where)) {
        const DbError &e = db.lastError();
        return RunFailure{which, QStringLiteral("%1无法打开，%2: %3").arg(which, failurePhrase(e), e.text), e};
    }
    if (const DbError e = holdsCopiedTables(db); e.isError())
        return RunFailure{which, QStringLiteral("%1不是本软件数据库: %2").arg(which, e.text), e};
    return std::nullopt;
}

// A failure of the database as a whole is worded to follow what happened, which the run tells first; any
// other begins with what happened in the user's words.
Failure inTable(const char *table, const DbError &error)
{
    if (!error.isError())
        return std::nullopt;
    const QString name = QLatin1String(table);
    if (error.concernsWholeDatabase())
        return RunFailure{name, QStringLiteral("%1: %2").arg(name, error.text), error};
    return RunFailure{name, QStringLiteral("%1，数据表 %2: %3").arg(failurePhrase(error), name, error.text), error};
}

// A date crosses as a date; a time of day, where one is stored, crosses with it. Neither engine is told a
// time zone, so neither moves it.
QVariant writtenDate(const QDateTime &stored)
{
    if (stored.time() == QTime(0, 0))
        return stored.date();
    return stored.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// The server's foreign keys are checked at once after the copy, not row by row during it, where the login may
// change the tables; where it may not, they stay and are checked as the rows come.
bool dropForeignKeys(Database &to)
{
    if (!to.isServer())
        return false;
    Transaction attempt(to);
    return !ProjectSchema::dropForeignKeys(to).isError() && attempt.commit();
}

class Copy
{
public:
    Copy(Database &from, Database &to, Existing existing, LongRun &run)
        : m_from(from), m_to(to), m_existing(existing), m_run(run)
    {}

    Failure all()
    {
        if (m_existing == Existing::Keep) {
            if (const DbError e = findKeptRows(); e.isError())
                return asItIs(e);
        }
        for (int t = 0; t < TableCount; ++t) {
            if (Failure f = copyTable(t))
                return f;
            if (copiedTables()[t].progress > 0)
                m_run.setProgress(copiedTables()[t].progress);
        }
        return problemsFound();
    }

private:
    struct Pending
    {
        qint64 sourceKey;
        QVariantList values;
    };

    struct LineLabel
    {
        qint64 stationKey;
        QString lineName;
    };

    // The rows of the destination that copies of the same reserved line type or class are mapped onto.
    DbError findKeptRows()
    {
        const DbResult<QList<LineTypeRow>> lineTypes = LinesAndPoints(m_to).lineTypes();
        if (!lineTypes)
            return lineTypes.error();
        for (const LineTypeRow &type : *lineTypes)
            if (type.name == QString::fromUtf8(GroundLineName) || type.name == QString::fromUtf8(DesignLineName))
                m_keptLineTypes.insert(type.name, type.id);
        const DbResult<QList<AreaTypeRow>> classes = AreasAndClasses(m_to).areaTypes();
        if (!classes)
            return classes.error();
        for (const AreaTypeRow &row : *classes)
            m_keptClasses.insert({row.name, static_cast<int>(row.fillCut)}, row.id);
        return {};
    }

    // QHash::insert replaces; the first row of a name is the one the program takes.
    std::optional<qint64> keptRow(int t, const QVariantList &values) const
    {
        if (m_existing != Existing::Keep)
            return std::nullopt;
        if (t == LineType) {
            const auto found = m_keptLineTypes.constFind(values.at(0).toString());
            return found != m_keptLineTypes.cend() ? std::optional(*found) : std::nullopt;
        }
        if (t == AreaType) {
            const auto found = m_keptClasses.constFind({values.at(0).toString(), values.at(1).toInt()});
            return found != m_keptClasses.cend() ? std::optional(*found) : std::nullopt;
        }
        return std::nullopt;
    }

    Failure copyTable(int t)
    {
        const CopiedTable &table = copiedTables()[t];
        QList<ReadColumn> read{{QLatin1String(table.key), ValueKind::Integer}};
        QStringList written;
        if (table.recordsPairs)
            written << QLatin1String(table.key);
        for (const CopiedColumn &column : table.columns) {
            read.append({QLatin1String(column.name), column.kind});
            written << QLatin1String(column.name);
        }
        BulkInsert writer(m_to, QLatin1String(table.name), written);
        QList<Pending> pending;
        Failure refused;
        qint64 rows = 0;
        const DbError failure =
            readRows(m_from, QLatin1String(table.name), read, QLatin1String(table.key), [&](const QVariantList &row) {
                if (++rows % kRowsBetweenRepaints == 0)
                    m_run.advance(0);
                remember(t, row);
                QVariantList values = converted(t, row);
                const qint64 sourceKey = row.at(0).toLongLong();
                if (const std::optional<qint64> kept = keptRow(t, values))
                    m_keys[t].insert(sourceKey, *kept);
                else if (table.recordsPairs)
                    pending.append({sourceKey, std::move(values)});
                else if (m_problems.isEmpty())
                    refused = inTable(table.name, writer.add(values));
                return refused ? refused->database : DbError{};
            });
        if (refused)
            return refused;
        if (failure.isError())
            return RunFailure{QLatin1String(table.name),
                              QStringLiteral("源数据库 %1: %2").arg(QLatin1String(table.name), failure.text), failure};
        if (Failure f = writeWithKeys(t, pending, writer))
            return f;
        return m_problems.isEmpty() ? inTable(table.name, writer.finish()) : std::nullopt;
    }

    // Each copy takes the next of the keys reserved for the table, so its key is tied to its own row whatever
    // the engine; the pairs are recorded as the rows go. Once the run is bound to fail, keys are only counted,
    // so that the children still find their parents and every problem is named.
    Failure writeWithKeys(int t, const QList<Pending> &pending, BulkInsert &writer)
    {
        if (pending.isEmpty())
            return std::nullopt;
        const CopiedTable &table = copiedTables()[t];
        qint64 key = 1;
        if (m_problems.isEmpty()) {
            const DbResult<qint64> first = ProjectSchema::reserveKeys(m_to, QLatin1String(table.name), pending.size());
            if (!first)
                return inTable(table.name, first.error());
            key = *first;
        }
        m_keys[t].reserve(m_keys[t].size() + pending.size());
        for (const Pending &row : pending) {
            m_keys[t].insert(row.sourceKey, key);
            if (m_problems.isEmpty()) {
                if (const DbError e = writer.add(QVariantList{key} + row.values); e.isError())
                    return inTable(table.name, e);
            }
            ++key;
        }
        return std::nullopt;
    }

    // What the reports of later rows name: stations by name, lines by station and line name, area records by
    // their line.
    void remember(int t, const QVariantList &row)
    {
        if (t == Station)
            m_stationNames.insert(row.at(0).toLongLong(), row.at(1).toString());
        else if (t == Line)
            m_lineLabels.insert(row.at(0).toLongLong(), {row.at(1).toLongLong(), row.at(3).toString()});
        else if (t == Area)
            m_areaLines.insert(row.at(0).toLongLong(), row.at(1).toLongLong());
    }

    // The station a row of a table with numbers belongs to, as the user knows it.
    QString rowLabel(int t, const QVariantList &row) const
    {
        switch (t) {
        case Break: return QStringLiteral("断链 %1 = %2").arg(row.at(1).toString(), row.at(2).toString());
        case Station: return QStringLiteral("桩号 %1").arg(row.at(1).toString());
        case Point: return QStringLiteral("%1 第 %2 点").arg(lineLabel(row.last().toLongLong()), row.at(1).toString());
        case Area: return lineLabel(row.at(1).toLongLong());
        case SubArea: return lineLabel(m_areaLines.value(row.last().toLongLong()));
        default: return QString();
        }
    }

    QString lineLabel(qint64 sourceLineKey) const
    {
        const LineLabel label = m_lineLabels.value(sourceLineKey);
        return QStringLiteral("桩号 %1 %2").arg(m_stationNames.value(label.stationKey), label.lineName);
    }

    QVariantList converted(int t, const QVariantList &row)
    {
        const CopiedTable &table = copiedTables()[t];
        QVariantList values;
        values.reserve(table.columns.size() + 1);
        for (qsizetype c = 0; c < table.columns.size(); ++c)
            values.append(converted(t, table.columns.at(c), row.at(c + 1), row));
        return values;
    }

    QVariant converted(int t, const CopiedColumn &column, const QVariant &value, const QVariantList &row)
    {
        if (column.parent >= 0)
            return parentKey(t, column, value);
        switch (column.kind) {
        case ValueKind::Text: {
            if (value.isNull())
                return QStringLiteral("");
            const QString text = value.toString();
            if (characters(text) > kLongestText)
                problem(QStringLiteral("%1.%2 超过 60 个字符: %3")
                            .arg(QLatin1String(copiedTables()[t].name), QLatin1String(column.name), text));
            return text;
        }
        case ValueKind::Real:
            if (!value.isNull() && !std::isfinite(value.toDouble()))
                unusableNumber(t, column, row);
            else if (!value.isNull() && m_to.isServer()
                     && !ProjectSchema::serverHoldsNumber(QLatin1String(copiedTables()[t].name),
                                                          QLatin1String(column.name), value.toDouble()))
                problem(QStringLiteral("服务器无法保存的数值: %1.%2 = %3 (%4)")
                            .arg(QLatin1String(copiedTables()[t].name), QLatin1String(column.name),
                                 QString::number(value.toDouble(), 'g', 17), rowLabel(t, row)));
            if (value.isNull() && column.whenNull == WhenNull::Zero)
                return 0.0;
            if (value.isNull() && column.whenNull == WhenNull::RefusedByFile && !m_to.isServer())
                problem(QStringLiteral("%1 第 %2 点没有偏距(DISTANCE)")
                            .arg(lineLabel(row.last().toLongLong()), row.at(1).toString()));
            return value;
        case ValueKind::DateTime:
            if (value.isNull())
                return value;
            if (!value.toDateTime().isValid()) {
                problem(QStringLiteral("%1 的日期(LINE_DATE)无法识别").arg(lineLabel(row.at(0).toLongLong())));
                return {};
            }
            return writtenDate(value.toDateTime());
        case ValueKind::Integer: break;
        }
        return value;
    }

    // A value no engine should hold (an older build could write one into the file): the server refuses it.
    void unusableNumber(int t, const CopiedColumn &column, const QVariantList &row)
    {
        if (t == Point)
            problem(QStringLiteral("%1 第 %2 点的 %3 不是有限数值")
                        .arg(lineLabel(row.last().toLongLong()), row.at(1).toString(), QLatin1String(column.name)));
        else
            problem(QStringLiteral("%1.%2 不是有限数值")
                        .arg(QLatin1String(copiedTables()[t].name), QLatin1String(column.name)));
    }

    QVariant parentKey(int t, const CopiedColumn &column, const QVariant &sourceKey)
    {
        if (sourceKey.isNull())
            return sourceKey;
        const QHash<qint64, qint64> &keys = m_keys[column.parent];
        const auto found = keys.constFind(sourceKey.toLongLong());
        if (found != keys.cend())
            return *found;
        // A previous line that was deleted after its area was computed: the copy names no line either.
        if (column.loose)
            return QVariant(QMetaType(QMetaType::LongLong));
        problem(QStringLiteral("%1.%2 = %3: 源数据库的 %4 中没有这一行")
                    .arg(QLatin1String(copiedTables()[t].name), QLatin1String(column.name), sourceKey.toString(),
                         QLatin1String(copiedTables()[column.parent].name)));
        return sourceKey;
    }

    void problem(const QString &text)
    {
        if (m_problems.size() < kNamedProblems)
            m_problems.append(text);
        ++m_problemCount;
    }

    // Refused by the copy before the destination saw them: the database said nothing.
    Failure problemsFound() const
    {
        if (m_problems.isEmpty())
            return std::nullopt;
        QString text = m_problems.join(QLatin1Char('\n'));
        if (m_problemCount > m_problems.size())
            text += QStringLiteral("\n……共 %1 处").arg(m_problemCount);
        return RunFailure{QString(), text, {}};
    }

    Database &m_from;
    Database &m_to;
    Existing m_existing;
    LongRun &m_run;
    std::array<QHash<qint64, qint64>, TableCount> m_keys; // per table: source key -> destination key
    QHash<QString, qint64> m_keptLineTypes;
    QHash<QPair<QString, int>, qint64> m_keptClasses;
    QHash<qint64, QString> m_stationNames;
    QHash<qint64, LineLabel> m_lineLabels;
    QHash<qint64, qint64> m_areaLines; // area record -> its line
    QStringList m_problems;
    qint64 m_problemCount = 0;
};

} // namespace

const QStringList &deleteOrder()
{
    static const QStringList tables{QStringLiteral("DBHDM_POINT"), QStringLiteral("DBHDM_SUBAREA"),
                                    QStringLiteral("DBHDM_AREA"),  QStringLiteral("DBAREA_TYPE"),
                                    QStringLiteral("DBHDM_LINE"),  QStringLiteral("DBLINE_TYPE"),
                                    QStringLiteral("DBSTATION"),   QStringLiteral("DBBREAKSTATION"),
                                    QStringLiteral("DBPROJECT"),   QStringLiteral("DBCONTRACT")};
    return tables;
}

DbError DeleteRecord(Database &db, const QString &table)
{
    if (!deleteOrder().contains(table))
        return {DbErrorKind::Other, QString()};
    return execute(db, QStringLiteral("DELETE FROM ") + table);
}

DbError ClearTable(Database &db)
{
    // The server checks each deleted parent row against its children with a scan where the child column has
    // no index of its own (DBHDM_POINT.LINE_ID), and rows deleted in the same transaction still lie in that
    // scan's way: row by row, emptying a real project would take hours. One TRUNCATE of all ten does it at
    // once, and is as much a part of the transaction.
    if (db.isServer())
        return execute(db, QStringLiteral("TRUNCATE TABLE ") + deleteOrder().join(QStringLiteral(", ")));
    for (const QString &table : deleteOrder())
        if (const DbError e = DeleteRecord(db, table); e.isError())
            return e;
    return {};
}

RunResult DataTranslate(const ConnectString &source, const ConnectString &destination, Existing existing, LongRun &run)
{
    using Step = RunResult::Step;
    const auto stoppedAt = [](Step step, const DbError &error) { return RunResult::stopped(step, asItIs(error)); };
    Database from;
    Database to;
    if (const Failure f = openChecked(from, source, QStringLiteral("源数据库")))
        return RunResult::stopped(Step::Start, *f);
    if (const Failure f = openChecked(to, destination, QStringLiteral("目标数据库")))
        return RunResult::stopped(Step::Start, *f);

    // All ten tables are read from one state of the source, whatever is written to it meanwhile.
    // Each step is checked before the next: a statement after a failed one may reopen a lost connection and
    // succeed there, which would hide the failure and report a copy that never began as done.
    Transaction reading(from, Transaction::Kind::Reading);
    if (!reading.isActive())
        return stoppedAt(Step::Start, from.lastError());
    if (from.isServer() && !from.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY")))
        return stoppedAt(Step::Start, from.lastError());
    Transaction writing(to);
    if (!writing.isActive())
        return stoppedAt(Step::Start, to.lastError());
    // Nobody else writes the tables until the copy is committed, so the keys it reserves stay its own.
    if (to.isServer()
        && !to.exec(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(deleteOrder().join(QStringLiteral(", ")))))
        return stoppedAt(Step::Start, to.lastError());

    if (existing == Existing::Clear) {
        run.advance(10);
        if (const DbError e = ClearTable(to); e.isError())
            return stoppedAt(Step::Start, e);
    }
    const bool keysCheckedAtOnce = dropForeignKeys(to);
    if (const Failure f = Copy(from, to, existing, run).all())
        return RunResult::stopped(Step::Item, *f);
    if (keysCheckedAtOnce) {
        if (const DbError e = ProjectSchema::addForeignKeys(to); e.isError())
            return stoppedAt(Step::Commit, e);
    }
    if (!writing.commit())
        return stoppedAt(Step::Commit, to.lastError());
    return {};
}

} // namespace terravol::ProjectCopy
