/*
 * Passes a run's texts straight to two labels that it does not own.
 */
#include "ui/StatusPanels.h"

#include <QLabel>

namespace terravol {

void StatusPanels::setStatusText(const QString &text)
{
    m_text->setText(text);
}

void StatusPanels::setStatusDetail(const QString &detail)
{
    m_detail->setText(detail);
}

} // namespace terravol
