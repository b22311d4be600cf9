/*
 * Puts a trigger on a table that aborts the writes meeting a condition, and takes it off again.
 * Both calls build the trigger's name from the table's, so nothing needs to be handed from one to
 * the other.
 */
#include "support/RefusedWrites.h"

#include "platform/db/Database.h"

namespace terravol::test {

namespace {

QString refusalName(const QString &table) { return "refuse_writes_" + table.toLower(); }

} // namespace

bool refuseWrites(Database &db, const QString &event, const QString &table, const QString &condition)
{
    const QString name = refusalName(table);
    if (!db.isServer())
        return db.exec(QString("CREATE TRIGGER %1 BEFORE %2 ON %3 WHEN %4 BEGIN "
                               "SELECT RAISE(ABORT, 'refused by the test'); END")
                           .arg(name, event, table, condition));
    // Both rows are named in the function so one body serves every kind of write.
    const QString row = event == "DELETE" ? "OLD" : "NEW";
    // The server's trigger needs a function. Before a write, a NULL answer would silently skip the
    // row, so it returns NEW, or OLD for a DELETE, which has no new row.
    return db.exec(QString("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                           "IF %2 THEN RAISE EXCEPTION 'refused by the test'; END IF; RETURN %3; END $$")
                       .arg(name, condition, row))
        && db.exec(QString("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW EXECUTE FUNCTION %1()")
                       .arg(name, event, table));
}

bool acceptWrites(Database &db, const QString &table)
{
    const QString name = refusalName(table);
    // A server trigger is named within its table, hence ON; the function stays and the next
    // refusal replaces it.
    return db.exec(db.isServer() ? QString("DROP TRIGGER %1 ON %2").arg(name, table)
                                 : QString("DROP TRIGGER %1").arg(name));
}

} // namespace terravol::test
