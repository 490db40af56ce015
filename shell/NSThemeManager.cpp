#include "shell/NSThemeManager.h"

#include "platform/Localization.h"
#include "platform/NSNotificationCenter.h"
#include "platform/NotificationNames.h"
#include "platform/QRXAlert.h"
#include "platform/UserDefaults.h"
#include "shell/MGThemeResources.h"
#include "shell/NSLightDarkModeRadioMatrix.h"
#include "shell/NSThemesRadioMatrix.h"
#include "widgets/NSColorHex.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include <memory>

namespace {

const QColor gridTextFallback = Qt::black;
const QColor buttonTextFallback = Qt::white;
const QColor backgroundFallback = QColor(10, 24, 33);
const QColor progressBarFallback = QColor(65, 155, 248);

NSDropIconView *makeImageWell(QWidget *parent, NSDropIconViewDelegate *delegate)
{
    auto *view = new NSDropIconView(parent);
    view->setDelegate(delegate);
    view->setCanClear(true);
    view->setFixedSize(150, 90);
    view->setToolTip(MGLocalized("Drop a picture here"));
    return view;
}

}

NSThemeManagerColorWell::NSThemeManagerColorWell(QWidget *parent)
    : QPushButton(parent)
{
    setFixedSize(52, 24);
    connect(this, &QPushButton::clicked, this, &NSThemeManagerColorWell::chooseColor);
    showColor();
}

void NSThemeManagerColorWell::setColor(const QColor &color)
{
    if (!color.isValid() || color == m_color)
        return;
    m_color = color;
    showColor();
    if (m_observer)
        m_observer(this);
}

void NSThemeManagerColorWell::bindToThemeColorNamed(const QString &key, const QColor &placeholderColor,
                                                    std::function<void(NSThemeManagerColorWell *)> observer)
{
    m_key = key;
    m_observer = nullptr;
    m_color = MGThemeResources::themeColorNamed(key, placeholderColor);
    showColor();
    m_observer = std::move(observer);
}

void NSThemeManagerColorWell::showColor()
{
    QPixmap swatch(36, 14);
    swatch.fill(m_color.isValid() ? m_color : QColor(Qt::transparent));
    QPainter painter(&swatch);
    painter.setPen(QColor(0, 0, 0, 120));
    painter.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    painter.end();
    // A disabled well still shows its true colour.
    QIcon icon;
    icon.addPixmap(swatch, QIcon::Normal);
    icon.addPixmap(swatch, QIcon::Disabled);
    setIcon(icon);
    setIconSize(swatch.size());
    setToolTip(m_color.isValid() ? QStringLiteral("#") + NSColorHex::hexColorString(m_color) : QString());
}

void NSThemeManagerColorWell::chooseColor()
{
    const QColor chosen = QColorDialog::getColor(m_color, this, MGLocalized("Colors"));
    if (chosen.isValid())
        setColor(chosen);
}

