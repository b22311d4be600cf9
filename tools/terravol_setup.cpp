// Installation settings that no window asks for:
//   terravol-setup --default-database FILE   names FILE as the desktop project database when none is named
//   terravol-setup --administrator NAME      makes NAME the administrator; the password is read from stdin
#include <QCoreApplication>
#include <QTextStream>

#include "data/InstallationSettings.h"

namespace {

// An installation step whose settings did not reach their file has not been made: it says so and fails.
int told(const terravol::SettingsSaveError &failure)
{
    if (!failure.isError())
        return 0;
    QTextStream(stderr) << failure.text() << '\n';
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("--default-database")) {
        return told(terravol::adoptDesktopDatabaseWhenUnset(args.at(2)).value_or(terravol::SettingsSaveError{}));
    }
    if (args.size() == 3 && args.at(1) == QLatin1String("--administrator")) {
        const QString password = QTextStream(stdin).readLine();
        return told(terravol::setAdministrator(args.at(2), password));
    }
    err << "usage: terravol-setup --default-database FILE | --administrator NAME (password on stdin)\n";
    return 2;
}
