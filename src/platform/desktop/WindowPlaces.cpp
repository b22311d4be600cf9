#include "platform/desktop/WindowPlaces.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "platform/settings/SettingsStore.h"

#include <optional>

namespace terravol {

namespace {

const QString kSection = QStringLiteral("WINDOWS");
const QChar kSeparator = QLatin1Char(',');

// Its frame's top-left corner and its inner size: what move() and resize() take.
QString placeText(const QWidget &window)
{
    const QList<int> numbers{window.x(), window.y(), window.width(), window.height()};
    QStringList texts;
    for (int number : numbers)
        texts << QString::number(number);
    return texts.join(kSeparator);
}

std::optional<QRect> placeOf(const QString &text)
{
    const QStringList parts = text.split(kSeparator);
    if (parts.size() != 4)
        return std::nullopt;
    int numbers[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    const QRect place(numbers[0], numbers[1], numbers[2], numbers[3]);
    return place.isEmpty() ? std::nullopt : std::optional(place);
}

// No larger than the free area of the screen the place lies on (the first screen when it lies on none, as
// after a screen was taken away), and moved into it.
QRect withinScreen(QRect place)
{
    const QScreen *screen = QGuiApplication::screenAt(place.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return place;
    const QRect free = screen->availableGeometry();
    place.setSize(place.size().boundedTo(free.size()));
    place.moveLeft(qBound(free.left(), place.left(), free.right() + 1 - place.width()));
    place.moveTop(qBound(free.top(), place.top(), free.bottom() + 1 - place.height()));
    return place;
}

class PlaceKeeper : public QObject
{
public:
    PlaceKeeper(QWidget *window, QString name) : QObject(window), m_window(window), m_name(std::move(name))
    {
        window->installEventFilter(this);
        // The program ends without hiding its windows.
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
            if (m_window->isVisible())
                save();
        });
    }

    void restore() const
    {
        if (const std::optional<QRect> kept = placeOf(getSetting(kSection, m_name))) {
            const QRect place = withinScreen(*kept);
            m_window->resize(place.size());
            m_window->move(place.topLeft());
            // A window shown before that stands at its place already is not moved; its native window is given the
            // place all the same, else the window manager places it anew when it is mapped.
            if (QWindow *native = m_window->windowHandle())
                native->setFramePosition(place.topLeft());
        }
    }

protected:
    // A window the window manager hides (minimised) keeps the place the user gave it. A window the program
    // shows again is given its kept place before it is mapped: a place the user gave by dragging it is the
    // window manager's, and a window that Qt never placed itself (shown first without a kept place) is placed
    // anew by the window manager each time it is mapped.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && !event->spontaneous()) {
            if (event->type() == QEvent::Hide)
                save();
            else if (event->type() == QEvent::Show)
                restore();
        }
        return false;
    }

private:
    // A place the settings cannot keep costs only the place: the window opens where the system puts it next
    // time. Telling it at every close would stand between the user and the work; a choice of the user's that
    // the settings lose is told where it is made.
    void save() const { static_cast<void>(saveSetting(kSection, m_name, placeText(*m_window))); }

    QWidget *m_window;
    QString m_name;
};

} // namespace

void keepWindowPlace(QWidget *window, const QString &name)
{
    (new PlaceKeeper(window, name))->restore();
}

} // namespace terravol
