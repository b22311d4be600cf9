#pragma once

#include <QString>

#include <memory>

#include "platform/workbook/Worksheet.h"

namespace terravol {

// A spreadsheet workbook file (.xlsx, or an .xltx template) held in memory. Parts of the file that this
// layer does not edit (styles, themes, pictures, properties) are written back as they were read.
class Workbook
{
public:
    ~Workbook();
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    // Null, with the reason in `error`, when the file cannot be read as a workbook: the reason begins by
    // telling that the template is missing or damaged.
    static std::unique_ptr<Workbook> load(const QString &path, QString &error);

    const QString &sourcePath() const;

    // The sheet of that name, compared as a spreadsheet program does (ignoring case); null when none.
    Worksheet *sheet(const QString &name) const;

    // A new empty sheet in front of `before`; it becomes the active sheet. A name that a spreadsheet program
    // would refuse (too long, one of []:*?/\, already in use) is made into a valid one: read it from name().
    Worksheet &insertSheet(const QString &name, const Worksheet &before);
    // Keeps the sheet in the workbook, out of its tabs and its print.
    void hideSheet(const Worksheet &sheet);
    // The sheet the workbook opens on.
    void activateSheet(const Worksheet &sheet);

    // Why a spreadsheet program would refuse that name for a new sheet; empty when it would take it.
    QString sheetNameProblem(const QString &name) const;

    // Always in the .xlsx format, also when the workbook was read from a template. False, with the reason in
    // `error`, when it cannot be written: the reason begins with what happened in the user's words where the
    // system's code tells it (the disk full, no permission to write).
    bool save(const QString &path, QString &error) const;

private:
    Workbook();
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace terravol
