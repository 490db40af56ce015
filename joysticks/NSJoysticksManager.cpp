#include "joysticks/NSJoysticksManager.h"

#include "joysticks/NSJoystickComponentsManager.h"
#include "joysticks/NSJoystickMappingManager.h"
#include "model/NSPortManager.h"
#include "platform/Localization.h"
#include "platform/NSNotificationCenter.h"
#include "platform/NotificationNames.h"
#include "platform/PropertyList.h"

#include <QFileInfo>
#include <QAbstractItemDelegate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMutexLocker>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The device whose name is being edited in a device table, from the start of
// the edit to its end.
QString &editedDeviceIdentifier()
{
    static QString identifier;
    return identifier;
}

QWidget *makeTableWindow(const QString &title, QLabel **ownerTitle, QWidget *table, const std::function<void()> &close)
{
    auto *window = new QWidget(nullptr, Qt::Window);
    window->setWindowTitle(title);
    auto *layout = new QVBoxLayout(window);
    *ownerTitle = new QLabel(window);
    QFont font = (*ownerTitle)->font();
    font.setBold(true);
    (*ownerTitle)->setFont(font);
    layout->addWidget(*ownerTitle);
    table->setParent(window);
    layout->addWidget(table);
    auto *closeButton = new QPushButton(MGLocalized("Close"), window);
    QObject::connect(closeButton, &QPushButton::clicked, window, close);
    layout->addWidget(closeButton, 0, Qt::AlignRight);
    window->resize(460, 420);
    return window;
}

} // namespace

NSJoysticksManager::NSJoysticksManager(QObject *parent)
    : QObject(parent)
{
    m_window = new QWidget(nullptr, Qt::Window);
    m_window->setWindowTitle(MGLocalized("Joysticks"));
    auto *layout = new QVBoxLayout(m_window);
    m_joystickTable = new QTableWidget(0, 1, m_window);
    m_joystickTable->setHorizontalHeaderLabels({MGLocalized("Joystick")});
    m_joystickTable->horizontalHeader()->setStretchLastSection(true);
    m_joystickTable->verticalHeader()->hide();
    m_joystickTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_joystickTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_joystickTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_joystickTable);
    m_noControllerNote = new QLabel(MGLocalized("No controller is connected. Connect one to name its controls and map them."),
                                    m_window);
    m_noControllerNote->setWordWrap(true);
    m_noControllerNote->hide();
    layout->addWidget(m_noControllerNote);
    m_reportAccessNote = new QLabel(m_window);
    m_reportAccessNote->setWordWrap(true);
    m_reportAccessNote->hide();
    layout->addWidget(m_reportAccessNote);
    auto *buttons = new QHBoxLayout;
    m_renameButton = new QPushButton(MGLocalized("Name Controls"), m_window);
    m_mappingButton = new QPushButton(MGLocalized("Configure Mapping"), m_window);
    auto *closeButton = new QPushButton(MGLocalized("Close"), m_window);
    buttons->addWidget(m_renameButton);
    buttons->addWidget(m_mappingButton);
    buttons->addStretch();
    buttons->addWidget(closeButton);
    layout->addLayout(buttons);
    m_window->resize(420, 320);
    connect(m_renameButton, &QPushButton::clicked, this, &NSJoysticksManager::renameControls);
    connect(m_mappingButton, &QPushButton::clicked, this, &NSJoysticksManager::configureJoystickMapping);
    updateControllerButtons();
    connect(closeButton, &QPushButton::clicked, this, &NSJoysticksManager::hideJoysticksManager);
    connect(m_joystickTable, &QTableWidget::itemSelectionChanged, this, &NSJoysticksManager::selectionDidChange);
    connect(m_joystickTable, &QTableWidget::itemDoubleClicked, this, [this](QTableWidgetItem *item) {
        if (shouldEditDeviceAtRow(item->row()))
            m_joystickTable->editItem(item);
    });
    connect(m_joystickTable, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!m_reloading)
            setNameOfDevice(item->text(), item->row());
    });
    // An edit given up (Escape, or the name left as it was) stores nothing,
    // but the table must follow the devices again.
    connect(m_joystickTable->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        if (!m_refreshing) {
            editedDeviceIdentifier().clear();
            startTableRefreshing();
        }
    });

    m_componentsTable = new NSJoystickComponentsManager;
    m_componentsWindow = makeTableWindow(MGLocalized("Joystick Controls"), &m_componentsOwnerTitle, m_componentsTable,
                                         [this] { m_componentsTable->closeTableWindow(); });
    m_mappingTable = new NSJoystickMappingManager;
    m_mappingWindow = makeTableWindow(MGLocalized("Joystick Mapping"), &m_mappingOwnerTitle, m_mappingTable,
                                      [this] { m_mappingTable->closeTableWindow(); });
    m_mappingWindow->resize(560, 460);

    startTableRefreshing();
}

