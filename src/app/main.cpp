#include <QApplication>

#include "shell/Main.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return terravol::Main() ? app.exec() : 1;
}
