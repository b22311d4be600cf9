#include "ui/ProgramLocale.h"

namespace terravol {

QLocale programLocale()
{
    return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
}

} // namespace terravol
