#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <type_traits>

#include "data/DbResult.h"
#include "data/Reporter.h"
#include "platform/db/Database.h"

namespace terravol {

// Where a long run shows how far it has come: a window's status bar and progress bar, or the splash window.
class RunProgress
{
public:
    virtual ~RunProgress() = default;
    // What the run is doing: the status text, or the first panel of a status bar of two.
    virtual void setStatusText(const QString &text) = 0;
    // The item at hand, where the window shows it beside the status text: a status bar's second panel.
    virtual void setStatusDetail(const QString &) {}
    virtual void setProgress(int value) = 0;
    virtual int progress() const = 0;
    virtual int progressEnd() const = 0;

    // Moves the progress on by step; a step that would pass the end leaves it where it is.
    void advance(int step);
};

// Shows nothing; the progress of a run that has no window to show it in.
RunProgress &noRunProgress();

// How a run shows while it goes, and whom it tells its end: the windows' presenter (ui/MessageReporter.h)
// holds the hourglass over the run and lets the windows repaint now and then; a tool's or a test's only tells.
// The data layer shows nothing itself.
class RunPresenter : public Reporter
{
public:
    virtual void runStarts() {}
    // The run's status has moved on: a new status text shows at once, details and progress now and then.
    virtual void runMoved(bool statusTextChanged) { (void)statusTextChanged; }
    // The run is over, or about to tell its one end message (reportFailure()); called again, it does nothing.
    virtual void runEnds() {}
};

// Where and why an item of a run failed, or a run stopped.
struct RunFailure
{
    QString item;     // the station, line or table it met; empty where it met none (a read, a commit)
    QString why;      // the reason as the user reads it, for the teller to put after words of its own
    DbError database; // the database's failure, where the database said no; kind None otherwise
};

// What a run of the data layer answers: what it did, where it counts its items, and where it failed.
struct [[nodiscard]] RunResult
{
    // The step of a run: what it opens and reads before its items, its items, and the commit after them.
    enum class Step { None, Start, Item, Commit };

    int added = 0;     // items stored anew
    int existing = 0;  // items found stored already, left as they are or brought up to date
    int notStored = 0; // the new items a failed run would have stored; nothing of it stays
    Step failedAt = Step::None;
    RunFailure failure;

    bool failed() const { return failedAt != Step::None; }
    // A run that failed at step, for the reason given, having kept nothing.
    static RunResult stopped(Step step, RunFailure failure);
};

// A long piece of work on the user-interface thread: a calculation over many stations, a table, a drawing, a
// copy. Every such run goes through one LongRun, which holds the run's policy in one place:
// - its status and progress, passed on to the caller's RunProgress, and each move told to its RunPresenter
//   (which, in a window, keeps the hourglass up for the run's whole life and lets the windows repaint);
// - its items: a failure of one item (a geometry or drawing error, a statement the database refuses, any
//   other exception) is caught and gathered, and the run goes on with the next; a failure of the database as
//   a whole (read-only, disk full, locked, connection lost, damaged, no rights) stops the run at once, and no
//   item runs after it, in a run that keeps all or nothing too;
// - its end: finish() shows the run's done or failed status text, then tells in one message what went wrong:
//   the database's failure and the failed items with their reasons (the first twenty, then how many more).
//   A run that ends without finish() tells the same when it goes.
//
//     LongRun run(statusPanels, reporter, {"计算结束", "计算失败"});
//     run.setStatusText("正在计算面积");
//     for (const Station &station : stations) {
//         if (!run.item(station.name, [&] { computeAndStore(station); }) && run.stopped())  // throws, or
//             break;
//         run.item(station.name, [&] { return storeArea(station); });  // answers a DbError
//         run.setProgress(++done * 100 / stations.size());
//     }
//     run.finish();
class LongRun
{
public:
    // The status text a run ends with: done when it went through, failed when it was stopped; a null text
    // leaves the status as it is.
    struct EndTexts
    {
        QString done;
        QString failed;
    };

    // What a stopped run leaves stored: what its items stored before it stopped, or nothing at all, a run in one
    // transaction; its failure message says which.
    enum class Keeps { StoredSoFar, Nothing };

    LongRun(RunProgress &progress, RunPresenter &presenter, EndTexts ends = {}, Keeps keeps = Keeps::StoredSoFar);
    ~LongRun();
    LongRun(const LongRun &) = delete;
    LongRun &operator=(const LongRun &) = delete;

    // What the run reports through; a step of the run that reports for itself (StaNameToStation) takes it.
    Reporter &reporter() const { return m_presenter; }

    void setStatusText(const QString &text);
    void setStatusDetail(const QString &detail);
    void setProgress(int value);
    // Moves the progress on by step; a step that would pass the end leaves it where it is.
    void advance(int step);

    // Runs one item, work being a function without arguments that throws or answers a DbError when it fails.
    // A failure is gathered, to be told "<item>: <why>" at the run's end, and the run goes on; a failure of
    // the database as a whole stops it. False when the item failed, or did not run as the run had stopped.
    template<class Work> bool item(const QString &name, Work &&work)
    {
        return runItem(name, asDbWork(work), AtFailure::TellAndGoOn);
    }
    // Runs one item of a run that keeps all or nothing: a failure stops the run and is kept in stopReason();
    // the caller tells what it means for the whole, unless it was a failure of the database as a whole, which
    // the run tells as item() does (stoppedByDatabase()). False when the item failed or did not run.
    template<class Work> bool itemOrStop(const QString &name, Work &&work)
    {
        return runItem(name, asDbWork(work), AtFailure::Stop);
    }

    // Stops the run at a failure of the database met between its items (a read before them, a transaction that
    // cannot be begun or committed) as itemOrStop() stops it at an item's. Answers the reason it stopped for.
    const RunFailure &stopBetweenItems(const DbError &failure);

    // Ends the run as failed: nothing more of it is to be done. Whatever made it fail was told by the caller,
    // or is kept in stopReason() for the caller to tell.
    void stop(RunFailure reason = {});
    // Ends the run as failed at a failure met outside its items and worded by the caller: one of the database
    // as a whole (failure.database) the run tells as it tells an item's, failure.why after failure.item; any
    // other is kept in stopReason() for the caller to tell.
    void stopAt(RunFailure failure);
    bool stopped() const { return m_stopped; }
    // Whether a failure of the database as a whole stopped the run: the run tells it, the caller adds nothing.
    bool stoppedByDatabase() const { return m_databaseFailure.has_value(); }
    const RunFailure &stopReason() const { return m_stopReason; }

    // The run's end: its status shows the failed text when it was stopped, else the done text; then what went
    // wrong is told. False when it was stopped.
    bool finish();

private:
    enum class AtFailure { TellAndGoOn, Stop };

    template<class Work> static std::function<DbError()> asDbWork(Work &work)
    {
        if constexpr (std::is_void_v<std::invoke_result_t<Work &>>)
            return [&] {
                work();
                return DbError{};
            };
        else
            return [&] { return DbError(work()); };
    }

    bool runItem(const QString &name, const std::function<DbError()> &work, AtFailure atFailure);
    // Tells, once, the database's failure and the items that failed; the run's presentation ends first.
    void tellWhatFailed();

    RunProgress &m_progress;
    RunPresenter &m_presenter;
    EndTexts m_ends;
    Keeps m_keeps;
    QString m_statusText;
    QList<RunFailure> m_itemFailures;            // gathered, to be told at the end
    std::optional<RunFailure> m_databaseFailure; // the item it stopped at, and what is told after the phrase
    bool m_told = false;
    bool m_stopped = false;
    RunFailure m_stopReason;
};

} // namespace terravol
