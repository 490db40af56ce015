// The port description editor: its modal run until the engine and the
// registry overrides pass, what it writes back field by field, the installer
// fields' enabling rule, the hand-over to the advanced window and the
// class-wide cancelled flag.
#include "editing/NSAdvancedWSIConfiguration.h"
#include "editing/NSAppGenresMatrix.h"
#include "editing/NSWSIConfiguration.h"
#include "editing/NSWSIExtraFilesTable.h"
#include "editing/NSWSIRegistryEditor.h"
#include "editing/NSWSIWinetricksTable.h"
#include "model/NSWineskinEngine.h"
#include "model/NSWineskinPortData.h"
#include "server/ui/NSDependenciesMatrix.h"
#include "platform/Localization.h"
#include "platform/UserDefaults.h"

#include "installation/tests/WizardScreenshots.h"
#include "tests/support/AlertRecorder.h"
#include "tests/support/MainLoopGapMeter.h"
#include "tests/support/SilentServer.h"
#include "tests/support/TestStrings.h"
#include "server/NSMarrowgateClient.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

const char *const kValidRegistry = "[Software\\\\Wine\\\\Direct3D]\n\"VideoMemorySize\"=\"512\"";

NSWineskinPortData validDescription()
{
    NSWineskinPortData data;
    data.setCreator(qs("Ann"));
    data.setCreatorMail(qs("ann@example.org"));
    data.setEngine(NSWineskinEngine::wineskinEngineWithString(qs("WS9Wine2.2TheSims")));
    data.setSource(qs("GOG"));
    data.setSourceLink(qs("https://example.org/game"));
    data.setOverrides({qs(kValidRegistry)});
    return data;
}

// Runs the editor, doing the next step each time its window shows; a showing
// with no step left cancels, so a loop that never ends fails instead of hanging.
struct EditorRun
{
    NSWineskinPortData *result = nullptr;
    int showings = 0;
    bool ranOutOfSteps = false;
};

// Counts the editor's showings and posts the next step at each, to run
// inside the modal run that follows.
class ShowingWatcher : public QObject
{
public:
    ShowingWatcher(NSWSIConfiguration &editor, EditorRun &run, QList<std::function<void()>> steps)
        : m_editor(editor), m_run(run), m_steps(std::move(steps))
    {
        editor.installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_editor && event->type() == QEvent::Show) {
            ++m_run.showings;
            QTimer::singleShot(0, this, [this] { nextStep(); });
        }
        return false;
    }

private:
    void nextStep()
    {
        EXPECT_EQ(QApplication::activeModalWidget(), &m_editor);
        if (m_steps.isEmpty()) {
            m_run.ranOutOfSteps = true;
            m_editor.cancel();
            return;
        }
        const std::function<void()> step = m_steps.takeFirst();
        step();
    }

    NSWSIConfiguration &m_editor;
    EditorRun &m_run;
    QList<std::function<void()>> m_steps;
};

EditorRun runEditor(NSWSIConfiguration &editor, NSWineskinPortData &data, const QString &path,
                    QList<std::function<void()>> steps)
{
    EditorRun run;
    ShowingWatcher watcher(editor, run, std::move(steps));
    run.result = editor.configurePortData(&data, path);
    return run;
}

} // namespace

TEST(DescriptionEditor, CancelAtFirstShowingReturnsNothingAndLeavesTheDescription)
{
    NSWSIConfiguration editor(std::make_shared<NSMarrowgateClient>());
    NSWineskinPortData data = validDescription();
    const NSWineskinPortData before = data;
    const EditorRun run = runEditor(editor, data, QString(), {[&] {
        editor.creatorNameTextField->setText(qs("Somebody else"));
        editor.cancel();
    }});
    EXPECT_EQ(run.result, nullptr);
    EXPECT_TRUE(editor.cancelled());
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(data.creator(), before.creator());
    EXPECT_EQ(data.overrides(), before.overrides());
    EXPECT_EQ(run.showings, 1);

    // Finish clears the flag that Cancel set.
    const EditorRun finished = runEditor(editor, data, QString(), {[&] { editor.finishButtonPressed(); }});
    EXPECT_EQ(finished.result, &data);
    EXPECT_FALSE(editor.cancelled());
}

