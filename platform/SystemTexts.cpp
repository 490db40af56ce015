#include "platform/SystemTexts.h"

#include "platform/Localization.h"
#include "platform/QRXComputerInformation.h"
#include "platform/SystemPaths.h"

#include <QDir>
#include <QFileInfo>

QString SystemTexts::installWindowTitle(const QString &portName)
{
#ifdef Q_OS_MACOS
    return MGLocalized("Install \"%1\" on macOS").arg(portName);
#else
    return MGLocalized("Install \"%1\" on Linux").arg(portName);
#endif
}

QString SystemTexts::launchAfterInstallationHint()
{
#ifdef Q_OS_MACOS
    return MGLocalized("You should be able to launch the app by pressing the play button in the Library or by "
                       "double-clicking the app directly on Finder.");
#else
    // A wrapper is a plain folder to a Linux file manager: its launcher is what starts it.
    return MGLocalized("You should be able to launch the app by pressing the play button in the Library or by "
                       "running Contents/MacOS/WineskinLauncher inside the app's folder.");
#endif
}

QString SystemTexts::gamesFolderQuestion()
{
#ifdef Q_OS_MACOS
    return MGLocalized("Do you want to create a games folder inside /Applications? It's a good way to organize your "
                       "games. It has a custom icon made by Sorvanne (DeviantArt) and is localized to support many "
                       "languages. You can simply remove it if you change your mind.");
#else
    // Linux file managers show neither a folder's custom icon nor its localized names, so none are made.
    return MGLocalized("Do you want to create a games folder inside %1? It's a good way to organize your games. You "
                       "can simply remove it if you change your mind.")
        .arg(QDir::toNativeSeparators(QFileInfo(SystemPaths::gamesFolder()).absolutePath()));
#endif
}

QString SystemTexts::computerModelLabel()
{
#ifdef Q_OS_MACOS
    return MGLocalized("Mac Model: ");
#else
    return MGLocalized("Computer Model: ");
#endif
}

QString SystemTexts::systemVersionLabel()
{
#ifdef Q_OS_MACOS
    return MGLocalized("macOS Version: ");
#else
    return MGLocalized("System Version: ");
#endif
}

QString SystemTexts::systemVersion()
{
#ifdef Q_OS_MACOS
    return QRXComputerInformation::completeMacOsVersion();
#else
    // The macOS version the rules are asked against here is no fact of this
    // computer; support needs the system that really runs.
    return QRXComputerInformation::operatingSystemDescription();
#endif
}
