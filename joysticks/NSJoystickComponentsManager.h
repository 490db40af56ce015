#pragma once

#include "platform/QRXJoystickObserver.h"

#include <QMutex>
#include <QTableWidget>

// The table in which the user names the controls of one joystick and sees
// which control is being moved: one row per control, its identifier and its
// name. The names live in the joystick observer's names and reach the names
// file on each edit.
class NSJoystickComponentsManager : public QTableWidget, public QRXJoystickObserverActionDelegate
{
    Q_OBJECT

public:
    explicit NSJoystickComponentsManager(QWidget *parent = nullptr);

    QRXJoystickPtr joystick() const;
    void setJoystick(const QRXJoystickPtr &joystick);

    // None keeps the device shown so far.
    void loadComponentsOfJoystick(const QRXJoystickPtr &joystick);
    void reloadData();

    int numberOfRows() const;
    // The cell's text; a control without a name gets its default name, in
    // memory.
    QString objectValueForColumn(int column, int row);
    bool shouldEditColumn(int column, int row) const;
    // Stores the control's new name and writes the names file.
    void setObjectValue(const QString &text, int column, int row);

    void performActionWithJoystick(const QRXJoystickPtr &joystick, std::uint32_t key, qint64 value) override;
    // Hides the table's window; the observer is left without receiver.
    void closeTableWindow();

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;

private:
    // Read on the device thread as well.
    mutable QMutex m_joystickLock;
    QRXJoystickPtr m_joystick;
    bool m_reloading = false;
};
