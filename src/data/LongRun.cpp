#include "data/LongRun.h"

#include <QCoreApplication>
#include <exception>

#include "platform/messages/MessageService.h"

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

LongRun::LongRun(RunProgress &progress)
    : m_progress(progress), m_report([](const QString &item, const QString &why) {
          showMessage(item + QStringLiteral(": ") + why, MsgIcon::Critical);
      })
{
    m_sinceRepaint.start();
}

void LongRun::letRepaint()
{
    m_sinceRepaint.restart();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void LongRun::setStatusText(const QString &text)
{
    m_progress.setStatusText(text);
    letRepaint();
}

void LongRun::setProgress(int value)
{
    m_progress.setProgress(value);
    if (m_sinceRepaint.elapsed() >= kRepaintIntervalMs)
        letRepaint();
}

void LongRun::advance(int step)
{
    m_progress.advance(step);
    if (m_sinceRepaint.elapsed() >= kRepaintIntervalMs)
        letRepaint();
}

void LongRun::failed(const QString &name, const QString &why)
{
    m_failed.append(name);
    m_report(name, why);
}

bool LongRun::runItem(const QString &name, const std::function<DbError()> &work)
{
    QString why;
    try {
        const DbError error = work();
        if (!error.isError())
            return true;
        why = error.text;
    } catch (const std::exception &error) {
        why = QString::fromStdString(error.what());
    } catch (...) {
        why = QStringLiteral("unknown failure");
    }
    failed(name, why);
    return false;
}

} // namespace terravol
