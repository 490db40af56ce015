// The custom-port helper's questions as the user sees them, in their real
// windows on a display of their own: each is kept as a picture (with
// MG_SCREENSHOT_DIR) and answered by pressing its buttons.

#include "server/NSMarrowgateClient.h"
#include "tests/support/NewCatalogueClient.h"
#include "shell/CustomPortHelper.h"

#include "installation/tests/WizardScreenshots.h"
#include "model/NSWineskinEngine.h"
#include "platform/AtomicFile.h"
#include "platform/QRXComputerInformation.h"

#include "tests/support/TestEnvironment.h"
#include "tests/support/TestStrings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QAbstractButton *buttonWithText(QWidget &dialog, const QStringList &texts)
{
    const QList<QAbstractButton *> buttons = dialog.findChildren<QAbstractButton *>();
    for (const QString &text : texts) {
        for (QAbstractButton *button : buttons) {
            if (button->text() == text && button->isVisible())
                return button;
        }
    }
    return nullptr;
}

} // namespace

TEST(CustomPortHelperDialogs, EachQuestionIsShownInItsOwnWindow)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display (the test runs under xvfb-run)";
    const QRXComputerInformation::ScopedMacOsVersion scopedMacOsVersion(qs("10.13.6"), qs("17G65"));
    QDir().mkpath(NSWineskinEngine::enginesFolder());
    for (const QString &engine : {qs("WS9Wine2.20"), qs("WS11WineCX64Bit19.0.1")})
        ASSERT_TRUE(AtomicFile::writeData(NSWineskinEngine::enginesFolder() + QLatin1Char('/') + engine + qs(".tar.7z"),
                                          "archive"));

    // Answers in the order asked: a name, 32 bits, the Mac Driver, Steam, the first engine.
    QStringList seen;
    QTimer answerer;
    answerer.setInterval(100);
    QPointer<QWidget> answered;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog || dialog == answered || !dialog->isVisible())
            return;
        answered = dialog;
        const QString name = qs("helper-%1").arg(seen.size() + 1);
        saveWizardScreenshot(*dialog, name);
        if (auto *input = qobject_cast<QInputDialog *>(dialog)) {
            seen << input->labelText();
            input->setTextValue(qs("Old Game"));
            input->accept();
            return;
        }
        if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
            seen << (box->informativeText().isEmpty() ? box->text() : box->informativeText());
            if (auto *combo = box->findChild<QComboBox *>())
                seen << qs("engines: %1").arg(combo->count());
        } else {
            seen << dialog->windowTitle();
        }
        if (QAbstractButton *button = buttonWithText(*dialog, {qs("Yes"), qs("Use Mac Driver"), qs("Steam"), qs("OK")}))
            button->click();
    });
    answerer.start();
    const std::optional<NSWineskinPortData> description
        = offTheMainThread([catalogue = useNewCatalogueClient()] { return CustomPortHelper::portDataFromAnswers(*catalogue); });
    answerer.stop();

    ASSERT_TRUE(description.has_value()) << seen.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(seen.size(), 6) << seen.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(seen.contains(qs("engines: 2"))) << seen.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(description->dependencies(), QStringList{qs("Steam")});
    EXPECT_TRUE(description->useMacDriver());
}
