#include "ui/MessageReporter.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

namespace terravol {

namespace {

// Repaints are let through at most this often while items run, so that they cost the run next to nothing.
constexpr qint64 kRepaintIntervalMs = 50;

} // namespace

void MessageReporter::reportFailure(const QString &text)
{
    m_messages.show(Message{text, MsgIcon::Critical, MsgButtons::Ok});
}

void MessageReporter::runStarts()
{
    if (!m_hourglass)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_hourglass = true;
    m_sinceRepaint.start();
}

void MessageReporter::runMoved(bool statusTextChanged)
{
    if (statusTextChanged || m_sinceRepaint.elapsed() >= kRepaintIntervalMs)
        letRepaint();
}

void MessageReporter::runEnds()
{
    if (!m_hourglass)
        return;
    m_hourglass = false;
    QGuiApplication::restoreOverrideCursor();
}

void MessageReporter::letRepaint()
{
    m_sinceRepaint.restart();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace terravol
