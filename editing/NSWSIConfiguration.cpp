#include "editing/NSWSIConfiguration.h"

#include "editing/NSAdvancedWSIConfiguration.h"
#include "editing/NSAppGenresMatrix.h"
#include "editing/EditorPages.h"
#include "editing/NSWSIExtraFilesTable.h"
#include "editing/NSWSIRegistryEditor.h"
#include "editing/NSWSIWinetricksTable.h"
#include "model/NSWineskinEngine.h"
#include "model/NSWineskinPortData.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "server/NSMarrowgateClient.h"
#include "platform/QRXString.h"
#include "server/NSWebUtilities.h"
#include "server/ui/NSDependenciesMatrix.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <limits>

namespace {

using EditorPages::pageWithButtons;
using EditorPages::smallButton;

constexpr int kErrorAlert = 2;

// A check-box grid grows with its titles; a scroll area keeps the window's size.
QWidget *scrolled(QWidget *content)
{
    auto *area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setWidget(content);
    return area;
}

} // namespace

NSWSIConfiguration::NSWSIConfiguration(std::shared_ptr<NSMarrowgateClient> client, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(MGLocalized("Port Description"));
    // Shown before its modal run starts, so it must already be modal then.
    setWindowModality(Qt::ApplicationModal);

    creatorNameTextField = new QLineEdit(this);
    creatorMailTextField = new QLineEdit(this);
    engineNameField = new QLineEdit(this);
    engineLinkField = new QLineEdit(this);
    sourceNameField = new QComboBox(this);
    sourceNameField->setEditable(true);
    sourceNameField->addItems({QStringLiteral("Steam"), QStringLiteral("GOG"), QStringLiteral("Origin"),
                               QStringLiteral("Uplay"), QStringLiteral("Battle.net"), QStringLiteral("Epic Games"),
                               QStringLiteral("CD"), QStringLiteral("Other")});
    sourceLinkField = new QLineEdit(this);
    installerAutomaticWindows = new QCheckBox(MGLocalized("Installer windows are automatic"), this);
    installerNeeded = new QCheckBox(MGLocalized("The user's own installer is needed"), this);
    installerNameProvided = new QCheckBox(MGLocalized("Recognise the installer by its name:"), this);
    installerName = new QLineEdit(this);
    dependencyID = new QLineEdit(this);
    connect(installerNeeded, &QCheckBox::clicked, this, &NSWSIConfiguration::installerNeededAction);
    connect(installerNameProvided, &QCheckBox::clicked, this, &NSWSIConfiguration::installerNameProvidedAction);

    auto *general = new QWidget;
    auto *form = new QFormLayout(general);
    form->addRow(MGLocalized("Creator:"), creatorNameTextField);
    form->addRow(MGLocalized("Creator e-mail:"), creatorMailTextField);
    form->addRow(MGLocalized("Engine:"), engineNameField);
    form->addRow(MGLocalized("Engine link:"), engineLinkField);
    form->addRow(MGLocalized("Source:"), sourceNameField);
    form->addRow(MGLocalized("Source link:"), sourceLinkField);
    form->addRow(MGLocalized("Dependency ID:"), dependencyID);
    form->addRow(installerAutomaticWindows);
    form->addRow(installerNeeded);
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(installerNameProvided);
    nameRow->addWidget(installerName, 1);
    form->addRow(nameRow);

    extraFilesTable = new NSWSIExtraFilesTable(this);
    QPushButton *addFile = smallButton(MGLocalized("Add"), nullptr);
    QPushButton *removeFile = smallButton(MGLocalized("Remove"), nullptr);
    QPushButton *autorun = smallButton(MGLocalized("Autorun On/Off"), nullptr);
    connect(addFile, &QPushButton::clicked, extraFilesTable, &NSEditableTableView::addItem);
    connect(removeFile, &QPushButton::clicked, extraFilesTable, &NSEditableTableView::removeItem);
    connect(autorun, &QPushButton::clicked, extraFilesTable, &NSWSIExtraFilesTable::setAutorunOnOffForFileAction);

    genresMatrix = new NSAppGenresMatrix(client);
    dependenciesMatrix = new NSDependenciesMatrix(*client);

    winetricksTable = new NSWSIWinetricksTable(client, this);
    QPushButton *addWinetrick = smallButton(MGLocalized("Add"), nullptr);
    QPushButton *addEngine = smallButton(MGLocalized("Change Engine"), nullptr);
    QPushButton *removeWinetrick = smallButton(MGLocalized("Remove"), nullptr);
    QPushButton *winetrickUp = smallButton(MGLocalized("Up"), nullptr);
    QPushButton *winetrickDown = smallButton(MGLocalized("Down"), nullptr);
    QPushButton *videoCards = smallButton(MGLocalized("Video Cards"), nullptr);
    connect(addWinetrick, &QPushButton::clicked, winetricksTable, &NSWSIWinetricksTable::addWinetrick);
    connect(addEngine, &QPushButton::clicked, winetricksTable, &NSWSIWinetricksTable::addEngineChange);
    connect(removeWinetrick, &QPushButton::clicked, winetricksTable, &NSEditableTableView::removeItem);
    connect(winetrickUp, &QPushButton::clicked, winetricksTable, &NSWSIWinetricksTable::moveItemUp);
    connect(winetrickDown, &QPushButton::clicked, winetricksTable, &NSWSIWinetricksTable::moveItemDown);
    connect(videoCards, &QPushButton::clicked, winetricksTable, &NSWSIWinetricksTable::setVideoCardsForAction);

    registryEditor = new NSWSIRegistryEditor(this);
    auto *headers = new QComboBox;
    registryEditor->setRegistryEntriesHeaders(headers);
    QPushButton *addRegistry = smallButton(MGLocalized("Add"), nullptr);
    connect(addRegistry, &QPushButton::clicked, registryEditor, &NSWSIRegistryEditor::addRegistryEntry);
    auto *registryPage = new QWidget;
    auto *registryLayout = new QVBoxLayout(registryPage);
    registryLayout->addWidget(registryEditor, 1);
    auto *registryRow = new QHBoxLayout;
    registryRow->addWidget(headers, 1);
    registryRow->addWidget(addRegistry);
    registryLayout->addLayout(registryRow);

    auto *tabs = new QTabWidget(this);
    tabs->addTab(general, MGLocalized("Port"));
    tabs->addTab(pageWithButtons(extraFilesTable, {addFile, removeFile, autorun}), MGLocalized("Extra Files"));
    tabs->addTab(scrolled(genresMatrix), MGLocalized("Genres"));
    tabs->addTab(scrolled(dependenciesMatrix), MGLocalized("Dependencies"));
    tabs->addTab(pageWithButtons(winetricksTable,
                                 {addWinetrick, addEngine, removeWinetrick, winetrickUp, winetrickDown, videoCards}),
                 MGLocalized("Winetricks"));
    tabs->addTab(registryPage, MGLocalized("Registries"));

    advancedWindow = new NSAdvancedWSIConfiguration(this);

    advancedButton = smallButton(MGLocalized("Advanced"), this);
    cancelButton = smallButton(MGLocalized("Cancel"), this);
    finishButton = new QPushButton(MGLocalized("Finish"), this);
    finishButton->setDefault(true);
    connect(advancedButton, &QPushButton::clicked, this, &NSWSIConfiguration::advancedConfiguration);
    connect(cancelButton, &QPushButton::clicked, this, &NSWSIConfiguration::cancel);
    connect(finishButton, &QPushButton::clicked, this, &NSWSIConfiguration::finishButtonPressed);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(advancedButton);
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);
    buttons->addWidget(finishButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs, 1);
    layout->addLayout(buttons);
    resize(720, 560);

    genresMatrix->loadGenres();
}

