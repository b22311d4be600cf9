#include "data/LongRun.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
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

// Repaints are let through at most this often while items run, so that they cost the run next to nothing.
constexpr qint64 kRepaintIntervalMs = 50;

// Why work failed; none when it did not.
std::optional<QString> failureOf(const std::function<DbError()> &work)
{
    try {
        const DbError error = work();
        if (error.isError())
            return error.text;
        return std::nullopt;
    } catch (const std::exception &error) {
        return QString::fromStdString(error.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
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

LongRun::LongRun(RunProgress &progress, Reporter &reporter, EndTexts ends)
    : m_progress(progress), m_reporter(reporter), m_ends(std::move(ends))
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_sinceRepaint.start();
}

LongRun::~LongRun()
{
    QGuiApplication::restoreOverrideCursor();
}

void LongRun::letRepaint()
{
    m_sinceRepaint.restart();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void LongRun::letRepaintNowAndThen()
{
    if (m_sinceRepaint.elapsed() >= kRepaintIntervalMs)
        letRepaint();
}

// A run that shows the same text at every item repaints for it no more often than for its progress.
void LongRun::setStatusText(const QString &text)
{
    m_progress.setStatusText(text);
    if (text != m_statusText) {
        m_statusText = text;
        letRepaint();
    } else {
        letRepaintNowAndThen();
    }
}

void LongRun::setStatusDetail(const QString &detail)
{
    m_progress.setStatusDetail(detail);
    letRepaintNowAndThen();
}

void LongRun::setProgress(int value)
{
    m_progress.setProgress(value);
    letRepaintNowAndThen();
}

void LongRun::advance(int step)
{
    m_progress.advance(step);
    letRepaintNowAndThen();
}

bool LongRun::runItem(const QString &name, const std::function<DbError()> &work, AtFailure atFailure)
{
    const std::optional<QString> why = failureOf(work);
    if (!why)
        return true;
    m_failed.append(name);
    if (atFailure == AtFailure::Stop)
        stop({name, *why});
    else
        m_reporter.reportFailure(name + QStringLiteral(": ") + *why);
    return false;
}

void LongRun::stop(RunFailure reason)
{
    m_stopped = true;
    m_stopReason = std::move(reason);
}

bool LongRun::finish()
{
    const QString &text = m_stopped ? m_ends.failed : m_ends.done;
    if (!text.isNull())
        setStatusText(text);
    return !m_stopped;
}

} // namespace terravol
