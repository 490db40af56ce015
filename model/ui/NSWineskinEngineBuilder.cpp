#include "model/ui/NSWineskinEngineBuilder.h"

#include "model/ModelServices.h"
#include "model/NSWineskinEngine.h"
#include "model/ui/NSWineBasedTypeRadioMatrix.h"
#include "platform/ArchiveTools.h"
#include "platform/AtomicFile.h"
#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXFilePanel.h"
#include "platform/QRXFileManager.h"
#include "platform/ServiceSettings.h"
#include "platform/SystemPaths.h"
#include "platform/SystemTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char *const kNotASourceFolder = "Not a valid Wine source folder. 'configure' file could not be found.";

bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

bool fail(const char *message)
{
    QRXAlert::showAlertOfType(AlertTypeError, MGLocalized(message));
    return false;
}

QString engineBaseFolder(const QString &baseVersion)
{
    return SystemPaths::applicationSupportFolder(QStringLiteral("Wineskin")) + QStringLiteral("/EngineBase/")
           + baseVersion;
}

} // namespace

NSWineskinEngineBuilder::NSWineskinEngineBuilder(QWidget *parentWindow)
    : QObject(parentWindow)
    , m_buildEngineWindow(new QWidget(parentWindow, Qt::Window))
    , m_wine64BitField(new QCheckBox(MGLocalized("64-bit engine"), m_buildEngineWindow))
    , m_wineVersionField(new QLineEdit(m_buildEngineWindow))
    , m_wineDetailsField(new QLineEdit(m_buildEngineWindow))
    , m_wineTypeMatrix(new NSWineBasedTypeRadioMatrix(m_buildEngineWindow))
    , m_wineSourcePathField(new QLineEdit(m_buildEngineWindow))
    , m_engineConfigurationsField(new QPlainTextEdit(m_buildEngineWindow))
    , m_minimumOsVersionField(new QComboBox(m_buildEngineWindow))
{
    m_buildEngineWindow->setWindowTitle(MGLocalized("Build Custom Engine"));
    m_wineVersionField->setPlaceholderText(QStringLiteral("4.0-rc3"));
    m_wineDetailsField->setPlaceholderText(MGLocalized("Optional"));
    m_wineSourcePathField->setPlaceholderText(MGLocalized("The Wine source folder"));
    m_engineConfigurationsField->setPlaceholderText(MGLocalized("Build settings for the build script"));
    m_minimumOsVersionField->setEditable(true);
    m_minimumOsVersionField->addItems({QStringLiteral("10.8"), QStringLiteral("10.9"), QStringLiteral("10.10"),
                                       QStringLiteral("10.11"), QStringLiteral("10.12"), QStringLiteral("10.13"),
                                       QStringLiteral("10.14"), QStringLiteral("10.15")});
    m_wineTypeMatrix->setMinimumSize(300, 50);
    m_wineTypeMatrix->resize(300, 50);
    m_wineTypeMatrix->awakeFromNib();

    auto *sourceRow = new QHBoxLayout;
    sourceRow->addWidget(m_wineSourcePathField, 1);
    auto *chooseButton = new QPushButton(MGLocalized("Choose…"), m_buildEngineWindow);
    sourceRow->addWidget(chooseButton);

    auto *form = new QFormLayout;
    form->addRow(MGLocalized("Wine source:"), sourceRow);
    form->addRow(MGLocalized("Kind of Wine:"), m_wineTypeMatrix);
    form->addRow(MGLocalized("Wine version:"), m_wineVersionField);
    form->addRow(MGLocalized("Details:"), m_wineDetailsField);
    form->addRow(QString(), m_wine64BitField);
    form->addRow(MGLocalized("Minimum macOS version:"), m_minimumOsVersionField);
    // The engines built here run on no macOS; the field keeps its default for the build script.
    form->setRowVisible(m_minimumOsVersionField, SystemTexts::enginesHaveMinimumSystemVersion());
    form->addRow(MGLocalized("Build settings:"), m_engineConfigurationsField);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancelButton = new QPushButton(MGLocalized("Cancel"), m_buildEngineWindow);
    auto *buildButton = new QPushButton(MGLocalized("Build"), m_buildEngineWindow);
    buildButton->setDefault(true);
    buttons->addWidget(cancelButton);
    buttons->addWidget(buildButton);

    auto *layout = new QVBoxLayout(m_buildEngineWindow);
    layout->addLayout(form);
    layout->addLayout(buttons);
    m_buildEngineWindow->resize(520, 420);

    connect(chooseButton, &QPushButton::clicked, this, &NSWineskinEngineBuilder::selectWineSource);
    connect(cancelButton, &QPushButton::clicked, this, &NSWineskinEngineBuilder::cancelButtonAction);
    connect(buildButton, &QPushButton::clicked, this, &NSWineskinEngineBuilder::buildWineskinEngineButtonAction);
}

