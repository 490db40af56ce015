#include "editing/NSAdvancedWSIConfiguration.h"

#include "editing/EditorPages.h"
#include "editing/NSAdvancedDrivesTableView.h"
#include "editing/NSAdvancedEXEsTableView.h"
#include "editing/NSAdvancedExtensionsTableView.h"
#include "editing/NSAdvancedMenubarTableView.h"
#include "editing/NSModalHandOver.h"
#include "model/NSWineskinPortData.h"
#include "platform/Localization.h"
#include "platform/QRXComputerInformation.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

using EditorPages::keepForAMac;
using EditorPages::pageWithButtons;
using EditorPages::smallButton;

} // namespace

NSAdvancedWSIConfiguration::NSAdvancedWSIConfiguration(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(MGLocalized("Advanced"));
    exesTableView = new NSAdvancedEXEsTableView(this);
    drivesTableView = new NSAdvancedDrivesTableView(this);
    extensionsTableView = new NSAdvancedExtensionsTableView(this);
    menubarTableView = new NSAdvancedMenubarTableView(this);

    auto *tabs = new QTabWidget(this);

    QPushButton *addExe = smallButton(MGLocalized("Add"), nullptr);
    QPushButton *removeExe = smallButton(MGLocalized("Remove"), nullptr);
    connect(addExe, &QPushButton::clicked, exesTableView, &NSEditableTableView::addItem);
    connect(removeExe, &QPushButton::clicked, exesTableView, &NSAdvancedEXEsTableView::removeItem);
    tabs->addTab(pageWithButtons(exesTableView, {addExe, removeExe}, exesTableView->detailPane()), MGLocalized("EXEs"));

    QPushButton *addDrive = smallButton(MGLocalized("Add"), nullptr);
    QPushButton *removeDrive = smallButton(MGLocalized("Remove"), nullptr);
    QPushButton *defaultDrives = smallButton(MGLocalized("Default"), nullptr);
    connect(addDrive, &QPushButton::clicked, drivesTableView, &NSEditableTableView::addItem);
    connect(removeDrive, &QPushButton::clicked, drivesTableView, &NSEditableTableView::removeItem);
    connect(defaultDrives, &QPushButton::clicked, drivesTableView, &NSAdvancedDrivesTableView::setDefaultDrives);
    tabs->addTab(pageWithButtons(drivesTableView, {addDrive, removeDrive, defaultDrives}), MGLocalized("Drives"));

    QPushButton *addExtension = smallButton(MGLocalized("Add"), nullptr);
    QPushButton *removeExtension = smallButton(MGLocalized("Remove"), nullptr);
    QPushButton *defaultExtensions = smallButton(MGLocalized("Default"), nullptr);
    connect(addExtension, &QPushButton::clicked, extensionsTableView, &NSEditableTableView::addItem);
    connect(removeExtension, &QPushButton::clicked, extensionsTableView, &NSEditableTableView::removeItem);
    connect(defaultExtensions, &QPushButton::clicked, extensionsTableView,
            &NSAdvancedExtensionsTableView::setDefaultExtensions);
    tabs->addTab(pageWithButtons(extensionsTableView, {addExtension, removeExtension, defaultExtensions}),
                 MGLocalized("File Extensions"));

    QPushButton *addItem = smallButton(MGLocalized("Add"), nullptr);
    QPushButton *removeItem = smallButton(MGLocalized("Remove"), nullptr);
    QPushButton *moveUp = smallButton(MGLocalized("Up"), nullptr);
    QPushButton *moveDown = smallButton(MGLocalized("Down"), nullptr);
    QPushButton *defaultItems = smallButton(MGLocalized("Default"), nullptr);
    connect(addItem, &QPushButton::clicked, menubarTableView, &NSEditableTableView::addItem);
    connect(removeItem, &QPushButton::clicked, menubarTableView, &NSEditableTableView::removeItem);
    connect(moveUp, &QPushButton::clicked, menubarTableView, &NSAdvancedMenubarTableView::moveItemUp);
    connect(moveDown, &QPushButton::clicked, menubarTableView, &NSAdvancedMenubarTableView::moveItemDown);
    connect(defaultItems, &QPushButton::clicked, menubarTableView, &NSAdvancedMenubarTableView::setDefaultMenubarItems);
    tabs->addTab(pageWithButtons(menubarTableView, {addItem, removeItem, moveUp, moveDown, defaultItems}),
                 MGLocalized("Menu Bar"));

    auto *switches = new QWidget;
    auto *grid = new QGridLayout(switches);
    const QList<std::pair<QCheckBox **, const char *>> boxes = {
        {&useMacDriverButton, "Use Mac Driver instead of X11"},
        {&decorateWindowsButton, "Decorate windows"},
        {&useDirect3DBoostButton, "Use Direct3D Boost (CSMT)"},
        {&emulateThreeButtonsMouseButton, "Emulate three buttons mouse"},
        {&optionKeyWorksAsAltButton, "Option key works as Alt"},
        {&closePortNicelyButton, "Close the port nicely"},
        {&singleCpuModeButton, "Single CPU mode"},
        {&decorateWindowWithQuartzButton, "Decorate windows with XQuartz"},
        {&useXQuartzButton, "Use XQuartz"},
        {&maxFiles10240Button, "Raise the open files limit to 10240"},
    };
    int index = 0;
    for (const auto &[box, title] : boxes) {
        *box = new QCheckBox(MGLocalized(title), switches);
        grid->addWidget(*box, index % 5, index / 5);
        ++index;
    }
    tabs->addTab(switches, MGLocalized("Options"));

    finishButton = new QPushButton(MGLocalized("Finish"), this);
    cancelButton = smallButton(MGLocalized("Cancel"), this);
    finishButton->setDefault(true);
    connect(finishButton, &QPushButton::clicked, this, &NSAdvancedWSIConfiguration::finishButtonPressed);
    connect(cancelButton, &QPushButton::clicked, this, &NSAdvancedWSIConfiguration::cancelButtonPressed);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);
    buttons->addWidget(finishButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs, 1);
    layout->addLayout(buttons);
    resize(760, 560);
}

