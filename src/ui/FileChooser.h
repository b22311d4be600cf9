#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace terravol {

// The open-file dialog of every window. Answers the chosen file, or an empty text when cancelled.
QString chooseFileToOpen(QWidget *parent, const QString &title, const QString &folder, const QString &filter);

// Tests answer in place of the dialog; an empty chooser restores the dialog.
using FileChooser = std::function<QString(const QString &title, const QString &filter)>;
void setFileChooser(FileChooser chooser);

} // namespace terravol
