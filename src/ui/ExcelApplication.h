#pragma once

#include <QString>

#include <memory>

namespace terravol {

class Workbook;

// The spreadsheet application: workbooks are built in memory by the workbook layer, written into the user's
// folder of the program's documents and opened in the desktop's spreadsheet program, where the user reads,
// prints or saves them.
class ExcelApplication
{
public:
    // Templates are looked up in `templateFolder`, by default the program's own folder.
    explicit ExcelApplication(QString folder, QString templateFolder = {});

    const QString &folder() const { return m_folder; }

    // A new workbook made from the template of that file name; null after a failure, which has been
    // reported with its reason.
    std::unique_ptr<Workbook> addWorkbook(const QString &templateName) const;

    // Writes the workbook into the folder as "<title> <date and time>.xlsx" and opens it in the desktop's
    // spreadsheet program. Returns the file, or an empty text when it could not be written. Each failure is
    // reported; one to open it names the file, so that the user finds it.
    QString show(const Workbook &book, const QString &title) const;

private:
    QString m_folder;
    QString m_templateFolder;
};

// Attaches the shared ExcelApp, making it when there is none yet; a failure is reported and leaves ExcelApp
// unset.
void InitExcel();

} // namespace terravol
