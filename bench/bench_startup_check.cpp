// The open action's probe (the catalogue's tables and columns, and a read of DBCONTRACT) on a generated 100 km
// project file (5,000 stations), with and without the engine's quick check of the file's pages, warm (the file
// in the system's cache) and cold (its pages evicted first).
//   build/bin/bench_startup_check
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "Harness.h"
#include "ProjectGenerator.h"
#include "data/ProjectSchema.h"
#include "support/ScratchDatabase.h"

namespace {

using namespace terravol;
using bench::fail;

constexpr int kRuns = 7;

// The file's pages leave the system's cache, as after a restart of the machine.
void evict(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    test::ScratchProjectDatabase scratch(test::Engine::Desktop);
    {
        Database db;
        const DbResult<bench::GeneratedProject> generated = bench::generateProjectIn(scratch, db);
        if (!generated)
            fail(generated.error().text);
    }
    const QString path = scratch.connectString().filePath;
    const auto probe = [&](bool check) {
        Database db;
        if (!db.open(scratch.connectString(), 1))
            fail(db.lastError().text);
        const DbResult<ProjectSchema::SchemaGaps> gaps = ProjectSchema::schemaGaps(db);
        if (!gaps || !gaps->isEmpty())
            fail(gaps ? QStringLiteral("schema gaps: ") + (gaps->tables + gaps->columns).join(", ")
                      : gaps.error().text);
        if (const DbError failure = ProjectSchema::probe(db); failure.isError())
            fail(failure.text);
        if (check) {
            const std::optional<DbRows> rows = db.query("PRAGMA quick_check");
            if (!rows || rows->first().value(0).toString() != "ok")
                fail("quick_check: " + db.lastError().text);
        }
    };
    std::printf("file %.1f MB\n", QFileInfo(path).size() / 1e6);
    for (const bool cold : {false, true}) {
        const auto prepare = [&] {
            if (cold)
                evict(path);
        };
        const bench::Spread plain = bench::spreadMs(
            kRuns, [&] { probe(false); }, prepare);
        const bench::Spread checked = bench::spreadMs(
            kRuns, [&] { probe(true); }, prepare);
        std::printf("%s probe            %8.1f %8.1f %8.1f ms\n", cold ? "cold" : "warm", plain.min, plain.median,
                    plain.max);
        std::printf("%s probe + check    %8.1f %8.1f %8.1f ms\n", cold ? "cold" : "warm", checked.min, checked.median,
                    checked.max);
    }
    return 0;
}
