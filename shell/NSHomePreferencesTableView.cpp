#include "shell/NSHomePreferencesTableView.h"

#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXFilePanel.h"
#include "platform/QRXString.h"
#include "platform/ServiceSettings.h"
#include "platform/UserDefaults.h"
#include "platform/UserDefaultsKeys.h"
#include "shell/NSHomeView.h"

#include <QFile>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QSpinBox>

namespace {

const QStringList kColumns = {NSHomeView::nameKey, NSHomeView::typeKey, NSHomeView::xKey,
                              NSHomeView::yKey,    NSHomeView::widthKey, NSHomeView::heightKey};

// An HTML block shows a page, not a file of any size: a larger file is
// refused as unreadable rather than held in the settings.
constexpr qint64 kLargestHtmlFile = 4 * 1024 * 1024;

constexpr int kLargestGridCount = 12;

QVariantMap component(const QString &type, const QString &name, const QVariant &contents, int x, int y, int width,
                      int height)
{
    QVariantMap record{{NSHomeView::typeKey, type}, {NSHomeView::nameKey, name},   {NSHomeView::xKey, x},
                       {NSHomeView::yKey, y},       {NSHomeView::widthKey, width}, {NSHomeView::heightKey, height}};
    if (contents.isValid())
        record.insert(NSHomeView::contentsKey, contents);
    return record;
}

QSpinBox *makeStepper()
{
    auto *stepper = new QSpinBox;
    stepper->setRange(1, kLargestGridCount);
    return stepper;
}

} // namespace

NSHomePreferencesTableView::NSHomePreferencesTableView(QWidget *parent)
    : QTableWidget(parent)
    , m_componentsInXAxisStepper(makeStepper())
    , m_componentsInYAxisStepper(makeStepper())
{
    // The steppers sit on the page beside the table; until then the table keeps them.
    m_componentsInXAxisStepper->setParent(this);
    m_componentsInYAxisStepper->setParent(this);
    m_componentsInXAxisStepper->hide();
    m_componentsInYAxisStepper->hide();
    setColumnCount(int(kColumns.size()));
    setHorizontalHeaderLabels(kColumns);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    verticalHeader()->hide();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // A double click is the row's own action; a cell is edited by a click on the selected row.
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    connect(this, &QTableWidget::itemChanged, this, &NSHomePreferencesTableView::cellEdited);
    connect(this, &QTableWidget::cellDoubleClicked, this, [this] { doubleAction(); });
    for (QSpinBox *stepper : {m_componentsInXAxisStepper, m_componentsInYAxisStepper})
        connect(stepper, &QSpinBox::valueChanged, this, [this, stepper] { changeStepperValue(stepper); });
}

QVariantList NSHomePreferencesTableView::defaultHomeComponents()
{
    const QString news = ServiceSettings::newsPageURL();
    return {component(NSHomeView::computerType, QStringLiteral("Computer"), {}, 0, 0, 1, 1),
            component(NSHomeView::htmlType, QStringLiteral("Message"),
                      QStringLiteral("<HTML><BODY><CENTER><H2 style=\"font-family:verdana; color:white;\">This is the new "
                                     "Home tab. Open the Marrowgate Preferences to change that tab to look however you "
                                     "want.</H2></CENTER></BODY></HTML>"),
                      1, 0, 1, 1),
            component(NSHomeView::urlType, QStringLiteral("News"), news + QStringLiteral("#page-content-title"), 0, 1, 2, 3)};
}

QPair<int, int> NSHomePreferencesTableView::gridSizeOfHomeSize(const QString &homeSize)
{
    QStringList parts = homeSize.split(QLatin1Char('-'));
    if (parts.size() != 2)
        parts = {QString::number(defaultColumns), QString::number(defaultRows)};
    int columns = parts.at(0).trimmed().toInt();
    int rows = parts.at(1).trimmed().toInt();
    // A grid of no cells, or one too large to see, can't be laid out.
    if (columns <= 0 || columns > kLargestGridCount)
        columns = defaultColumns;
    if (rows <= 0 || rows > kLargestGridCount)
        rows = defaultRows;
    return {columns, rows};
}

void NSHomePreferencesTableView::reloadHomeView()
{
    if (UserDefaults::hasKey(UserDefaultsKeys::homeComponents)) {
        m_homeComponents = UserDefaults::arrayForKey(UserDefaultsKeys::homeComponents);
    } else {
        m_homeComponents = defaultHomeComponents();
        saveHomeComponents();
    }
    if (!UserDefaults::hasKey(UserDefaultsKeys::homeSize)) {
        UserDefaults::setObject(defaultHomeSize, UserDefaultsKeys::homeSize);
        UserDefaults::synchronize();
    }
    const auto [columns, rows] = gridSizeOfHomeSize(UserDefaults::stringForKey(UserDefaultsKeys::homeSize, defaultHomeSize));
    {
        const QSignalBlocker blockX(m_componentsInXAxisStepper);
        const QSignalBlocker blockY(m_componentsInYAxisStepper);
        m_componentsInXAxisStepper->setValue(columns);
        m_componentsInYAxisStepper->setValue(rows);
    }
    if (m_homeView) {
        m_homeView->setCountX(columns);
        m_homeView->setCountY(rows);
    }
    reloadData();
    updateHomeView();
}

void NSHomePreferencesTableView::updateHomeView()
{
    if (m_homeView)
        m_homeView->setHomeGridItemsWithArray(m_homeComponents);
}

bool NSHomePreferencesTableView::saveHomeComponents()
{
    UserDefaults::setObject(m_homeComponents, UserDefaultsKeys::homeComponents);
    return UserDefaults::synchronize();
}

