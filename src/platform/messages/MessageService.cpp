#include "platform/messages/MessageService.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>

#include <algorithm>

namespace terravol {

namespace {

MessageService *installedService = nullptr;
// The window of the box that closed last.
QPointer<QWidget> lastBoxWindow;

QMessageBox::Icon boxIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Critical: return QMessageBox::Critical;
    case MsgIcon::Exclamation: return QMessageBox::Warning;
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons boxButtons(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok: return QMessageBox::Ok;
    case MsgButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MsgButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MsgButtons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

MsgAnswer answerOf(int button)
{
    switch (button) {
    case QMessageBox::Cancel: return MsgAnswer::Cancel;
    case QMessageBox::Yes: return MsgAnswer::Yes;
    case QMessageBox::No: return MsgAnswer::No;
    case QMessageBox::Retry: return MsgAnswer::Retry;
    default: return MsgAnswer::Ok;
    }
}

// Room in the title bar besides the title: the window manager's icon and its buttons.
constexpr int kTitleBarFurniture = 120;

// A box must be answered before anything else, so nothing of the program may cover it: a window that stays on
// top would, unless the box stays on top too.
bool topMostWindowShown()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](const QWidget *window) {
        return window->isVisible() && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    });
}

// The title bar is only as wide as the box, and a short text makes a box narrower than its title.
void widenForTitle(QMessageBox &box)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int width = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kTitleBarFurniture;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

} // namespace

MessageService &MessageService::current()
{
    static BoxMessageService boxes;
    return installedService ? *installedService : boxes;
}

void MessageService::install(MessageService *service)
{
    installedService = service;
}

MsgAnswer BoxMessageService::show(const Message &message)
{
    return answerOf(messageBox(message)->exec());
}

std::unique_ptr<QMessageBox> messageBox(const Message &message)
{
    // Owned by its window, the box is centred on it and kept in front of it.
    auto box = std::make_unique<QMessageBox>(boxIcon(message.icon), message.title, message.text,
                                             boxButtons(message.buttons), message.owner);
    box->setWindowFlag(Qt::WindowStaysOnTopHint, topMostWindowShown());
    widenForTitle(*box);
    return box;
}

MsgAnswer WindowMessages::show(Message message) const
{
    message.owner = m_owner;
    const MsgAnswer answer = m_service->show(message);
    lastBoxWindow = m_owner ? m_owner->window() : nullptr;
    return answer;
}

QWidget *messageOwner()
{
    if (QWidget *box = QApplication::activeModalWidget())
        return box;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    // The window manager gives the activation back some time after a box has gone; a box that follows it at once
    // belongs where it did.
    return lastBoxWindow && lastBoxWindow->isVisible() ? lastBoxWindow.data() : nullptr;
}

MsgAnswer showMessage(const QString &text, MsgIcon icon, MsgButtons buttons, const QString &title)
{
    return WindowMessages(messageOwner()).show(Message{text, icon, buttons, title});
}

} // namespace terravol