QString NSWSIConfiguration::invalidEngineMessage()
{
    return MGLocalized("Invalid engine name! A Wineskin engine name should be formated like that: \"WS\" + Wineskin "
                       "engine version + \"Wine\" + Wine version + \"64Bit\" (in case it's a 64 bit build) + Change "
                       "identifier (if any). Examples:")
        + QStringLiteral("\n\n- WS8Wine1.4NoXinput\n- WS9Wine64Bit2.0Origin\n- WS9Wine2.2TheSims");
}

QString NSWSIConfiguration::invalidRegistriesMessage()
{
    return MGLocalized("Invalid registries! Please, check the Registries tab and look for mistakes in it.");
}

QString NSWSIConfiguration::dependencyIDTooLargeMessage()
{
    return MGLocalized("The dependency ID is too large! Type the ID of the catalogue entry this port depends on (at "
                       "most %1), or 0 when it depends on none.")
        .arg(std::numeric_limits<qint64>::max());
}

QString NSWSIConfiguration::invalidDependencyIDMessage()
{
    return MGLocalized("Invalid dependency ID! Type the ID of the catalogue entry this port depends on in digits "
                       "only, or 0 when it depends on none.");
}

QString NSWSIConfiguration::invalidEngineLinkMessage()
{
    return MGLocalized("Invalid engine link! Type the whole address the engine is downloaded from (such as "
                       "https://example.org/engine.tar.7z), or leave the field empty.");
}

