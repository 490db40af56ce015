#include "editing/NSPropertiesWindow.h"

#include "editing/EditorPages.h"
#include "editing/NSDropIconView.h"
#include "editing/NSFunctionalTextButtons.h"
#include "editing/NSFunctionalTextView.h"
#include "editing/NSIconStyleWindow.h"
#include "model/NSExeSelection.h"
#include "model/NSPathUtilities.h"
#include "model/NSPortDataLoader.h"
#include "model/NSPortManager.h"
#include "model/NSWineRegistry.h"
#include "model/NSWineskinEngine.h"
#include "model/NSWineskinPortData.h"
#include "model/NSWineskinPortDataWriter.h"
#include "model/WrapperCatalogueDescription.h"
#include "model/WrapperInputCheck.h"
#include "model/WrapperLauncherRun.h"
#include "model/WrapperSettingsKeys.h"
#include "platform/AtomicFile.h"
#include "platform/Localization.h"
#include "platform/NSImageOthers.h"
#include "platform/QRXAlert.h"
#include "platform/QRXAttributedString.h"
#include "platform/QRXComputerInformation.h"
#include "platform/QRXFileManager.h"
#include "platform/QRXFilePanel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QVBoxLayout>

using namespace WrapperSettingsKeys;

namespace {

const QString kDescriptionKey = QStringLiteral("Description");
const QString kDefaultVersion = QStringLiteral("1.0");

const QString kShowSystray = QStringLiteral("ShowSystray");
const QString kRetinaMode = QStringLiteral("RetinaMode");
const QString kMacDriverHeader = QStringLiteral("[Software\\\\Wine\\\\Mac Driver]");
const QString kFontSubstitutesHeader = QStringLiteral("[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\\\\FontSubstitutes]");
const QString kHardwareFontsHeader = QStringLiteral("[System\\\\CurrentControlSet\\\\Hardware Profiles\\\\Current\\\\Software\\\\Fonts]");
const QString kUserFontsHeader = QStringLiteral("[Software\\\\Wine\\\\Fonts]");
const QString kShellDlg = QStringLiteral("MS Shell Dlg");
const QString kShellDlg2 = QStringLiteral("MS Shell Dlg 2");
const QString kLogPixels = QStringLiteral("LogPixels");
const QString kHelveticaNeue = QStringLiteral("Helvetica Neue Medium");
const QString kTahoma = QStringLiteral("Tahoma");
// 105 and 96 dots per inch.
const QString kLargeLogPixels = QStringLiteral("dword:00000069");
const QString kStandardLogPixels = QStringLiteral("dword:00000060");

QString quoted(const QString &value)
{
    return QLatin1Char('"') + value + QLatin1Char('"');
}

QString yesOrNo(bool on)
{
    return quoted(on ? QStringLiteral("Y") : QStringLiteral("N"));
}

QString text(const QVariant &value)
{
    return NSWineskinPortData::stringWithObject(value);
}

// The string value of a registry entry; null without a registry or a value.
QString registryString(NSWineRegistry *registry, const QString &key, const QString &header)
{
    return registry ? registry->getStringValueForKey(key, header) : QString();
}

// Reloads the registry, applies the sections' values and writes it back;
// false when any of that failed, the file then left as it was.
bool editRegistry(NSWineRegistry *registry, const QList<QPair<QString, QVariantMap>> &sections)
{
    if (!registry || !registry->reloadContents())
        return false;
    for (const auto &[header, values] : sections) {
        if (!registry->setValues(values, header))
            return false;
    }
    return registry->synchronize();
}

// Whether a Windows path begins with a drive letter and a colon.
bool hasDriveLetter(const QString &windowsPath)
{
    return windowsPath.size() >= 2 && windowsPath.at(0).isLetter() && windowsPath.at(0).unicode() < 128
        && windowsPath.at(1) == QLatin1Char(':');
}

QString nameWithoutExtension(const QString &bundlePath)
{
    return QFileInfo(bundlePath).completeBaseName();
}

}

