/*
 * Holds the opener through a QPointer, so one destroyed meanwhile reads as null and close() skips
 * both the enabling and the refresh.
 */
#include "ui/OpenerLink.h"

namespace terravol {

void OpenerLink::open(QWidget *opener, std::function<void()> refresh)
{
    m_opener = opener;
    m_refresh = std::move(refresh);
    if (m_opener)
        m_opener->setEnabled(false);
}

void OpenerLink::close()
{
    if (!m_opener)
        return;
    m_opener->setEnabled(true);
    if (m_refresh)
        m_refresh();
    m_opener = nullptr;
    m_refresh = {};
}

} // namespace terravol
