#pragma once

#include <QLocale>

class QDate;

namespace terravol {

// The program speaks Chinese whatever the machine's locale: its dates are written as a Chinese system writes
// them (2026/12/17).
QLocale programLocale();

// The one form in which the program shows a date and lets the user pick one, the short form of its locale
// (2026/12/17, 2027/1/5): the form Qt's own dialogs write too, so that no window shows a date otherwise.
QString programDateFormat();
QString programDateText(const QDate &date);

} // namespace terravol
