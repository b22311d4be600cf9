#pragma once

#include <QLocale>

class QDate;

namespace terravol {

// The program speaks Chinese whatever the machine's locale: its dates are written as a Chinese system writes
// them (2026/12/17).
QLocale programLocale();

// The form in which the program lets the user pick a date and prints one on its sheets, the short form of its
// locale (2026/12/17, 2027/1/5): the form Qt's own dialogs write too.
QString programDateFormat();
QString programDateText(const QDate &date);

// A line's date where the line window's grid and the point windows' date boxes show it: year, month and day
// in four, two and two digits (2026-12-17), whatever the locale.
QString lineDateFormat();

} // namespace terravol
