// Another running instance of the program, for the cache cleaner's tests: it
// makes a folder in the temporary folder as an instance does, prints the
// folder's path and keeps it until a line arrives on its standard input or
// the input closes.

#include "platform/TemporaryEntries.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder(TemporaryEntries::entryTemplate(QStringLiteral("install")));
    QFile part(folder.path() + QStringLiteral("/part"));
    if (!folder.isValid() || !part.open(QIODevice::WriteOnly) || part.write("held") != 4)
        return 1;
    part.close();
    std::printf("%s\n", qPrintable(folder.path()));
    std::fflush(stdout);
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
    }
    return 0;
}
