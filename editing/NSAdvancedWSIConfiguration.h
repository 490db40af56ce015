#pragma once

#include <QDialog>
#include <QList>

class NSAdvancedDrivesTableView;
class NSAdvancedEXEsTableView;
class NSAdvancedExtensionsTableView;
class NSAdvancedMenubarTableView;
class NSWineskinPortData;
class QCheckBox;
class QPushButton;

// The wrapper-facing part of a port description: ten switches and the
// EXEs, drives, file extensions and menu bar tables. It runs in place of the
// description editor and writes into the description only on Finish.
class NSAdvancedWSIConfiguration : public QDialog
{
    Q_OBJECT
public:
    explicit NSAdvancedWSIConfiguration(QWidget *parent = nullptr);

    // How this window's last run ended; read right after it.
    bool cancelled() const { return m_cancelled; }

    void configurePortData(NSWineskinPortData &portData, const QString &portPath);
    void loadInfoFromPortData(const NSWineskinPortData &portData, const QString &portPath);
    void saveInfoAtPortData(NSWineskinPortData &portData);

    // The switches that only have an effect on a Mac.
    QList<QCheckBox *> macOnlyButtons() const;

    void finishButtonPressed();
    void cancelButtonPressed();

    NSAdvancedEXEsTableView *exesTableView = nullptr;
    NSAdvancedDrivesTableView *drivesTableView = nullptr;
    NSAdvancedExtensionsTableView *extensionsTableView = nullptr;
    NSAdvancedMenubarTableView *menubarTableView = nullptr;
    QCheckBox *useMacDriverButton = nullptr;
    QCheckBox *decorateWindowsButton = nullptr;
    QCheckBox *useDirect3DBoostButton = nullptr;
    QCheckBox *emulateThreeButtonsMouseButton = nullptr;
    QCheckBox *optionKeyWorksAsAltButton = nullptr;
    QCheckBox *closePortNicelyButton = nullptr;
    QCheckBox *singleCpuModeButton = nullptr;
    QCheckBox *decorateWindowWithQuartzButton = nullptr;
    QCheckBox *useXQuartzButton = nullptr;
    QCheckBox *maxFiles10240Button = nullptr;
    QPushButton *finishButton = nullptr;
    QPushButton *cancelButton = nullptr;

protected:
    void reject() override;

private:
    bool m_cancelled = false;
};
