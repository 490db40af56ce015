#include "joysticks/NSJoystickMappingManager.h"

#include "platform/Localization.h"
#include "platform/PropertyList.h"
#include "platform/QRXJoystickObserver.h"
#include "platform/QRXVirtualKeycode.h"

#include <QCompleter>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kindNone = QStringLiteral("None");
const QString kindKeyboard = QStringLiteral("Keyboard");
const QString kindCursor = QStringLiteral("Cursor");
const QString axisX = QStringLiteral("Axis X");
const QString axisY = QStringLiteral("Axis Y");

bool isNumber(const QVariant &value)
{
    return value.isValid() && value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QString
           && value.canConvert<qint64>();
}

bool isButtonOrLever(const QRXJoystickElementPtr &element)
{
    return element->keyGroup() == JoystickElementGroupButton || element->keyGroup() == JoystickElementGroupLever;
}

void fillWithKeyNames(QComboBox *combo)
{
    combo->setEditable(true);
    combo->addItems(QRXVirtualKeycode::allKeyNames());
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->completer()->setCompletionMode(QCompleter::InlineCompletion);
}

} // namespace

NSJoystickMappingManager::NSJoystickMappingManager(QWidget *parent)
    : QTableWidget(0, 3, parent)
{
    setHorizontalHeaderLabels({MGLocalized("Control"), MGLocalized("Kind"), MGLocalized("Replacer")});
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(22);
    setColumnWidth(NameColumn, 160);
    setColumnWidth(KindColumn, 110);
    m_arrowsControlsWindow = makeControlsWindow(
        MGLocalized("Arrows"), {MGLocalized("Up"), MGLocalized("Right"), MGLocalized("Down"), MGLocalized("Left")},
        m_arrowsFields);
    m_axisControlsWindow = makeControlsWindow(MGLocalized("Analog Axis"), {MGLocalized("Lower"), MGLocalized("Upper")},
                                              m_axisFields);
    connect(this, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (column == ReplacerColumn)
            shouldEditColumn(column, row);
    });
}

QDialog *NSJoystickMappingManager::makeControlsWindow(const QString &title, const QStringList &labels, QComboBox **fields)
{
    auto *window = new QDialog(this);
    window->setWindowTitle(title);
    auto *layout = new QVBoxLayout(window);
    auto *form = new QFormLayout;
    for (int index = 0; index < labels.size(); ++index) {
        fields[index] = new QComboBox(window);
        fillWithKeyNames(fields[index]);
        form->addRow(labels.at(index), fields[index]);
    }
    layout->addLayout(form);
    auto *done = new QPushButton(MGLocalized("OK"), window);
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, [this, window] { closeControlsWindow(window); });
    layout->addWidget(done, 0, Qt::AlignRight);
    return window;
}

void NSJoystickMappingManager::loadComponentsOfJoystick(const QRXJoystickPtr &joystick, const QString &mappingFile)
{
    if (joystick && !mappingFile.isEmpty()) {
        m_joystick = joystick;
        m_joystickMappingFile = mappingFile;
        m_joysticksMapping = PropertyList::readDictionaryFromFile(mappingFile).valueOr(QVariantMap());
    }
    reloadData();
}

bool NSJoystickMappingManager::saveMappingFile()
{
    return !m_joystickMappingFile.isEmpty() && PropertyList::writeToFile(m_joystickMappingFile, m_joysticksMapping).ok();
}

QVariant NSJoystickMappingManager::getReplacerFromElement(const QRXJoystickElementPtr &element) const
{
    if (!m_joystick || !element)
        return {};
    for (const QVariant &member : m_joysticksMapping.value(m_joystick->uniqueIdentifier()).toList()) {
        const QVariantMap entry = member.toMap();
        if (entry.value(QStringLiteral("ID")).toLongLong() == qint64(element->identifier()))
            return entry.value(QStringLiteral("Replacer"));
    }
    return {};
}

QString NSJoystickMappingManager::getReplacerDeviceFromElement(const QRXJoystickElementPtr &element, const QVariant &replacer)
{
    if (!replacer.isValid())
        return kindNone;
    if (isNumber(replacer)
        && (element->keyGroup() == JoystickElementGroupAnalogAxis || element->keyGroup() == JoystickElementGroupArrows))
        return kindCursor;
    return kindKeyboard;
}