NSPropertiesWindow::NSPropertiesWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setWindowTitle(MGLocalized("Properties"));

    m_nameField = new QLineEdit(this);
    m_versionField = new QLineEdit(this);
    m_runField = new QLineEdit(this);
    m_runButton = new QPushButton(MGLocalized("Browse..."), this);
    auto *iconButton = new QPushButton(MGLocalized("Change Icon..."), this);

    m_iconStyleWindow = new NSIconStyleWindow(this);
    m_imageField = new NSDropIconView(this);
    m_imageField->setFixedSize(128, 128);
    m_imageField->setSquareImage(true);
    m_imageField->setCanClear(true);
    m_imageField->setIconStyleWindow(m_iconStyleWindow);
    auto *saveOptions = new QWidget(this);
    saveOptions->hide();
    auto *formats = new QComboBox(saveOptions);
    formats->addItems({QStringLiteral("PNG"), QStringLiteral("ICNS"), QStringLiteral("JPEG"), QStringLiteral("BMP"),
                       QStringLiteral("TIFF")});
    auto *saveOptionsLayout = new QHBoxLayout(saveOptions);
    saveOptionsLayout->addWidget(new QLabel(MGLocalized("Format:"), saveOptions));
    saveOptionsLayout->addWidget(formats);
    m_imageField->setSaveIconView(saveOptions, formats);

    m_wineSystemTrayField = new QCheckBox(MGLocalized("Wine system tray"), this);
    m_helveticaNeueField = new QCheckBox(MGLocalized("Use Helvetica Neue as the interface font"), this);
    m_highQualityModeCheckBox = new QCheckBox(MGLocalized("High quality (Retina) mode"), this);
    m_fnToggleField = new QCheckBox(MGLocalized("Use F1-F12 keys as standard function keys while running"), this);

    m_fullResolutionModeButton = new QRadioButton(MGLocalized("Full resolution"), this);
    m_windowedModeButton = new QRadioButton(MGLocalized("Windowed"), this);
    m_defaultModeButton = new QRadioButton(MGLocalized("Default"), this);
    m_windowModeGroup = new QButtonGroup(this);
    m_windowModeGroup->addButton(m_fullResolutionModeButton, FullResolutionWindowType);
    m_windowModeGroup->addButton(m_windowedModeButton, WindowedWindowType);
    m_windowModeGroup->addButton(m_defaultModeButton, DefaultWindowType);
    m_defaultModeButton->setChecked(true);

    m_descriptionField = new NSFunctionalTextView(this);
    m_descriptionField->setMinimumHeight(140);

    auto *descriptionButtons =
        new NSFunctionalTextButtons(m_descriptionField, NSFunctionalTextButtons::WithoutKeySymbols, this);

    auto *apply = new QPushButton(MGLocalized("Apply"), this);
    auto *cancel = new QPushButton(MGLocalized("Cancel"), this);
    apply->setDefault(true);

    auto *runRow = new QHBoxLayout;
    runRow->addWidget(m_runField, 1);
    runRow->addWidget(m_runButton);
    auto *form = new QFormLayout;
    form->addRow(MGLocalized("Name:"), m_nameField);
    form->addRow(MGLocalized("Version:"), m_versionField);
    form->addRow(MGLocalized("Run path:"), runRow);

    auto *iconColumn = new QVBoxLayout;
    iconColumn->addWidget(m_imageField, 0, Qt::AlignHCenter);
    iconColumn->addWidget(iconButton);
    iconColumn->addStretch();
    auto *top = new QHBoxLayout;
    top->addLayout(iconColumn);
    top->addLayout(form, 1);

    auto *switches = new QGroupBox(MGLocalized("Options"), this);
    auto *switchesLayout = new QVBoxLayout(switches);
    for (QCheckBox *box : {m_wineSystemTrayField, m_helveticaNeueField, m_highQualityModeCheckBox, m_fnToggleField})
        switchesLayout->addWidget(box);
    auto *modes = new QGroupBox(MGLocalized("Window mode"), this);
    auto *modesLayout = new QVBoxLayout(modes);
    for (QRadioButton *button : {m_fullResolutionModeButton, m_windowedModeButton, m_defaultModeButton})
        modesLayout->addWidget(button);
    auto *options = new QHBoxLayout;
    options->addWidget(switches, 2);
    options->addWidget(modes, 1);

    auto *styles = new QHBoxLayout;
    styles->addWidget(new QLabel(MGLocalized("Description:"), this));
    styles->addStretch();
    styles->addWidget(descriptionButtons);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(apply);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(options);
    layout->addLayout(styles);
    layout->addWidget(m_descriptionField, 1);
    layout->addLayout(buttons);
    resize(620, 560);

    connect(m_windowModeGroup, &QButtonGroup::idClicked, this, &NSPropertiesWindow::changeWindowMode);
    connect(m_runButton, &QPushButton::clicked, this, &NSPropertiesWindow::searchNewRunPath);
    connect(iconButton, &QPushButton::clicked, this, &NSPropertiesWindow::searchNewIcon);
    connect(apply, &QPushButton::clicked, this, &NSPropertiesWindow::applyButton);
    connect(cancel, &QPushButton::clicked, this, &NSPropertiesWindow::cancelButton);
}

