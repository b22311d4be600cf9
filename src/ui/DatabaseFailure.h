#pragma once

#include <QString>
#include <QWidget>

#include "data/DbResult.h"
#include "platform/messages/MessageService.h"

namespace terravol {

// What a window says when a read or a write of the project database fails.
inline const QString kDatabaseErrorText = QStringLiteral("数据库错误，请检查");

// A failure of the database as a whole says what happened (read-only, disk full, a lock held, the connection
// lost, the file damaged, with the engine's own text after it); any other failure is the window's own text.
QString databaseFailureText(const DbError &error, const QString &text = kDatabaseErrorText);

// Tells the failures of one action of a window: the first in one box in front of owner (the window whose
// action raised it), the later ones not, since they mostly follow from the first. Answers whether the result
// failed, told or not.
//
// An action's steps tell through failures of their own, each made where the step is: one made while another
// for the same window lives joins that one, the action under way. So a step tells its failure itself when it is
// an action of its own (a station chosen in its list), and within the one box of a larger action when that runs
// it (a station chosen while the window loads); a step needs no failures handed to it. Each is made on the
// stack, for the length of its action or step.
//
//     DatabaseFailures failures(this);
//     for (const LineTypeRow &type : failures.told(LinesAndPoints(m_db).lineTypes()).valueOr({})) ...
//     if (failures.tell(StationsAndBreaks(m_db).deleteBreaksOf(projectId))) return;
class DatabaseFailures
{
public:
    explicit DatabaseFailures(WindowMessages messages, QString text = kDatabaseErrorText,
                              MsgIcon icon = MsgIcon::Critical);
    explicit DatabaseFailures(QWidget *owner, QString text = kDatabaseErrorText, MsgIcon icon = MsgIcon::Critical)
        : DatabaseFailures(WindowMessages(owner), std::move(text), icon)
    {}
    ~DatabaseFailures();
    DatabaseFailures(const DatabaseFailures &) = delete;
    DatabaseFailures &operator=(const DatabaseFailures &) = delete;

    bool tell(const DbError &error);
    template<class T> bool tell(const DbResult<T> &result) { return !result && tell(result.error()); }
    // The result itself, its failure told: for a read whose value the window goes on with.
    template<class T> const DbResult<T> &told(const DbResult<T> &result)
    {
        tell(result);
        return result;
    }

private:
    WindowMessages m_messages;
    QString m_text;
    MsgIcon m_icon;
    // The window whose action this is, or whose action under way it joined; none for a box over no window.
    const QWidget *m_window = nullptr;
    // The action under way that this one joined; none when it is that action.
    DatabaseFailures *m_action = nullptr;
    bool m_told = false;
};

// The same for an action with one call, or a step of the action under way: its failure told in front of the
// window.
bool tellDatabaseFailure(const DbError &error, const WindowMessages &messages,
                         const QString &text = kDatabaseErrorText, MsgIcon icon = MsgIcon::Critical);
inline bool tellDatabaseFailure(const DbError &error, QWidget *owner, const QString &text = kDatabaseErrorText,
                                MsgIcon icon = MsgIcon::Critical)
{
    return tellDatabaseFailure(error, WindowMessages(owner), text, icon);
}

// A read a window goes on without: its failure told in front of owner, and then the fallback.
template<class T>
T valueOrTold(const DbResult<T> &read, QWidget *owner, T fallback = T(), const QString &text = kDatabaseErrorText)
{
    tellDatabaseFailure(read.error(), owner, text);
    return read.valueOr(std::move(fallback));
}

} // namespace terravol
