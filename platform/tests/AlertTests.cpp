#include "platform/QRXAlert.h"
#include "platform/ui/QRXModals.h"
#include "platform/ui/QRXOptionAlertDialog.h"

#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

namespace {

// Runs `work` on a background thread while the main thread serves its alerts.
template <typename Work>
void runInBackground(Work work)
{
    std::atomic<bool> done{false};
    std::thread thread([&] {
        work();
        done = true;
    });
    ASSERT_TRUE(processEventsUntil([&] { return done.load(); }));
    thread.join();
}

class AlertTest : public ::testing::Test
{
protected:
    QList<QRXAlertRequest> recorded;
    QList<bool> answeredOnMainThread;
    std::optional<QRXAlert::ScopedResponder> responder;

    void answerWith(QRXAlertAnswer answer)
    {
        responder.reset();
        responder.emplace([this, answer](const QRXAlertRequest &request) {
            recorded.append(request);
            answeredOnMainThread.append(QThread::currentThread() == qApp->thread());
            return answer;
        });
    }
};

}

TEST_F(AlertTest, BackgroundAlertIsAnsweredOnTheMainThreadWithItsExactText)
{
    answerWith({});
    runInBackground([] { QRXAlert::showAlertOfType(AlertTypeError, QStringLiteral("You can't install two wrappers at the same time!")); });

    ASSERT_EQ(recorded.size(), 1);
    EXPECT_EQ(recorded[0].kind, QRXAlertRequest::Message);
    EXPECT_EQ(recorded[0].alertType, AlertTypeError);
    EXPECT_EQ(recorded[0].message, QStringLiteral("You can't install two wrappers at the same time!"));
    EXPECT_TRUE(answeredOnMainThread[0]);
}

TEST_F(AlertTest, BooleanAlertAnswersYesOnlyForTheFirstButton)
{
    bool yes = false;
    answerWith({ModalResponseFirstButton});
    runInBackground([&] { yes = QRXAlert::showBooleanAlertOfType(AlertTypeWarning, QStringLiteral("Remove it?"), true); });
    EXPECT_TRUE(yes);
    EXPECT_EQ(recorded.last().buttons, (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));

    answerWith({ModalResponseSecondButton});
    EXPECT_FALSE(QRXAlert::showBooleanAlertOfType(AlertTypeWarning, QStringLiteral("Remove it?"), true));
}

TEST_F(AlertTest, InputDialogGivesTheTextOrNullWhenCancelled)
{
    QString text;
    answerWith({ModalResponseFirstButton, QStringLiteral("My Port")});
    runInBackground([&] { text = QRXAlert::inputDialogWithTitle(QStringLiteral("Name"), QStringLiteral("Port name:"), QStringLiteral("Default")); });
    EXPECT_EQ(text, QStringLiteral("My Port"));
    EXPECT_EQ(recorded.last().defaultValue, QStringLiteral("Default"));
    EXPECT_EQ(recorded.last().title, QStringLiteral("Name"));

    answerWith({ModalResponseSecondButton, {}, true});
    EXPECT_TRUE(QRXAlert::inputDialogWithTitle(QStringLiteral("Name"), QStringLiteral("Port name:"), {}).isNull());

    answerWith({ModalResponseFirstButton, QString()});
    const QString accepted = QRXAlert::inputDialogWithTitle(QStringLiteral("Name"), QStringLiteral("Port name:"), {});
    EXPECT_FALSE(accepted.isNull());
    EXPECT_TRUE(accepted.isEmpty());
}