void NSJoystickMappingManager::setReplacer(const QVariant &replacer, const QRXJoystickElementPtr &element)
{
    if (!m_joystick || !element)
        return;
    const QString identifier = m_joystick->uniqueIdentifier();
    QVariantList list = m_joysticksMapping.value(identifier).toList();
    qsizetype found = -1;
    for (qsizetype index = 0; index < list.size() && found < 0; ++index) {
        if (list.at(index).toMap().value(QStringLiteral("ID")).toLongLong() == qint64(element->identifier()))
            found = index;
    }
    if (replacer.isValid()) {
        if (found >= 0) {
            QVariantMap entry = list.at(found).toMap();
            entry.insert(QStringLiteral("Replacer"), replacer);
            list[found] = entry;
        } else {
            list << QVariantMap{{QStringLiteral("ID"), qint64(element->identifier())}, {QStringLiteral("Replacer"), replacer}};
        }
    } else if (found >= 0) {
        list.removeAt(found);
    }
    m_joysticksMapping.insert(identifier, list);
}

std::optional<int> NSJoystickMappingManager::keycodeForString(const QString &name)
{
    if (const std::optional<std::uint16_t> code = QRXVirtualKeycode::virtualKeycodeOfName(name))
        return int(*code);
    return std::nullopt;
}

QString NSJoystickMappingManager::stringForReplacer(const QVariant &replacer)
{
    if (isNumber(replacer))
        return QRXVirtualKeycode::nameOfVirtualKeycode(std::uint16_t(replacer.toLongLong()));
    if (replacer.typeId() == QMetaType::QVariantList) {
        QStringList names;
        for (const QVariant &member : replacer.toList())
            names << QRXVirtualKeycode::nameOfVirtualKeycode(std::uint16_t(member.toLongLong()));
        return names.join(QStringLiteral(", "));
    }
    return {};
}

int NSJoystickMappingManager::numberOfRows() const
{
    return m_joystick ? int(m_joystick->elements().size()) : 0;
}

QString NSJoystickMappingManager::objectValueForColumn(int column, int row) const
{
    if (!m_joystick || row < 0 || row >= m_joystick->elements().size())
        return {};
    const QRXJoystickElementPtr element = m_joystick->elements().at(row);
    const QVariant replacer = getReplacerFromElement(element);
    switch (column) {
    case NameColumn: {
        const QVariantMap keys = QRXJoystickObserver::sharedObserver()
                                     .joystickNamesEntry(m_joystick->uniqueIdentifier())
                                     .value(QStringLiteral("Keys"))
                                     .toMap();
        const QString key = QString::number(element->identifier());
        return keys.contains(key) ? keys.value(key).toString() : m_joystick->nameForElementAtIndex(row);
    }
    case KindColumn:
        return getReplacerDeviceFromElement(element, replacer);
    case ReplacerColumn:
        if (element->keyGroup() == JoystickElementGroupAnalogAxis && isNumber(replacer))
            return replacer.toLongLong() == 1 ? axisX : axisY;
        if (element->keyGroup() == JoystickElementGroupArrows)
            return !replacer.isValid() || isNumber(replacer) ? QString() : stringForReplacer(replacer);
        return replacer.isValid() ? stringForReplacer(replacer) : QString();
    default:
        return {};
    }
}

std::optional<QVariantList> NSJoystickMappingManager::keycodesOfFields(QComboBox *const *fields, int count)
{
    QVariantList codes;
    for (int index = 0; index < count; ++index) {
        const std::optional<int> code = keycodeForString(fields[index]->currentText());
        if (!code)
            return std::nullopt;
        codes << *code;
    }
    return codes;
}

void NSJoystickMappingManager::runControlsWindow(QDialog *window, QComboBox *const *fields, int count,
                                                 const QRXJoystickElementPtr &element)
{
    const QVariantList current = getReplacerFromElement(element).toList();
    if (current.size() == count) {
        for (int index = 0; index < count; ++index)
            fields[index]->setCurrentText(QRXVirtualKeycode::nameOfVirtualKeycode(std::uint16_t(current.at(index).toLongLong())));
    }
    window->exec();
    // A field that names no key leaves the mapping as it was.
    if (const std::optional<QVariantList> codes = keycodesOfFields(fields, count)) {
        setReplacer(*codes, element);
        saveMappingFile();
        reloadData();
    }
}