NSWineskinEngineBuilder::~NSWineskinEngineBuilder() = default;

void NSWineskinEngineBuilder::launchBuildCustomEngineWindowAction()
{
    m_buildEngineWindow->show();
    m_buildEngineWindow->raise();
    m_buildEngineWindow->activateWindow();
}

void NSWineskinEngineBuilder::cancelButtonAction()
{
    m_buildEngineWindow->hide();
}

QString NSWineskinEngineBuilder::folderPathWithSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

std::optional<QString> NSWineskinEngineBuilder::wineVersionOfSource(const QString &sourceFolder)
{
    const QString configure = folderPathWithSlash(sourceFolder) + QStringLiteral("configure");
    if (!QRXFileManager::regularFileExistsAtPath(configure))
        return std::nullopt;
    QFile file(configure);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString text = QString::fromUtf8(file.readAll());
    const QString marker = QStringLiteral("PACKAGE_VERSION='");
    const qsizetype start = text.indexOf(marker);
    if (start < 0)
        return QString();
    const qsizetype from = start + marker.size();
    const qsizetype end = text.indexOf(QLatin1Char('\''), from);
    return end < 0 ? QString() : text.mid(from, end - from);
}

void NSWineskinEngineBuilder::selectWineSource()
{
    QRXFilePanelRequest request;
    request.title = MGLocalized("Select the Wine source folder");
    request.canChooseFiles = false;
    request.canChooseDirectories = true;
    const QStringList chosen = QRXFilePanel::runBackgroundThreadModalWithOpenPanel(request);
    if (chosen.isEmpty())
        return;
    const QString folder = folderPathWithSlash(chosen.first());
    const std::optional<QString> version = wineVersionOfSource(folder);
    if (!version) {
        QRXAlert::showAlertOfType(AlertTypeError, MGLocalized(kNotASourceFolder));
        return;
    }
    m_wineSourcePathField->setText(folder);
    if (m_wineVersionField->text().isEmpty())
        m_wineVersionField->setText(*version);
}

int NSWineskinEngineBuilder::engineType() const
{
    return NSWineBasedTypeRadioMatrix::engineTypeForItem(m_wineTypeMatrix->selectedRadioButtonIndex());
}

bool NSWineskinEngineBuilder::isEngineFor64bitApplications() const
{
    return m_wine64BitField->isChecked();
}

NSWineskinEngineBuilder::BuildSettings NSWineskinEngineBuilder::buildSettings() const
{
    BuildSettings settings;
    settings.sourcePath = m_wineSourcePathField->text();
    settings.wineVersion = m_wineVersionField->text();
    settings.details = m_wineDetailsField->text();
    settings.is64Bit = isEngineFor64bitApplications();
    settings.engineType = engineType();
    settings.configurations = m_engineConfigurationsField->toPlainText();
    settings.minimumOsVersion = m_minimumOsVersionField->currentText();
    return settings;
}

QString NSWineskinEngineBuilder::engineName() const
{
    return engineNameForSettings(buildSettings(), NSWineskinEngine::getListOfAvailableEngines());
}