TEST_F(AlertTest, ModalAlertAnswersByButtonOrderAndLetsTheResponderUseItsAccessory)
{
    for (int answer : {1000, 1001, 1002, 1003}) {
        bool accessoryTicked = false;
        const QRXAlert::ScopedResponder accessoryAnswers([&](const QRXAlertRequest &request) {
            recorded.append(request);
            auto *box = qobject_cast<QCheckBox *>(request.alert->accessoryView());
            if (box)
                box->setChecked(true);
            return QRXAlertAnswer{answer};
        });
        int result = 0;
        runInBackground([&] {
            result = QRXAlert::runThreadSafeModalWithAlert([&](QRXModalAlert &alert) {
                alert.setMessageText(QStringLiteral("Remove App"));
                alert.setInformativeText(QStringLiteral("Do you want to remove \"Game.app\" only from the list or from the disk too?"));
                for (const char *title : {"List Only", "Remove from Disk", "Cancel", "Help"})
                    alert.addButtonWithTitle(QString::fromLatin1(title));
                auto *box = new QCheckBox(QStringLiteral("Also the caches"));
                QObject::connect(box, &QCheckBox::toggled, [&](bool on) { accessoryTicked = on; });
                alert.setAccessoryView(box);
            });
        });
        EXPECT_EQ(result, answer);
        EXPECT_TRUE(accessoryTicked);
    }
    EXPECT_EQ(recorded.last().message, QStringLiteral("Remove App"));
    EXPECT_EQ(recorded.last().buttons.size(), 4);
}

// Without a responder the alert is a real window; it is clicked like a user would.
TEST_F(AlertTest, OptionAlertAnswersTheChosenOptionOrNull)
{
    const QStringList options{QStringLiteral("GOG"), QStringLiteral("Steam")};
    QImage red(8, 8, QImage::Format_ARGB32);
    red.fill(Qt::red);
    const auto choose = [&] {
        return QRXAlert::showAlertWithTitle(QStringLiteral("Choose a source"), QStringLiteral("Press one."), options,
                                            {red});
    };

    answerWith(QRXAlertAnswer{ModalResponseSecondButton});
    EXPECT_EQ(choose(), QStringLiteral("Steam"));
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_EQ(recorded[0].kind, QRXAlertRequest::Options);
    EXPECT_EQ(recorded[0].title, QStringLiteral("Choose a source"));
    EXPECT_EQ(recorded[0].message, QStringLiteral("Press one."));
    EXPECT_EQ(recorded[0].buttons, options);
    // One icon per option: the missing one is a null image.
    ASSERT_EQ(recorded[0].icons.size(), 2);
    EXPECT_EQ(recorded[0].icons[0], red);
    EXPECT_TRUE(recorded[0].icons[1].isNull());

    struct Case
    {
        const char *what;
        QRXAlertAnswer answer;
        QString chosen;
    };
    const Case cases[] = {
        {"the first button", QRXAlertAnswer{}, QStringLiteral("GOG")},
        {"by name", QRXAlertAnswer{ModalResponseFirstButton, QStringLiteral("Steam")}, QStringLiteral("Steam")},
        {"cancelled", QRXAlertAnswer{ModalResponseFirstButton, {}, true}, QString()},
        {"a name that is no option", QRXAlertAnswer{ModalResponseFirstButton, QStringLiteral("Epic")}, QString()},
        {"a button past the options", QRXAlertAnswer{ModalResponseThirdButton}, QString()},
        {"a button before the options", QRXAlertAnswer{ModalResponseFirstButton - 1}, QString()},
    };
    for (const Case &c : cases) {
        answerWith(c.answer);
        const QString chosen = choose();
        EXPECT_EQ(chosen, c.chosen) << c.what;
        EXPECT_EQ(chosen.isNull(), c.chosen.isNull()) << c.what;
    }

    // No options: nothing to ask.
    recorded.clear();
    EXPECT_TRUE(QRXAlert::showAlertWithTitle(QStringLiteral("t"), QStringLiteral("m"), {}, {}).isNull());
    EXPECT_TRUE(recorded.isEmpty());
}

