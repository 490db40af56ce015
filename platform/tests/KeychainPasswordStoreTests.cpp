#include "platform/KeychainPasswordStore.h"

#include "tests/support/TestEnvironment.h"

#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// These run against a real Secret Service that tests/support/with-keyring
// starts for them; without one they fail with the keychain's reason.

namespace {

const QString kService = QStringLiteral("Marrowgate Keychain Test");

// Whether any file under the folder holds the text in clear.
bool someFileHolds(const QString &folder, const QByteArray &text)
{
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            return true;
    }
    return false;
}

}

TEST(KeychainPasswordStore, SavesReplacesAndFetchesByServiceAndAccount)
{
    QString error;
    const QString password = QStringLiteral("pässwörd & \"quotes\" 🔑");
    ASSERT_TRUE(KeychainPasswordStore::savePassword(password, kService, QStringLiteral("alice"), &error))
        << "The Secret Service of the test session isn't usable: " << error.toStdString();
    EXPECT_EQ(KeychainPasswordStore::fetchPassword(kService, QStringLiteral("alice"), &error), std::optional<QString>(password));

    // Another account and another service are other items.
    ASSERT_TRUE(KeychainPasswordStore::savePassword(QStringLiteral("bob's"), kService, QStringLiteral("bob")));
    ASSERT_TRUE(KeychainPasswordStore::savePassword(QStringLiteral("elsewhere"), kService + QStringLiteral(" 2"), QStringLiteral("alice")));
    EXPECT_EQ(KeychainPasswordStore::fetchPassword(kService, QStringLiteral("alice")), std::optional<QString>(password));
    EXPECT_EQ(KeychainPasswordStore::fetchPassword(kService, QStringLiteral("bob")), std::optional<QString>(QStringLiteral("bob's")));

    // Saving again replaces the password.
    ASSERT_TRUE(KeychainPasswordStore::savePassword(QStringLiteral("new one"), kService, QStringLiteral("alice")));
    EXPECT_EQ(KeychainPasswordStore::fetchPassword(kService, QStringLiteral("alice")), std::optional<QString>(QStringLiteral("new one")));

    // Never a copy in clear in the program's own files.
    EXPECT_FALSE(someFileHolds(TestEnvironment::current()->home(), "bob's"));
}

TEST(KeychainPasswordStore, AMissingItemIsNothingWithAReason)
{
    QString error;
    EXPECT_FALSE(KeychainPasswordStore::fetchPassword(kService, QStringLiteral("nobody"), &error));
    EXPECT_EQ(error, QStringLiteral("The keychain holds no such password."));
}

TEST(KeychainPasswordStore, UsableFromABackgroundThreadWhileTheMainThreadRuns)
{
    std::optional<QString> fetched;
    bool saved = false;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        saved = KeychainPasswordStore::savePassword(QStringLiteral("from a queue"), kService, QStringLiteral("worker"));
        fetched = KeychainPasswordStore::fetchPassword(kService, QStringLiteral("worker"));
        done = true;
    });
    ASSERT_TRUE(processEventsUntil([&] { return done.load(); }, 30000));
    worker.join();
    EXPECT_TRUE(saved);
    EXPECT_EQ(fetched, std::optional<QString>(QStringLiteral("from a queue")));
}
