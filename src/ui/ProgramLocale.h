#pragma once

#include <QLocale>

namespace terravol {

// The program speaks Chinese whatever the machine's locale: its dates are written as a Chinese system writes
// them (2026/12/17).
QLocale programLocale();

} // namespace terravol