QString NSHomePreferencesTableView::tableViewObjectValue(const QString &column, int row) const
{
    if (row < 0 || row >= m_homeComponents.size())
        return QString();
    const QVariantMap record = m_homeComponents.at(row).toMap();
    QVariant value = record.value(column);
    if (column == NSHomeView::nameKey && !value.isValid())
        value = record.value(NSHomeView::typeKey);
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return QString::asprintf("%d", NSHomeView::integerOfValue(value));
    default:
        return QString();
    }
}

void NSHomePreferencesTableView::tableViewSetObjectValue(const QString &value, const QString &column, int row)
{
    if (row < 0 || row >= m_homeComponents.size() || !kColumns.contains(column))
        return;
    QVariantMap record = m_homeComponents.at(row).toMap();
    record.insert(column, value);
    replaceRecord(row, record);
}

void NSHomePreferencesTableView::replaceRecord(int row, const QVariantMap &record)
{
    m_homeComponents[row] = record;
    saveHomeComponents();
    reloadData();
    updateHomeView();
}

void NSHomePreferencesTableView::reloadData()
{
    m_reloading = true;
    const int selected = currentRow();
    setRowCount(numberOfRowsInTableView());
    for (int row = 0; row < rowCount(); ++row) {
        for (int column = 0; column < columnCount(); ++column)
            setItem(row, column, new QTableWidgetItem(tableViewObjectValue(kColumns.at(column), row)));
    }
    if (selected >= 0 && selected < rowCount())
        selectRow(selected);
    m_reloading = false;
}

void NSHomePreferencesTableView::cellEdited(QTableWidgetItem *item)
{
    if (m_reloading || !item)
        return;
    const int row = item->row();
    const QString column = kColumns.value(item->column());
    const QString text = item->text();
    // Not while the table is still telling of the edit of an item it replaces.
    QMetaObject::invokeMethod(this, [this, text, column, row] { tableViewSetObjectValue(text, column, row); },
                              Qt::QueuedConnection);
}

void NSHomePreferencesTableView::doubleAction()
{
    const int row = currentRow();
    if (row < 0 || row >= m_homeComponents.size())
        return;
    QVariantMap record = m_homeComponents.at(row).toMap();
    const QString type = record.value(NSHomeView::typeKey).toString();
    if (type == NSHomeView::htmlType) {
        QRXFilePanelRequest request;
        request.title = MGLocalized("Select the HTML file that should be shown");
        request.allowedFileTypes = {QStringLiteral("html")};
        request.canChooseFiles = true;
        request.canChooseDirectories = false;
        const QStringList chosen = QRXFilePanel::runBackgroundThreadModalWithOpenPanel(request);
        if (chosen.isEmpty())
            return;
        QFile file(chosen.first());
        // A file that can't be read leaves the block as it was: its HTML is
        // the user's own work and may be nowhere else.
        if (file.size() > kLargestHtmlFile || !file.open(QIODevice::ReadOnly)) {
            QRXAlert::showAlertOfType(AlertTypeError,
                                      MGLocalized("The file \"%1\" couldn't be read.").arg(chosen.first()));
            return;
        }
        record.insert(NSHomeView::contentsKey, QString::fromUtf8(file.readAll()));
        replaceRecord(row, record);
        return;
    }
    if (type == NSHomeView::urlType) {
        const QString answer = QRXAlert::inputDialogWithTitle(
            MGLocalized("Set block URL"),
            MGLocalized("Which would be the new URL of \"%1\"?").arg(record.value(NSHomeView::nameKey).toString()),
            record.value(NSHomeView::contentsKey).toString());
        if (answer.isNull())
            return;
        if (!QRXString::isAValidURL(answer)) {
            QRXAlert::showAlertOfType(AlertTypeError, MGLocalized("Invalid URL provided! The new URL couldn't be saved."));
            return;
        }
        record.insert(NSHomeView::contentsKey, answer);
        replaceRecord(row, record);
    }
}

void NSHomePreferencesTableView::changeStepperValue(QSpinBox *sender)
{
    if (sender == m_componentsInXAxisStepper) {
        const QSignalBlocker block(sender);
        sender->setValue(sender->value() == 0 ? defaultColumns : sender->value());
    } else if (sender == m_componentsInYAxisStepper) {
        const QSignalBlocker block(sender);
        sender->setValue(sender->value() == 0 ? defaultRows : sender->value());
    }
    const int columns = m_componentsInXAxisStepper->value();
    const int rows = m_componentsInYAxisStepper->value();
    UserDefaults::setObject(QString::asprintf("%d-%d", columns, rows), UserDefaultsKeys::homeSize);
    UserDefaults::synchronize();
    if (m_homeView) {
        m_homeView->setCountX(columns);
        m_homeView->setCountY(rows);
    }
    updateHomeView();
}

void NSHomePreferencesTableView::addHomeComponentOfType(const QString &type)
{
    m_homeComponents.append(component(type, type, {}, 0, 0, 1, 1));
    saveHomeComponents();
    reloadData();
    selectRow(int(m_homeComponents.size()) - 1);
    updateHomeView();
}

void NSHomePreferencesTableView::removeHomeComponentAtRow(int row)
{
    if (row < 0 || row >= m_homeComponents.size())
        return;
    m_homeComponents.removeAt(row);
    saveHomeComponents();
    reloadData();
    updateHomeView();
}

void NSHomePreferencesTableView::moveHomeComponentAtRow(int row, int offset)
{
    const qsizetype to = row + offset;
    if (row < 0 || row >= m_homeComponents.size() || to < 0 || to >= m_homeComponents.size())
        return;
    m_homeComponents.move(row, to);
    saveHomeComponents();
    reloadData();
    selectRow(int(to));
    updateHomeView();
}
