#pragma once

#include <QString>

#include "data/GridModel.h"
#include "ui/DatabaseFailure.h"

namespace terravol {

// What a window says when another copy of the program changed or deleted what it shows since it read it; it
// then shows what is stored.

// A grid's row that it did not write.
inline QString staleRowText(StaleRow what)
{
    return what == StaleRow::Deleted
               ? QStringLiteral("该行已被其他用户删除，本次输入未能保存。")
               : QStringLiteral("该行已被其他用户修改，本次输入未能保存，表格显示的是数据库中的当前内容。");
}

// The station shown, known by its key.
inline const QString kStationGoneText = QStringLiteral("桩号已被其他用户删除，窗口显示数据库中的当前内容。");
// The station chosen, known by its name only: deleted, or renamed.
inline const QString kStationNameGoneText = QStringLiteral("桩号已被其他用户删除或改名，窗口显示数据库中的当前内容。");
// The station shown, renamed: %1 its name as stored.
inline const QString kStationRenamedText = QStringLiteral("桩号已被其他用户改名为 %1，窗口显示数据库中的当前内容。");
// The line shown.
inline const QString kLineGoneText = QStringLiteral("断面线已被其他用户删除，窗口显示数据库中的当前内容。");

// Whether the station a window's list names is still stored: gone since the list was filled (another copy
// deleted or renamed it) is told with kStationNameGoneText, and the window then fills its list again; a read
// that failed is told with failureText, and the action stops there too.
enum class ChosenStation { Stored, Gone, Unread };
ChosenStation checkChosenStation(Database &db, qint64 projectId, const QString &name, QWidget *owner,
                                 const QString &failureText = kDatabaseErrorText);

} // namespace terravol
