/*
 * Turns a project database into sorted text rows per table for comparison, and seeds one with a
 * fixed set of rows. The dump shows no stored key: a reference is replaced by the text of the row
 * it points to, so databases that number the same content differently compare equal. This relies
 * on reading parents before children, as each child looks up its parent's text in a map filled
 * earlier. The seeding also inserts referenced rows first and shifts its keys by a base, which
 * gives such differently numbered copies.
 */
#include "support/ProjectRows.h"

#include <QDateTime>
#include <QHash>

#include "data/ProjectSchema.h"
#include "platform/db/BulkRead.h"

namespace terravol::test {

namespace {

// Null becomes a dash and so stays distinct from zero, which shows as 0.000. Three decimals hide
// smaller differences between the engines' number types: 2.25 shows as 2.250.
QString number(const QVariant &value)
{
    return value.isNull() ? QStringLiteral("-") : QString::number(value.toDouble(), 'f', 3);
}

// Going through a date-time gives a date without a time the same form as one with it: 2024-03-05
// shows with 00:00:00.000. A null gives an empty text.
QString date(const QVariant &value)
{
    return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

using Rows = QList<QVariantList>;

// The column list must not be empty and starts with the table's own key, as its first name is also
// handed to readRows separately.
Rows rowsOf(Database &db, const QString &table, const QList<ReadColumn> &columns)
{
    Rows rows;
    // A table that cannot be read shows as rows missing from it, which the comparison then names.
    passOver(readRows(db, table, columns, columns.first().name, [&](const QVariantList &row) {
        rows.append(row);
        return DbError{};
    }));
    return rows;
}

constexpr ValueKind I = ValueKind::Integer;
constexpr ValueKind R = ValueKind::Real;
constexpr ValueKind T = ValueKind::Text;

} // namespace

ProjectContent projectContent(Database &db)
{
    ProjectContent content;
    // Each parent's rows by key, as the children refer to them.
    QHash<qint64, QString> contracts, projects, stations, lineTypes, lines, areas, classes;
    // A null reference turns into key 0, which finds no parent text as long as no row has that
    // key. The seeded break without a project thus shows only its separators and a dash for the
    // station.
    const auto key = [](const QVariant &v) { return v.toLongLong(); };
    // Tables that no other table refers to pass a null map and key 0, as their keys are never
    // looked up.
    const auto add = [&](const char *table, QHash<qint64, QString> *byKey, qint64 id, const QString &text) {
        content.tables[QLatin1String(table)].append(text);
        if (byKey)
            byKey->insert(id, text);
    };

    for (const QVariantList &r : rowsOf(db, "DBCONTRACT", {{"CONTRACT_ID", I}, {"CONTRACT_NAME", T}}))
        add("DBCONTRACT", &contracts, key(r[0]), r[1].toString());
    for (const QVariantList &r : rowsOf(db, "DBPROJECT", {{"PROJECT_ID", I}, {"CONTRACT_ID", I}, {"PROJECT_NAME", T}}))
        add("DBPROJECT", &projects, key(r[0]), contracts.value(key(r[1])) + " / " + r[2].toString());
    for (const QVariantList &r :
         rowsOf(db, "DBBREAKSTATION",
                {{"BREAK_ID", I}, {"PROJECT_ID", I}, {"STATION_NAME1", T}, {"STATION_NAME2", T}, {"STATION", R}}))
        add("DBBREAKSTATION", nullptr, 0,
            projects.value(key(r[1])) + " / " + r[2].toString() + " / " + r[3].toString() + " @" + number(r[4]));
    for (const QVariantList &r :
         rowsOf(db, "DBSTATION", {{"STATION_ID", I}, {"PROJECT_ID", I}, {"STATION_NAME", T}, {"STATION", R}}))
        add("DBSTATION", &stations, key(r[0]),
            projects.value(key(r[1])) + " / " + r[2].toString() + " @" + number(r[3]));
    for (const QVariantList &r : rowsOf(db, "DBLINE_TYPE", {{"LINE_TYPE_ID", I}, {"LINE_NAME", T}}))
        add("DBLINE_TYPE", &lineTypes, key(r[0]), r[1].toString());
    for (const QVariantList &r : rowsOf(db, "DBHDM_LINE",
                                        {{"LINE_ID", I},
                                         {"STATION_ID", I},
                                         {"LINE_TYPE_ID", I},
                                         {"LINE_NAME", T},
                                         {"LINE_DATE", ValueKind::DateTime}}))
        add("DBHDM_LINE", &lines, key(r[0]),
            stations.value(key(r[1])) + " / " + lineTypes.value(key(r[2])) + " / " + r[3].toString() + " / "
                + date(r[4]));
    // The point's own key is read but left out of the text. The first seeded point follows its
    // line's text with "#1 t0 -10.500 100.250 -0.500".
    for (const QVariantList &r : rowsOf(db, "DBHDM_POINT",
                                        {{"DBHDM_POINT_ID", I},
                                         {"LINE_ID", I},
                                         {"ORDER_ID", I},
                                         {"POINT_TYPE_ID", I},
                                         {"DISTANCE", R},
                                         {"ELEVATION", R},
                                         {"DELTA", R}}))
        add("DBHDM_POINT", nullptr, 0,
            lines.value(key(r[1])) + QStringLiteral(" #%1 t%2 ").arg(key(r[2])).arg(key(r[3])) + number(r[4]) + " "
                + number(r[5]) + " " + number(r[6]));
    for (const QVariantList &r :
         rowsOf(db, "DBHDM_AREA",
                {{"DBHDM_AREA_ID", I}, {"LINE_ID", I}, {"LINE_PRE_ID", I}, {"CUT_AREA", R}, {"FILL_AREA", R}}))
        add("DBHDM_AREA", &areas, key(r[0]),
            lines.value(key(r[1])) + " <- " + lines.value(key(r[2]), QStringLiteral("-")) + " " + number(r[3]) + " "
                + number(r[4]));
    for (const QVariantList &r :
         rowsOf(db, "DBAREA_TYPE", {{"AREA_TYPE_ID", I}, {"AREA_TYPE_NAME", T}, {"FILL_CUT_ID", I}}))
        add("DBAREA_TYPE", &classes, key(r[0]), r[1].toString() + QStringLiteral(" side %1").arg(key(r[2])));
    // The text of the whole area stands in front, so a share moved to another area shows up as a
    // difference. The first seeded one ends in ": 土方 side 1 0.333 0.500".
    for (const QVariantList &r :
         rowsOf(db, "DBHDM_SUBAREA",
                {{"SUBAREA_ID", I}, {"DBHDM_AREA_ID", I}, {"AREA_TYPE_ID", I}, {"AREA_RATIO", R}, {"SUBAREA", R}}))
        add("DBHDM_SUBAREA", nullptr, 0,
            areas.value(key(r[1])) + " : " + classes.value(key(r[2])) + " " + number(r[3]) + " " + number(r[4]));

    // Rows were read in an order that may follow the keys, so sorting is what makes differently
    // numbered copies equal. Duplicates stay, so a row stored twice still differs from one stored
    // once.
    for (QStringList &rows : content.tables)
        rows.sort();
    return content;
}

void PrintTo(const ProjectContent &content, std::ostream *out)
{
    for (auto table = content.tables.begin(); table != content.tables.end(); ++table) {
        *out << "\n" << table.key().toStdString() << ":";
        for (const QString &row : *table)
            *out << "\n  " << row.toStdString();
    }
}

// Stops at the first statement that fails and returns its error; rows inserted until then stay
// unless the caller has a transaction around the call.
DbError seedProjectRows(Database &db, qint64 keyBase)
{
    // With a keyBase of 1000 the first contract gets key 1001. Line types 1 and 2 in the rows
    // below are written without this shift, so they mean the same types whatever the base is.
    const auto k = [keyBase](qint64 n) { return QVariant(keyBase + n); };
    const QVariant none;
    // The rows include cases that a copy can easily get wrong: apostrophes in names, nulls in
    // optional columns, dates with and without a time, one station name in two projects, and an
    // area whose previous line does not exist.
    const QList<std::pair<const char *, QVariantList>> rows = {
        {"INSERT INTO DBCONTRACT (CONTRACT_ID, CONTRACT_NAME) VALUES (?, ?)", {k(1), "一标'段"}},
        {"INSERT INTO DBCONTRACT (CONTRACT_ID, CONTRACT_NAME) VALUES (?, ?)", {k(2), "二标"}},
        {"INSERT INTO DBPROJECT (PROJECT_ID, CONTRACT_ID, PROJECT_NAME) VALUES (?, ?, ?)", {k(1), k(1), "主线"}},
        {"INSERT INTO DBPROJECT (PROJECT_ID, CONTRACT_ID, PROJECT_NAME) VALUES (?, ?, ?)", {k(2), k(2), "匝道"}},
        {"INSERT INTO DBBREAKSTATION (BREAK_ID, PROJECT_ID, STATION_NAME1, STATION_NAME2, STATION) "
         "VALUES (?, ?, ?, ?, ?)",
         {k(1), k(1), "K1+000.00", "AK1+010.00", 1000.0}},
        {"INSERT INTO DBBREAKSTATION (BREAK_ID, PROJECT_ID, STATION_NAME1, STATION_NAME2, STATION) "
         "VALUES (?, ?, ?, ?, ?)",
         {k(2), none, none, none, none}},
        {"INSERT INTO DBSTATION (STATION_ID, PROJECT_ID, STATION_NAME, STATION) VALUES (?, ?, ?, ?)",
         {k(1), k(1), "K0+000.00", 0.0}},
        {"INSERT INTO DBSTATION (STATION_ID, PROJECT_ID, STATION_NAME, STATION) VALUES (?, ?, ?, ?)",
         {k(2), k(1), none, 20.0}},
        {"INSERT INTO DBSTATION (STATION_ID, PROJECT_ID, STATION_NAME, STATION) VALUES (?, ?, ?, ?)",
         {k(3), k(2), "K0+000.00", 0.0}},
        {"INSERT INTO DBLINE_TYPE (LINE_TYPE_ID, LINE_NAME) VALUES (?, ?)", {k(1), "施工线'1"}},
        {"INSERT INTO DBHDM_LINE (LINE_ID, STATION_ID, LINE_TYPE_ID, LINE_NAME, LINE_DATE) VALUES (?, ?, ?, ?, ?)",
         {k(1), k(1), 1, "地面线", "2024-03-05"}},
        {"INSERT INTO DBHDM_LINE (LINE_ID, STATION_ID, LINE_TYPE_ID, LINE_NAME, LINE_DATE) VALUES (?, ?, ?, ?, ?)",
         {k(2), k(1), 2, "设计线", "2024-03-06 08:30:00"}},
        {"INSERT INTO DBHDM_LINE (LINE_ID, STATION_ID, LINE_TYPE_ID, LINE_NAME, LINE_DATE) VALUES (?, ?, ?, ?, ?)",
         {k(3), k(1), k(1), "施工线'1", "2024-04-01"}},
        {"INSERT INTO DBHDM_LINE (LINE_ID, STATION_ID, LINE_TYPE_ID, LINE_NAME, LINE_DATE) VALUES (?, ?, ?, ?, ?)",
         {k(4), k(3), 1, "地面线", "2024-03-05"}},
        {"INSERT INTO DBAREA_TYPE (AREA_TYPE_ID, AREA_TYPE_NAME, FILL_CUT_ID) VALUES (?, ?, ?)", {k(1), "土方", 1}},
        {"INSERT INTO DBAREA_TYPE (AREA_TYPE_ID, AREA_TYPE_NAME, FILL_CUT_ID) VALUES (?, ?, ?)", {k(2), "填方", 0}},
        {"INSERT INTO DBHDM_AREA (DBHDM_AREA_ID, LINE_ID, LINE_PRE_ID, CUT_AREA, FILL_AREA) VALUES (?, ?, ?, ?, ?)",
         {k(1), k(2), k(1), 1.5, 2.25}},
        {"INSERT INTO DBHDM_AREA (DBHDM_AREA_ID, LINE_ID, LINE_PRE_ID, CUT_AREA, FILL_AREA) VALUES (?, ?, ?, ?, ?)",
         {k(2), k(3), k(900), 0.5, none}},
        {"INSERT INTO DBHDM_SUBAREA (SUBAREA_ID, DBHDM_AREA_ID, AREA_TYPE_ID, AREA_RATIO, SUBAREA) "
         "VALUES (?, ?, ?, ?, ?)",
         {k(1), k(1), k(1), 0.333, 0.5}},
        {"INSERT INTO DBHDM_SUBAREA (SUBAREA_ID, DBHDM_AREA_ID, AREA_TYPE_ID, AREA_RATIO, SUBAREA) "
         "VALUES (?, ?, ?, ?, ?)",
         {k(2), k(1), k(2), 1.0, 2.25}},
    };
    for (const auto &[sql, params] : rows)
        if (!db.exec(QString::fromUtf8(sql), params))
            return db.lastError();
    const struct
    {
        qint64 line;
        int order;
        int type;
        double distance, elevation, delta;
    } points[] = {{1, 1, 0, -10.5, 100.25, -0.5}, {1, 2, 1, 0, 100.75, 0},       {1, 3, 0, 10.125, 100.5, -0.25},
                  {2, 1, 1, 0, 101.5, 0},         {2, 2, 0, 6, 101.375, -0.125}, {4, 1, 1, 0, 99.0, 0}};
    // Runs on across the lines, so the six points get keys 1 to 6 above the base while their order
    // numbers restart.
    qint64 n = 0;
    for (const auto &p : points)
        if (!db.exec("INSERT INTO DBHDM_POINT (DBHDM_POINT_ID, ORDER_ID, LINE_ID, POINT_TYPE_ID, DISTANCE, "
                     "ELEVATION, DELTA) VALUES (?, ?, ?, ?, ?, ?, ?)",
                     {k(++n), p.order, k(p.line), p.type, p.distance, p.elevation, p.delta}))
            return db.lastError();
    // Comes last because it has to find the keys inserted above: a PostgreSQL sequence does not
    // advance when a row brings its own key. Its result is the result of the seeding.
    return ProjectSchema::followStoredKeys(db);
}

} // namespace terravol::test
