#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

namespace terravol {

// A child window's tie to the window that opened it: while the child is open the opener is disabled; when
// the child closes the opener is enabled again and then refreshed with what the child changed. The child
// keeps one, calls open() when it loads and close() when it unloads. An opener that has gone meanwhile is
// left alone: closing the child never makes it again.
class OpenerLink
{
public:
    void open(QWidget *opener, std::function<void()> refresh = {});
    void close();

private:
    QPointer<QWidget> m_opener;
    std::function<void()> m_refresh;
};

} // namespace terravol
