/*
 * Turns templates into workbooks in memory, saves them under a name not yet taken and hands the
 * file to the desktop. A caller gets a book from addWorkbook, fills it and passes it to show;
 * InitExcel has to have made the shared instance before. Failures are reported here, so a caller
 * only has to test for null or an empty text.
 */
#include "ui/ExcelApplication.h"

#include "platform/desktop/DesktopPrograms.h"
#include "platform/messages/MessageService.h"
#include "platform/workbook/Workbook.h"
#include "ui/TerravolMain.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace terravol {

namespace {

const QString kWorkbookType = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");

// A title may hold characters that a file name cannot.
QString fileNameOf(const QString &title)
{
    QString name = title;
    // Each such character becomes one underscore, so "A/B" gives "A_B" and cannot lead into a
    // subfolder.
    for (QChar &c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    return name;
}

QString freeWorkbookPath(const QString &folder, const QString &title)
{
    // The stamp counts whole seconds, so two workbooks with the same title can get the same stem.
    const QString stem = fileNameOf(title) + QLatin1Char(' ')
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    QString path = QDir(folder).filePath(stem + QStringLiteral(".xlsx"));
    // When "Report 2024-01-02 03-04-05.xlsx" exists, "Report 2024-01-02 03-04-05 (2).xlsx" is
    // tried next, then (3), until a name is free.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(QStringLiteral("%1 (%2).xlsx").arg(stem).arg(n));
    return path;
}

} // namespace

ExcelApplication::ExcelApplication(QString folder, QString templateFolder)
    : m_folder(std::move(folder)),
      m_templateFolder(templateFolder.isEmpty() ? QCoreApplication::applicationDirPath() : std::move(templateFolder))
{}

std::unique_ptr<Workbook> ExcelApplication::addWorkbook(const QString &templateName) const
{
    QString error;
    std::unique_ptr<Workbook> book = Workbook::load(QDir(m_templateFolder).filePath(templateName), error);
    if (!book)
        showMessage(error, MsgIcon::Critical);
    return book;
}

QString ExcelApplication::show(const Workbook &book, const QString &title) const
{
    const QString path = freeWorkbookPath(m_folder, title);
    QString error;
    if (!book.save(path, error)) {
        showMessage(error, MsgIcon::Critical);
        return {};
    }
    // The file is already written here, so a failure to open it still returns the path.
    if (!openWithDesktopProgram(path, kWorkbookType))
        showMessage(QStringLiteral("工作簿已写入 %1，但桌面上没有可以打开它的电子表格程序")
                        .arg(QDir::toNativeSeparators(path)),
                    MsgIcon::Information);
    return path;
}

void InitExcel()
{
    TerravolMain &shared = terravolMain();
    if (shared.ExcelApp)
        return;
    // Where the user finds the workbooks again: the spreadsheet program opens them unsaved under their own names.
    QString whyNot;
    // The returned folder is named in the message even on failure; a filled whyNot is what marks
    // the failure. ExcelApp then stays unset, so the next call tries again.
    const QString folder = programDocumentsFolder(&whyNot);
    if (!whyNot.isEmpty()) {
        showMessage(QStringLiteral("无法建立工作簿文件夹 %1：%2").arg(QDir::toNativeSeparators(folder), whyNot),
                    MsgIcon::Exclamation);
        return;
    }
    shared.ExcelApp = std::make_shared<ExcelApplication>(folder);
}

} // namespace terravol
