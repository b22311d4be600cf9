#include "ui/DatabaseFailure.h"

namespace terravol {

QString databaseFailureText(const DbError &error, const QString &text)
{
    return error.concernsWholeDatabase() ? failureText(error) : text;
}

DatabaseFailures::DatabaseFailures(WindowMessages messages, QString text, MsgIcon icon)
    : m_messages(std::move(messages)), m_text(std::move(text)), m_icon(icon)
{}

bool DatabaseFailures::tell(const DbError &error)
{
    if (!error.isError())
        return false;
    if (!m_told)
        m_messages.show(Message{databaseFailureText(error, m_text), m_icon, MsgButtons::Ok, kApplicationTitle});
    m_told = true;
    return true;
}

bool tellDatabaseFailure(const DbError &error, const WindowMessages &messages, const QString &text, MsgIcon icon)
{
    return DatabaseFailures(messages, text, icon).tell(error);
}

} // namespace terravol
