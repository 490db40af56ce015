#include "joysticks/NSJoystickComponentsManager.h"

#include "platform/Localization.h"

#include <QHeaderView>
#include <QMetaObject>
#include <QMutexLocker>

NSJoystickComponentsManager::NSJoystickComponentsManager(QWidget *parent)
    : QTableWidget(0, 2, parent)
{
    setHorizontalHeaderLabels({MGLocalized("ID"), MGLocalized("Name")});
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!m_reloading)
            setObjectValue(item->text(), item->column(), item->row());
    });
}

QRXJoystickPtr NSJoystickComponentsManager::joystick() const
{
    QMutexLocker locker(&m_joystickLock);
    return m_joystick;
}

void NSJoystickComponentsManager::setJoystick(const QRXJoystickPtr &joystick)
{
    QMutexLocker locker(&m_joystickLock);
    m_joystick = joystick;
}

void NSJoystickComponentsManager::loadComponentsOfJoystick(const QRXJoystickPtr &joystick)
{
    if (joystick)
        setJoystick(joystick);
    reloadData();
}

void NSJoystickComponentsManager::reloadData()
{
    m_reloading = true;
    const int rows = numberOfRows();
    setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < 2; ++column) {
            auto *item = new QTableWidgetItem(objectValueForColumn(column, row));
            item->setFlags(shouldEditColumn(column, row) ? item->flags() | Qt::ItemIsEditable
                                                         : item->flags() & ~Qt::ItemIsEditable);
            setItem(row, column, item);
        }
    }
    m_reloading = false;
}

int NSJoystickComponentsManager::numberOfRows() const
{
    return m_joystick ? int(m_joystick->elements().size()) : 0;
}

QString NSJoystickComponentsManager::objectValueForColumn(int column, int row)
{
    if (!m_joystick || row < 0 || row >= m_joystick->elements().size())
        return {};
    const QRXJoystickElementPtr element = m_joystick->elements().at(row);
    const QString key = QString::number(element->identifier());
    if (column == 0)
        return key;
    QRXJoystickObserver &observer = QRXJoystickObserver::sharedObserver();
    const QString identifier = m_joystick->uniqueIdentifier();
    QVariantMap entry = observer.joystickNamesEntry(identifier);
    QVariantMap keys = entry.value(QStringLiteral("Keys")).toMap();
    if (keys.contains(key))
        return keys.value(key).toString();
    const QString name = m_joystick->nameForElementAtIndex(row);
    keys.insert(key, name);
    entry.insert(QStringLiteral("Keys"), keys);
    observer.setJoystickNamesEntry(identifier, entry);
    return name;
}

bool NSJoystickComponentsManager::shouldEditColumn(int column, int row) const
{
    Q_UNUSED(row);
    return column == 1;
}

void NSJoystickComponentsManager::setObjectValue(const QString &text, int column, int row)
{
    if (column != 1 || !m_joystick || row < 0 || row >= m_joystick->elements().size())
        return;
    QRXJoystickObserver &observer = QRXJoystickObserver::sharedObserver();
    const QString identifier = m_joystick->uniqueIdentifier();
    QVariantMap entry = observer.joystickNamesEntry(identifier);
    QVariantMap keys = entry.value(QStringLiteral("Keys")).toMap();
    keys.insert(QString::number(m_joystick->elements().at(row)->identifier()), text);
    entry.insert(QStringLiteral("Keys"), keys);
    observer.setJoystickNamesEntry(identifier, entry);
    observer.saveJoystickNames();
    QMetaObject::invokeMethod(this, &NSJoystickComponentsManager::reloadData, Qt::QueuedConnection);
}

void NSJoystickComponentsManager::performActionWithJoystick(const QRXJoystickPtr &joystick, std::uint32_t key, qint64 value)
{
    const QRXJoystickPtr shown = this->joystick();
    if (!shown || !joystick || joystick->deviceRef() != shown->deviceRef() || shown->elements().isEmpty())
        return;
    const QList<QRXJoystickElementPtr> &elements = shown->elements();
    for (int row = 0; row < elements.size(); ++row) {
        const QRXJoystickElementPtr &element = elements.at(row);
        if (element->identifier() != key)
            continue;
        const qint64 distance = qAbs(value - element->defaultValue());
        const bool atRest = element->keyGroup() == JoystickElementGroupAnalogAxis ? distance < 3 : distance == 0;
        if (atRest)
            return;
        QMetaObject::invokeMethod(this, [this, row] { selectRow(row); }, Qt::QueuedConnection);
    }
}

void NSJoystickComponentsManager::closeTableWindow()
{
    window()->hide();
    QRXJoystickObserver::sharedObserver().setActionDelegate(nullptr);
}

bool NSJoystickComponentsManager::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (!shouldEditColumn(index.column(), index.row()))
        return false;
    return QTableWidget::edit(index, trigger, event);
}
