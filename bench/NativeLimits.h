#pragma once

#include <QString>
#include <QVariantList>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/db/Database.h"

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

// The parts of a zip file (a workbook), by name, their bytes uncompressed.
using ZipParts = std::vector<std::pair<std::string, std::string>>;
ZipParts zipParts(const QString &path);
// Writes the parts as a zip file, each deflated at `level`.
void writeZip(const QString &path, const ZipParts &parts, int level);

// A file's bytes, whole.
std::string fileBytes(const QString &path);

} // namespace terravol::bench
