#pragma once

#include <QString>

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

MsgAnswer showMessage(const QString &text, MsgIcon icon = MsgIcon::None, MsgButtons buttons = MsgButtons::Ok,
                      const QString &title = kApplicationTitle);

} // namespace terravol
