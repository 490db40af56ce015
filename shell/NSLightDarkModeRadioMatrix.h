#pragma once

#include "widgets/NSButtonsMatrix.h"

// The radio list of the window appearances: light, dark or the system's. A
// click stores the choice in "Light/Dark Mode" and announces it.
class NSLightDarkModeRadioMatrix : public NSRadioButtonsMatrix
{
    Q_OBJECT

public:
    static inline const QString lightMode = QStringLiteral("LIGHT");
    static inline const QString darkMode = QStringLiteral("DARK");
    static inline const QString systemMode = QStringLiteral("SYSTEM");

    explicit NSLightDarkModeRadioMatrix(QWidget *parent = nullptr);

    bool orderCheckBoxesItems() const override { return false; }
    QStringList checkBoxesItems() const override;
    double checkBoxMinWidth() const override;
    std::optional<int> radioButtonSelectedItemOnStart() const override;
    QAbstractButton *buttonAtRow(int row, int column, double width, int index) override;
    void unselectOtherButtons(QAbstractButton *sender) override;

    // "SYSTEM" where the system's appearance can be followed, else "LIGHT".
    static QString defaultLightDarkMode();
    // The stored mode, or the default.
    static QString lightDarkMode();
    // The platform's appearance name for a mode; null to follow the system.
    static QString appearanceNameForMode(const QString &mode);
    // Applies the stored mode to the whole program; nothing where no
    // appearance can be chosen.
    static void beginWithWindowAppearance();
};
