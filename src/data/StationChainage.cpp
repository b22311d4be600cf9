/*
 * Holds a project's break rows after the first successful read and carries station names between
 * QString and the std::string that the station-name routines take. The overloads taking a QString
 * reference write the normalised text back into it, so a caller that still needs the text as it
 * was passes a copy.
 */
#include "data/StationChainage.h"

#include "data/StationsAndBreaks.h"

namespace terravol {

bool ProjectBreakRows::readBreakRows(std::vector<BreakRow> &rows)
{
    if (!m_rows) {
        DbResult<std::vector<BreakRow>> read = StationsAndBreaks(m_db).breakRowsForNames(m_projectId);
        // m_rows stays unset, so the next name reads again. The first error is kept even when a
        // later read succeeds, and rows is left untouched.
        if (!read) {
            if (!m_readFailure.isError())
                m_readFailure = read.error();
            return false;
        }
        m_rows = std::move(*read);
    }
    rows = *m_rows;
    return true;
}

double StaNameToStation(QString &name, ProjectBreakRows &breaks, Reporter &reporter)
{
    std::string text = name.toStdString();
    const double chainage = StaNameToStation(text, breaks, [&reporter](const std::string &message) {
        reporter.reportFailure(QString::fromStdString(message));
    });
    name = QString::fromStdString(text);
    return chainage;
}

double StaNameToMeter(QString &name)
{
    std::string text = name.toStdString();
    const double metres = StaNameToMeter(text);
    name = QString::fromStdString(text);
    return metres;
}

QString StaNamePrefix(QString &name)
{
    std::string text = name.toStdString();
    const std::string prefix = StaNamePrefix(text);
    name = QString::fromStdString(text);
    return QString::fromStdString(prefix);
}

QString MeterToStaName(const QString &prefix, double metres)
{
    return QString::fromStdString(MeterToStaName(prefix.toStdString(), metres));
}

QString canonicalStationName(QString name)
{
    const QString prefix = StaNamePrefix(name);
    return MeterToStaName(prefix, StaNameToMeter(name));
}

} // namespace terravol