NSJoysticksManager::~NSJoysticksManager()
{
    stopTableRefreshing();
    QRXJoystickObserver &observer = QRXJoystickObserver::sharedObserver();
    if (observer.actionDelegate() == this || observer.actionDelegate() == m_componentsTable)
        observer.setActionDelegate(nullptr);
    stopJoysticksMapping();
    delete m_componentsWindow;
    delete m_mappingWindow;
    delete m_window;
}

void NSJoysticksManager::showJoysticksManagerForPort(const std::shared_ptr<NSPortManager> &portManager)
{
    m_portManager = portManager;
    QRXJoystickObserver::sharedObserver().setActionDelegate(this);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void NSJoysticksManager::hideJoysticksManager()
{
    m_window->hide();
}

int NSJoysticksManager::numberOfRows() const
{
    return int(QRXJoystickObserver::sharedObserver().devicesList().size());
}

QString NSJoysticksManager::nameOfDeviceAtRow(int row) const
{
    const QList<QRXJoystickPtr> devices = QRXJoystickObserver::sharedObserver().devicesList();
    if (row < 0 || row >= devices.size())
        return {};
    const QRXJoystickPtr &joystick = devices.at(row);
    QRXJoystickObserver &observer = QRXJoystickObserver::sharedObserver();
    const QString identifier = joystick->uniqueIdentifier();
    QVariantMap entry = observer.joystickNamesEntry(identifier);
    if (!entry.contains(QStringLiteral("Name"))) {
        entry.insert(QStringLiteral("Name"), joystick->deviceName());
        observer.setJoystickNamesEntry(identifier, entry);
    }
    return entry.value(QStringLiteral("Name")).toString();
}

void NSJoysticksManager::refreshJoysticksTable()
{
    QMetaObject::invokeMethod(this, &NSJoysticksManager::reloadJoystickTable, Qt::QueuedConnection);
}

void NSJoysticksManager::reloadJoystickTable()
{
    m_reloading = true;
    const QList<QRXJoystickPtr> devices = QRXJoystickObserver::sharedObserver().devicesList();
    const int rows = int(devices.size());
    m_joystickTable->setRowCount(rows);
    QStringList notes;
    for (int row = 0; row < rows; ++row) {
        const QString name = nameOfDeviceAtRow(row);
        m_joystickTable->setItem(row, 0, new QTableWidgetItem(name));
        // Its buttons and sticks work; the user should know why the rest doesn't.
        if (devices.at(row)->reportsUnreadable())
            notes << MGLocalized("%1: the touchpad and motion need hidraw access.").arg(name);
    }
    m_reportAccessNote->setText(notes.join(QLatin1Char('\n')));
    m_reportAccessNote->setVisible(!notes.isEmpty());
    m_noControllerNote->setVisible(rows == 0);
    m_reloading = false;
    updateControllerButtons();
}

void NSJoysticksManager::updateControllerButtons()
{
    // Both work on the chosen controller.
    const bool chosen = selectedJoystick() != nullptr;
    m_renameButton->setEnabled(chosen);
    m_mappingButton->setEnabled(chosen);
}

void NSJoysticksManager::startTableRefreshing()
{
    refreshJoysticksTable();
    if (!m_refreshing)
        m_refreshing = NSNotificationCenter::defaultCenter()->addObserver(JoystickListUpdate, this,
                                                                         [this](const QVariant &) { refreshJoysticksTable(); });
}

void NSJoysticksManager::stopTableRefreshing()
{
    QObject::disconnect(m_refreshing);
    m_refreshing = {};
}

bool NSJoysticksManager::shouldEditDeviceAtRow(int row)
{
    const QList<QRXJoystickPtr> devices = QRXJoystickObserver::sharedObserver().devicesList();
    if (row < 0 || row >= devices.size())
        return false;
    stopTableRefreshing();
    editedDeviceIdentifier() = devices.at(row)->uniqueIdentifier();
    return true;
}

void NSJoysticksManager::setNameOfDevice(const QString &name, int row)
{
    Q_UNUSED(row);
    QRXJoystickObserver &observer = QRXJoystickObserver::sharedObserver();
    const QString identifier = editedDeviceIdentifier();
    if (!identifier.isEmpty()) {
        QVariantMap entry = observer.joystickNamesEntry(identifier);
        entry.insert(QStringLiteral("Name"), name);
        observer.setJoystickNamesEntry(identifier, entry);
        observer.saveJoystickNames();
        editedDeviceIdentifier().clear();
    }
    startTableRefreshing();
}

QRXJoystickPtr NSJoysticksManager::selectedJoystick() const
{
    const QList<QRXJoystickPtr> devices = QRXJoystickObserver::sharedObserver().devicesList();
    const int row = m_joystickTable->currentRow();
    const bool selected = row >= 0 && m_joystickTable->selectionModel()
                          && m_joystickTable->selectionModel()->isRowSelected(row, {});
    return selected && row < devices.size() ? devices.at(row) : nullptr;
}

void NSJoysticksManager::selectionDidChange()
{
    updateControllerButtons();
    QRXJoystickObserver &observer = QRXJoystickObserver::sharedObserver();
    if (const QRXJoystickPtr joystick = selectedJoystick()) {
        observer.setActionDelegate(m_componentsTable);
        m_componentsTable->loadComponentsOfJoystick(joystick);
    } else {
        observer.setActionDelegate(this);
        m_componentsTable->loadComponentsOfJoystick(nullptr);
    }
}

void NSJoysticksManager::renameControls()
{
    if (!selectedJoystick())
        return;
    m_componentsOwnerTitle->setText(nameOfDeviceAtRow(m_joystickTable->currentRow()));
    m_componentsWindow->show();
    m_componentsWindow->raise();
    QRXJoystickObserver::sharedObserver().setActionDelegate(m_componentsTable);
}

QString NSJoysticksManager::bundleNameAtPath(const QString &path)
{
    const QString name = PropertyList::readDictionaryFromFile(path + QStringLiteral("/Contents/Info.plist"))
                             .valueOr(QVariantMap())
                             .value(QStringLiteral("CFBundleName"))
                             .toString();
    return name.isEmpty() ? QFileInfo(path).completeBaseName() : name;
}

void NSJoysticksManager::configureJoystickMapping()
{
    const QRXJoystickPtr joystick = selectedJoystick();
    if (!joystick || !m_portManager)
        return;
    m_mappingTable->loadComponentsOfJoystick(joystick, plistPath());
    m_mappingOwnerTitle->setText(QStringLiteral("%1 (%2)").arg(nameOfDeviceAtRow(m_joystickTable->currentRow()),
                                                               bundleNameAtPath(m_portManager->path())));
    m_mappingWindow->show();
    m_mappingWindow->raise();
}

QString NSJoysticksManager::plistPath() const
{
    return m_portManager ? m_portManager->joysticksMappingPlistFilePath() : QString();
}

void NSJoysticksManager::startJoysticksMappingFromFile(const QString &path)
{
    const Result<QVariantMap> file = PropertyList::readDictionaryFromFile(path);
    if (!file)
        return;
    QHash<QString, QHash<std::uint32_t, QRXJoystickKeyRemapPtr>> mapping;
    for (const QRXJoystickPtr &joystick : QRXJoystickObserver::sharedObserver().devicesList()) {
        const QString identifier = joystick->uniqueIdentifier();
        if (!file->contains(identifier))
            continue;
        QHash<std::uint32_t, QRXJoystickKeyRemapPtr> remaps;
        for (const QVariant &member : file->value(identifier).toList()) {
            const QVariantMap entry = member.toMap();
            remaps.insert(std::uint32_t(entry.value(QStringLiteral("ID")).toLongLong()),
                          QRXJoystickKeyRemap::keyWithReplacer(entry.value(QStringLiteral("Replacer")),
                                                               entry.value(QStringLiteral("Invert")).toBool()));
        }
        mapping.insert(identifier, remaps);
    }
    QHash<QString, QHash<std::uint32_t, QRXJoystickKeyRemapPtr>> previous;
    {
        QMutexLocker locker(&m_remapLock);
        previous.swap(m_remapDictionary);
        m_remapDictionary = mapping;
    }
    for (const auto &remaps : std::as_const(previous)) {
        for (const QRXJoystickKeyRemapPtr &remap : remaps)
            remap->stop();
    }
    QRXJoystickKeyRemap::resetSharedCursor();
    // Never under the remap lock: a change being delivered holds the
    // observer's lock and waits for this one.
    QRXJoystickObserver::sharedObserver().setActionDelegate(this);
}

void NSJoysticksManager::stopJoysticksMapping()
{
    // Whoever receives the input now, and even when nobody does (the
    // components window was closed meanwhile), the mapping ends whole.
    QRXJoystickObserver::sharedObserver().setActionDelegate(nullptr);
    QHash<QString, QHash<std::uint32_t, QRXJoystickKeyRemapPtr>> dropped;
    {
        QMutexLocker locker(&m_remapLock);
        dropped.swap(m_remapDictionary);
    }
    for (const auto &remaps : std::as_const(dropped)) {
        for (const QRXJoystickKeyRemapPtr &remap : remaps)
            remap->stop();
    }
    QRXJoystickKeyRemap::resetSharedCursor();
}

void NSJoysticksManager::performActionWithJoystick(const QRXJoystickPtr &joystick, std::uint32_t key, qint64 value)
{
    if (!joystick)
        return;
    QMutexLocker locker(&m_remapLock);
    const auto device = m_remapDictionary.constFind(joystick->uniqueIdentifier());
    if (device == m_remapDictionary.cend())
        return;
    const auto remap = device->constFind(key);
    if (remap == device->cend())
        return;
    (*remap)->setKeyState(value, joystick->elementWithIdentifier(key));
}

QHash<QString, QHash<std::uint32_t, QRXJoystickKeyRemapPtr>> NSJoysticksManager::remapDictionary() const
{
    QMutexLocker locker(&m_remapLock);
    return m_remapDictionary;
}
