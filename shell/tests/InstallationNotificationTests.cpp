// The "Installed successfully" notification through the desktop's
// notification service, and its Play button, which the program's delegate
// answers by running the port where it is.

#include "shell/AppDelegate.h"
#include "shell/DocumentsAndLinks.h"

#include "installation/tests/CatalogueFixture.h"
#include "model/NSPortManager.h"
#include "model/WrapperSettingsKeys.h"
#include "platform/AppInfo.h"
#include "platform/QRXUserNotificationCenter.h"
#include "platform/SystemPaths.h"

#include "tests/support/AlertRecorder.h"
#include "tests/support/FakeNotificationService.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestStrings.h"
#include "tests/support/NewCatalogueClient.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

TEST(InstallationNotification, ItsPlayButtonRunsThePortWhereItIs)
{
    QString reason;
    if (!FakeNotificationService::ensureSessionBus(&reason))
        GTEST_SKIP() << qPrintable(reason);
    AlertRecorder alerts;
    // The test computer's card tells no video memory; the port's run asks.
    alerts.answerWith([](const QRXAlertRequest &request) {
        return request.kind == QRXAlertRequest::Input ? QRXAlertAnswer(ModalResponseFirstButton, QStringLiteral("2048"))
                                                      : QRXAlertAnswer();
    });
    auto delegate = std::make_unique<AppDelegate>(QStringList{qs("/usr/bin/marrowgate")}, useNewCatalogueClient());
    QRXUserNotificationCenter &center = QRXUserNotificationCenter::defaultUserNotificationCenter();
    // As the program's start-up makes it.
    center.setDelegate(delegate->documents());

    // A port whose launcher tells that it ran.
    const QString wrapper = TestEnvironment::makeScratchFolder(qs("notified")) + qs("/Fixture Game.app");
    ASSERT_TRUE(CatalogueFixture::makeMasterWrapper(wrapper, CatalogueFixture::kWrapperVersion));
    const QString ran = wrapper + qs("/ran.txt");
    QFile::remove(wrapper + qs("/Contents/MacOS/WineskinLauncher"));
    ASSERT_TRUE(CatalogueFixture::writeExecutable(wrapper + qs("/Contents/MacOS/WineskinLauncher"),
                                                  "#!/bin/sh\necho \"$@\" > '" + ran.toUtf8() + "'\n"));
    // ... with no main EXE of its own to check: the launcher stands for it.
    {
        const auto port = NSPortManager::managerForPortAtPath(wrapper);
        ASSERT_TRUE(port);
        port->setPlistObject(QVariant(), WrapperSettingsKeys::programNameAndPath);
        ASSERT_TRUE(port->synchronizePlist());
    }
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::red);

    {
        FakeNotificationService service;
        ASSERT_TRUE(service.isRegistered());
        const bool delivered = offTheMainThread([&] {
            return center.deliverNotificationWithTitle(qs("Fixture Game"), qs("Installed successfully"),
                                                       QVariantMap{{qs("path"), wrapper}}, icon, qs("Play"), 0);
        });
        ASSERT_TRUE(delivered);
        const auto sent = service.notifications();
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0].appName, AppInfo::applicationName());
        EXPECT_EQ(sent[0].summary, qs("Fixture Game"));
        EXPECT_EQ(sent[0].body, qs("Installed successfully"));
        EXPECT_EQ(sent[0].actions, (QStringList{QRXUserNotificationCenter::actionKey, qs("Play")}));
        // The icon, as a picture file the service reads.
        EXPECT_TRUE(QImage(sent[0].icon).size() == QSize(16, 16)) << sent[0].icon.toStdString();

        service.invokeAction(sent[0].id, QRXUserNotificationCenter::actionKey);
        EXPECT_TRUE(processEventsUntil([&] { return QFileInfo(ran).isFile(); }, 20000));
        for (const QRXAlertRequest &request : alerts.requests)
            EXPECT_EQ(request.kind, QRXAlertRequest::Input) << request.message.toStdString();
    }

    // No service on the bus: nothing is shown, and the caller hears so.
    EXPECT_FALSE(offTheMainThread([&] {
        return center.deliverNotificationWithTitle(qs("Fixture Game"), qs("Installed successfully"), {}, icon, qs("Play"), 0);
    }));
    center.setDelegate(nullptr);
}
