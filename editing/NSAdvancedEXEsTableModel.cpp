#include "editing/NSAdvancedEXEsTableModel.h"

#include "model/WindowsVersionNames.h"
#include "platform/Localization.h"
#include "platform/NSImageBase64.h"

#include <QPixmap>
#include <QRegularExpression>

namespace {

const QString kMain = QStringLiteral("main");
const QString kIcon = QStringLiteral("icon");
const QString kName = QStringLiteral("name");
const QString kVersion = QStringLiteral("version");
const QString kCompatibility = QStringLiteral("compatibility");

bool isMainExe(const QVariant &main)
{
    if (main.typeId() == QMetaType::QString)
        return main.toString() == QLatin1String("X");
    return main.toBool();
}

} // namespace

QStringList NSAdvancedEXEsTableModel::compatibilityValues()
{
    QStringList values{QStringLiteral("Disabled")};
    for (const char *code : {"win31", "win95", "win98", "nt40", "win2k", "win2k3", "winxp", "vista", "win7"})
        values << WindowsVersionNames::nameForCode(QString::fromLatin1(code));
    return values;
}

QImage NSAdvancedEXEsTableModel::imageWithObject(const QVariant &object)
{
    if (object.typeId() == QMetaType::QImage)
        return object.value<QImage>();
    if (object.typeId() == QMetaType::QString)
        return QImage::fromData(QByteArray::fromBase64(object.toString().toLatin1()));
    return {};
}

QVariantMap NSAdvancedEXEsTableModel::newExe()
{
    return {
        {kMain, 0},
        {kName, QStringLiteral("New EXE")},
        {kIcon, NSImageBase64::base64EncodedStringOptimizingImage(QImage(QStringLiteral(":/images/create_wrapper.png")),
                                                                   false)},
        {QStringLiteral("path"), QStringLiteral("\"C:/nothing.exe\" ")},
        {kVersion, QStringLiteral("1.0")},
        {kCompatibility, QStringLiteral("Disabled")},
        {QStringLiteral("colours"), QStringLiteral("24/32 bits")},
        {QStringLiteral("automatic"), 1},
        {QStringLiteral("virtualdesktop"), 0},
        {QStringLiteral("fullscreen"), 1},
        {QStringLiteral("resolution"), QStringLiteral("Current Resolution")},
    };
}

bool NSAdvancedEXEsTableModel::isValidRunPath(const QString &path)
{
    static const QRegularExpression patterns[] = {
        QRegularExpression(QStringLiteral("\\A(?: *[a-zA-Z]:([\\\\/][^\\\\/\\n]*)*[\\\\/][^\\\\/\\n]*\\.[\\.a-zA-Z0-9]+ *)\\z")),
        QRegularExpression(
            QStringLiteral("\\A(?: *\"[a-zA-Z]:([\\\\/][^\\\\/\\n]*)*[\\\\/][^\\\\/\\n]*\\.[\\.a-zA-Z0-9]+\"( [^\\n]*)?)\\z")),
        QRegularExpression(QStringLiteral("\\A(?:(/[^/\\n]*)*/[^/\\n]*\\.[\\.a-zA-Z0-9]+ *)\\z")),
    };
    for (const QRegularExpression &pattern : patterns)
        if (pattern.match(path).hasMatch())
            return true;
    return false;
}

void NSAdvancedEXEsTableModel::setExes(const QVariantList &exes)
{
    beginResetModel();
    m_exes = exes;
    endResetModel();
}

QVariantMap NSAdvancedEXEsTableModel::exeAtRow(int row) const
{
    return row >= 0 && row < m_exes.size() ? m_exes.at(row).toMap() : QVariantMap();
}

void NSAdvancedEXEsTableModel::setExeAtRow(int row, const QVariantMap &exe)
{
    if (row < 0 || row >= m_exes.size())
        return;
    m_exes[row] = exe;
    emit dataChanged(index(row, 0), index(row, CompatibilityColumn));
}

void NSAdvancedEXEsTableModel::doubleAction(int row)
{
    const QVariant main = exeAtRow(row).value(kMain);
    if (!main.isValid() || isMainExe(main))
        return;
    beginResetModel();
    for (QVariant &exe : m_exes) {
        QVariantMap record = exe.toMap();
        record[kMain] = 0;
        exe = record;
    }
    QVariantMap selected = m_exes.at(row).toMap();
    selected[kMain] = 1;
    m_exes[row] = selected;
    endResetModel();
}

int NSAdvancedEXEsTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_exes.size());
}

int NSAdvancedEXEsTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 5;
}

QVariant NSAdvancedEXEsTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_exes.size())
        return {};
    const QVariantMap exe = m_exes.at(index.row()).toMap();
    if (index.column() == IconColumn) {
        if (role != Qt::DecorationRole)
            return {};
        const QImage image = imageWithObject(exe.value(kIcon));
        return image.isNull() ? QVariant() : QVariant(QPixmap::fromImage(image.scaled(16, 16, Qt::KeepAspectRatio,
                                                                                       Qt::SmoothTransformation)));
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case MainColumn: {
        const QVariant main = exe.value(kMain);
        if (main.typeId() == QMetaType::QString)
            return main.toString();
        if (main.canConvert<bool>() && main.isValid())
            return main.toBool() ? QStringLiteral("X") : QString();
        return {};
    }
    case NameColumn:
        return exe.value(kName);
    case VersionColumn:
        return exe.value(kVersion);
    case CompatibilityColumn:
        return exe.value(kCompatibility);
    }
    return {};
}

QVariant NSAdvancedEXEsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case MainColumn:
        return MGLocalized("Main");
    case IconColumn:
        return MGLocalized("Icon");
    case NameColumn:
        return MGLocalized("Name");
    case VersionColumn:
        return MGLocalized("Version");
    case CompatibilityColumn:
        return MGLocalized("Compatibility");
    }
    return {};
}

Qt::ItemFlags NSAdvancedEXEsTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = NSEditableTableModel::flags(index);
    if (index.column() >= NameColumn)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool NSAdvancedEXEsTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_exes.size() || role != Qt::EditRole)
        return false;
    const QString text = value.toString();
    QVariantMap exe = m_exes.at(index.row()).toMap();
    if (index.column() == NameColumn)
        exe[kName] = text;
    else if (index.column() == VersionColumn)
        exe[kVersion] = text;
    else if (index.column() == CompatibilityColumn && compatibilityValues().contains(text))
        exe[kCompatibility] = text;
    else
        return false;
    setExeAtRow(index.row(), exe);
    return true;
}

int NSAdvancedEXEsTableModel::addItemAfterRow(int selectedRow)
{
    const int position = selectedRow >= 0 && selectedRow < m_exes.size() ? selectedRow + 1 : int(m_exes.size());
    beginInsertRows({}, position, position);
    m_exes.insert(position, newExe());
    endInsertRows();
    return position;
}

void NSAdvancedEXEsTableModel::removeItemsAtRows(const QList<int> &rows)
{
    for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
        if (*row < 0 || *row >= m_exes.size())
            continue;
        beginRemoveRows({}, *row, *row);
        m_exes.removeAt(*row);
        endRemoveRows();
    }
}
