#include "ui/DatabaseFailure.h"

namespace terravol {

QString databaseFailureText(const DbError &error, const QString &text)
{
    return error.concernsWholeDatabase() ? failureText(error) : text;
}

DatabaseFailures::DatabaseFailures(QWidget *owner, QString text, MsgIcon icon, MessageService &service)
    : m_owner(owner), m_text(std::move(text)), m_icon(icon), m_service(service)
{}

bool DatabaseFailures::tell(const DbError &error)
{
    if (!error.isError())
        return false;
    if (!m_told)
        m_service.show(
            Message{databaseFailureText(error, m_text), m_icon, MsgButtons::Ok, kApplicationTitle, m_owner});
    m_told = true;
    return true;
}

bool tellDatabaseFailure(const DbError &error, QWidget *owner, const QString &text, MsgIcon icon,
                         MessageService &service)
{
    return DatabaseFailures(owner, text, icon, service).tell(error);
}

} // namespace terravol
