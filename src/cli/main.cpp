/*
 * Creates the QCoreApplication first, then returns runCommandLine's result as exit code.
 */
#include "cli/cli.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    return runCommandLine(QCoreApplication::arguments());
}
