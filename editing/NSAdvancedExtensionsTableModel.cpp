#include "editing/NSAdvancedExtensionsTableModel.h"

#include "platform/Localization.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

const QString kApp = QStringLiteral("app");
const QString kFunc = QStringLiteral("func");

} // namespace

QString NSAdvancedExtensionsTableModel::defaultCommand()
{
    return QStringLiteral("C:\\windows\\system32\\winebrowser.exe \"%1\"");
}

QStringList NSAdvancedExtensionsTableModel::defaultExtensions()
{
    return {QStringLiteral("avi"), QStringLiteral("bmp"),   QStringLiteral("c"),    QStringLiteral("cpp"),
            QStringLiteral("css"), QStringLiteral("cur"),   QStringLiteral("doc"),  QStringLiteral("dot"),
            QStringLiteral("gif"), QStringLiteral("htm"),   QStringLiteral("html"), QStringLiteral("ico"),
            QStringLiteral("jar"), QStringLiteral("jpeg"),  QStringLiteral("jpg"),  QStringLiteral("js"),
            QStringLiteral("mov"), QStringLiteral("mp3"),   QStringLiteral("mpeg"), QStringLiteral("mpg"),
            QStringLiteral("pdf"), QStringLiteral("php"),   QStringLiteral("phtml"), QStringLiteral("png"),
            QStringLiteral("pps"), QStringLiteral("ppt"),   QStringLiteral("ps"),   QStringLiteral("psd"),
            QStringLiteral("rar"), QStringLiteral("rtf"),   QStringLiteral("svg"),  QStringLiteral("tar"),
            QStringLiteral("tiff"), QStringLiteral("ttf"),  QStringLiteral("txt"),  QStringLiteral("wav"),
            QStringLiteral("xcf"), QStringLiteral("xml"),   QStringLiteral("zip")};
}

QVariantMap NSAdvancedExtensionsTableModel::extensionItemForType(const QString &extension)
{
    return {{kApp, extension}, {kFunc, defaultCommand()}};
}

bool NSAdvancedExtensionsTableModel::isAcceptableCommand(const QString &command)
{
    static const QRegularExpression pattern(
        QStringLiteral("\\A(?: *[a-zA-Z]:([\\\\/][^\\\\/\\n]*)*[\\\\/][^\\\\/\\n]*\\.[\\.a-zA-Z0-9]+( [^\\n]*)?)\\z"));
    return pattern.match(command).hasMatch();
}

void NSAdvancedExtensionsTableModel::setExtensions(const QVariantList &extensions)
{
    beginResetModel();
    m_extensions = extensions;
    endResetModel();
    reorderExtensionsTable();
}

void NSAdvancedExtensionsTableModel::setDefaultExtensions()
{
    QVariantList extensions;
    for (const QString &extension : defaultExtensions())
        extensions.append(extensionItemForType(extension));
    setExtensions(extensions);
}

void NSAdvancedExtensionsTableModel::reorderExtensionsTable()
{
    beginResetModel();
    std::stable_sort(m_extensions.begin(), m_extensions.end(), [](const QVariant &a, const QVariant &b) {
        return a.toMap().value(kApp).toString() < b.toMap().value(kApp).toString();
    });
    endResetModel();
}

int NSAdvancedExtensionsTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_extensions.size());
}

int NSAdvancedExtensionsTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant NSAdvancedExtensionsTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_extensions.size() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const QVariantMap record = m_extensions.at(index.row()).toMap();
    if (index.column() == ExtensionColumn)
        return record.value(kApp);
    if (index.column() == CommandColumn)
        return record.value(kFunc);
    return {};
}

QVariant NSAdvancedExtensionsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    if (section == ExtensionColumn)
        return MGLocalized("Extension");
    if (section == CommandColumn)
        return MGLocalized("Command");
    return {};
}

Qt::ItemFlags NSAdvancedExtensionsTableModel::flags(const QModelIndex &index) const
{
    return NSEditableTableModel::flags(index) | Qt::ItemIsEditable;
}

bool NSAdvancedExtensionsTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_extensions.size() || role != Qt::EditRole)
        return false;
    const QString text = value.toString();
    QVariantMap record = m_extensions.at(index.row()).toMap();
    if (index.column() == ExtensionColumn && !text.isEmpty())
        record[kApp] = text;
    else if (index.column() == CommandColumn && isAcceptableCommand(text))
        record[kFunc] = text;
    else
        return false;
    m_extensions[index.row()] = record;
    emit dataChanged(index, index);
    return true;
}

int NSAdvancedExtensionsTableModel::addItemAfterRow(int selectedRow)
{
    const int position = selectedRow >= 0 && selectedRow < m_extensions.size() ? selectedRow + 1
                                                                               : int(m_extensions.size());
    m_extensions.insert(position, extensionItemForType(QStringLiteral("abc")));
    reorderExtensionsTable();
    for (int row = 0; row < m_extensions.size(); ++row)
        if (m_extensions.at(row).toMap().value(kApp) == QLatin1String("abc"))
            return row;
    return -1;
}

void NSAdvancedExtensionsTableModel::removeItemsAtRows(const QList<int> &rows)
{
    for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
        if (*row < 0 || *row >= m_extensions.size())
            continue;
        beginRemoveRows({}, *row, *row);
        m_extensions.removeAt(*row);
        endRemoveRows();
    }
}
