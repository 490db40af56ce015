// Writes the seed corpus of the shortcut readers' fuzzer into the folder given.
#include "tests/support/ShellLinkWriter.h"

#include <QFile>
#include <QString>

#include <cstdio>

namespace {

bool write(const QString &folder, const char *name, const QByteArray &bytes)
{
    QFile file(folder + QLatin1Char('/') + QString::fromLatin1(name));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray utf16(const QString &text)
{
    QByteArray bytes;
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

}

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: shortcut-fuzz-seeds FOLDER\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);

    ShellLinkWriter full;
    full.localBasePath = QStringLiteral("C:\\Program Files\\Game\\game.exe");
    full.relativePath = QStringLiteral("..\\Game\\game.exe");
    full.workingDirectory = QStringLiteral("C:\\Program Files\\Game");
    full.arguments = QStringLiteral("-opengl -w");
    full.iconLocation = QStringLiteral("C:\\Program Files\\Game\\game.ico");
    // As Wine saves one: an item id list, and counts that take in a NUL.
    ShellLinkWriter wine = full;
    wine.targetIDList = true;
    wine.countsTerminatingNul = true;
    wine.name = QStringLiteral("Play the game");
    ShellLinkWriter ansi = full;
    ansi.ansiStrings = true;
    ShellLinkWriter relative;
    relative.relativePath = QStringLiteral("..\\..\\Games\\run.bat");

    // The layout Wine writes after the program's path: counts with the NUL.
    const QByteArray wineTail = QByteArray("C:\\Game\\game.exe\0\0\x08\0", 20) + utf16(QStringLiteral("C:\\Game")) + QByteArray(2, '\0')
        + QByteArray("\x0b\0", 2) + utf16(QStringLiteral("-opengl -w")) + QByteArray(2, '\0');

    const bool written = write(folder, "full.lnk", full.bytes()) && write(folder, "wine.lnk", wine.bytes())
        && write(folder, "ansi.lnk", ansi.bytes()) && write(folder, "relative.lnk", relative.bytes())
        && write(folder, "wine-tail.bin", wineTail)
        && write(folder, "menu-entry.desktop",
                 "[Desktop Entry]\nName=Game\nExec=env WINEPREFIX=\"/home/u/pfx\" wine-stable "
                 "C:\\\\\\\\Program\\\\ Files\\\\\\\\Game\\\\\\\\game.exe -opengl\\\\ -w\nType=Application\n")
        && write(folder, "start-unix.desktop",
                 "[Desktop Entry]\nExec=env WINEPREFIX=\"/p\" wine C:\\\\\\\\windows\\\\\\\\command\\\\\\\\start.exe /Unix "
                 "/p/dosdevices/c:/users/Public/Desktop/Game.lnk\n")
        && write(folder, "steam.url", "[InternetShortcut]\r\nURL=steam://rungameid/4000\r\n")
        && write(folder, "user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n")
        && write(folder, "imports.bin", QByteArray("MZ\0\0KERNEL32.dll\0USER32.DLL\0quartz.ax\0x.ocx\n", 44));
    return written ? 0 : 1;
}