TEST(DescriptionEditor, TheEngineCheckKeepsTheWindowOpenUntilTheNameIsAnEngine)
{
    struct Case
    {
        const char *engine;
        bool valid;
    };
    const Case cases[] = {
        {"WS9", false},             // three characters: no engine at all
        {"", false},
        {"Wine for my game", false}, // not the engine-name grammar
        {"WS9Wine2.2TheSims", true},
        {"WS9Wine64Bit2.0Origin", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.engine);
        AlertRecorder alerts;
        NSWSIConfiguration editor(std::make_shared<NSMarrowgateClient>());
        NSWineskinPortData data = validDescription();
        const EditorRun run = runEditor(editor, data, QString(),
                                        {[&] {
                                             editor.engineNameField->setText(qs(c.engine));
                                             editor.finishButtonPressed();
                                         },
                                         [&] {
                                             // The field is as the user left it.
                                             EXPECT_EQ(editor.engineNameField->text(), qs(c.engine));
                                             editor.engineNameField->setText(qs("WS8Wine1.4NoXinput"));
                                             editor.finishButtonPressed();
                                         }});
        EXPECT_FALSE(run.ranOutOfSteps);
        ASSERT_EQ(run.result, &data);
        EXPECT_EQ(run.showings, c.valid ? 1 : 2);
        if (c.valid) {
            EXPECT_TRUE(alerts.requests.isEmpty());
            EXPECT_EQ(data.engine()->engineName(), qs(c.engine));
        } else {
            ASSERT_EQ(alerts.requests.size(), 1);
            EXPECT_EQ(alerts.requests[0].alertType, 2);
            EXPECT_EQ(alerts.requests[0].message, NSWSIConfiguration::invalidEngineMessage());
            EXPECT_EQ(data.engine()->engineName(), qs("WS8Wine1.4NoXinput"));
        }
    }
    EXPECT_TRUE(NSWSIConfiguration::invalidEngineMessage().endsWith(
        qs("Examples:\n\n- WS8Wine1.4NoXinput\n- WS9Wine64Bit2.0Origin\n- WS9Wine2.2TheSims")));
}

TEST(DescriptionEditor, InvalidRegistriesAlertAfterTheEngineAndAreCorrectedInPlace)
{
    AlertRecorder alerts;
    NSWSIConfiguration editor(std::make_shared<NSMarrowgateClient>());
    NSWineskinPortData data = validDescription();
    const EditorRun run = runEditor(editor, data, QString(),
                                    {[&] {
                                         editor.engineNameField->setText(qs("WS9"));
                                         editor.registryEditor->setPlainText(qs("this is no registry"));
                                         editor.finishButtonPressed();
                                     },
                                     [&] {
                                         EXPECT_EQ(editor.registryEditor->toPlainText(), qs("this is no registry"));
                                         editor.engineNameField->setText(qs("WS9Wine2.2TheSims"));
                                         editor.finishButtonPressed();
                                     },
                                     [&] {
                                         editor.registryEditor->setPlainText(qs(kValidRegistry));
                                         editor.finishButtonPressed();
                                     }});
    EXPECT_FALSE(run.ranOutOfSteps);
    ASSERT_EQ(run.result, &data);
    EXPECT_EQ(run.showings, 3);
    EXPECT_EQ(alerts.messages(),
              (QStringList{NSWSIConfiguration::invalidEngineMessage(), NSWSIConfiguration::invalidRegistriesMessage(),
                           NSWSIConfiguration::invalidRegistriesMessage()}));
    EXPECT_EQ(data.overrides(), QStringList{qs(kValidRegistry)});
}

