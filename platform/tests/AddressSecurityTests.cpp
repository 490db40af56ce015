#include "platform/AddressSecurity.h"

#include <gtest/gtest.h>

TEST(AddressSecurity, OnlyHttpsOrPlainHttpToThisMachineIsTrusted)
{
    struct Case
    {
        const char *address;
        bool trusted;
    };
    const Case cases[] = {
        {"https://cdn.example.org/setup.exe", true},
        {"HTTPS://CDN.EXAMPLE.ORG/setup.exe", true},
        {"https://192.0.2.7:8443/engine.tar.7z", true},
        {"http://127.0.0.1:8080/setup.exe", true},
        {"http://127.8.9.1/setup.exe", true},
        {"http://localhost/setup.exe", true},
        {"http://LOCALHOST:99/setup.exe", true},
        {"http://[::1]:99/setup.exe", true},
        {"http://cdn.example.org/setup.exe", false},
        {"http://192.0.2.7/setup.exe", false},
        {"http://10.0.0.1/setup.exe", false},
        {"http://[::ffff:10.0.0.1]/setup.exe", false},
        {"http://127.0.0.1.example.org/setup.exe", false},
        {"http://localhost.example.org/setup.exe", false},
        {"ftp://cdn.example.org/engine.tar.7z", false},
        {"ftp://127.0.0.1/engine.tar.7z", false},
        {"ftps://cdn.example.org/engine.tar.7z", false},
        {"file:///tmp/setup.exe", false},
        {"https:///setup.exe", false},
        {"setup.exe", false},
        {"", false},
    };
    for (const Case &test : cases)
        EXPECT_EQ(AddressSecurity::isEncryptedOrFromThisMachine(QUrl(QString::fromLatin1(test.address))), test.trusted)
            << test.address;
}

TEST(AddressSecurity, TheRefusalNamesTheAddress)
{
    EXPECT_EQ(AddressSecurity::insecureProgramAddressMessage(QStringLiteral("http://192.0.2.7/setup.exe")),
              QStringLiteral("The address http://192.0.2.7/setup.exe isn't secure (https), so the program it leads to "
                             "won't be downloaded."));
}
