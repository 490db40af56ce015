#pragma once

#include "editing/NSDropIconView.h"

#include <QColor>
#include <QPushButton>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class NSLightDarkModeRadioMatrix;

// A colour well: a swatch button that opens the colour chooser and tells its
// observer when the user picks another colour.
class NSThemeManagerColorWell : public QPushButton
{
    Q_OBJECT

public:
    explicit NSThemeManagerColorWell(QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    // A colour the user chose: shown, and told to the observer when it changed.
    void setColor(const QColor &color);

    // The active theme's colour for the key (or the placeholder when the theme
    // has none) becomes the well's colour, without telling anyone; from then
    // on the observer hears of every change. A new binding replaces the last.
    void bindToThemeColorNamed(const QString &key, const QColor &placeholderColor,
                               std::function<void(NSThemeManagerColorWell *)> observer);
    QString themeColorKey() const { return m_key; }

private:
    void showColor();
    void chooseColor();

    QColor m_color;
    QString m_key;
    std::function<void(NSThemeManagerColorWell *)> m_observer;
};

// The theme editor of the preferences: the active theme's four pictures and
// five colours, the dark-menus box and the appearance chooser, and the
// commands that create, remove, rename and switch themes. Every change is
// announced with "UpdateThemeComponents".
//
// Built-in themes can't be changed: their wells are shown but disabled, and a
// note says to create a theme of one's own.
class NSThemeManager : public QWidget, public NSDropIconViewDelegate
{
    Q_OBJECT

public:
    explicit NSThemeManager(QWidget *parent = nullptr);

    NSDropIconView *backgroundImageView() const { return m_backgroundImageView; }
    NSDropIconView *smallButtonImageView() const { return m_smallButtonImageView; }
    NSDropIconView *bigButtonImageView() const { return m_bigButtonImageView; }
    NSDropIconView *gridBackgroundImageView() const { return m_gridBackgroundImageView; }
    NSThemeManagerColorWell *bigButtonTextColorWell() const { return m_bigButtonTextColorWell; }
    NSThemeManagerColorWell *smallButtonTextColorWell() const { return m_smallButtonTextColorWell; }
    NSThemeManagerColorWell *gridBackgroundTextColorWell() const { return m_gridBackgroundTextColorWell; }
    NSThemeManagerColorWell *backgroundColorWell() const { return m_backgroundColorWell; }
    NSThemeManagerColorWell *progressBarColorWell() const { return m_progressBarColorWell; }
    QCheckBox *darkMenusButton() const { return m_darkMenusButton; }
    NSLightDarkModeRadioMatrix *darkAppearanceButton() const { return m_darkAppearanceButton; }
    QLabel *activeThemeLabel() const { return m_activeThemeLabel; }

    // Shows the active theme's pictures, colours and settings.
    void loadThemeComponents();
    // Posts "UpdateThemeComponents".
    void requestUiUpdate();

    // A picture dropped on, or cleared from, one of the four wells.
    void dropIcon(NSDropIconView *view, const QImage &receivedNewIcon) override;
    // A colour well's new colour goes into the active theme.
    void colorWellDidChange(NSThemeManagerColorWell *well);

    void createNewTheme();
    void removeTheme();
    void renameTheme();
    void switchTheme();
    void darkMenusAction();
    void darkAppearanceAction();

    // The theme file each picture well shows.
    QString fileNameForImageView(const NSDropIconView *view) const;

private:
    NSDropIconView *m_backgroundImageView = nullptr;
    NSDropIconView *m_smallButtonImageView = nullptr;
    NSDropIconView *m_bigButtonImageView = nullptr;
    NSDropIconView *m_gridBackgroundImageView = nullptr;
    NSThemeManagerColorWell *m_bigButtonTextColorWell = nullptr;
    NSThemeManagerColorWell *m_smallButtonTextColorWell = nullptr;
    NSThemeManagerColorWell *m_gridBackgroundTextColorWell = nullptr;
    NSThemeManagerColorWell *m_backgroundColorWell = nullptr;
    NSThemeManagerColorWell *m_progressBarColorWell = nullptr;
    QCheckBox *m_darkMenusButton = nullptr;
    NSLightDarkModeRadioMatrix *m_darkAppearanceButton = nullptr;
    QLabel *m_activeThemeLabel = nullptr;
    QLabel *m_builtInNote = nullptr;
    QPushButton *m_removeButton = nullptr;
    QPushButton *m_renameButton = nullptr;
};