TEST(DescriptionEditor, FinishWritesEveryFieldAndTheNextFillingShowsIt)
{
    AlertRecorder alerts;
    NSWSIConfiguration editor(std::make_shared<NSMarrowgateClient>());
    editor.genresMatrix->setGenres({{qs("Action"), 1}, {qs("Puzzle"), 7}, {qs("Strategy"), 9}});
    NSWineskinPortData data = validDescription();
    data.setDependencies({});
    const QVariantMap before{{qs("origin"), qs("https://example.org/patch.exe")},
                             {qs("destiny"), qs("C:/patch.exe")},
                             {qs("autorun"), 1},
                             {qs("order"), qs("Before")}};
    const QVariantMap after{{qs("origin"), qs("https://example.org/mod.zip")},
                            {qs("destiny"), qs("C:/Game/mod.zip")},
                            {qs("autorun"), 0},
                            {qs("order"), qs("After")}};
    data.setExtraFilesAfterInstaller({after});
    data.setExtraFilesBeforeInstaller({before});
    QString dependencyChecked;
    QStringList tableWinetricks;

    const EditorRun run = runEditor(editor, data, QString(), {[&] {
        EXPECT_EQ(editor.extraFilesTable->array(), (QVariantList{before, after}));
        editor.creatorNameTextField->setText(qs("Björn"));
        editor.creatorMailTextField->setText(qs("bjorn@example.org"));
        editor.engineNameField->setText(qs("WS9Wine64Bit2.0Origin"));
        editor.engineLinkField->setText(qs("https://example.org/engine.tar.7z"));
        editor.sourceNameField->setCurrentText(qs("Steam"));
        editor.sourceLinkField->setText(qs("https://example.org/store"));
        for (QAbstractButton *box : editor.genresMatrix->checkBoxes())
            box->setChecked(box->text() != qs("Puzzle"));
        editor.installerAutomaticWindows->setChecked(true);
        editor.installerNeeded->click();
        editor.installerNameProvided->click();
        editor.installerName->setText(qs("setup_game*.exe"));
        editor.dependencyID->setText(qs("42"));
        if (!editor.dependenciesMatrix->checkBoxes().isEmpty()) {
            editor.dependenciesMatrix->checkBoxes().constFirst()->setChecked(true);
            dependencyChecked = editor.dependenciesMatrix->checkBoxes().constFirst()->text();
        }
        editor.setWinetricksArray({qs("vcrun2008"), qs("d3dx9")});
        tableWinetricks = editor.winetricksTable->array();
        editor.registryEditor->setPlainText(qs(kValidRegistry));
        editor.finishButtonPressed();
    }});
    ASSERT_EQ(run.result, &data);
    EXPECT_TRUE(alerts.requests.isEmpty());
    EXPECT_EQ(data.creator(), qs("Björn"));
    EXPECT_EQ(data.creatorMail(), qs("bjorn@example.org"));
    EXPECT_EQ(data.engine()->engineName(), qs("WS9Wine64Bit2.0Origin"));
    EXPECT_EQ(data.engineCustomLink(), qs("https://example.org/engine.tar.7z"));
    EXPECT_EQ(data.source(), qs("Steam"));
    EXPECT_EQ(data.sourceLink(), qs("https://example.org/store"));
    EXPECT_EQ(data.extraFilesBeforeInstaller(), QVariantList{before});
    EXPECT_EQ(data.extraFilesAfterInstaller(), QVariantList{after});
    EXPECT_EQ(data.portGenres(), (QStringList{qs("Action"), qs("Strategy")}));
    EXPECT_TRUE(data.originalInstallerAutomaticWindows());
    EXPECT_TRUE(data.originalInstallerNeeded());
    EXPECT_EQ(data.originalInstallerName(), qs("setup_game*.exe"));
    EXPECT_EQ(data.dependencyID(), 42u);
    EXPECT_EQ(data.dependencies(), dependencyChecked.isEmpty() ? QStringList() : QStringList{dependencyChecked});
    // The table's own list, with the marker of the installer's place it keeps.
    EXPECT_EQ(data.winetricks(), tableWinetricks);
    EXPECT_TRUE(tableWinetricks.contains(qs("vcrun2008")) && tableWinetricks.contains(qs("d3dx9")));
    EXPECT_EQ(data.overrides(), QStringList{qs(kValidRegistry)});

    // A second opening shows what was written, and nothing of the edits before.
    editor.creatorNameTextField->setText(qs("left over"));
    const EditorRun again = runEditor(editor, data, QString(), {[&] {
        EXPECT_EQ(editor.creatorNameTextField->text(), qs("Björn"));
        EXPECT_EQ(editor.engineNameField->text(), qs("WS9Wine64Bit2.0Origin"));
        EXPECT_EQ(editor.sourceNameField->currentText(), qs("Steam"));
        EXPECT_EQ(editor.genresMatrix->selectedCheckBoxesItems(), (QStringList{qs("Action"), qs("Strategy")}));
        EXPECT_EQ(editor.genresMatrix->selectedCheckBoxesGenresIndexes(), (QVariantList{1, 9}));
        EXPECT_TRUE(editor.installerNameProvided->isChecked());
        EXPECT_TRUE(editor.installerName->isEnabled());
        EXPECT_EQ(editor.installerName->text(), qs("setup_game*.exe"));
        EXPECT_EQ(editor.dependencyID->text(), qs("42"));
        EXPECT_EQ(editor.winetricksTable->array(), tableWinetricks);
        EXPECT_EQ(editor.dependenciesMatrix->selectedCheckBoxes(),
                  dependencyChecked.isEmpty() ? QStringList() : QStringList{dependencyChecked});
        editor.cancel();
    }});
    EXPECT_EQ(again.result, nullptr);
}

