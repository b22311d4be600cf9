#include "data/LongRun.h"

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

// Why work failed, and the database's failure where it was one; none when it did not fail.
struct ItemFailure
{
    QString why;
    DbError database;
};

std::optional<ItemFailure> failureOf(const std::function<DbError()> &work)
{
    try {
        const DbError error = work();
        if (error.isError())
            return ItemFailure{failureText(error), error};
        return std::nullopt;
    } catch (const std::exception &error) {
        return ItemFailure{QString::fromStdString(error.what()), {}};
    } catch (...) {
        return ItemFailure{QStringLiteral("未知错误"), {}};
    }
}

QString itemLine(const QString &item, const QString &why)
{
    return item + QStringLiteral(": ") + why;
}

QString databaseFailureText(const QString &item, const DbError &error)
{
    const QString why = error.text.isEmpty() ? failurePhrase(error) : error.text;
    return failurePhrase(error) + QStringLiteral("，运行已停止，此前保存的数据保留。\n")
           + (item.isEmpty() ? why : itemLine(item, why));
}

QString itemFailuresText(const QList<RunFailure> &failures)
{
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
    const int value = progress() + step;
    if (value <= progressEnd())
        setProgress(value);
}

RunProgress &noRunProgress()
{
    static NoRunProgress none;
    return none;
}

LongRun::LongRun(RunProgress &progress, RunPresenter &presenter, EndTexts ends)
    : m_progress(progress), m_presenter(presenter), m_ends(std::move(ends))
{
    m_presenter.runStarts();
}

LongRun::~LongRun()
{
    tellWhatFailed();
    m_presenter.runEnds();
}

// A run that shows the same text at every item is shown for it no more often than for its progress.
void LongRun::setStatusText(const QString &text)
{
    m_progress.setStatusText(text);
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
    const std::optional<ItemFailure> failure = failureOf(work);
    if (!failure)
        return true;
    m_failed.append(name);
    if (failure->database.concernsWholeDatabase()) {
        m_databaseFailure.emplace(name, failure->database);
        stop({name, failure->why});
    } else if (atFailure == AtFailure::Stop) {
        stop({name, failure->why});
    } else {
        m_itemFailures.append({name, failure->why});
    }
    return false;
}

void LongRun::stop(RunFailure reason)
{
    m_stopped = true;
    m_stopReason = std::move(reason);
}

void LongRun::cancel()
{
    stop();
    m_cancelled = true;
}

bool LongRun::finish()
{
    const QString &text = m_stopped ? m_ends.failed : m_ends.done;
    if (!text.isNull())
        setStatusText(text);
    tellWhatFailed();
    return !m_stopped;
}

void LongRun::tellWhatFailed()
{
    if (m_told)
        return;
    m_told = true;
    QStringList parts;
    if (m_databaseFailure)
        parts.append(databaseFailureText(m_databaseFailure->first, m_databaseFailure->second));
    if (!m_itemFailures.isEmpty())
        parts.append(itemFailuresText(m_itemFailures));
    if (parts.isEmpty())
        return;
    m_presenter.runEnds();
    m_presenter.reportFailure(parts.join(QStringLiteral("\n\n")));
}

} // namespace terravol