NSPropertiesWindow::~NSPropertiesWindow() = default;

QString NSPropertiesWindow::mainWrapperPath() const
{
    return m_isWineskinCustomEXE ? QFileInfo(m_wrapperPath).absolutePath() : m_wrapperPath;
}

bool NSPropertiesWindow::isAcceptableName(const QString &name)
{
    return WrapperInputCheck::isSafeFileName(name) && !name.startsWith(QLatin1Char('.'));
}

int NSPropertiesWindow::actualWindowType() const
{
    if (m_fullResolutionModeButton->isChecked())
        return FullResolutionWindowType;
    if (m_windowedModeButton->isChecked())
        return WindowedWindowType;
    return DefaultWindowType;
}

void NSPropertiesWindow::setWindowType(int type)
{
    m_fullResolutionModeButton->setChecked(type == FullResolutionWindowType);
    m_windowedModeButton->setChecked(type == WindowedWindowType);
    m_defaultModeButton->setChecked(type == DefaultWindowType);
}

void NSPropertiesWindow::changeWindowMode(int tag)
{
    setWindowType(tag);
}

void NSPropertiesWindow::loadDataFromWrapperAtPath(const QString &path)
{
    m_wrapperPath = path;
    const auto port = NSPortManager::managerForPortAtPath(path);
    if (!port)
        return;
    m_isWineskinWrapper = port->isWineskinWrapper();
    m_isWineskinCustomEXE = port->isWineskinCustomEXE();
    m_isBoxerWrapper = port->isBoxerWrapper();

    QString name = m_isWineskinWrapper ? text(port->plistObjectForKey(bundleName)) : QString();
    if (name.isEmpty())
        name = nameWithoutExtension(path);
    m_nameField->setText(name);
    const QString version = text(port->plistObjectForKey(bundleShortVersion));
    m_versionField->setText(version.isNull() ? kDefaultVersion : version);

    if (m_isBoxerWrapper) {
        const QImage custom = QRXFileManager::customIconForPath(path);
        m_imageField->setImage(custom.isNull() ? NSImageOthers::applicationGenericIcon() : custom);
    } else {
        m_imageField->setImage(NSPortDataLoader::getIconImageAtPort(path));
    }
    m_originalIconSerial = m_imageField->imageSerial();

    const bool wineskin = m_isWineskinWrapper || m_isWineskinCustomEXE;
    for (QWidget *control : std::initializer_list<QWidget *>{m_wineSystemTrayField, m_helveticaNeueField,
                                                            m_highQualityModeCheckBox, m_fullResolutionModeButton,
                                                            m_windowedModeButton, m_defaultModeButton})
        control->setEnabled(wineskin);
    m_wineSystemTrayOriginalValue = true;
    m_helveticaNeueOriginalValue = false;
    m_highQualityModeOriginalValue = false;
    m_windowTypeOriginalValue = DefaultWindowType;
    if (wineskin) {
        const auto wrapper = NSPortManager::managerForWrapperAtPath(mainWrapperPath());
        m_runField->setEnabled(true);
        loadGameRunPathFromPort(*port);
        NSWineRegistry *user = wrapper ? wrapper->prefix().userRegistry() : nullptr;
        NSWineRegistry *system = wrapper ? wrapper->prefix().systemRegistry() : nullptr;
        if (user)
            (void)user->reloadContents();
        if (system)
            (void)system->reloadContents();

        m_wineSystemTrayOriginalValue = registryString(user, kShowSystray, x11DriverHeader) != QLatin1String("N");
        const QString retina = registryString(user, kRetinaMode, kMacDriverHeader);
        m_highQualityModeOriginalValue = !retina.isNull() && retina != QLatin1String("N");
        m_helveticaNeueOriginalValue = registryString(system, kShellDlg, kFontSubstitutesHeader) == kHelveticaNeue;

        const auto engine = NSWineskinEngine::wineskinEngineOfPortAtPath(mainWrapperPath());
        const bool macDriver = wrapper && NSPortDataLoader::macDriverIsEnabledAtPort(*wrapper, engine);
        m_highQualityModeCheckBox->setEnabled(macDriver && engine && engine->isCompatibleWithHighQualityMode());
        // Ports run with X11 off a Mac, where the window modes always apply.
        for (QRadioButton *button : {m_fullResolutionModeButton, m_windowedModeButton, m_defaultModeButton})
            button->setEnabled(!macDriver || !QRXComputerInformation::isMac());

        if (port->plistObjectForKey(originalResolution).isValid())
            m_windowTypeOriginalValue = NSWineskinPortData::boolWithObject(port->plistObjectForKey(fullscreen))
                ? FullResolutionWindowType
                : WindowedWindowType;
    } else {
        m_runField->clear();
        m_runField->setEnabled(false);
    }
    m_runButton->setEnabled(m_runField->isEnabled());
    m_wineSystemTrayField->setChecked(m_wineSystemTrayOriginalValue);
    m_highQualityModeCheckBox->setChecked(m_highQualityModeOriginalValue);
    m_helveticaNeueField->setChecked(m_helveticaNeueOriginalValue);
    setWindowType(m_windowTypeOriginalValue);

    m_fnToggleField->setEnabled(!m_isBoxerWrapper);
    m_fnToggleField->setChecked(!m_isBoxerWrapper
                                && NSWineskinPortData::boolWithObject(port->plistObjectForKey(fnToggleEnabled)));
    for (QWidget *control : std::initializer_list<QWidget *>{m_highQualityModeCheckBox, m_fnToggleField,
                                                            m_helveticaNeueField})
        EditorPages::keepForAMac(control);

    setDescriptionText(NSWineskinPortData::descriptionWithObject(
        WrapperCatalogueDescription::descriptionOfPortAtPath(path).value(kDescriptionKey)));

    for (QLineEdit *field : {m_nameField, m_versionField, m_runField})
        field->setCursorPosition(field->text().size());
    m_descriptionField->moveCursor(QTextCursor::End);
}

