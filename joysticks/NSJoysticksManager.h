#pragma once

#include <QObject>
#include <QString>

// The joysticks window and the running joystick mapping of the port being
// played.
class NSJoysticksManager : public QObject
{
    Q_OBJECT

public:
    explicit NSJoysticksManager(QObject *parent = nullptr);
    ~NSJoysticksManager() override;

    // Turns the mapped controls of the connected joysticks into key presses
    // and cursor motion, as the mapping file says, until stopped.
    void startJoysticksMappingFromFile(const QString &path);
    // Ends the running mapping: every held key is released.
    void stopJoysticksMapping();
};
