#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

class NSDropIconView;
class NSFunctionalTextView;
class NSIconStyleWindow;
class NSPortManager;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The window in which the user reviews and changes one installed port: its
// name, version, main program, icon and description, and the switches of the
// Wine system tray, the Helvetica Neue interface font, the high quality mode,
// the window mode and the fn-key toggle. It serves Wineskin wrappers,
// custom-EXE bundles inside a wrapper and Boxer bundles; what is shown and
// saved depends on the kind. It is not modal; nothing reaches the port before
// Apply.
class NSPropertiesWindow : public QWidget
{
    Q_OBJECT

public:
    // 0 full resolution, 1 windowed, 2 the screen settings the port was made with.
    enum WindowType { FullResolutionWindowType = 0, WindowedWindowType = 1, DefaultWindowType = 2 };

    explicit NSPropertiesWindow(QWidget *parent = nullptr);
    ~NSPropertiesWindow() override;

    void loadDataFromWrapperAtPath(const QString &path);
    // Writes everything back; false when the name was refused or something
    // couldn't be written (the user has been told).
    [[nodiscard]] bool saveDataToWrapper();

    // Saves and hides the window; a save the name refuses keeps it open.
    void applyButton();
    void cancelButton();
    void changeWindowMode(int tag);
    void searchNewRunPath();
    void searchNewIcon();

    int actualWindowType() const;
    void setWindowType(int type);

    QString wrapperPath() const { return m_wrapperPath; }
    QString mainWrapperPath() const;
    bool isWineskinWrapper() const { return m_isWineskinWrapper; }
    bool isWineskinCustomEXE() const { return m_isWineskinCustomEXE; }
    bool isBoxerWrapper() const { return m_isBoxerWrapper; }

    // A port's new name: one file name, not hidden.
    static bool isAcceptableName(const QString &name);

    QLineEdit *nameField() const { return m_nameField; }
    QLineEdit *versionField() const { return m_versionField; }
    QLineEdit *runField() const { return m_runField; }
    QCheckBox *wineSystemTrayField() const { return m_wineSystemTrayField; }
    QCheckBox *helveticaNeueField() const { return m_helveticaNeueField; }
    QCheckBox *highQualityModeCheckBox() const { return m_highQualityModeCheckBox; }
    QCheckBox *fnToggleField() const { return m_fnToggleField; }
    QRadioButton *fullResolutionModeButton() const { return m_fullResolutionModeButton; }
    QRadioButton *windowedModeButton() const { return m_windowedModeButton; }
    QRadioButton *defaultModeButton() const { return m_defaultModeButton; }
    NSDropIconView *imageField() const { return m_imageField; }
    NSFunctionalTextView *descriptionField() const { return m_descriptionField; }

signals:
    // After a save, for the library and the port page: the bundle's path
    // before and after (the same without a rename, or when the rename was
    // refused) and whether it is a custom-EXE bundle.
    void portSaved(const QString &oldPath, const QString &newPath, bool isCustomEXE);

private:
    void loadGameRunPathFromPort(const NSPortManager &port);
    void setDescriptionText(const QString &html);
    [[nodiscard]] bool saveRunPath(const QString &runText, NSPortManager &port);
    [[nodiscard]] bool saveIconWithImage(const QImage &image);
    [[nodiscard]] bool saveWineSystemTrayAtPort(NSPortManager &port);
    [[nodiscard]] bool saveHelveticaNeueFontAtPort(NSPortManager &port);
    [[nodiscard]] bool saveHighQualityModeAtPort(NSPortManager &port);
    void saveWindowTypeAtPort(NSPortManager &port);
    void saveFakeResolutionAtPort(NSPortManager &port, int fullscreen);
    void saveOriginalResolutionAtPort(NSPortManager &port);
    void switchFakeResolutionAtPort(NSPortManager &port);
    [[nodiscard]] bool saveDescriptionAtPath(const QString &path);
    // Moves the bundle to the target path; the path it has afterwards.
    QString renamedBundle(const QString &path, const QString &targetPath, bool *failed);
    // The wrapper's link to a renamed custom-EXE bundle, renamed with it.
    [[nodiscard]] bool moveAliasOfCustomExe(const QString &oldPath, const QString &newPath);

    QLineEdit *m_nameField = nullptr;
    QLineEdit *m_versionField = nullptr;
    QLineEdit *m_runField = nullptr;
    QPushButton *m_runButton = nullptr;
    QCheckBox *m_wineSystemTrayField = nullptr;
    QCheckBox *m_helveticaNeueField = nullptr;
    QCheckBox *m_highQualityModeCheckBox = nullptr;
    QCheckBox *m_fnToggleField = nullptr;
    QRadioButton *m_fullResolutionModeButton = nullptr;
    QRadioButton *m_windowedModeButton = nullptr;
    QRadioButton *m_defaultModeButton = nullptr;
    QButtonGroup *m_windowModeGroup = nullptr;
    NSDropIconView *m_imageField = nullptr;
    NSIconStyleWindow *m_iconStyleWindow = nullptr;
    NSFunctionalTextView *m_descriptionField = nullptr;

    bool m_wineSystemTrayOriginalValue = true;
    bool m_helveticaNeueOriginalValue = false;
    bool m_highQualityModeOriginalValue = false;
    int m_windowTypeOriginalValue = DefaultWindowType;
    // The icon is compared by the image the view was given, not by its pixels.
    quint64 m_originalIconSerial = 0;

    QString m_wrapperPath;
    bool m_isWineskinWrapper = false;
    bool m_isWineskinCustomEXE = false;
    bool m_isBoxerWrapper = false;
};
