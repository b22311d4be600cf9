#pragma once

#include <QString>

namespace terravol {

class Workbook;

// The spreadsheet application: workbooks are built in memory by the workbook layer, written into a folder of
// their own and opened in the desktop's spreadsheet program, where the user reads, prints or saves them.
class ExcelApplication
{
public:
    explicit ExcelApplication(QString folder);

    const QString &folder() const { return m_folder; }

    // Writes the workbook as the first free "<template name><n>.xlsx" of the folder, as a spreadsheet program
    // names a new workbook after its template, and opens it. Returns the file, or an empty text after a
    // failure, which has been reported with its reason.
    QString show(const Workbook &book) const;

private:
    QString m_folder;
};

// Attaches the shared ExcelApp, making it when there is none yet; a failure is reported and leaves ExcelApp
// unset.
void InitExcel();

} // namespace terravol
