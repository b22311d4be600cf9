#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <functional>
#include <type_traits>

#include "platform/db/Database.h"
#include "platform/messages/WaitCursor.h"

namespace terravol {

// Where a long run shows how far it has come: a window's status bar and progress bar, or the splash window.
class RunProgress
{
public:
    virtual ~RunProgress() = default;
    virtual void setStatusText(const QString &text) = 0;
    virtual void setProgress(int value) = 0;
    virtual int progress() const = 0;
    virtual int progressEnd() const = 0;

    // Moves the progress on by step; a step that would pass the end leaves it where it is.
    void advance(int step);
};

// Shows nothing; the progress of a run that has no window to show it in.
RunProgress &noRunProgress();

// A long piece of work on the user-interface thread: a table, a drawing, a calculation over many stations.
// For its whole life it holds the hourglass, and each report it passes on lets the windows repaint (user
// input waits until the run is over, so nothing can start a second run meanwhile). Each item of the work
// runs through item(): a failure of one item (a geometry or drawing error, a statement the database
// refuses, any other exception) is caught and reported for that item, and the run goes on with the next.
//
//     LongRun run(statusBarProgress);
//     run.setStatusText("正在计算面积");
//     for (const Station &station : stations) {
//         run.item(station.name, [&] { computeAndStore(station); });   // throws on failure, or
//         run.item(station.name, [&] { return storeArea(station); });  // answers a DbError
//         run.setProgress(++done * 100 / stations.size());
//     }
//     if (!run.failedItemNames().isEmpty()) ...
class LongRun
{
public:
    // How a failed item is reported; the default shows "<item>: <why>" with the critical icon.
    using FailureReport = std::function<void(const QString &item, const QString &why)>;

    explicit LongRun(RunProgress &progress = noRunProgress());
    LongRun(const LongRun &) = delete;
    LongRun &operator=(const LongRun &) = delete;

    void setStatusText(const QString &text);
    void setProgress(int value);
    // Moves the progress on by step; a step that would pass the end leaves it where it is.
    void advance(int step);
    void setFailureReport(FailureReport report) { m_report = std::move(report); }

    // Runs one item, work being a function without arguments that throws or answers a DbError when it fails;
    // false when it failed (and was reported).
    template<class Work> bool item(const QString &name, Work &&work)
    {
        if constexpr (std::is_void_v<std::invoke_result_t<Work &>>)
            return runItem(name, [&] {
                work();
                return DbError{};
            });
        else
            return runItem(name, [&] { return DbError(work()); });
    }

    const QStringList &failedItemNames() const { return m_failed; }

private:
    bool runItem(const QString &name, const std::function<DbError()> &work);
    void failed(const QString &name, const QString &why);
    void letRepaint();

    RunProgress &m_progress;
    WaitCursor m_hourglass;
    FailureReport m_report;
    QStringList m_failed;
    QElapsedTimer m_sinceRepaint;
};

} // namespace terravol