std::optional<quint64> NSWSIConfiguration::dependencyIDWithText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    // Digits only: a sign would turn a typo into a huge id, and letters would
    // silently make another id of it.
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    if (!digits.match(trimmed).hasMatch())
        return std::nullopt;
    // A description keeps its id as a JSON integer, which holds no more than qint64 does.
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return quint64(value);
}

QString NSWSIConfiguration::dependencyIDProblemWithText(const QString &text)
{
    if (dependencyIDWithText(text))
        return {};
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    return digits.match(text.trimmed()).hasMatch() ? dependencyIDTooLargeMessage() : invalidDependencyIDMessage();
}

bool NSWSIConfiguration::isEngineLinkValid(const QString &text)
{
    return text.isEmpty() || QRXString::isAValidURL(text);
}

NSWineskinPortData *NSWSIConfiguration::configurePortData(NSWineskinPortData *portData, const QString &portPath)
{
    if (!portData)
        return nullptr;
    workingPortData = portData;
    workingPortPath = portPath;
    loadInfoFromPortDataAndPath();
    for (;;) {
        show();
        raise();
        activateWindow();
        exec();
        if (m_cancelled)
            return nullptr;
        saveInfoAtPortData();
        if (descriptionPassesChecks())
            return workingPortData;
    }
}

bool NSWSIConfiguration::descriptionPassesChecks() const
{
    const auto &engine = workingPortData->engine();
    const bool engineValid = engine && engine->engineType() != EngineTypeOther;
    const bool registriesValid = registryEditor->registries().has_value();
    const QString dependencyProblem = dependencyIDProblemWithText(dependencyID->text());
    const bool engineLinkValid = isEngineLinkValid(engineLinkField->text());
    const QString source = sourceNameField->currentText();
    const bool sourceValid = !m_checksSourceAsFileName || NSWineskinPortData::isPublishableSourceName(source);
    if (!engineValid)
        QRXAlert::showAlertOfType(kErrorAlert, invalidEngineMessage());
    if (!registriesValid)
        QRXAlert::showAlertOfType(kErrorAlert, invalidRegistriesMessage());
    if (!dependencyProblem.isNull())
        QRXAlert::showAlertOfType(kErrorAlert, dependencyProblem);
    if (!engineLinkValid)
        QRXAlert::showAlertOfType(kErrorAlert, invalidEngineLinkMessage());
    if (!sourceValid)
        QRXAlert::showAlertOfType(kErrorAlert, NSWineskinPortData::unpublishableSourceNameMessage(source));
    return engineValid && registriesValid && dependencyProblem.isNull() && engineLinkValid && sourceValid;
}

void NSWSIConfiguration::loadInfoFromPortDataAndPath()
{
    const NSWineskinPortData &data = *workingPortData;
    creatorNameTextField->setText(data.creator());
    creatorMailTextField->setText(data.creatorMail());
    engineNameField->setText(data.engine() ? data.engine()->engineName() : QString());
    engineLinkField->setText(data.engineCustomLink());
    sourceNameField->setCurrentText(data.source());
    sourceLinkField->setText(data.sourceLink());

    extraFilesTable->setPortPath(workingPortPath);
    setExtraFilesArray(data.extraFilesBeforeInstaller() + data.extraFilesAfterInstaller());

    genresMatrix->setSelectedGenres(data.portGenres());

    setOriginalInstallerAutomaticWindows(data.originalInstallerAutomaticWindows());
    setOriginalInstallerNeeded(data.originalInstallerNeeded());
    setOriginalInstallerName(data.originalInstallerName());

    dependencyID->setText(QString::number(data.dependencyID()));
    dependenciesMatrix->setSelectedCheckBoxes(data.dependencies());
    setWinetricksArray(data.winetricks());

    registryEditor->loadRegistryEntriesHeadersFromPortAtPath(workingPortPath);
    registryEditor->setRegistryOverrides(data.overrides());
}

