#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QMessageBox;

namespace terravol {

enum class MsgIcon { None, Critical, Exclamation, Information, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class MsgAnswer { Ok, Cancel, Yes, No, Retry };

// The application title every message box carries unless it names its own.
inline const QString kApplicationTitle = QStringLiteral("Halvo路基工程量计算软件");

struct Message
{
    QString text;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
    QString title = kApplicationTitle;
    // The window the box belongs to: it stands in front of it, centred on it. None: the middle of the screen.
    QWidget *owner = nullptr;
};

// Every message box of the program goes through here, so tests can read what was said and answer it.
class MessageService
{
public:
    virtual ~MessageService() = default;
    virtual MsgAnswer show(const Message &message) = 0;

    static MessageService &current();
    // Takes no ownership; nullptr restores the real message boxes.
    static void install(MessageService *service);
};

// The real service: a modal QMessageBox.
class BoxMessageService : public MessageService
{
public:
    MsgAnswer show(const Message &message) override;
};

// The box the real service shows for a message, made and not yet shown: owned by the message's window.
std::unique_ptr<QMessageBox> messageBox(const Message &message);

// The message service as the work of one window uses it, a run of the window or the data layer's reporter:
// every box stands over that window, whichever window is active while the work goes on.
class WindowMessages
{
public:
    explicit WindowMessages(QWidget *owner, MessageService &service = MessageService::current())
        : m_owner(owner), m_service(&service)
    {}
    MsgAnswer show(Message message) const;
    QWidget *owner() const { return m_owner; }

private:
    QPointer<QWidget> m_owner;
    MessageService *m_service;
};

// The window a message shown now belongs to: the box already up when one message leads to another, else the
// active window, whose handler is the one asking; when a box has just closed and left no window active, the
// window that box stood over.
QWidget *messageOwner();

// Shown for messageOwner().
MsgAnswer showMessage(const QString &text, MsgIcon icon = MsgIcon::None, MsgButtons buttons = MsgButtons::Ok,
                      const QString &title = kApplicationTitle);

} // namespace terravol