TEST(DescriptionEditor, TheInstallerFieldsFollowTheNeededAndNameBoxes)
{
    NSWSIConfiguration editor(std::make_shared<NSMarrowgateClient>());
    struct Case
    {
        bool needed;
        const char *name; // null: none
        bool nameBoxOn, nameBoxEnabled, nameFieldEnabled;
    };
    const Case cases[] = {
        {false, nullptr, false, false, false},
        {false, "setup.exe", true, false, false},
        {true, nullptr, false, true, false},
        {true, "", false, true, false},
        {true, "setup.exe", true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.needed << " " << (c.name ? c.name : "(none)"));
        NSWineskinPortData data = validDescription();
        data.setOriginalInstallerNeeded(c.needed);
        data.setOriginalInstallerName(c.name ? qs(c.name) : QString());
        editor.workingPortData = &data;
        editor.loadInfoFromPortDataAndPath();
        EXPECT_EQ(editor.installerNameProvided->isChecked(), c.nameBoxOn);
        EXPECT_EQ(editor.installerNameProvided->isEnabled(), c.nameBoxEnabled);
        EXPECT_EQ(editor.installerName->isEnabled(), c.nameFieldEnabled);
    }

    // The boxes' own actions.
    editor.installerNeeded->setChecked(false);
    editor.installerNameProvided->setChecked(true);
    editor.installerNeededAction();
    EXPECT_FALSE(editor.installerNameProvided->isEnabled());
    EXPECT_FALSE(editor.installerName->isEnabled());
    editor.installerNeeded->setChecked(true);
    editor.installerNeededAction();
    EXPECT_TRUE(editor.installerNameProvided->isEnabled());
    EXPECT_TRUE(editor.installerName->isEnabled());
    editor.installerNameProvided->setChecked(false);
    editor.installerNameProvidedAction();
    EXPECT_FALSE(editor.installerName->isEnabled());

    // A ticked name box with an empty name writes the empty text; the next
    // filling shows the box off.
    NSWineskinPortData data = validDescription();
    const EditorRun run = runEditor(editor, data, QString(), {[&] {
        editor.installerNeeded->setChecked(true);
        editor.installerNameProvided->setChecked(true);
        editor.installerName->clear();
        editor.finishButtonPressed();
    }});
    ASSERT_EQ(run.result, &data);
    EXPECT_FALSE(data.originalInstallerName().isNull());
    EXPECT_TRUE(data.originalInstallerName().isEmpty());
    editor.loadInfoFromPortDataAndPath();
    EXPECT_FALSE(editor.installerNameProvided->isChecked());

    // The box off writes none, whatever the field holds.
    const EditorRun off = runEditor(editor, data, QString(), {[&] {
        editor.installerName->setText(qs("kept in the field only"));
        editor.installerNameProvided->setChecked(false);
        editor.finishButtonPressed();
    }});
    ASSERT_EQ(off.result, &data);
    EXPECT_TRUE(data.originalInstallerName().isNull());
}

