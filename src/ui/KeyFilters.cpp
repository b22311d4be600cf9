/*
 * Limits what can be typed into a box by an event filter that swallows key presses whose
 * characters a rule refuses. The named functions differ only in the rule they pass to
 * keepTypedCharacters.
 */
#include "ui/KeyFilters.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace terravol {

namespace {

class TypedCharacterFilter : public QObject
{
public:
    TypedCharacterFilter(TypedCharacterRule rule, QObject *parent) : QObject(parent), m_rule(std::move(rule)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const QString text = static_cast<QKeyEvent *>(event)->text();
        // Backspace and Enter can carry a control character as their text, so an empty text is not
        // the only case to let through.
        if (text.isEmpty() || !text.at(0).isPrint())
            return false;
        // One key press may carry several characters; a single refused one drops them all.
        for (const QChar c : text)
            if (!m_rule(c))
                return true;
        return false;
    }

private:
    TypedCharacterRule m_rule;
};

bool isDigit(QChar c)
{
    // QChar::isDigit would also accept the decimal digits of other scripts.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isOneOf(QChar c, const char *characters)
{
    for (const char *p = characters; *p; ++p)
        if (c == QLatin1Char(*p))
            return true;
    return false;
}

} // namespace

void keepTypedCharacters(QWidget *box, TypedCharacterRule rule)
{
    // The box owns the filter, which is destroyed with it. A second call adds a filter and does
    // not replace the first, so a character must then pass both rules.
    box->installEventFilter(new TypedCharacterFilter(std::move(rule), box));
    box->setAttribute(Qt::WA_InputMethodEnabled, false);
}

void refuseTyping(QWidget *box)
{
    keepTypedCharacters(box, [](QChar) { return false; });
}

void keepDatabaseNameCharacters(QWidget *box)
{
    // isLetterOrNumber alone accepts letters of any script, such as "é" (233); the limit of 128
    // leaves the ASCII ones.
    keepTypedCharacters(box,
                        [](QChar c) { return c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('_')); });
}

void keepDigits(QWidget *box)
{
    keepTypedCharacters(box, isDigit);
}

void keepTrapezoidCharacters(QWidget *box)
{
    keepTypedCharacters(box, [](QChar c) { return isDigit(c) || isOneOf(c, "./"); });
}

void keepTrapezoidElevationCharacters(QWidget *box)
{
    keepTypedCharacters(box, [](QChar c) { return isDigit(c) || isOneOf(c, "./-"); });
}

void keepPointGridCharacters(QWidget *box)
{
    keepTypedCharacters(box, [](QChar c) { return c >= QLatin1Char('-') && c <= QLatin1Char('9'); });
}

} // namespace terravol