NSThemeManager::NSThemeManager(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);

    auto *header = new QHBoxLayout;
    m_activeThemeLabel = new QLabel(this);
    QFont bold = m_activeThemeLabel->font();
    bold.setBold(true);
    m_activeThemeLabel->setFont(bold);
    header->addWidget(m_activeThemeLabel, 1);
    auto *createButton = new QPushButton(MGLocalized("New Theme..."), this);
    m_renameButton = new QPushButton(MGLocalized("Rename Theme..."), this);
    m_removeButton = new QPushButton(MGLocalized("Remove Theme"), this);
    auto *switchButton = new QPushButton(MGLocalized("Switch Theme..."), this);
    for (QPushButton *button : {createButton, m_renameButton, m_removeButton, switchButton})
        header->addWidget(button);
    connect(createButton, &QPushButton::clicked, this, &NSThemeManager::createNewTheme);
    connect(m_renameButton, &QPushButton::clicked, this, &NSThemeManager::renameTheme);
    connect(m_removeButton, &QPushButton::clicked, this, &NSThemeManager::removeTheme);
    connect(switchButton, &QPushButton::clicked, this, &NSThemeManager::switchTheme);
    layout->addLayout(header);

    m_builtInNote = new QLabel(
        MGLocalized("Built-in themes can't be changed. Create a new theme to use pictures and colors of your own."),
        this);
    m_builtInNote->setWordWrap(true);
    layout->addWidget(m_builtInNote);

    auto *pictures = new QGroupBox(MGLocalized("Pictures"), this);
    auto *picturesLayout = new QGridLayout(pictures);
    m_backgroundImageView = makeImageWell(pictures, this);
    m_smallButtonImageView = makeImageWell(pictures, this);
    m_bigButtonImageView = makeImageWell(pictures, this);
    m_gridBackgroundImageView = makeImageWell(pictures, this);
    const QList<QPair<QString, NSDropIconView *>> wells = {
        {MGLocalized("Window background"), m_backgroundImageView},
        {MGLocalized("Small buttons"), m_smallButtonImageView},
        {MGLocalized("Big button"), m_bigButtonImageView},
        {MGLocalized("Library dock"), m_gridBackgroundImageView},
    };
    for (int i = 0; i < wells.size(); ++i) {
        auto *caption = new QLabel(wells[i].first, pictures);
        caption->setAlignment(Qt::AlignCenter);
        picturesLayout->addWidget(wells[i].second, (i / 2) * 2, i % 2, Qt::AlignCenter);
        picturesLayout->addWidget(caption, (i / 2) * 2 + 1, i % 2);
    }

    auto *colors = new QGroupBox(MGLocalized("Colors"), this);
    auto *colorsLayout = new QFormLayout(colors);
    m_bigButtonTextColorWell = new NSThemeManagerColorWell(colors);
    m_smallButtonTextColorWell = new NSThemeManagerColorWell(colors);
    m_gridBackgroundTextColorWell = new NSThemeManagerColorWell(colors);
    m_backgroundColorWell = new NSThemeManagerColorWell(colors);
    m_progressBarColorWell = new NSThemeManagerColorWell(colors);
    colorsLayout->addRow(MGLocalized("Big button text"), m_bigButtonTextColorWell);
    colorsLayout->addRow(MGLocalized("Small button text"), m_smallButtonTextColorWell);
    colorsLayout->addRow(MGLocalized("Library titles"), m_gridBackgroundTextColorWell);
    colorsLayout->addRow(MGLocalized("Progress background"), m_backgroundColorWell);
    colorsLayout->addRow(MGLocalized("Progress bar"), m_progressBarColorWell);

    auto *middle = new QHBoxLayout;
    middle->addWidget(pictures, 1);
    middle->addWidget(colors);
    layout->addLayout(middle);

    auto *appearance = new QGroupBox(MGLocalized("Appearance"), this);
    auto *appearanceLayout = new QHBoxLayout(appearance);
    m_darkAppearanceButton = new NSLightDarkModeRadioMatrix(appearance);
    m_darkAppearanceButton->setFixedSize(int(m_darkAppearanceButton->checkBoxMinWidth() + 0.5),
                                         int(m_darkAppearanceButton->checkBoxHeight() * 3));
    m_darkAppearanceButton->reloadButtonsMatrix();
    appearanceLayout->addWidget(m_darkAppearanceButton);
    m_darkMenusButton = new QCheckBox(MGLocalized("Dark-style menus"), appearance);
    connect(m_darkMenusButton, &QCheckBox::clicked, this, &NSThemeManager::darkMenusAction);
    appearanceLayout->addWidget(m_darkMenusButton, 0, Qt::AlignTop);
    appearanceLayout->addStretch(1);
    layout->addWidget(appearance);
    layout->addStretch(1);

    loadThemeComponents();
}

void NSThemeManager::loadThemeComponents()
{
    const QString theme = MGThemeResources::activeTheme();
    m_activeThemeLabel->setText(MGLocalized("Theme: %1").arg(theme));

    for (NSDropIconView *view : {m_backgroundImageView, m_smallButtonImageView, m_bigButtonImageView,
                                 m_gridBackgroundImageView})
        view->setImage(MGThemeResources::themeImageNamed(fileNameForImageView(view)));

    const auto observer = [this](NSThemeManagerColorWell *well) { colorWellDidChange(well); };
    m_bigButtonTextColorWell->bindToThemeColorNamed(MGThemeResources::bigButtonTextColorKey, buttonTextFallback, observer);
    m_smallButtonTextColorWell->bindToThemeColorNamed(MGThemeResources::smallButtonTextColorKey, buttonTextFallback,
                                                      observer);
    m_gridBackgroundTextColorWell->bindToThemeColorNamed(MGThemeResources::gridTextColorKey, gridTextFallback, observer);
    m_backgroundColorWell->bindToThemeColorNamed(MGThemeResources::backgroundColorKey, backgroundFallback, observer);
    m_progressBarColorWell->bindToThemeColorNamed(MGThemeResources::progressBarColorKey, progressBarFallback, observer);

    m_darkMenusButton->setChecked(UserDefaults::integerForKey(MGThemeResources::darkStyleMenusKey, 1) != 0);

    // Edits of a built-in theme would go nowhere: its own files always win.
    // Its pictures stay shown as they are, but take no drop and no Clear.
    const bool editable = !MGThemeResources::isBuiltInTheme(theme);
    for (NSDropIconView *view : {m_backgroundImageView, m_smallButtonImageView, m_bigButtonImageView,
                                 m_gridBackgroundImageView}) {
        view->setAcceptDrops(editable);
        view->setCanClear(editable);
    }
    for (NSThemeManagerColorWell *well : {m_bigButtonTextColorWell, m_smallButtonTextColorWell,
                                          m_gridBackgroundTextColorWell, m_backgroundColorWell, m_progressBarColorWell})
        well->setEnabled(editable);
    m_builtInNote->setVisible(!editable);
}

