/*
 * Asks Qt's file dialog for a file unless a chooser is installed, which then answers from the
 * title and filter alone.
 */
#include "ui/FileChooser.h"

#include <QFileDialog>

namespace terravol {

namespace {
FileChooser installedChooser;
}

QString chooseFileToOpen(QWidget *parent, const QString &title, const QString &folder, const QString &filter)
{
    if (installedChooser)
        return installedChooser(title, filter);
    return QFileDialog::getOpenFileName(parent, title, folder, filter);
}

void setFileChooser(FileChooser chooser)
{
    installedChooser = std::move(chooser);
}

} // namespace terravol