bool NSJoystickMappingManager::shouldEditColumn(int column, int row)
{
    if (!m_joystick || row < 0 || row >= m_joystick->elements().size())
        return false;
    if (column == KindColumn)
        return true;
    if (column != ReplacerColumn)
        return false;
    const QRXJoystickElementPtr element = m_joystick->elements().at(row);
    const QString kind = getReplacerDeviceFromElement(element, getReplacerFromElement(element));
    if (kind == kindKeyboard) {
        if (element->keyGroup() == JoystickElementGroupAnalogAxis) {
            runControlsWindow(m_axisControlsWindow, m_axisFields, 2, element);
            return false;
        }
        if (element->keyGroup() == JoystickElementGroupArrows) {
            runControlsWindow(m_arrowsControlsWindow, m_arrowsFields, 4, element);
            return false;
        }
        return isButtonOrLever(element);
    }
    return kind == kindCursor && element->keyGroup() == JoystickElementGroupAnalogAxis;
}

void NSJoystickMappingManager::setObjectValue(const QString &text, int column, int row)
{
    if (!m_joystick || row < 0 || row >= m_joystick->elements().size())
        return;
    const QRXJoystickElementPtr element = m_joystick->elements().at(row);
    const QVariant current = getReplacerFromElement(element);
    if (text == getReplacerDeviceFromElement(element, current))
        return;
    QVariant replacer;
    if (column == KindColumn) {
        const int group = element->keyGroup();
        if (text == kindKeyboard) {
            if (group == JoystickElementGroupArrows)
                replacer = QVariantList{13, 2, 1, 0};
            else if (group == JoystickElementGroupAnalogAxis)
                replacer = QVariantList{126, 125};
            else
                replacer = defaultButtonKeycode;
        } else if (text == kindCursor) {
            if (group == JoystickElementGroupArrows)
                replacer = 0;
            else if (group == JoystickElementGroupAnalogAxis)
                replacer = 2;
        }
    } else if (column == ReplacerColumn) {
        const QString kind = getReplacerDeviceFromElement(element, current);
        if (kind == kindKeyboard && isButtonOrLever(element)) {
            if (const std::optional<int> code = keycodeForString(text))
                replacer = *code;
        } else if (kind == kindCursor && element->keyGroup() == JoystickElementGroupAnalogAxis) {
            replacer = text == axisX ? 1 : 2;
        } else {
            return;
        }
    } else {
        return;
    }
    setReplacer(replacer, element);
    saveMappingFile();
    QMetaObject::invokeMethod(this, &NSJoystickMappingManager::reloadData, Qt::QueuedConnection);
}

QComboBox *NSJoystickMappingManager::comboForRow(int row, const QStringList &items, const QString &current, int column)
{
    auto *combo = new QComboBox;
    combo->addItems(items);
    combo->setFrame(false);
    if (column == ReplacerColumn && items.size() > 2) {
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->completer()->setCompletionMode(QCompleter::InlineCompletion);
    }
    combo->setCurrentText(current);
    connect(combo, &QComboBox::textActivated, this,
            [this, row, column](const QString &text) { setObjectValue(text, column, row); });
    return combo;
}

void NSJoystickMappingManager::reloadData()
{
    const int rows = numberOfRows();
    clearContents();
    setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        const QRXJoystickElementPtr element = m_joystick->elements().at(row);
        const QString kind = objectValueForColumn(KindColumn, row);
        for (int column = 0; column < 3; ++column) {
            auto *item = new QTableWidgetItem(objectValueForColumn(column, row));
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            setItem(row, column, item);
        }
        setCellWidget(row, KindColumn, comboForRow(row, {kindNone, kindKeyboard, kindCursor}, kind, KindColumn));
        if (kind == kindKeyboard && isButtonOrLever(element))
            setCellWidget(row, ReplacerColumn,
                          comboForRow(row, QRXVirtualKeycode::allKeyNames(), objectValueForColumn(ReplacerColumn, row),
                                      ReplacerColumn));
        else if (kind == kindCursor && element->keyGroup() == JoystickElementGroupAnalogAxis)
            setCellWidget(row, ReplacerColumn,
                          comboForRow(row, {axisX, axisY}, objectValueForColumn(ReplacerColumn, row), ReplacerColumn));
    }
}

void NSJoystickMappingManager::closeControlsWindow(QDialog *window)
{
    window->hide();
    window->accept();
}

void NSJoystickMappingManager::closeTableWindow()
{
    window()->hide();
}

bool NSJoystickMappingManager::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    Q_UNUSED(index);
    Q_UNUSED(trigger);
    Q_UNUSED(event);
    // Every edit goes through the cells' lists and the key dialogs.
    return false;
}