void NSPropertiesWindow::loadGameRunPathFromPort(const NSPortManager &port)
{
    const QString program = text(port.plistObjectForKey(programNameAndPath));
    if (program.isNull()) {
        m_runField->clear();
        m_runField->setEnabled(false);
        return;
    }
    QString runText = QStringLiteral("\"C:") + QString(program).replace(QLatin1Char('/'), QLatin1Char('\\'))
        + QLatin1Char('"');
    const QString flags = text(port.plistObjectForKey(programFlags));
    if (!flags.isNull())
        runText += QLatin1Char(' ') + flags;
    m_runField->setText(runText);
}

void NSPropertiesWindow::setDescriptionText(const QString &html)
{
    m_descriptionField->clear();
    if (html.isEmpty())
        return;
    QRXAttributedString description = QRXAttributedString::initWithHTMLString(html);
    description.setTextJustified();
    description.setFontColor(palette().color(QPalette::Text));
    m_descriptionField->setHtml(description.htmlString());
}

void NSPropertiesWindow::searchNewRunPath()
{
    if (!m_runField->isEnabled())
        return;
    QRXFilePanelRequest panel;
    panel.title = MGLocalized("Select the new main EXE");
    panel.allowsMultipleSelection = false;
    panel.canChooseFiles = true;
    panel.canChooseDirectories = true;
    panel.treatsPackagesAsDirectories = true;
    panel.allowedFileTypes = {QStringLiteral("exe"), QStringLiteral("EXE"), QStringLiteral("bat"), QStringLiteral("BAT"),
                              QStringLiteral("msi"), QStringLiteral("MSI"), QStringLiteral("lnk"), QStringLiteral("LNK"),
                              QStringLiteral("inf"), QStringLiteral("INF"), QStringLiteral("appref-ms"),
                              QStringLiteral("desktop"), QStringLiteral("url")};
    const QString driveC = NSPathUtilities::getMacPathForWindowsDrive(QLatin1Char('C'), mainWrapperPath());
    if (!driveC.isEmpty())
        panel.directory = driveC;
    const QStringList chosen = QRXFilePanel::runBackgroundThreadModalWithOpenPanel(panel);
    if (chosen.isEmpty())
        return;
    const QString runPath = NSExeSelection::selectAsMainExe(chosen.first(), mainWrapperPath());
    if (!runPath.isEmpty())
        m_runField->setText(runPath);
}

