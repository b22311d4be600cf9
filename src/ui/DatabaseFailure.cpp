/*
 * Shows at most one failure box per action of a window. A static map holds, for each top-level
 * window, the failures object made first for it; objects made later for that window share its told
 * flag, and the map entry goes when the first one is destroyed.
 */
#include "ui/DatabaseFailure.h"

#include <QHash>

namespace terravol {

namespace {

// The action under way on each window: the failures its outermost step made.
QHash<const QWidget *, DatabaseFailures *> &actionsUnderWay()
{
    static QHash<const QWidget *, DatabaseFailures *> actions;
    return actions;
}

} // namespace

QString databaseFailureText(const DbError &error, const QString &text)
{
    return error.concernsWholeDatabase() ? failureText(error) : text;
}

DatabaseFailures::DatabaseFailures(WindowMessages messages, QString text, MsgIcon icon)
    : m_messages(std::move(messages)), m_text(std::move(text)), m_icon(icon)
{
    if (!m_messages.owner())
        return;
    m_window = m_messages.owner()->window();
    // For a window not yet in the map, operator[] inserts a null pointer, which marks this object
    // as the outermost.
    DatabaseFailures *&underWay = actionsUnderWay()[m_window];
    if (underWay)
        m_action = underWay;
    else
        underWay = this;
}

DatabaseFailures::~DatabaseFailures()
{
    // A joined step leaves the entry alone, otherwise the steps after it would start an action of
    // their own.
    if (m_window && !m_action)
        actionsUnderWay().remove(m_window);
}

bool DatabaseFailures::tell(const DbError &error)
{
    if (!error.isError())
        return false;
    bool &told = m_action ? m_action->m_told : m_told;
    if (!told)
        m_messages.show(Message{databaseFailureText(error, m_text), m_icon, MsgButtons::Ok, kApplicationTitle});
    told = true;
    return true;
}

bool tellDatabaseFailure(const DbError &error, const WindowMessages &messages, const QString &text, MsgIcon icon)
{
    return DatabaseFailures(messages, text, icon).tell(error);
}

} // namespace terravol