void NSAdvancedWSIConfiguration::configurePortData(NSWineskinPortData &portData, const QString &portPath)
{
    loadInfoFromPortData(portData, portPath);
    NSModalHandOver::runModalInPlaceOfCurrent(*this, [&] {
        if (!m_cancelled)
            saveInfoAtPortData(portData);
    });
}

void NSAdvancedWSIConfiguration::loadInfoFromPortData(const NSWineskinPortData &portData, const QString &)
{
    exesTableView->reloadExesWithNewValue(portData.exes());
    const auto &engine = portData.engine();
    useMacDriverButton->setEnabled(engine && engine->isCompatibleWithMacDriver());
    useDirect3DBoostButton->setEnabled(engine && engine->isCompatibleWithCsmt());
    for (QCheckBox *box : macOnlyButtons())
        keepForAMac(box);
    useMacDriverButton->setChecked(portData.useMacDriver());
    decorateWindowsButton->setChecked(portData.decorateWindows());
    useDirect3DBoostButton->setChecked(portData.useDirect3DBoost());
    emulateThreeButtonsMouseButton->setChecked(portData.emulateThreeButtonsMouse());
    optionKeyWorksAsAltButton->setChecked(portData.optionKeyWorksAsAlt());
    closePortNicelyButton->setChecked(portData.closePortNicely());
    singleCpuModeButton->setChecked(portData.singleCpuMode());
    decorateWindowWithQuartzButton->setChecked(portData.decorateWindowWithQuartz());
    useXQuartzButton->setChecked(portData.useXQuartz());
    maxFiles10240Button->setChecked(portData.maxFiles10240());
    drivesTableView->reloadDrivesWithNewValue(portData.drives());
    menubarTableView->reloadMenubarWithNewValue(portData.portMenu());
    extensionsTableView->reloadExtensionsWithNewValue(portData.supportedExtensions());
}

void NSAdvancedWSIConfiguration::saveInfoAtPortData(NSWineskinPortData &portData)
{
    portData.setExes(exesTableView->exesWithActualValue());
    // Off a Mac these switches can't be changed: the description keeps what it
    // had, for a Mac to use.
    const bool mac = QRXComputerInformation::isMac();
    if (mac)
        portData.setUseMacDriver(useMacDriverButton->isChecked());
    portData.setDecorateWindows(decorateWindowsButton->isChecked());
    portData.setUseDirect3DBoost(useDirect3DBoostButton->isChecked());
    portData.setEmulateThreeButtonsMouse(emulateThreeButtonsMouseButton->isChecked());
    if (mac)
        portData.setOptionKeyWorksAsAlt(optionKeyWorksAsAltButton->isChecked());
    portData.setClosePortNicely(closePortNicelyButton->isChecked());
    portData.setSingleCpuMode(singleCpuModeButton->isChecked());
    if (mac) {
        portData.setDecorateWindowWithQuartz(decorateWindowWithQuartzButton->isChecked());
        portData.setUseXQuartz(useXQuartzButton->isChecked());
    }
    portData.setMaxFiles10240(maxFiles10240Button->isChecked());
    portData.setDrives(drivesTableView->drivesWithActualValue());
    portData.setPortMenu(menubarTableView->menubarWithActualValue());
    portData.setSupportedExtensions(extensionsTableView->extensionsWithActualValue());
}

QList<QCheckBox *> NSAdvancedWSIConfiguration::macOnlyButtons() const
{
    return {useMacDriverButton, optionKeyWorksAsAltButton, decorateWindowWithQuartzButton, useXQuartzButton};
}

void NSAdvancedWSIConfiguration::finishButtonPressed()
{
    m_cancelled = false;
    hide();
    done(QDialog::Accepted);
}

void NSAdvancedWSIConfiguration::cancelButtonPressed()
{
    m_cancelled = true;
    hide();
    done(QDialog::Rejected);
}

void NSAdvancedWSIConfiguration::reject()
{
    // Escape and the close box end the run as Cancel does.
    cancelButtonPressed();
}
