#pragma once

#include <QString>

#include <memory>

namespace terravol {

class Workbook;

// The spreadsheet application: workbooks are built in memory by the workbook layer, written into a folder of
// their own and opened in the desktop's spreadsheet program, where the user reads, prints or saves them.
class ExcelApplication
{
public:
    // Templates are looked up in `templateFolder`, by default the program's own folder.
    explicit ExcelApplication(QString folder, QString templateFolder = {});

    const QString &folder() const { return m_folder; }

    // A new workbook made from the template of that file name; null after a failure, which has been
    // reported with its reason.
    std::unique_ptr<Workbook> addWorkbook(const QString &templateName) const;

    // Writes the workbook as the first free "<template name><n>.xlsx" of the folder, as a spreadsheet program
    // names a new workbook after its template, and opens it. Returns the file, or an empty text after a
    // failure, which has been reported with its reason.
    QString show(const Workbook &book) const;

private:
    QString m_folder;
    QString m_templateFolder;
};

// Attaches the shared ExcelApp, making it when there is none yet; a failure is reported and leaves ExcelApp
// unset.
void InitExcel();

} // namespace terravol
