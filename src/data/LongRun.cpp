/*
 * Runs a long job item by item, sorting failures into those that end the run and those that are
 * collected while it goes on. A LongRun forwards status and progress to a RunProgress and tells a
 * RunPresenter after each change. Work goes through runItem, which turns errors and exceptions
 * into RunFailure records; once stopped, it refuses further items. finish, or else the destructor,
 * reports the gathered failures in one message, and a flag keeps that to a single time.
 */
#include "data/LongRun.h"

#include <QStringList>
#include <exception>
#include <optional>

namespace terravol {

namespace {

class NoRunProgress : public RunProgress
{
public:
    void setStatusText(const QString &) override {}
    void setProgress(int value) override { m_value = value; }
    int progress() const override { return m_value; }
    int progressEnd() const override { return 100; }

private:
    int m_value = 0;
};

// The failed items a run's message lists; the rest are counted.
constexpr qsizetype kMostListedItems = 20;

// Why the item's work failed, and the database's failure where it was one; none when it did not fail.
std::optional<RunFailure> failureOf(const QString &item, const std::function<DbError()> &work)
{
    // Exceptions end here as failures with a default DbError, so a throwing item is handled like
    // one that returned an error.
    try {
        const DbError error = work();
        if (error.isError())
            return RunFailure{item, failureText(error), error};
        return std::nullopt;
    } catch (const std::exception &error) {
        return RunFailure{item, QString::fromStdString(error.what()), {}};
    } catch (...) {
        return RunFailure{item, QStringLiteral("未知错误"), {}};
    }
}

QString itemLine(const QString &item, const QString &why)
{
    return item + QStringLiteral(": ") + why;
}

// The phrase says what happened and what of the run stays; the reason after it, the database's own text where
// no other is given.
QString databaseFailureText(const RunFailure &failure, LongRun::Keeps keeps)
{
    const QString why = failure.why.isEmpty() ? failurePhrase(failure.database) : failure.why;
    const QString kept = keeps == LongRun::Keeps::Nothing ? QStringLiteral("，运行已停止，本次数据均未保存。\n")
                                                          : QStringLiteral("，运行已停止，此前保存的数据保留。\n");
    return failurePhrase(failure.database) + kept + (failure.item.isEmpty() ? why : itemLine(failure.item, why));
}

QString itemFailuresText(const QList<RunFailure> &failures)
{
    // With 25 failures the heading says 25, 20 are listed and the last line counts the other 5.
    QStringList lines{QStringLiteral("以下 %1 项未能完成:").arg(failures.size())};
    for (const RunFailure &failure : failures.mid(0, kMostListedItems))
        lines.append(itemLine(failure.item, failure.why));
    if (failures.size() > kMostListedItems)
        lines.append(QStringLiteral("另有 %1 项未列出").arg(failures.size() - kMostListedItems));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

void RunProgress::advance(int step)
{
    // A step that would pass the end is dropped whole, not clamped: at 95 of 100, a step of 10
    // leaves 95.
    const int value = progress() + step;
    if (value <= progressEnd())
        setProgress(value);
}

RunResult RunResult::stopped(Step step, RunFailure failure)
{
    RunResult result;
    result.failedAt = step;
    result.failure = std::move(failure);
    return result;
}

RunProgress &noRunProgress()
{
    // One object serves every caller, so its value carries over from one use to the next.
    static NoRunProgress none;
    return none;
}

LongRun::LongRun(RunProgress &progress, RunPresenter &presenter, EndTexts ends, Keeps keeps)
    : m_progress(progress), m_presenter(presenter), m_ends(std::move(ends)), m_keeps(keeps)
{
    m_presenter.runStarts();
}

LongRun::~LongRun()
{
    // Covers a run left without finish(), by an early return or an exception; after finish() this
    // reports nothing more.
    tellWhatFailed();
    m_presenter.runEnds();
}

// A run that shows the same text at every item is shown for it no more often than for its progress.
void LongRun::setStatusText(const QString &text)
{
    m_progress.setStatusText(text);
    // Compare before the old text is overwritten.
    const bool changed = text != m_statusText;
    m_statusText = text;
    m_presenter.runMoved(changed);
}

void LongRun::setStatusDetail(const QString &detail)
{
    m_progress.setStatusDetail(detail);
    m_presenter.runMoved(false);
}

void LongRun::setProgress(int value)
{
    m_progress.setProgress(value);
    m_presenter.runMoved(false);
}

void LongRun::advance(int step)
{
    m_progress.advance(step);
    m_presenter.runMoved(false);
}

bool LongRun::runItem(const QString &name, const std::function<DbError()> &work, AtFailure atFailure)
{
    if (m_stopped)
        return false;
    std::optional<RunFailure> failure = failureOf(name, work);
    if (!failure)
        return true;
    // A failure of the whole database stops the run even where the caller asked to go on after
    // failures.
    if (failure->database.concernsWholeDatabase()) {
        // Copied before the move below empties `failure`.
        m_databaseFailure = RunFailure{name, failure->database.text, failure->database};
        stop(std::move(*failure));
    } else if (atFailure == AtFailure::Stop) {
        stop(std::move(*failure));
    } else {
        m_itemFailures.append(std::move(*failure));
    }
    return false;
}

void LongRun::stop(RunFailure reason)
{
    m_stopped = true;
    m_stopReason = std::move(reason);
}

const RunFailure &LongRun::stopBetweenItems(const DbError &failure)
{
    itemOrStop(QString(), [&] { return failure; });
    return m_stopReason;
}

void LongRun::stopAt(RunFailure failure)
{
    if (failure.database.concernsWholeDatabase())
        m_databaseFailure = failure;
    stop(std::move(failure));
}

bool LongRun::finish()
{
    const QString &text = m_stopped ? m_ends.failed : m_ends.done;
    // A null end text leaves the last status standing; an empty but non-null one replaces it.
    if (!text.isNull())
        setStatusText(text);
    tellWhatFailed();
    // True means only that the run was not stopped: collected item failures still give true.
    return !m_stopped;
}

void LongRun::tellWhatFailed()
{
    if (m_told)
        return;
    m_told = true;
    QStringList parts;
    // An item failure that stopped the run without concerning the whole database is in neither
    // list, so it is known only from m_stopReason.
    if (m_databaseFailure)
        parts.append(databaseFailureText(*m_databaseFailure, m_keeps));
    if (!m_itemFailures.isEmpty())
        parts.append(itemFailuresText(m_itemFailures));
    if (parts.isEmpty())
        return;
    // The presenter ends the run before it shows the message, and the destructor calls runEnds
    // again, so implementations must accept a repeated call.
    m_presenter.runEnds();
    m_presenter.reportFailure(parts.join(QStringLiteral("\n\n")));
}

} // namespace terravol
