#include "ui/ExcelApplication.h"

#include "platform/messages/MessageService.h"
#include "platform/workbook/Workbook.h"
#include "ui/TerravolMain.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace terravol {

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

QString ExcelApplication::show(const Workbook &book) const
{
    const QString stem = QFileInfo(book.sourcePath()).completeBaseName();
    QString path;
    for (int n = 1; path.isEmpty() || QFileInfo::exists(path); ++n)
        path = QDir(m_folder).filePath(QStringLiteral("%1%2.xlsx").arg(stem).arg(n));
    QString error;
    if (!book.save(path, error)) {
        showMessage(error);
        return {};
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        showMessage(QStringLiteral("工作簿已写入 %1，但桌面上没有可以打开它的电子表格程序").arg(path));
        return {};
    }
    return path;
}

void InitExcel()
{
    TerravolMain &shared = terravolMain();
    if (shared.ExcelApp)
        return;
    // Kept per user and beyond the run: the spreadsheet program still has the files open after we are done.
    const QString folder =
        QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("workbooks"));
    if (!QDir().mkpath(folder)) {
        showMessage(QStringLiteral("无法建立工作簿文件夹 %1").arg(folder));
        return;
    }
    shared.ExcelApp = std::make_shared<ExcelApplication>(folder);
}

} // namespace terravol
