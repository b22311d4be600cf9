// Installation settings that no window asks for:
//   terravol-setup --default-database FILE   names FILE as the desktop project database when none is named
//   terravol-setup --administrator NAME      makes NAME the administrator; the password is read from stdin
#include <QCoreApplication>
#include <QTextStream>

#include "data/InstallationSettings.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("--default-database")) {
        terravol::adoptDesktopDatabaseWhenUnset(args.at(2));
        return 0;
    }
    if (args.size() == 3 && args.at(1) == QLatin1String("--administrator")) {
        const QString password = QTextStream(stdin).readLine();
        terravol::setAdministrator(args.at(2), password);
        return 0;
    }
    err << "usage: terravol-setup --default-database FILE | --administrator NAME (password on stdin)\n";
    return 2;
}
