#pragma once

#include "joysticks/QRXJoystickKeyRemap.h"
#include "platform/QRXJoystickObserver.h"

#include <QHash>
#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QString>

#include <memory>

class NSJoystickComponentsManager;
class NSJoystickMappingManager;
class NSPortManager;
class QLabel;
class QPushButton;
class QTableWidget;
class QWidget;

// The joysticks window of a port page (the connected joysticks under the
// user's names, their renaming, the naming of their controls and the port's
// mapping) and the running joystick mapping of the port being played.
class NSJoysticksManager : public QObject, public QRXJoystickObserverActionDelegate
{
    Q_OBJECT

public:
    explicit NSJoysticksManager(QObject *parent = nullptr);
    ~NSJoysticksManager() override;

    void showJoysticksManagerForPort(const std::shared_ptr<NSPortManager> &portManager);
    void hideJoysticksManager();

    int numberOfRows() const;
    QString nameOfDeviceAtRow(int row) const;
    void refreshJoysticksTable();
    void startTableRefreshing();
    void stopTableRefreshing();
    // The device table's rename: the start of the edit stops the refreshing,
    // its end stores the name and starts it again.
    bool shouldEditDeviceAtRow(int row);
    void setNameOfDevice(const QString &name, int row);
    void selectionDidChange();

    void renameControls();
    void configureJoystickMapping();
    QString plistPath() const;

    // Turns the mapped controls of the connected joysticks into key presses
    // and cursor motion, as the mapping file says, until stopped.
    void startJoysticksMappingFromFile(const QString &path);
    // Ends the running mapping: the mapping is emptied, the cursor timers stop
    // and every held key is released, whoever receives the joysticks' input
    // now.
    void stopJoysticksMapping();
    void performActionWithJoystick(const QRXJoystickPtr &joystick, std::uint32_t key, qint64 value) override;

    // The running mapping's remaps, device identifier to element identifier.
    QHash<QString, QHash<std::uint32_t, QRXJoystickKeyRemapPtr>> remapDictionary() const;

    std::shared_ptr<NSPortManager> portManager() const { return m_portManager; }
    void setPortManager(const std::shared_ptr<NSPortManager> &portManager) { m_portManager = portManager; }
    QWidget *joysticksManagerWindow() const { return m_window; }
    QTableWidget *joystickTable() const { return m_joystickTable; }
    QLabel *componentsOwnerTitle() const { return m_componentsOwnerTitle; }
    QLabel *mappingOwnerTitle() const { return m_mappingOwnerTitle; }
    NSJoystickComponentsManager *componentsTable() const { return m_componentsTable; }
    NSJoystickMappingManager *mappingTable() const { return m_mappingTable; }

private:
    void reloadJoystickTable();
    QRXJoystickPtr selectedJoystick() const;
    // The buttons that need a chosen controller are on only while one is.
    void updateControllerButtons();
    static QString bundleNameAtPath(const QString &path);

    std::shared_ptr<NSPortManager> m_portManager;
    QWidget *m_window = nullptr;
    QTableWidget *m_joystickTable = nullptr;
    // Shown while no controller is connected.
    QLabel *m_noControllerNote = nullptr;
    QPushButton *m_renameButton = nullptr;
    QPushButton *m_mappingButton = nullptr;
    // What the listed controllers whose raw reports can't be read lack.
    QLabel *m_reportAccessNote = nullptr;
    QWidget *m_componentsWindow = nullptr;
    QLabel *m_componentsOwnerTitle = nullptr;
    NSJoystickComponentsManager *m_componentsTable = nullptr;
    QWidget *m_mappingWindow = nullptr;
    QLabel *m_mappingOwnerTitle = nullptr;
    NSJoystickMappingManager *m_mappingTable = nullptr;
    QMetaObject::Connection m_refreshing;
    bool m_reloading = false;

    mutable QMutex m_remapLock;
    QHash<QString, QHash<std::uint32_t, QRXJoystickKeyRemapPtr>> m_remapDictionary;
};
