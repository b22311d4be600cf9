#pragma once

#include "data/LongRun.h"

class QLabel;

namespace terravol {

// The two panels of a window's status bar as a run reports to them: the status text in the first, the item
// at hand in the second. The window shows no progress bar.
class StatusPanels : public RunProgress
{
public:
    StatusPanels(QLabel *text, QLabel *detail) : m_text(text), m_detail(detail) {}
    void setStatusText(const QString &text) override;
    void setStatusDetail(const QString &detail) override;
    void setProgress(int value) override { m_progress = value; }
    int progress() const override { return m_progress; }
    int progressEnd() const override { return 100; }

private:
    QLabel *m_text;
    QLabel *m_detail;
    int m_progress = 0;
};

} // namespace terravol
