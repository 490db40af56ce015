#include "platform/SystemTexts.h"

#include "platform/Localization.h"
#include "platform/QRXComputerInformation.h"
#include "platform/SystemPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

QString SystemTexts::installWindowTitle(const QString &portName)
{
#ifdef Q_OS_MACOS
    return MGLocalized("Install \"%1\" on macOS").arg(portName);
#else
    return MGLocalized("Install \"%1\" on Linux").arg(portName);
#endif
}

QString SystemTexts::launchAfterInstallationHint(const QString &launcherPath)
{
    if (QRXComputerInformation::isMac())
        return MGLocalized("You should be able to launch the app by pressing the play button in the Library or by "
                           "double-clicking the app directly on Finder.");
    // A wrapper is a plain folder to a Linux file manager: the launcher inside
    // it is what starts the port, so the user is given the file to run.
    return MGLocalized("You should be able to launch the app by pressing the play button in the Library or by "
                       "running the port's launcher, %1.")
        .arg(QDir::toNativeSeparators(launcherPath));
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

QString SystemTexts::portNameOfBundle(const QString &bundlePath)
{
    const QString name = QFileInfo(QDir::cleanPath(bundlePath)).fileName();
    if (QRXComputerInformation::isMac())
        return name;
    const QLatin1String suffix(".app");
    return name.size() > suffix.size() && name.endsWith(suffix, Qt::CaseInsensitive) ? name.chopped(suffix.size()) : name;
}

QString SystemTexts::portFolderOfBundle(const QString &bundlePath)
{
    if (QRXComputerInformation::isMac())
        return QFileInfo(QDir::cleanPath(bundlePath)).fileName();
    return QDir::toNativeSeparators(QDir::cleanPath(bundlePath));
}

QString SystemTexts::showInFileManagerTitle()
{
#ifdef Q_OS_MACOS
    return MGLocalized("Show in Finder");
#else
    return MGLocalized("Show in File Manager");
#endif
}

QString SystemTexts::emptyLibraryIntroduction()
{
#ifdef Q_OS_MACOS
    return MGLocalized(
        "With Marrowgate, you can install your favorite Windows apps inside your Mac easily. You only need to have a legal "
        "copy of the game and Marrowgate will help you to install it. Didn't find your favorite game in our list? Suggest "
        "it to us! Just go to the Help Tab, select \"Contact Us\" and tell us about that game. You can also send us a mail "
        "through our website.\n\n");
#else
    return MGLocalized(
        "With Marrowgate, you can install your favorite Windows apps in your home folder easily. You only need to have a "
        "legal copy of the game and Marrowgate will help you to install it. Didn't find your favorite game in our list? "
        "Suggest it to us! Just go to the Help Tab, select \"Contact Us\" and tell us about that game. You can also send "
        "us a mail through our website.\n\n");
#endif
}

QString SystemTexts::emptyLibraryServerTabText()
{
#ifdef Q_OS_MACOS
    return MGLocalized(
        "In that tab, you can select which game you want to install. Marrowgate uses Wineskin Porting Technology to make "
        "Windows Apps work under macOS. With Marrowgate, you can leave wrapper development to experts and install your "
        "apps like if you were on Windows. Give it a try! Some apps like \"Sudden Strike 2\" are free, so you just need "
        "to click on \"Install\" and let Marrowgate install the game for you.");
#else
    return MGLocalized(
        "In that tab, you can select which game you want to install. Marrowgate uses Wineskin Porting Technology to make "
        "Windows Apps work under Linux. With Marrowgate, you can leave wrapper development to experts and install your "
        "apps like if you were on Windows. Give it a try! Some apps like \"Sudden Strike 2\" are free, so you just need "
        "to click on \"Install\" and let Marrowgate install the game for you.");
#endif
}

QString SystemTexts::emptyLibraryLocalTabText()
{
#ifdef Q_OS_MACOS
    return MGLocalized(
        "In that tab, you can see which apps you have installed in your Mac through porting methods (except Cider, for "
        "now). At your first run, it will verify your /Applications/ folder looking for ports, but you can change it's "
        "\"Apps Folder\" in Marrowgate Preferences. From here, you can run your ports, remove them, or even open their "
        "utilitaries. Apps downloaded from our server will also contain its description.");
#else
    // Cider ports only ever ran on a Mac, so there is no exception to name here.
    return MGLocalized(
        "In that tab, you can see which apps you have installed in your home folder through porting methods. At your "
        "first run, it will verify your %1 folder looking for ports, but you can change its \"Apps Folder\" in "
        "Marrowgate Preferences. From here, you can run your ports, remove them, or even open their utilities. Apps "
        "downloaded from our server will also contain its description.")
        .arg(QStringLiteral("~/Applications"));
#endif
}

QString SystemTexts::supportedSystemsAnswer()
{
#ifdef Q_OS_MACOS
    return MGLocalized("Marrowgate is compatible with macOS 10.8+ and has the screen recording feature. Marrowgate Legacy "
                       "is compatible with macOS 10.6+, but may be slower and more susceptible to bugs.");
#else
    // The legacy program was only ever made for Apple's older systems.
    return MGLocalized("Marrowgate runs on your Linux distribution (%1, kernel %2) and has the screen recording feature. "
                       "Marrowgate Legacy only runs on older Apple systems, and may be slower and more susceptible to "
                       "bugs.")
        .arg(QRXComputerInformation::operatingSystemDescription(), QSysInfo::kernelVersion());
#endif
}

QString SystemTexts::videoCardReportQuestion()
{
#ifdef Q_OS_MACOS
    return MGLocalized("You can help the %1 to improve by providing the video card collected informations to our support "
                       "team. It's up to you, of course. Do you want to share the details about your video card and your "
                       "Apple computer model (%2) so the %1 can be improved to support it properly in the future?");
#else
    return MGLocalized("You can help the %1 to improve by providing the video card collected informations to our support "
                       "team. It's up to you, of course. Do you want to share the details about your video card and your "
                       "computer's model (%2) so the %1 can be improved to support it properly in the future?");
#endif
}

QString SystemTexts::videoCardDriverNotLoadedError()
{
#ifdef Q_OS_MACOS
    return MGLocalized("Error: Kext not loaded");
#else
    return MGLocalized("Error: Kernel driver not loaded");
#endif
}

QString SystemTexts::videoCardNotUsedError()
{
#ifdef Q_OS_MACOS
    return MGLocalized("Error: macOS found it, but is not using it");
#else
    return MGLocalized("Error: The system found it, but is not using it");
#endif
}

QString SystemTexts::videoCardGraphicsInterfaceWarning()
{
#ifdef Q_OS_MACOS
    return MGLocalized("Warning: Does not support Metal");
#else
    return MGLocalized("Warning: Does not support Vulkan");
#endif
}

QString SystemTexts::videoCardGraphicsInterfaceExplanation()
{
#ifdef Q_OS_MACOS
    return MGLocalized("Since your video card doesn't support Metal, it doesn't support Mojave (macOS 10.14) properly, "
                       "and won't support the next macOS versions. It also won't be capable of running Wine ports with "
                       "MoltenVK.");
#else
    return MGLocalized("Since your video card has no Vulkan driver, it won't be capable of running Wine ports that draw "
                       "with Vulkan (DXVK and VKD3D).");
#endif
}

bool SystemTexts::enginesHaveMinimumSystemVersion()
{
#ifdef Q_OS_MACOS
    return true;
#else
    return false;
#endif
}

QString SystemTexts::noEngineBaseError(const QString &engineBasesFolder)
{
#ifdef Q_OS_MACOS
    return MGLocalized("You have no engine base installed! Marrowgate still doesn't have support for downloading engine "
                       "bases. Install Wineskin Winery to do it.");
    Q_UNUSED(engineBasesFolder);
#else
    // Wineskin Winery is a Mac program; here an engine base is a folder put in place by hand.
    return MGLocalized("You have no engine base installed! Marrowgate still doesn't have support for downloading engine "
                       "bases. Put one in %1 to do it.")
        .arg(QDir::toNativeSeparators(engineBasesFolder));
#endif
}

QString SystemTexts::hybridDiscRipperExplanation()
{
#ifdef Q_OS_MACOS
    return MGLocalized("Copies a hybrid Mac and Windows disc into an ISO image file.");
#else
    return MGLocalized("Copies the Windows part of a hybrid disc into an ISO image file.");
#endif
}

QString SystemTexts::nativeGamePageIntroduction()
{
#ifdef Q_OS_MACOS
    return MGLocalized("On this page you find the native Mac game \"%1\". ");
#else
    return MGLocalized("On this page you find the native game \"%1\". ");
#endif
}

QString SystemTexts::nativeGameVersionSentence(bool drmFree)
{
#ifdef Q_OS_MACOS
    return drmFree ? MGLocalized("This is no game port, but the DRM free native Mac version of the game. ")
                   : MGLocalized("This is no game port, but the native Mac version of the game. ");
#else
    return drmFree ? MGLocalized("This is no game port, but the DRM free native version of the game. ")
                   : MGLocalized("This is no game port, but the native version of the game. ");
#endif
}
