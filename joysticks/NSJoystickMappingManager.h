#pragma once

#include "platform/QRXJoystick.h"

#include <QComboBox>
#include <QDialog>
#include <QString>
#include <QTableWidget>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// The table in which the user maps the controls of one joystick for one
// port: per control its name, the kind of what it produces ("None",
// "Keyboard", "Cursor") and the keys or cursor axis. The whole mapping file
// is held here and written whole after every accepted edit; other devices'
// lists stay as they are.
class NSJoystickMappingManager : public QTableWidget
{
    Q_OBJECT

public:
    enum Column { NameColumn = 0, KindColumn = 1, ReplacerColumn = 2 };
    // The key a button or lever starts with when "Keyboard" is chosen for it: Space.
    static constexpr int defaultButtonKeycode = 0x31;

    explicit NSJoystickMappingManager(QWidget *parent = nullptr);

    void loadComponentsOfJoystick(const QRXJoystickPtr &joystick, const QString &mappingFile);
    bool saveMappingFile();
    void reloadData();

    QVariant getReplacerFromElement(const QRXJoystickElementPtr &element) const;
    static QString getReplacerDeviceFromElement(const QRXJoystickElementPtr &element, const QVariant &replacer);
    void setReplacer(const QVariant &replacer, const QRXJoystickElementPtr &element);
    static std::optional<int> keycodeForString(const QString &name);
    static QString stringForReplacer(const QVariant &replacer);

    int numberOfRows() const;
    QString objectValueForColumn(int column, int row) const;
    // For the replacer of an axis or hat on the keyboard, runs its key dialog
    // and stores what it gives; in-cell editing is then refused.
    bool shouldEditColumn(int column, int row);
    void setObjectValue(const QString &text, int column, int row);

    // The key dialogs' button.
    void closeControlsWindow(QDialog *window);
    void closeTableWindow();

    QRXJoystickPtr joystick() const { return m_joystick; }
    QString joystickMappingFile() const { return m_joystickMappingFile; }
    QVariantMap joysticksMapping() const { return m_joysticksMapping; }
    QDialog *arrowsControlsWindow() const { return m_arrowsControlsWindow; }
    QComboBox *arrowsControlFieldUp() const { return m_arrowsFields[0]; }
    QComboBox *arrowsControlFieldRight() const { return m_arrowsFields[1]; }
    QComboBox *arrowsControlFieldDown() const { return m_arrowsFields[2]; }
    QComboBox *arrowsControlFieldLeft() const { return m_arrowsFields[3]; }
    QDialog *axisControlsWindow() const { return m_axisControlsWindow; }
    QComboBox *axisControlFieldLeft() const { return m_axisFields[0]; }
    QComboBox *axisControlFieldRight() const { return m_axisFields[1]; }

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;

private:
    QDialog *makeControlsWindow(const QString &title, const QStringList &labels, QComboBox **fields);
    // The key codes the fields name; nothing when one names no key.
    static std::optional<QVariantList> keycodesOfFields(QComboBox *const *fields, int count);
    void runControlsWindow(QDialog *window, QComboBox *const *fields, int count, const QRXJoystickElementPtr &element);
    QComboBox *comboForRow(int row, const QStringList &items, const QString &current, int column);

    QRXJoystickPtr m_joystick;
    QString m_joystickMappingFile;
    QVariantMap m_joysticksMapping;
    QDialog *m_arrowsControlsWindow = nullptr;
    QComboBox *m_arrowsFields[4] = {};
    QDialog *m_axisControlsWindow = nullptr;
    QComboBox *m_axisFields[2] = {};
};