void NSPropertiesWindow::searchNewIcon()
{
    QRXFilePanelRequest panel;
    panel.title = MGLocalized("Select the new icon of the app");
    panel.allowsMultipleSelection = false;
    panel.canChooseFiles = true;
    panel.canChooseDirectories = true;
    panel.treatsPackagesAsDirectories = false;
    // Only what the well can read: any other file would only empty it.
    panel.allowedFileTypes = NSDropIconView::imageFileTypes();
    const QStringList chosen = QRXFilePanel::runBackgroundThreadModalWithOpenPanel(panel);
    if (!chosen.isEmpty())
        m_imageField->loadIconFromFile(chosen.first());
}

void NSPropertiesWindow::applyButton()
{
    if (saveDataToWrapper() || isAcceptableName(m_nameField->text()))
        cancelButton();
}

void NSPropertiesWindow::cancelButton()
{
    hide();
}

bool NSPropertiesWindow::saveDataToWrapper()
{
    const QString name = m_nameField->text();
    // The name becomes a bundle's and a batch file's name: one file name,
    // whatever was typed.
    if (!isAcceptableName(name)) {
        QRXAlert::showAlertOfType(2, MGLocalized("The name \"%1\" can't be used: a name must be one file name, without \"/\" and not beginning with \".\".").arg(name));
        return false;
    }
    bool written = true;
    const auto port = NSPortManager::managerForPortAtPath(m_wrapperPath);
    if (!port)
        return false;

    if (m_imageField->imageSerial() != m_originalIconSerial)
        written = saveIconWithImage(m_imageField->image()) && written;

    const bool wineskin = m_isWineskinWrapper || m_isWineskinCustomEXE;
    if (wineskin)
        written = saveRunPath(m_runField->text(), *port) && written;

    QString targetPath = port->path();
    if (m_isWineskinCustomEXE || m_isBoxerWrapper)
        targetPath = QFileInfo(port->path()).absolutePath() + QLatin1Char('/') + name + QLatin1Char('.')
            + (m_isBoxerWrapper ? QStringLiteral("boxer") : QStringLiteral("app"));

    if (!m_isBoxerWrapper) {
        port->setPlistObject(name, bundleName);
        port->setPlistObject(m_versionField->text(), bundleShortVersion);
        // Off a Mac the switch can't be changed: the stored value stays for a Mac.
        if (QRXComputerInformation::isMac())
            port->setPlistObject(plistBoolean(m_fnToggleField->isChecked()), fnToggleEnabled);
        written = port->synchronizePlist() && written;
    }

    if (wineskin) {
        const auto screen = m_isWineskinCustomEXE ? NSPortManager::managerForCustomExeAtPath(port->path())
                                                  : NSPortManager::managerForWrapperAtPath(port->path());
        if (screen && actualWindowType() != m_windowTypeOriginalValue) {
            saveWindowTypeAtPort(*screen);
            written = screen->synchronizePlist() && written;
        }
        const auto wrapper = NSPortManager::managerForWrapperAtPath(port->mainPortPath());
        if (wrapper) {
            written = saveWineSystemTrayAtPort(*wrapper) && written;
            written = saveHelveticaNeueFontAtPort(*wrapper) && written;
            written = saveHighQualityModeAtPort(*wrapper) && written;
        }
    }

    written = saveDescriptionAtPath(port->path()) && written;

    const QString oldPath = port->path();
    bool moveFailed = false;
    const QString newPath = renamedBundle(oldPath, targetPath, &moveFailed);
    if (!written)
        QRXAlert::showAlertOfType(2, MGLocalized("Some of the properties couldn't be saved in the port."));
    emit portSaved(oldPath, newPath, m_isWineskinCustomEXE);
    if (newPath != oldPath)
        m_wrapperPath = newPath;
    return written && !moveFailed;
}

QString NSPropertiesWindow::renamedBundle(const QString &path, const QString &targetPath, bool *failed)
{
    if (targetPath == path)
        return path;
    const QFileInfo target(targetPath);
    if (target.exists() || target.isSymLink()) {
        QRXAlert::showAlertOfType(2, MGLocalized("There is already an app with that name in the same folder! The app couldn't be renamed!"));
        *failed = true;
        return path;
    }
    if (const Result<void> moved = QRXFileManager::moveItemAtPath(path, targetPath); !moved) {
        QRXAlert::showAlertOfType(2, MGLocalized("The app couldn't be renamed: %1").arg(moved.message()));
        *failed = true;
        return path;
    }
    if (m_isWineskinCustomEXE && !moveAliasOfCustomExe(path, targetPath)) {
        QRXAlert::showAlertOfType(2, MGLocalized("The link beside the wrapper to \"%1\" couldn't be renamed.").arg(QFileInfo(targetPath).fileName()));
        *failed = true;
    }
    return targetPath;
}