void NSWSIConfiguration::saveInfoAtPortData()
{
    NSWineskinPortData &data = *workingPortData;
    data.setCreator(creatorNameTextField->text());
    data.setCreatorMail(creatorMailTextField->text());
    data.setEngine(NSWineskinEngine::wineskinEngineWithString(engineNameField->text()));
    // A text that is no link leaves the one before; the check after the write says why.
    if (isEngineLinkValid(engineLinkField->text()))
        data.setEngineCustomLink(engineLinkField->text());
    data.setSource(sourceNameField->currentText());
    data.setSourceLink(NSWebUtilities::prepareUrl(sourceLinkField->text()).value_or(QString()));
    data.setExtraFilesBeforeInstaller(extraFilesTable->beforeArray());
    data.setExtraFilesAfterInstaller(extraFilesTable->afterArray());
    data.setPortGenres(genresMatrix->selectedCheckBoxesItems());
    data.setOriginalInstallerAutomaticWindows(installerAutomaticWindows->isChecked());
    data.setOriginalInstallerNeeded(installerNeeded->isChecked());
    // An empty but ticked name is written as the empty text, not as none.
    QString name;
    if (installerNameProvided->isChecked())
        name = installerName->text().isNull() ? QStringLiteral("") : installerName->text();
    data.setOriginalInstallerName(name);
    // An id that is no id leaves the one before; the check after the write says why.
    if (const std::optional<quint64> dependency = dependencyIDWithText(dependencyID->text()))
        data.setDependencyID(*dependency);
    data.setDependencies(dependenciesMatrix->selectedCheckBoxes());
    data.setWinetricks(winetricksTable->array());
    data.setOverrides(registryEditor->registries().value_or(QStringList()));
}

void NSWSIConfiguration::setExtraFilesArray(const QVariantList &extraFiles)
{
    extraFilesTable->setArray(extraFiles);
}

void NSWSIConfiguration::setWinetricksArray(const QStringList &winetricks)
{
    winetricksTable->setArray(winetricks);
    winetricksTable->clearSelection();
    winetricksTable->reloadTable();
}

void NSWSIConfiguration::setOriginalInstallerAutomaticWindows(bool value)
{
    installerAutomaticWindows->setChecked(value);
}

void NSWSIConfiguration::setOriginalInstallerNeeded(bool value)
{
    installerNeeded->setChecked(value);
}

void NSWSIConfiguration::setOriginalInstallerName(const QString &name)
{
    installerNameProvided->setChecked(!name.isEmpty());
    installerName->setText(name);
    applyInstallerEnablingRule();
}

void NSWSIConfiguration::applyInstallerEnablingRule()
{
    installerNameProvided->setEnabled(installerNeeded->isChecked());
    installerName->setEnabled(installerNeeded->isChecked() && installerNameProvided->isChecked());
}

void NSWSIConfiguration::installerNeededAction()
{
    applyInstallerEnablingRule();
}

void NSWSIConfiguration::installerNameProvidedAction()
{
    installerName->setEnabled(installerNameProvided->isChecked());
}

void NSWSIConfiguration::advancedConfiguration()
{
    if (!workingPortData)
        return;
    // The filling after the advanced window would put the old id and link in their places.
    const QString dependencyProblem = dependencyIDProblemWithText(dependencyID->text());
    if (!dependencyProblem.isNull()) {
        QRXAlert::showAlertOfType(kErrorAlert, dependencyProblem);
        return;
    }
    if (!isEngineLinkValid(engineLinkField->text())) {
        QRXAlert::showAlertOfType(kErrorAlert, invalidEngineLinkMessage());
        return;
    }
    saveInfoAtPortData();
    advancedWindow->configurePortData(*workingPortData, workingPortPath);
    loadInfoFromPortDataAndPath();
}

void NSWSIConfiguration::finishButtonPressed()
{
    m_cancelled = false;
    hide();
    done(Accepted);
}

void NSWSIConfiguration::cancel()
{
    m_cancelled = true;
    hide();
    done(Rejected);
}

void NSWSIConfiguration::reject()
{
    cancel();
}
