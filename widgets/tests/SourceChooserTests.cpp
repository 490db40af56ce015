#include "widgets/NSUtilities.h"

#include "installation/tests/WizardScreenshots.h"
#include "platform/ui/QRXOptionAlertDialog.h"
#include "tests/support/AlertRecorder.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QVariantList sources(const QStringList &names)
{
    QVariantList list;
    for (const QString &name : names)
        list.append(QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("link"), QStringLiteral("https://example.org/")}});
    return list;
}

const QString prompt = QStringLiteral("Press the game version you already own or want to buy.");

}

TEST(SourceChooser, NoSourceOrOneSourceIsAnsweredWithoutAsking)
{
    AlertRecorder alerts;
    EXPECT_TRUE(NSUtilities::startChooseSourceDialogWithList({}, prompt).isNull());
    EXPECT_EQ(NSUtilities::startChooseSourceDialogWithList(sources({QStringLiteral("Steam")}), prompt),
              QStringLiteral("Steam"));
    EXPECT_TRUE(alerts.requests.isEmpty());
}

TEST(SourceChooser, SeveralSourcesAreOfferedSortedWithTheirImages)
{
    AlertRecorder alerts;
    alerts.answerWith([](const QRXAlertRequest &) { return QRXAlertAnswer{ModalResponseSecondButton}; });
    EXPECT_EQ(NSUtilities::startChooseSourceDialogWithList(
                  sources({QStringLiteral("Steam"), QStringLiteral("Humble"), QStringLiteral("GOG")}), prompt),
              QStringLiteral("Humble"));
    ASSERT_EQ(alerts.requests.size(), 1);
    const QRXAlertRequest &request = alerts.requests.first();
    EXPECT_EQ(request.kind, QRXAlertRequest::Options);
    EXPECT_EQ(request.title, QStringLiteral("Choose a source"));
    EXPECT_EQ(request.message, prompt);
    EXPECT_EQ(request.buttons, (QStringList{QStringLiteral("GOG"), QStringLiteral("Humble"), QStringLiteral("Steam")}));
    ASSERT_EQ(request.icons.size(), 3);
    EXPECT_EQ(request.icons[0], QImage(QStringLiteral(":/images/gog.png")));
    EXPECT_FALSE(request.icons[0].isNull());
    EXPECT_TRUE(request.icons[1].isNull()) << "the program has no humble.png";
    EXPECT_EQ(request.icons[2], QImage(QStringLiteral(":/images/steam.png")));
    EXPECT_FALSE(request.icons[2].isNull());

    // Declined: no source.
    alerts.answerWith([](const QRXAlertRequest &) { return QRXAlertAnswer{ModalResponseFirstButton, {}, true}; });
    EXPECT_TRUE(NSUtilities::startChooseSourceDialogWithList(sources({QStringLiteral("Steam"), QStringLiteral("GOG")}), prompt)
                    .isNull());
}

TEST(SourceChooser, ImagesComeOnlyFromTheProgramsOwnFolder)
{
    EXPECT_FALSE(NSUtilities::applicationImageNamed(QStringLiteral("steam.png")).isNull());
    for (const char *name : {"", "missing.png", "../images/steam.png", "/etc/passwd", "images\\steam.png"})
        EXPECT_TRUE(NSUtilities::applicationImageNamed(QString::fromLatin1(name)).isNull()) << name;
    // A source named with a path is offered by its name, without an image.
    AlertRecorder alerts;
    NSUtilities::startChooseSourceDialogWithList(sources({QStringLiteral("../images/steam"), QStringLiteral("GOG")}), prompt);
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_TRUE(alerts.requests[0].icons[0].isNull());
}

TEST(SourceChooser, TheRealDialogAnswersTheClickedSource)
{
    QString chosen;
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QRXOptionAlertDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        clicker.stop();
        saveWizardScreenshot(*dialog, QStringLiteral("source-chooser"));
        dialog->optionButtons().last()->click();
    });
    clicker.start(50);
    chosen = NSUtilities::startChooseSourceDialogWithList(
        sources({QStringLiteral("Steam"), QStringLiteral("GOG"), QStringLiteral("Other")}), prompt);
    EXPECT_EQ(chosen, QStringLiteral("Steam"));
}