bool NSPropertiesWindow::moveAliasOfCustomExe(const QString &oldPath, const QString &newPath)
{
    // The link the wrapper's writer put beside the wrapper follows the
    // bundle; any other item of that name is the user's own and stays.
    const QFileInfo wrapper(QFileInfo(oldPath).absolutePath());
    const QString oldAlias = wrapper.absolutePath() + QLatin1Char('/') + QFileInfo(oldPath).fileName();
    const QString oldTarget = wrapper.fileName() + QLatin1Char('/') + QFileInfo(oldPath).fileName();
    if (!QRXFileManager::symbolicLinkExistsAtPath(oldAlias)
        || QRXFileManager::destinationOfSymbolicLinkAtPath(oldAlias) != oldTarget)
        return true;
    return QFile::remove(oldAlias) && NSWineskinPortDataWriter::createAliasToCustomEXE(newPath, wrapper.absoluteFilePath());
}

bool NSPropertiesWindow::saveIconWithImage(const QImage &givenImage)
{
    QImage image = givenImage;
    if (image.isNull()) {
        image = QImage(512, 512, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
    }
    if (m_isBoxerWrapper)
        return QRXFileManager::setCustomIconForPath(image, m_wrapperPath);
    const auto port = NSPortManager::managerForWrapperAtPath(m_wrapperPath);
    return port && port->icon().setIconWithImage(image);
}

bool NSPropertiesWindow::saveRunPath(const QString &runText, NSPortManager &port)
{
    // A port whose main program was never set keeps it unset rather than
    // naming a batch file that starts nothing.
    if (runText.trimmed().isEmpty())
        return true;
    const QString program = NSPathUtilities::getFileNameOfWindowsPath(runText);
    const QString flags = NSPathUtilities::getFlagsOfWindowsPath(runText);
    if (program.toLower().startsWith(QLatin1String("c:"))) {
        port.setPlistObject(program.mid(program.indexOf(QLatin1Char(':')) + 1), programNameAndPath);
        port.setPlistObject(program.toLower().endsWith(QLatin1String(".exe")) ? 0 : 1, useStartExe);
        port.setPlistObject(flags, programFlags);
        return port.synchronizePlist();
    }

    // Another drive, or no path at all: a batch file at the top of drive C
    // starts it. A path on a drive is written in the launcher's own form, so
    // the settings reader and the launcher read the program and flags back;
    // anything else is written as it was typed.
    const QString launcher = QStringLiteral("/exec%1.bat").arg(m_nameField->text());
    const QString file = NSPathUtilities::getMacPathForWindowsPath(QStringLiteral("C:") + launcher, port.mainPortPath());
    QString batchText = runText.trimmed();
    if (hasDriveLetter(program)) {
        if (const auto line = WrapperLauncherRun::batchLauncherLine(program, flags))
            batchText = *line;
    }
    if (batchText.contains(QLatin1Char('\n')) || batchText.contains(QLatin1Char('\r'))
        || !WrapperInputCheck::isPrintableAscii(batchText)) {
        QRXAlert::showAlertOfType(2, MGLocalized("The run path can't be saved: a batch file holds one line of plain ASCII text."));
        return false;
    }
    // The alert says what failed in the window's own words; the file's reason isn't shown.
    if (file.isEmpty() || !AtomicFile::writeAsciiText(file, batchText).ok()) {
        QRXAlert::showAlertOfType(2, MGLocalized("The run path can't be saved: its batch file couldn't be written on drive C."));
        return false;
    }
    port.setPlistObject(1, useStartExe);
    port.setPlistObject(QStringLiteral(""), programFlags);
    port.setPlistObject(launcher, programNameAndPath);
    return port.synchronizePlist();
}

bool NSPropertiesWindow::saveWineSystemTrayAtPort(NSPortManager &port)
{
    const bool on = m_wineSystemTrayField->isChecked();
    if (on == m_wineSystemTrayOriginalValue)
        return true;
    return editRegistry(port.prefix().userRegistry(), {{x11DriverHeader, {{kShowSystray, yesOrNo(on)}}}});
}

bool NSPropertiesWindow::saveHighQualityModeAtPort(NSPortManager &port)
{
    const bool on = m_highQualityModeCheckBox->isChecked();
    if (on == m_highQualityModeOriginalValue)
        return true;
    return editRegistry(port.prefix().userRegistry(), {{kMacDriverHeader, {{kRetinaMode, yesOrNo(on)}}}});
}

bool NSPropertiesWindow::saveHelveticaNeueFontAtPort(NSPortManager &port)
{
    const bool on = m_helveticaNeueField->isChecked();
    if (on == m_helveticaNeueOriginalValue)
        return true;
    const QString font = quoted(on ? kHelveticaNeue : kTahoma);
    const QString logPixels = on ? kLargeLogPixels : kStandardLogPixels;
    const bool system = editRegistry(port.prefix().systemRegistry(), {{kFontSubstitutesHeader, {{kShellDlg, font}, {kShellDlg2, font}}},
                                                                      {kHardwareFontsHeader, {{kLogPixels, logPixels}}}});
    return editRegistry(port.prefix().userRegistry(), {{kUserFontsHeader, {{kLogPixels, logPixels}}}}) && system;
}

void NSPropertiesWindow::saveWindowTypeAtPort(NSPortManager &port)
{
    const int current = actualWindowType();
    const int atLoad = m_windowTypeOriginalValue;
    if (current == atLoad)
        return;
    if (current == DefaultWindowType)
        saveOriginalResolutionAtPort(port);
    else if (atLoad == DefaultWindowType)
        saveFakeResolutionAtPort(port, current == FullResolutionWindowType ? 1 : 0);
    else
        switchFakeResolutionAtPort(port);
}

void NSPropertiesWindow::saveFakeResolutionAtPort(NSPortManager &port, int fullscreenValue)
{
    const bool automatic = NSWineskinPortData::boolWithObject(port.plistObjectForKey(useRandR));
    const bool wasFullscreen = NSWineskinPortData::boolWithObject(port.plistObjectForKey(fullscreen));
    const QString current = text(port.plistObjectForKey(resolution));
    NSPortDataLoader::getValuesFromResolutionString(
        current.isNull() ? QString() : current,
        [&](bool virtualDesktop, const QString &size, int depth, int sleep) {
            port.setPlistObject(NSWineskinPortDataWriter::getResolutionStringWithValuesWithAutomatic(
                                    automatic, wasFullscreen, virtualDesktop, size, depth, sleep),
                                originalResolution);
            port.setPlistObject(0, useRandR);
            port.setPlistObject(fullscreenValue, fullscreen);
            port.setPlistObject(NSWineskinPortDataWriter::getResolutionStringWithValuesVirtualDesktop(false, QString(), depth, sleep),
                                resolution);
        });
}

void NSPropertiesWindow::saveOriginalResolutionAtPort(NSPortManager &port)
{
    const QString original = text(port.plistObjectForKey(originalResolution));
    NSPortDataLoader::getValuesFromOriginalResolutionString(
        original.isNull() ? QString() : original,
        [&](bool automatic, bool wasFullscreen, bool virtualDesktop, const QString &size, int depth, int sleep) {
            port.setPlistObject(plistBoolean(automatic), useRandR);
            port.setPlistObject(plistBoolean(wasFullscreen), fullscreen);
            port.setPlistObject(NSWineskinPortDataWriter::getResolutionStringWithValuesVirtualDesktop(virtualDesktop, size, depth, sleep),
                                resolution);
            port.setPlistObject(QVariant(), originalResolution);
        });
}

void NSPropertiesWindow::switchFakeResolutionAtPort(NSPortManager &port)
{
    port.setPlistObject(plistBoolean(!NSWineskinPortData::boolWithObject(port.plistObjectForKey(fullscreen))), fullscreen);
}

bool NSPropertiesWindow::saveDescriptionAtPath(const QString &path)
{
    QRXAttributedString description = QRXAttributedString::initWithHTMLString(m_descriptionField->toHtml());
    description.setFontColor(Qt::white);
    QVariantMap contents = WrapperCatalogueDescription::descriptionOfPortAtPath(path);
    contents.insert(kDescriptionKey, description.htmlString());
    return WrapperCatalogueDescription::setDescription(contents, path);
}