QString NSWineskinEngineBuilder::engineNameForSettings(const BuildSettings &settings,
                                                       const QStringList &availableEngines)
{
    const auto engine = NSWineskinEngine::wineskinEngineOfType(settings.engineType, settings.is64Bit, false, false,
                                                               settings.wineVersion, settings.details,
                                                               availableEngines);
    if (!engine)
        return {};
    const QString name = engine->engineName();
    // The name becomes a file of the engine store and a line of the
    // script's settings: one that couldn't be either is no name.
    if (hasLineBreak(name) || !NSWineskinEngine::wineskinEngineWithString(name))
        return {};
    return name;
}

QString NSWineskinEngineBuilder::configurationText(const BuildSettings &settings, const QString &engineName,
                                                   const QString &engineBaseVersion)
{
    return QStringList{folderPathWithSlash(settings.sourcePath), engineName, settings.configurations,
                       engineBaseVersion, ArchiveTools::sevenZipProgram(), settings.minimumOsVersion}
        .join(QLatin1Char('\n'));
}

bool NSWineskinEngineBuilder::buildEngineWithSettings(const BuildSettings &settings)
{
    const QString baseVersion = ModelServices::currentEngineBaseVersion();
    if (baseVersion.isEmpty()) {
        QRXAlert::showAlertOfType(AlertTypeError, SystemTexts::noEngineBaseError(
            SystemPaths::applicationSupportFolder(QStringLiteral("Wineskin")) + QStringLiteral("/EngineBase")));
        return false;
    }
    if (settings.sourcePath.isEmpty())
        return fail("Select the Wine source folder code before starting the engine building process.");
    // A line break would shift every later line of the script's settings.
    if (hasLineBreak(settings.sourcePath)
        || !QRXFileManager::regularFileExistsAtPath(folderPathWithSlash(settings.sourcePath)
                                                    + QStringLiteral("configure")))
        return fail(kNotASourceFolder);
    if (settings.wineVersion.isEmpty())
        return fail("Specify the Wine engine version.");
    if (NSWineskinEngine::wineskinVersionFromWineskinEngineNameFinal(settings.wineVersion) != settings.wineVersion)
        return fail("Invalid Wine engine version. Trying using only numbers and periods. Informing that it's a "
                    "release candidate (eg. '-rc1') is also valid, but the version is still required.");
    const QString name = engineNameForSettings(settings, NSWineskinEngine::getListOfAvailableEngines());
    if (name.isEmpty())
        return fail("Engine name invalid.");
    if (!NSWineskinEngine::localPathForEngine(name).isNull())
        return fail("There is already an engine with that name in your 'Engines' folder.");

    const QString baseFolder = engineBaseFolder(baseVersion);
    // The script reads whatever the file holds: a settings file it can't
    // have must stop the build here.
    if (const Result<void> written = AtomicFile::writeText(baseFolder + QLatin1Char('/') + kConfigFileName,
                                                           configurationText(settings, name, baseVersion));
        !written) {
        QRXAlert::showAlertOfType(AlertTypeError,
                                  MGLocalized("The engine build settings couldn't be written: %1").arg(written.message()));
        return false;
    }
    const QString terminal = ServiceSettings::terminalProgram();
    if (!QProcess::startDetached(terminal, {QStringLiteral("-e"), baseFolder + QLatin1Char('/') + kBuildScriptName},
                                 baseFolder)) {
        QRXAlert::showAlertOfType(
            AlertTypeError,
            MGLocalized("The terminal program \"%1\" couldn't be started. Set the program to use as \"%2\" in %3.")
                .arg(terminal, ServiceSettings::kTerminalProgram, SystemPaths::userDefaultsFile()));
        return false;
    }
    return true;
}

void NSWineskinEngineBuilder::buildWineskinEngineButtonAction()
{
    m_buildEngineWindow->hide();
    QPointer<NSWineskinEngineBuilder> self = this;
    DispatchQueue::dispatchQueueWithName(
        DispatchQueue::queueLabel(QStringLiteral("buildWineskinEngine")), DispatchQueue::PriorityNormal, false,
        [self, settings = buildSettings()] {
            const bool started = buildEngineWithSettings(settings);
            DispatchQueue::dispatchBlockInMainQueue([self, started] {
                if (self)
                    emit self->buildFinished(started);
            });
        });
}
