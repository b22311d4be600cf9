// Makes an empty desktop project database file: the full schema and the two seed line types.
#include <QCoreApplication>
#include <QTextStream>

#include "data/ProjectSchema.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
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
