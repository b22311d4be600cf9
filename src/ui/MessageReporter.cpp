#include "ui/MessageReporter.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace terravol {

namespace {

// Repaints are let through at most this often while items run, so that they cost the run next to nothing.
constexpr qint64 kRepaintIntervalMs = 50;

} // namespace

MessageReporter::Clock MessageReporter::monotonicClock()
{
    return [] {
        QElapsedTimer now;
        now.start();
        return now.msecsSinceReference();
    };
}

void MessageReporter::reportFailure(const QString &text)
{
    m_messages.show(Message{text, MsgIcon::Critical, MsgButtons::Ok});
}

void MessageReporter::runStarts()
{
    if (!m_hourglass)
        m_hourglass.emplace();
    m_lastRepaint = m_clock();
}

void MessageReporter::runMoved(bool statusTextChanged)
{
    if (statusTextChanged || m_clock() - m_lastRepaint >= kRepaintIntervalMs)
        letRepaint();
}

void MessageReporter::runEnds()
{
    m_hourglass.reset();
}

void MessageReporter::letRepaint()
{
    m_lastRepaint = m_clock();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace terravol
