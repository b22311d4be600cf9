#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/db/Database.h"

struct sqlite3_stmt;

// What the limits of the benchmarks share: reads and writes that go to the engines and the file system with
// nothing of the program in between, for the best this machine can do with the same rows and bytes.
namespace terravol::bench {

// Runs a SELECT with its values bound, on the file through the sqlite3 C API, on the server through libpq,
// and touches every value of every row (each number taken, each text's bytes looked at). Answers the
// number of values that were not NULL.
qint64 touchRows(Database &db, const QString &sql, const QVariantList &values);

// One row of such a SELECT, its columns counted from 0.
class NativeValues
{
public:
    virtual ~NativeValues() = default;
    virtual qint64 integer(int column) const = 0;
    virtual double number(int column) const = 0;
    virtual std::string_view text(int column) const = 0;
};
// Runs a SELECT as touchRows does and hands each row to take as the engine finds it.
void eachRow(Database &db, const QString &sql, const QVariantList &values,
             const std::function<void(const NativeValues &)> &take);

// Runs one statement without values or rows (BEGIN, COMMIT) on either engine's own client.
void execNative(Database &db, const char *sql);

// Rows written the fastest way each engine takes them, inside the caller's transaction: on the file by one
// statement prepared once and run for each row, on the server by COPY (an update: COPY into a scratch table
// dropped at commit, then one UPDATE from it). A row is its keys, then its numbers.
class NativeWriter
{
public:
    // INSERT INTO table (columns), the keys' columns first.
    static NativeWriter inserting(Database &db, const QString &table, const QStringList &columns);
    // UPDATE table SET numberColumns WHERE keyColumn is the row's one key.
    static NativeWriter updating(Database &db, const QString &table, const QString &keyColumn,
                                 const QStringList &numberColumns);
    NativeWriter(NativeWriter &&other) noexcept;
    NativeWriter &operator=(NativeWriter &&) = delete;
    ~NativeWriter();

    void add(std::initializer_list<qint64> keys, std::initializer_list<double> numbers);
    // Sends what the server's COPY gathered; on the file every row is written already.
    void finish();

private:
    NativeWriter(Database &db, const QString &fileSql, const QStringList &serverSql, bool numbersFirst);

    Database &m_db;
    sqlite3_stmt *m_fileStatement = nullptr;
    QStringList m_serverSql; // the statements that take the gathered rows, the COPY among them
    std::string m_rows;      // COPY's text: tab between values, a line a row
    bool m_numbersFirst;     // the file's UPDATE binds its key last
};

// The parts of a zip file (a workbook), by name, their bytes uncompressed.
using ZipParts = std::vector<std::pair<std::string, std::string>>;
ZipParts zipParts(const QString &path);
// Writes the parts as a zip file, each deflated at `level`.
void writeZip(const QString &path, const ZipParts &parts, int level);

// A file's bytes, whole.
std::string fileBytes(const QString &path);

} // namespace terravol::bench
