// Makes an empty desktop project database file: the full schema and the two seed line types.
#include <QCoreApplication>
#include <QTextStream>

#include "data/ProjectSchema.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    // An option asked for (--help) is no file name: making a file of that name would surprise whoever asked.
    if (args.size() != 2 || args.at(1).startsWith(QLatin1Char('-'))) {
        err << "usage: terravol-newdb FILE\n";
        return 2;
    }
    QString error;
    if (!terravol::ProjectSchema::createDesktopFile(args.at(1), &error)) {
        err << "terravol-newdb: " << error << '\n';
        return 1;
    }
    return 0;
}