TEST(DescriptionEditor, TheDependencyIdIsAWholeNumberOrNothing)
{
    const std::pair<const char *, std::optional<quint64>> cases[] = {
        {"12", 12},
        {"12abc", std::nullopt},
        {"abc", std::nullopt},
        {"", 0},
        {"-5", std::nullopt},
        {" 7", 7},
        {"9223372036854775807", 9223372036854775807u},
        {"9223372036854775808", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    for (const auto &[text, value] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(NSWSIConfiguration::dependencyIDWithText(qs(text)), value);
    }
}

TEST(DescriptionEditor, ADependencyIdOrEngineLinkThatIsNoneIsRefusedAndStaysInItsField)
{
    struct Case
    {
        const char *what;
        QLineEdit *NSWSIConfiguration::*field;
        const char *typed;
        const char *corrected;
        QString message;
    };
    const Case cases[] = {
        {"dependency", &NSWSIConfiguration::dependencyID, "abc", "42", NSWSIConfiguration::invalidDependencyIDMessage()},
        {"dependency with letters", &NSWSIConfiguration::dependencyID, "12abc", "42",
         NSWSIConfiguration::invalidDependencyIDMessage()},
        {"engine link", &NSWSIConfiguration::engineLinkField, "not a link", "https://example.org/engine.tar.7z",
         NSWSIConfiguration::invalidEngineLinkMessage()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AlertRecorder alerts;
        NSWSIConfiguration editor(std::make_shared<NSMarrowgateClient>());
        NSWineskinPortData data = validDescription();
        data.setDependencyID(12);
        data.setEngineCustomLink(qs("https://example.org/old.tar.7z"));
        QLineEdit *field = editor.*c.field;
        const EditorRun run = runEditor(editor, data, QString(),
                                        {[&] {
                                             field->setText(qs(c.typed));
                                             // Advanced would fill the fields again from the description.
                                             if (c.field == &NSWSIConfiguration::dependencyID) {
                                                 editor.advancedButton->click();
                                                 EXPECT_FALSE(editor.advancedWindow->isVisible());
                                             }
                                             editor.finishButton->click();
                                         },
                                         [&] {
                                             EXPECT_EQ(field->text(), qs(c.typed));
                                             EXPECT_EQ(data.dependencyID(), 12u);
                                             EXPECT_EQ(data.engineCustomLink(), qs("https://example.org/old.tar.7z"));
                                             field->setText(qs(c.corrected));
                                             editor.finishButton->click();
                                         }});
        EXPECT_FALSE(run.ranOutOfSteps);
        ASSERT_EQ(run.result, &data);
        EXPECT_EQ(run.showings, 2);
        ASSERT_FALSE(alerts.requests.isEmpty());
        for (const auto &alert : alerts.requests) {
            EXPECT_EQ(alert.alertType, 2);
            EXPECT_EQ(alert.message, c.message);
        }
        EXPECT_EQ(field->text(), qs(c.corrected));
    }
    // An empty engine link is no link at all, and passes.
    AlertRecorder alerts;
    NSWSIConfiguration editor(std::make_shared<NSMarrowgateClient>());
    NSWineskinPortData data = validDescription();
    const EditorRun run = runEditor(editor, data, QString(), {[&] {
        editor.engineLinkField->clear();
        editor.finishButton->click();
    }});
    EXPECT_EQ(run.result, &data);
    EXPECT_TRUE(alerts.requests.isEmpty());
}

TEST(DescriptionEditor, EverySourceOfferedCanBePublishedAndAPublishingEditorChecksTheTypedOne)
{
    NSWSIConfiguration editor(std::make_shared<NSMarrowgateClient>());
    ASSERT_GT(editor.sourceNameField->count(), 0);
    for (int i = 0; i < editor.sourceNameField->count(); ++i) {
        SCOPED_TRACE(editor.sourceNameField->itemText(i).toStdString());
        EXPECT_TRUE(NSWineskinPortData::isPublishableSourceName(editor.sourceNameField->itemText(i)));
    }

    // A description saved as a file keeps whatever source it names.
    {
        AlertRecorder alerts;
        NSWineskinPortData data = validDescription();
        const EditorRun run = runEditor(editor, data, QString(), {[&] {
            editor.sourceNameField->setCurrentText(qs("CD/DVD"));
            editor.finishButton->click();
        }});
        EXPECT_EQ(run.result, &data);
        EXPECT_EQ(data.source(), qs("CD/DVD"));
        EXPECT_TRUE(alerts.requests.isEmpty());
    }

    // One that is published becomes a file of that name.
    AlertRecorder alerts;
    editor.setChecksSourceAsFileName(true);
    NSWineskinPortData data = validDescription();
    const EditorRun run = runEditor(editor, data, QString(),
                                    {[&] {
                                         editor.creatorNameTextField->setText(qs("Typed Creator"));
                                         editor.sourceNameField->setCurrentText(qs("CD/DVD"));
                                         editor.finishButton->click();
                                     },
                                     [&] {
                                         EXPECT_EQ(editor.sourceNameField->currentText(), qs("CD/DVD"));
                                         EXPECT_EQ(editor.creatorNameTextField->text(), qs("Typed Creator"));
                                         editor.sourceNameField->setCurrentText(qs("CD"));
                                         editor.finishButton->click();
                                     }});
    EXPECT_FALSE(run.ranOutOfSteps);
    ASSERT_EQ(run.result, &data);
    EXPECT_EQ(data.source(), qs("CD"));
    EXPECT_EQ(data.creator(), qs("Typed Creator"));
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests[0].alertType, 2);
    EXPECT_EQ(alerts.requests[0].message, NSWineskinPortData::unpublishableSourceNameMessage(qs("CD/DVD")));
}

TEST(DescriptionEditor, ADependencyIdTooLargeToKeepIsRefusedAndTheWindowStaysOpen)
{
    for (const char *tooLarge : {"99999999999999999999999", "9223372036854775808"}) {
        SCOPED_TRACE(tooLarge);
        AlertRecorder alerts;
        NSWSIConfiguration editor(std::make_shared<NSMarrowgateClient>());
        NSWineskinPortData data = validDescription();
        data.setDependencyID(12);
        const EditorRun run = runEditor(editor, data, QString(),
                                        {[&] {
                                             editor.dependencyID->setText(qs(tooLarge));
                                             // Advanced refuses it too, and leaves it in the field.
                                             editor.advancedButton->click();
                                             EXPECT_FALSE(editor.advancedWindow->isVisible());
                                             EXPECT_EQ(editor.dependencyID->text(), qs(tooLarge));
                                             editor.finishButton->click();
                                         },
                                         [&] {
                                             // The field is as the user left it, the description as it was.
                                             EXPECT_EQ(editor.dependencyID->text(), qs(tooLarge));
                                             EXPECT_EQ(data.dependencyID(), 12u);
                                             editor.dependencyID->setText(qs("42"));
                                             editor.finishButton->click();
                                         }});
        EXPECT_FALSE(run.ranOutOfSteps);
        ASSERT_EQ(run.result, &data);
        EXPECT_EQ(run.showings, 2);
        ASSERT_EQ(alerts.requests.size(), 2);
        for (const auto &alert : alerts.requests) {
            EXPECT_EQ(alert.alertType, 2);
            EXPECT_EQ(alert.message, NSWSIConfiguration::dependencyIDTooLargeMessage());
        }
        EXPECT_TRUE(alerts.requests[0].message.contains(qs("9223372036854775807")));
        EXPECT_EQ(data.dependencyID(), 42u);
    }
}

TEST(DescriptionEditor, AdvancedTakesTheModalRunOverAndTheEditorShowsWhatWasWritten)
{
    AlertRecorder alerts;
    NSWSIConfiguration editor(std::make_shared<NSMarrowgateClient>());
    NSWineskinPortData data = validDescription();
    bool advancedWasModal = false;
    bool editorModalAgain = false;
    const EditorRun run = runEditor(editor, data, QString(), {[&] {
        editor.registryEditor->setPlainText(qs("not valid"));
        editor.sourceLinkField->setText(qs("not a link"));
        editor.advancedWindow->singleCpuModeButton->setChecked(false);
        QTimer::singleShot(0, editor.advancedWindow, [&] {
            advancedWasModal = QApplication::activeModalWidget() == editor.advancedWindow;
            editor.advancedWindow->singleCpuModeButton->setChecked(true);
            editor.advancedWindow->finishButtonPressed();
        });
        editor.advancedConfiguration();
        editorModalAgain = QApplication::activeModalWidget() == &editor;
        // What the write before Advanced put in the description.
        EXPECT_TRUE(data.overrides().isEmpty());
        EXPECT_TRUE(data.sourceLink().isEmpty());
        EXPECT_TRUE(data.singleCpuMode());
        EXPECT_TRUE(editor.registryEditor->toPlainText().isEmpty());
        EXPECT_TRUE(editor.sourceLinkField->text().isEmpty());
        editor.creatorNameTextField->setText(qs("Changed after Advanced"));
        editor.registryEditor->setPlainText(qs(kValidRegistry));
        editor.finishButtonPressed();
    }});
    EXPECT_TRUE(advancedWasModal);
    EXPECT_TRUE(editorModalAgain);
    ASSERT_EQ(run.result, &data);
    EXPECT_EQ(run.showings, 1);
    EXPECT_EQ(data.creator(), qs("Changed after Advanced"));
    EXPECT_TRUE(data.singleCpuMode());
    EXPECT_EQ(data.overrides(), QStringList{qs(kValidRegistry)});
    EXPECT_TRUE(alerts.requests.isEmpty());
}

TEST(DescriptionEditor, AdvancedCancelledLeavesTheAdvancedValuesAndTheEditorGoesOn)
{
    NSWSIConfiguration editor(std::make_shared<NSMarrowgateClient>());
    NSWineskinPortData data = validDescription();
    data.setUseXQuartz(false);
    const EditorRun run = runEditor(editor, data, QString(), {[&] {
        QTimer::singleShot(0, editor.advancedWindow, [&] {
            editor.advancedWindow->useXQuartzButton->setChecked(true);
            editor.advancedWindow->cancelButtonPressed();
        });
        editor.advancedConfiguration();
        EXPECT_TRUE(editor.advancedWindow->cancelled());
        EXPECT_FALSE(editor.cancelled());
        editor.finishButtonPressed();
    }});
    ASSERT_EQ(run.result, &data);
    EXPECT_FALSE(data.useXQuartz());
}

// Two editors open: how one window's run ended is that window's, whichever
// ended last, for it and for its advanced window.
TEST(DescriptionEditor, OneEditorsCancelIsNotAnothersEnd)
{
    const auto client = std::make_shared<NSMarrowgateClient>();
    NSWSIConfiguration first(client);
    NSWSIConfiguration second(client);
    NSWineskinPortData firstData = validDescription();
    NSWineskinPortData secondData = validDescription();
    const EditorRun cancelledRun = runEditor(first, firstData, QString(), {[&] {
        QTimer::singleShot(0, first.advancedWindow, [&] { first.advancedWindow->cancelButton->click(); });
        first.advancedButton->click();
        first.cancelButton->click();
    }});
    EXPECT_EQ(cancelledRun.result, nullptr);
    EXPECT_TRUE(first.cancelled());
    EXPECT_TRUE(first.advancedWindow->cancelled());

    const EditorRun finishedRun = runEditor(second, secondData, QString(), {[&] {
        EXPECT_FALSE(second.cancelled()) << "the other editor's cancel";
        EXPECT_FALSE(second.advancedWindow->cancelled()) << "the other advanced window's cancel";
        QTimer::singleShot(0, second.advancedWindow, [&] { second.advancedWindow->finishButton->click(); });
        second.advancedButton->click();
        second.finishButton->click();
    }});
    EXPECT_EQ(finishedRun.result, &secondData);
    EXPECT_FALSE(second.cancelled());
    EXPECT_FALSE(second.advancedWindow->cancelled());
    EXPECT_TRUE(first.cancelled()) << "the other editor's finish";
    EXPECT_TRUE(first.advancedWindow->cancelled()) << "the other advanced window's finish";
}

TEST(DescriptionEditor, ClosingTheWindowCancels)
{
    NSWSIConfiguration editor(std::make_shared<NSMarrowgateClient>());
    NSWineskinPortData data = validDescription();
    const EditorRun run = runEditor(editor, data, QString(), {[&] { static_cast<QDialog &>(editor).reject(); }});
    EXPECT_EQ(run.result, nullptr);
    EXPECT_TRUE(editor.cancelled());
    EXPECT_EQ(editor.configurePortData(nullptr, QString()), nullptr);
}

TEST(DescriptionEditor, Screenshots)
{
    NSWSIConfiguration editor(std::make_shared<NSMarrowgateClient>());
    editor.genresMatrix->setGenres({{qs("Action"), 1}, {qs("Adventure"), 2}, {qs("Puzzle"), 7}, {qs("RPG"), 8},
                                    {qs("Strategy"), 9}});
    NSWineskinPortData data = validDescription();
    data.setPortGenres({qs("Adventure"), qs("RPG")});
    data.setOriginalInstallerNeeded(true);
    data.setOriginalInstallerName(qs("setup_*.exe"));
    data.setDependencyID(12);
    data.setWinetricks({qs("vcrun2008"), qs("Change Engine: WS11Wine5.0")});
    data.setExtraFilesBeforeInstaller({QVariantMap{{qs("origin"), qs("https://example.org/patch.exe")},
                                                   {qs("destiny"), qs("C:/patch.exe")},
                                                   {qs("autorun"), 1},
                                                   {qs("order"), qs("Before")}}});
    const EditorRun run = runEditor(editor, data, QString(), {[&] {
        auto *tabs = editor.findChild<QTabWidget *>();
        ASSERT_NE(tabs, nullptr);
        const char *names[] = {"editor-port", "editor-extra-files", "editor-genres", "editor-dependencies",
                               "editor-winetricks", "editor-registries"};
        for (int tab = 0; tab < tabs->count() && tab < 6; ++tab) {
            tabs->setCurrentIndex(tab);
            saveWizardScreenshot(editor, qs(names[tab]));
        }
        editor.cancel();
    }});
    EXPECT_EQ(run.result, nullptr);
}

TEST(DescriptionEditor, TheDependenciesTabAnswersWhileTheCatalogueServerHangsAndKeepsWhatWasChecked)
{
    AlertRecorder alerts;
    auto silent = std::make_unique<SilentServer>();
    ASSERT_TRUE(silent->isListening());
    UserDefaults::setObject(silent->url(), qs("catalogueServerURL"));
    NSWineskinPortData data = validDescription();
    data.setDependencies({qs("GOG Galaxy")});

    MainLoopGapMeter meter;
    NSWSIConfiguration editor(std::make_shared<NSMarrowgateClient>());
    const auto showsLoading = [&editor] {
        const QList<QLabel *> labels = editor.dependenciesMatrix->findChildren<QLabel *>();
        return editor.dependenciesMatrix->checkBoxes().isEmpty()
            && std::any_of(labels.cbegin(), labels.cend(), [&editor](const QLabel *label) {
                   return label->isVisibleTo(editor.dependenciesMatrix) && label->text() == MGLocalized("Loading…");
               });
    };
    // Finished before the catalogue answers: the description keeps its dependencies.
    const EditorRun early = runEditor(editor, data, QString(), {[&] {
        const int ticksAtShowing = meter.ticks();
        ASSERT_TRUE(QTest::qWaitFor([&] { return meter.ticks() >= ticksAtShowing + 5; }, 30000));
        EXPECT_TRUE(showsLoading());
        editor.finishButtonPressed();
    }});
    ASSERT_EQ(early.result, &data);
    EXPECT_LT(meter.longestGapMs(), MainLoopGapMeter::kAnsweringLimitMs);
    EXPECT_EQ(data.dependencies(), QStringList{qs("GOG Galaxy")});

    // The server gone, the catalogue the program has fills the tab in, with
    // the description's dependency on.
    silent.reset();
    const EditorRun filled = runEditor(editor, data, QString(), {[&] {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.dependenciesMatrix->checkBoxes().isEmpty(); }, 20000));
        EXPECT_FALSE(showsLoading());
        EXPECT_EQ(editor.dependenciesMatrix->selectedCheckBoxes(), QStringList{qs("GOG Galaxy")});
        editor.cancel();
    }});
    EXPECT_EQ(filled.result, nullptr);
    EXPECT_LT(meter.longestGapMs(), MainLoopGapMeter::kAnsweringLimitMs);
}
