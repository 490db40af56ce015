#pragma once

#include <QString>
#include <QVariantList>

class QRXVideoCard;

// Facts about the computer the program runs on, and the compatibility tests
// the program's decisions are made from.
class QRXComputerInformation
{
public:
    // The macOS version the system's rules are asked against. On a Mac it is
    // the running system's; elsewhere see the source.
    static QString macOsVersion();
    // The version with every component the system gives ("10.13.6").
    static QString completeMacOsVersion();
    static QString macOsBuildVersion();
    static bool isSystemMacOsEqualOrSuperiorTo(const QString &version);
    // Whether the program runs on a Mac: there only do the Mac Driver and the
    // Mac's own switches have an effect, and only there is the version above
    // the running system's rather than a stand-in that no rule about the
    // user's system may be judged by. A test that simulates a macOS version is
    // taken as one.
    static bool isMac();

    // The graphics drivers a port can be offered on this system.
    static bool isComputerX11Compatible();
    static bool isComputerMacDriverCompatible();

    // The running OS in its own words ("Debian GNU/Linux 12 (bookworm)").
    static QString operatingSystemDescription();

    // Tests set a version and build to check the version rules; empty values
    // restore the real answer.
    static void setMacOsVersionForTesting(const QString &version, const QString &build = {});
    static bool hasMacOsVersionForTesting();
    // The version and build set while it lives; the ones before come back
    // when it goes.
    class ScopedMacOsVersion
    {
    public:
        explicit ScopedMacOsVersion(const QString &version, const QString &build = {});
        ~ScopedMacOsVersion();
        ScopedMacOsVersion(const ScopedMacOsVersion &) = delete;
        ScopedMacOsVersion &operator=(const ScopedMacOsVersion &) = delete;

    private:
        QString m_previousVersion;
        QString m_previousBuild;
    };

    // The two pre-release builds of macOS 10.13.2 on which no port works.
    static bool isMacOsIncompatibleHighSierraBeta();

    // The window appearances this system can apply: a forced dark one, and
    // following the system's own choice.
    static bool isDarkAppearanceAvailable();
    static bool isSystemAppearanceAvailable();

    // The two-letter (or three-digit) region of the current locale; "--" for a
    // locale without one.
    static QString countryCode();
    // The same for a POSIX or BCP 47 locale name ("pt_BR.UTF-8", "en-GB", "C").
    static QString countryCodeForLocaleName(const QString &localeName);

    // Whether F1, F2... act as standard function keys without fn.
    static bool isUsingFnKeysFunctions();
    // The boolean reading of a text: YES when it begins, after blanks, with a
    // digit 1 to 9 or with "Y", "y", "T" or "t".
    static bool booleanValueOfText(const QString &text);

    // External GPUs. Compatibility kinds: 0 none, 1 and 2 only with a hack,
    // 3 supported by the system.
    enum ExternalGpuCompatibility { ExternalGpuUnsupported = 0, ExternalGpuHackV1 = 1, ExternalGpuHackV2 = 2,
                                    ExternalGpuSupported = 3 };
    static int macOsCompatibilityWithExternalGPU();
    static bool isSystemIntegrityProtectionEnabled();
    // One dictionary per Thunderbolt port; "Hardware Owner" names its controller.
    static QVariantList thunderboltPorts();
    static bool isPurgeWranglerNeeded();
    static bool isPurgeWranglerNeeded(const QVariantList &thunderboltPorts, const QList<QRXVideoCard> &videoCards);
    static bool isPurgeWranglerCompatible();
    static bool isPurgeWranglerCompatible(int externalGpuCompatibility, bool systemIntegrityProtection,
                                          const QVariantList &thunderboltPorts);

    // The computer's model name, as its maker gives it.
    static QString macModel();
    // The processor's name and speed ("Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz");
    // empty when the system doesn't tell.
    static QString processorDescription();

    // Gauges: sizes in bytes; the processor's use as a fraction from 0 to 1
    // since the previous call (since start-up at the first).
    static qint64 hardDiskSize();
    static qint64 hardDiskUsedSize();
    static qint64 hardDiskAvailableSize();
    static qint64 ramMemorySize();
    static qint64 ramMemoryUsedSize();
    static double processorUsage();

    // The folder the system's own files (/sys, /proc, /usr/share) are read
    // from: "/" unless a test points it at a tree of its own. Empty restores "/".
    static void setSystemRootForTesting(const QString &root);
    static bool hasSystemRootForTesting();
    // The system root set while it lives; the one before comes back when it
    // goes.
    class ScopedSystemRoot
    {
    public:
        explicit ScopedSystemRoot(const QString &root);
        ~ScopedSystemRoot();
        ScopedSystemRoot(const ScopedSystemRoot &) = delete;
        ScopedSystemRoot &operator=(const ScopedSystemRoot &) = delete;

    private:
        QString m_previousRoot;
    };
    // `absolutePath` under the system root.
    static QString systemPath(const QString &absolutePath);
};
