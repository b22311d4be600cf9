/*
 * Derives the picked and printed dates from one fixed locale, so changing that locale moves both
 * together but leaves lineDateFormat() alone.
 */
#include "ui/ProgramLocale.h"

#include <QDate>

namespace terravol {

QLocale programLocale()
{
    return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
}

QString programDateFormat()
{
    return programLocale().dateFormat(QLocale::ShortFormat);
}

QString programDateText(const QDate &date)
{
    return date.toString(programDateFormat());
}

QString lineDateFormat()
{
    return QStringLiteral("yyyy-MM-dd");
}

} // namespace terravol
