/*
 * Turns two station names into the chainages of a range, one after the other against the same
 * break rows, and gives up at the first failure.
 */
#include "quantities/RangeEnds.h"

#include "data/StationChainage.h"
#include "platform/messages/MessageService.h"
#include "ui/DatabaseFailure.h"
#include "ui/MessageReporter.h"

namespace terravol {

std::optional<StationRange> placeRangeEnds(Database &db, qint64 projectId, const QString &startName,
                                           const QString &endName, const WindowMessages &messages)
{
    ProjectBreakRows breaks(db, projectId);
    MessageReporter reporter(messages);
    StationRange range{projectId};
    for (const auto &[name, chainage] : {std::pair{startName, &range.from}, {endName, &range.to}}) {
        // The conversion gets a copy, so the message below shows the name as it was chosen.
        QString placed = name;
        *chainage = StaNameToStation(placed, breaks, reporter);
        // Checked before the -1, so that a failed read is not blamed on the name.
        if (tellDatabaseFailure(breaks.readFailure(), messages))
            return std::nullopt;
        if (*chainage == -1) {
            messages.show(
                Message{QStringLiteral("桩号 ") + name + QStringLiteral(" 无法换算为里程，请检查桩号名称或断链表"),
                        MsgIcon::Exclamation});
            return std::nullopt;
        }
    }
    return range;
}

} // namespace terravol