void NSThemeManager::requestUiUpdate()
{
    NSNotificationCenter::defaultCenter()->postNotificationName(UpdateThemeComponents);
}

QString NSThemeManager::fileNameForImageView(const NSDropIconView *view) const
{
    if (view == m_backgroundImageView)
        return MGThemeResources::windowImageFileName;
    if (view == m_smallButtonImageView)
        return MGThemeResources::smallButtonImageFileName;
    if (view == m_bigButtonImageView)
        return MGThemeResources::bigButtonImageFileName;
    if (view == m_gridBackgroundImageView)
        return MGThemeResources::dockImageFileName;
    return {};
}

void NSThemeManager::dropIcon(NSDropIconView *view, const QImage &receivedNewIcon)
{
    const QString fileName = fileNameForImageView(view);
    if (fileName.isEmpty())
        return;
    MGThemeResources::saveThemeImage(receivedNewIcon, fileName);
    requestUiUpdate();
}

void NSThemeManager::colorWellDidChange(NSThemeManagerColorWell *well)
{
    if (!well || well->themeColorKey().isEmpty())
        return;
    QVariantMap properties = MGThemeResources::themeProperties();
    properties.insert(well->themeColorKey(), NSColorHex::hexColorString(well->color()));
    MGThemeResources::saveThemeProperties(properties);
    requestUiUpdate();
}

void NSThemeManager::createNewTheme()
{
    const QString name = QRXAlert::inputDialogWithTitle(MGLocalized("Create theme"),
                                                        MGLocalized("Which will be the name of your new theme?"),
                                                        QString());
    if (name.isEmpty())
        return;
    if (MGThemeResources::themesList().contains(name)) {
        QRXAlert::showAlertOfType(AlertTypeError, MGLocalized("There is already a theme with that name!"));
        return;
    }
    if (!MGThemeResources::setActiveTheme(name))
        return;
    loadThemeComponents();
    requestUiUpdate();
}

void NSThemeManager::removeTheme()
{
    // The active theme changes with a removal: the editor and the windows follow.
    if (!MGThemeResources::removeThemeNamed(MGThemeResources::activeTheme()))
        return;
    loadThemeComponents();
    requestUiUpdate();
}

void NSThemeManager::renameTheme()
{
    const QString before = MGThemeResources::activeTheme();
    MGThemeResources::renameThemeNamed(before);
    if (MGThemeResources::activeTheme() == before)
        return;
    loadThemeComponents();
    requestUiUpdate();
}

void NSThemeManager::switchTheme()
{
    // The matrix goes with the alert; its choice is kept as the user makes it.
    auto selection = std::make_shared<QStringList>();
    const int answer = QRXAlert::runThreadSafeModalWithAlert([&](QRXModalAlert &alert) {
        auto *matrix = new NSThemesRadioMatrix;
        const int count = int(matrix->checkBoxesItems().size());
        matrix->setFixedSize(int(matrix->checkBoxMinWidth() + 0.5), int(matrix->checkBoxHeight() * count));
        matrix->reloadButtonsMatrix();
        *selection = matrix->selectedCheckBoxesItems();
        for (QAbstractButton *button : matrix->checkBoxes())
            connect(button, &QAbstractButton::toggled, matrix,
                    [matrix, selection] { *selection = matrix->selectedCheckBoxesItems(); });
        alert.setMessageText(MGLocalized("Change theme"));
        alert.setInformativeText(MGLocalized("To which theme do you want to change?"));
        alert.addButtonWithTitle(MGLocalized("Switch"));
        alert.addButtonWithTitle(MGLocalized("Cancel"));
        alert.setAccessoryView(matrix);
    });
    if (answer != ModalResponseFirstButton || selection->isEmpty())
        return;
    if (!MGThemeResources::setActiveTheme(selection->first()))
        return;
    loadThemeComponents();
    requestUiUpdate();
}

void NSThemeManager::darkMenusAction()
{
    UserDefaults::setObject(m_darkMenusButton->isChecked() ? 1 : 0, MGThemeResources::darkStyleMenusKey);
    UserDefaults::synchronize();
}

void NSThemeManager::darkAppearanceAction()
{
    // The appearance list stores its own choice and announces it; the
    // dark-menus setting is the check box's alone.
}
