#pragma once

#include <QChar>
#include <functional>

class QWidget;

namespace terravol {

// Which typed characters a box takes. Keys that type no printable character (Backspace, Enter, Tab, the
// arrows) always pass; so does nothing typed through an input method, which the filter switches off.
using TypedCharacterRule = std::function<bool(QChar)>;
void keepTypedCharacters(QWidget *box, TypedCharacterRule rule);

// The filters the windows use:
// a combo box filled from the database takes no typing at all;
void refuseTyping(QWidget *box);
// a server database name: letters, digits and "_" (ASCII only);
void keepDatabaseNameCharacters(QWidget *box);
// a number box: digits;
void keepDigits(QWidget *box);
// a trapezoid-mode box: digits, "." and "/"; its elevation boxes also "-";
void keepTrapezoidCharacters(QWidget *box);
void keepTrapezoidElevationCharacters(QWidget *box);
// the point grid's editor: "-" to "9" (that is "-", ".", "/" and the digits).
void keepPointGridCharacters(QWidget *box);

} // namespace terravol
