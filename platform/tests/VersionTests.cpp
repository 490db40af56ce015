#include "platform/QRXComputerInformation.h"
#include "platform/QRXVersion.h"

#include <gtest/gtest.h>

TEST(QRXVersion, ComparesDottedVersionsNumerically)
{
    struct Case { const char *first, *second; int expected; };
    const Case cases[] = {
        {"10.10", "10.9", QRXVersion::FirstIsHigher},
        {"10.9", "10.10", QRXVersion::FirstIsLower},
        {"10.9", "10.9.0", QRXVersion::Equal},
        {"10.9.0.0", "10.9", QRXVersion::Equal},
        {"2.6.2", "2.6.10", QRXVersion::FirstIsLower},
        {"3.0", "2.99.99", QRXVersion::FirstIsHigher},
        {"1", "1", QRXVersion::Equal},
        {"", "0", QRXVersion::Equal},
        {"", "0.0.1", QRXVersion::FirstIsLower},
        {"010.2", "10.2", QRXVersion::Equal},
        {"1.2b", "1.2", QRXVersion::Equal},
        {"4.11", "4.9.1", QRXVersion::FirstIsHigher},
        {"18446744073709551615", "1", QRXVersion::FirstIsHigher},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QRXVersion::compareVersionString(QString::fromLatin1(c.first), QString::fromLatin1(c.second)), c.expected)
            << c.first << " vs " << c.second;
}

TEST(QRXComputerInformation, MacOsVersionTestUsesTheAnsweredVersion)
{
    {
        const QRXComputerInformation::ScopedMacOsVersion simulated(QStringLiteral("10.13.6"), QStringLiteral("17G65"));
        EXPECT_TRUE(QRXComputerInformation::isSystemMacOsEqualOrSuperiorTo(QStringLiteral("10.13")));
        EXPECT_TRUE(QRXComputerInformation::isSystemMacOsEqualOrSuperiorTo(QStringLiteral("10.7.5")));
        EXPECT_FALSE(QRXComputerInformation::isSystemMacOsEqualOrSuperiorTo(QStringLiteral("10.14")));
        EXPECT_EQ(QRXComputerInformation::macOsBuildVersion(), QStringLiteral("17G65"));
        // A simulated version stands for a Mac.
        EXPECT_TRUE(QRXComputerInformation::isMac());
    }

#ifndef Q_OS_MACOS
    EXPECT_FALSE(QRXComputerInformation::isMac());
    // Off a Mac both graphics drivers stay on offer.
    EXPECT_TRUE(QRXComputerInformation::isSystemMacOsEqualOrSuperiorTo(QStringLiteral("10.7.5")));
    EXPECT_FALSE(QRXComputerInformation::isSystemMacOsEqualOrSuperiorTo(QStringLiteral("10.14")));
#endif
    EXPECT_FALSE(QRXComputerInformation::operatingSystemDescription().isEmpty());
}
