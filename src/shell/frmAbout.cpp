/*
 * Builds the about window and answers its buttons, links and keys. The constructor creates and
 * lays out the controls, while load fills in the title and version, which stay blank until then.
 * The home page and support mail come from the ABOUT settings with built-in defaults, and a
 * LinkOpener on each of the two labels turns a click into opening its address. Closing hands input
 * back to the toolbar if that is loaded.
 */
#include "shell/frmAbout.h"

#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/messages/MessageService.h"
#include "platform/settings/SettingsStore.h"
#include "shell/HelpPage.h"
#include "shell/frmToolBars.h"
#include "ui/ProgramPictures.h"
#include "ui/WindowControls.h"

namespace terravol {

namespace {

const QString kEdition = QStringLiteral("（Norvel版）");
constexpr int kVersionMajor = 2;
constexpr int kVersionMinor = 2;
constexpr int kVersionRevision = 260;

const QString kAboutSection = QStringLiteral("ABOUT");

// Programs that show what the machine is made of; the first one installed is started.
const QStringList kSystemInformationPrograms = {QStringLiteral("hardinfo2"), QStringLiteral("hardinfo"),
                                                QStringLiteral("kinfocenter")};

// Tries the names in list order on the executable search path: with hardinfo and kinfocenter
// installed but not hardinfo2, hardinfo is chosen. Empty when none is found, which StartSysInfo
// reports.
QString installedSystemInformationProgram()
{
    for (const QString &name : kSystemInformationPrograms) {
        const QString program = QStandardPaths::findExecutable(name);
        if (!program.isEmpty())
            return program;
    }
    return {};
}

// The setting replaces the built-in address, and the same text serves as both the label's wording
// and its link target.
QString homePage()
{
    return getSetting(kAboutSection, QStringLiteral("HOME_PAGE"), QStringLiteral("https://terravol.example.org"));
}

QString supportMail()
{
    return getSetting(kAboutSection, QStringLiteral("SUPPORT_MAIL"), QStringLiteral("support@terravol.example.org"));
}

// Only gives the label the look of a link; it does nothing on a click until a LinkOpener is
// attached.
QLabel *linkLabel(const QString &objectName, const QString &text, QWidget *parent)
{
    QLabel *label = namedLabel(objectName, text, parent);
    QFont font(QStringLiteral("宋体"));
    font.setPointSize(9);
    font.setUnderline(true);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: blue;"));
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

// Clicks on a label open its address; a failure to open is not reported.
class LinkOpener : public QObject
{
public:
    // The label becomes the parent and so deletes the opener with itself, which is why callers may
    // drop the pointer that new gives them.
    LinkOpener(QLabel *label, QUrl url) : QObject(label), m_url(std::move(url)) { label->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            QDesktopServices::openUrl(m_url);
        // The base class answers false, so the label still receives the event after the address is
        // opened.
        return QObject::eventFilter(watched, event);
    }

private:
    QUrl m_url;
};

} // namespace

frmAbout::frmAbout() : OnceWindow(fixedDialogFlags())
{
    picIcon = namedControl<QLabel>(QStringLiteral("picIcon"), this);
    picIcon->setPixmap(programPicture(48));
    lblTitle = namedControl<QLabel>(QStringLiteral("lblTitle"), this);
    QFont titleFont = lblTitle->font();
    // Sized relative to the label's own font, so a 9-point default gives a 13-point title.
    titleFont.setPointSize(titleFont.pointSize() + 4);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);
    lblVersion = namedControl<QLabel>(QStringLiteral("lblVersion"), this);
    lblDescription =
        namedLabel(QStringLiteral("lblDescription"),
                   QStringLiteral("由道路横断面计算路基填挖土石方数量，输出数量计算表和横断面图。"), this);
    lblDescription->setWordWrap(true);
    const QString home = homePage();
    Label1 = linkLabel(QStringLiteral("Label1"), QStringLiteral("公司主页: ") + home, this);
    new LinkOpener(Label1, QUrl(home));
    const QString mail = supportMail();
    Label2 = linkLabel(QStringLiteral("Label2"), QStringLiteral("技术支持: ") + mail, this);
    // The mailto scheme makes the desktop open its mail program instead of the browser.
    new LinkOpener(Label2, QUrl(QStringLiteral("mailto:") + mail));
    auto *line = namedControl<QFrame>(QStringLiteral("Line1"), this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    lblDisclaimer = namedLabel(QStringLiteral("lblDisclaimer"),
                               QStringLiteral("警告: 本计算机程序受著作权法和国际公约的保护。\n"
                                              "未经授权擅自复制或传播本程序的全部或部分，\n"
                                              "可能受到严厉的民事及刑事制裁，\n"
                                              "并将在法律许可的范围内受到最大可能的起诉。"),
                               this);

    cmdOK = namedButton(QStringLiteral("cmdOK"), QStringLiteral("确    定 [&O]"), this);
    cmdOK->setDefault(true);
    Command1 = namedButton(QStringLiteral("Command1"), QStringLiteral("帮    助 [&H]"), this);
    Command1->setCursor(Qt::WhatsThisCursor);
    cmdSysInfo = namedButton(QStringLiteral("cmdSysInfo"), QStringLiteral("系统信息 [&S]"), this);

    auto *texts = new QVBoxLayout;
    for (QWidget *w :
         {static_cast<QWidget *>(lblTitle), static_cast<QWidget *>(lblVersion), static_cast<QWidget *>(lblDescription),
          static_cast<QWidget *>(Label1), static_cast<QWidget *>(Label2)})
        texts->addWidget(w);
    auto *top = new QHBoxLayout;
    top->addWidget(picIcon, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(cmdOK);
    buttons->addWidget(Command1);
    buttons->addWidget(cmdSysInfo);
    buttons->addStretch();
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lblDisclaimer, 1);
    bottom->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(line);
    layout->addLayout(bottom);
    // Keeps the window at the size its contents ask for, so the user can't resize it and it still
    // grows when load fills in the title and version.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Closing goes through this one connection, for the mouse and for the keys that keyPressEvent
    // turns into a click.
    connect(cmdOK, &QPushButton::clicked, this, &QWidget::close);
    connect(Command1, &QPushButton::clicked, this, openHelpPage);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::StartSysInfo);
}

void frmAbout::load()
{
    setWindowTitle(QStringLiteral("关于 ") + kApplicationTitle + kEdition);
    // With 2, 2 and 260 this reads 版本 2.3.2 .260: the 3 is fixed text in the pattern, so
    // kVersionMinor fills the third figure, not the second.
    lblVersion->setText(
        QStringLiteral("版本 %1.3.%2 .%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision));
    lblTitle->setText(kApplicationTitle + kEdition);
}

void frmAbout::onUnload()
{
    frmToolBars::enableToolbarIfLoaded();
}

// Enter, Return and Escape all click cmdOK, so they close the window just as the button does.
// Other keys must go on to the base class, or its own key handling would be lost.
void frmAbout::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: cmdOK->click(); break;
    default: OnceWindow::keyPressEvent(event);
    }
}

void frmAbout::StartSysInfo()
{
    const QString program = installedSystemInformationProgram();
    // The empty name is tested first, so nothing is started without a program. A detached program
    // runs on after this one ends; finding none and failing to start one give the same message.
    if (program.isEmpty() || !QProcess::startDetached(program, {}))
        showMessage(QStringLiteral("此时系统信息不可用"));
}

} // namespace terravol