TEST(AlertWindow, RealOptionAlertFromABackgroundThreadAnswersTheClickedOption)
{
    struct Case
    {
        const char *what;
        QString click; // an option's name, or empty for Cancel
        QString chosen;
    };
    const Case cases[] = {
        {"an option", QStringLiteral("Steam"), QStringLiteral("Steam")},
        {"Cancel", QString(), QString()},
    };
    for (const Case &c : cases) {
        QStringList namesSeen;
        QList<bool> iconsSeen;
        QTimer clicker;
        QObject::connect(&clicker, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QRXOptionAlertDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            namesSeen.clear();
            iconsSeen.clear();
            for (QPushButton *button : dialog->optionButtons()) {
                namesSeen.append(button->text());
                iconsSeen.append(!button->icon().isNull());
            }
            if (c.click.isEmpty()) {
                dialog->cancelButton()->click();
                return;
            }
            for (QPushButton *button : dialog->optionButtons()) {
                if (button->text() == c.click)
                    button->click();
            }
        });
        clicker.start(20);

        QImage blue(16, 16, QImage::Format_ARGB32);
        blue.fill(Qt::blue);
        QString chosen;
        std::atomic<bool> done{false};
        std::thread thread([&] {
            chosen = QRXAlert::showAlertWithTitle(QStringLiteral("Choose a source"), QStringLiteral("Press one."),
                                                  {QStringLiteral("GOG"), QStringLiteral("Steam")}, {blue, QImage()});
            done = true;
        });
        ASSERT_TRUE(processEventsUntil([&] { return done.load(); })) << c.what;
        thread.join();
        EXPECT_EQ(chosen, c.chosen) << c.what;
        EXPECT_EQ(chosen.isNull(), c.chosen.isNull()) << c.what;
        EXPECT_EQ(namesSeen, (QStringList{QStringLiteral("GOG"), QStringLiteral("Steam")})) << c.what;
        EXPECT_EQ(iconsSeen, (QList<bool>{true, true})) << c.what << ": every row keeps the icon column";
    }
}

TEST(AlertWindow, RealModalAlertReturnsTheClickedButtonAndAttachesToTheChosenWindow)
{
    QMainWindow window;
    window.show();
    QRXModals::nextModalShouldRunOnWindow(&window);

    QWidget *parentSeen = nullptr;
    QString textSeen;
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        parentSeen = box->parentWidget();
        textSeen = box->text();
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == QLatin1String("Second"))
                button->click();
        }
    });
    clicker.start(20);

    const int result = QRXAlert::runThreadSafeModalWithAlert([](QRXModalAlert &alert) {
        alert.setMessageText(QStringLiteral("Pick one"));
        alert.addButtonWithTitle(QStringLiteral("First"));
        alert.addButtonWithTitle(QStringLiteral("Second"));
        alert.addButtonWithTitle(QStringLiteral("Third"));
    });
    EXPECT_EQ(result, ModalResponseSecondButton);
    EXPECT_EQ(parentSeen, &window);
    EXPECT_EQ(textSeen, QStringLiteral("Pick one"));
    // The choice of window is used once.
    EXPECT_EQ(QRXModals::takeNextModalWindow(), nullptr);
}

TEST(AlertWindow, RealInputDialogFromABackgroundThread)
{
    QTimer typer;
    QObject::connect(&typer, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialog->setTextValue(QStringLiteral("Typed"));
        dialog->accept();
    });
    typer.start(20);

    QString text;
    std::atomic<bool> done{false};
    std::thread thread([&] {
        text = QRXAlert::inputDialogWithTitle(QStringLiteral("Title"), QStringLiteral("Message"), QStringLiteral("x"));
        done = true;
    });
    ASSERT_TRUE(processEventsUntil([&] { return done.load(); }));
    thread.join();
    EXPECT_EQ(text, QStringLiteral("Typed"));
}

TEST(AlertWindow, RealMessageAlertShowsItsTextAsPlainText)
{
    // A server's reply in a message must not turn into markup.
    Qt::TextFormat formatSeen = Qt::AutoText;
    QString textSeen;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        formatSeen = box->textFormat();
        textSeen = box->text();
        box->buttons().first()->click();
    });
    closer.start(20);
    QRXAlert::showAlertOfType(AlertTypeError, QStringLiteral("<html><b>maintenance</b></html>"));
    EXPECT_EQ(formatSeen, Qt::PlainText);
    EXPECT_EQ(textSeen, QStringLiteral("<html><b>maintenance</b></html>"));
}
