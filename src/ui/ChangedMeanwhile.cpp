/*
 * Looks up a chosen station again by name and tells the owner when it is gone or unreadable.
 */
#include "ui/ChangedMeanwhile.h"

#include "data/StationsAndBreaks.h"

namespace terravol {

ChosenStation checkChosenStation(Database &db, qint64 projectId, const QString &name, QWidget *owner,
                                 const QString &failureText)
{
    // No choice counts as Stored, without query or message.
    if (name.isEmpty())
        return ChosenStation::Stored;
    const DbResult<std::optional<StationRow>> station = StationsAndBreaks(db).stationNamed(projectId, name);
    // Must precede *station, since a failed read holds no answer.
    if (tellDatabaseFailure(station.error(), owner, failureText))
        return ChosenStation::Unread;
    if (*station)
        return ChosenStation::Stored;
    WindowMessages(owner).show({kStationNameGoneText, MsgIcon::Exclamation});
    return ChosenStation::Gone;
}

} // namespace terravol
