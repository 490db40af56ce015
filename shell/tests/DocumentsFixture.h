#pragma once

// What the documents tests share: a delegate of the program made for each
// test, with its alerts recorded and the description warning answered.

#include "shell/AppDelegate.h"

#include "editing/NSWineLogView.h"
#include "installation/WrapperCreation.h"
#include "installation/tests/WizardDriver.h"
#include "library/NSAppsArray.h"
#include "library/NSDescriptionView.h"
#include "library/NSLibraryTabView.h"
#include "model/NSWineskinPortData.h"
#include "model/WrapperFileNames.h"
#include "platform/InstanceChannel.h"
#include "platform/PropertyList.h"
#include "platform/QRXAlert.h"
#include "platform/ServiceSettings.h"
#include "platform/UserDefaults.h"
#include "shell/MainWindow.h"

#include "tests/support/AlertRecorder.h"
#include "tests/support/FixtureHttpServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/NewCatalogueClient.h"

#include <QDir>
#include <QFile>
#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace DocumentsTesting {

inline void writeFile(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    if (permissions)
        file.setPermissions(permissions);
}

class DocumentsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UserDefaults::removeObjectForKey(NSAppsArray::appListKey);
        // The master wrapper's listings an installation checks for before its
        // wizard; these wizards end before anything is fetched from them.
        for (const QString &setting : {ServiceSettings::kWrapperToolSiteURL, ServiceSettings::kListingMirrorURL})
            UserDefaults::setObject(QStringLiteral("https://listings.invalid/"), setting);
        delegate = std::make_unique<AppDelegate>(QStringList{QStringLiteral("/usr/bin/marrowgate")}, useNewCatalogueClient());
        delegate->setStepRecorder([this](const QString &step) { steps.append(step); });
        recorder.rule = [this](const QRXAlertRequest &request) {
            if (request.buttons.contains(QStringLiteral("Install it anyway")))
                return QRXAlertAnswer{installAnyway ? ModalResponseSecondButton : ModalResponseFirstButton};
            return QRXAlertAnswer{ModalResponseFirstButton};
        };
    }
    void TearDown() override
    {
        delegate.reset();
        for (const QString &setting : {ServiceSettings::kWrapperToolSiteURL, ServiceSettings::kListingMirrorURL})
            UserDefaults::removeObjectForKey(setting);
    }

    std::unique_ptr<AppDelegate> delegate;
    QStringList steps;
    AlertRecorder recorder;
    QList<QRXAlertRequest> &alerts = recorder.requests;
    bool installAnyway = true;
};

} // namespace DocumentsTesting
