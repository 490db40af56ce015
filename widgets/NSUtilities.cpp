#include "widgets/NSUtilities.h"

#include "platform/Localization.h"
#include "platform/QRXAlert.h"

#include <QFile>
#include <QVariantMap>

namespace {

QString nameOfSource(const QVariant &source)
{
    return source.toMap().value(QStringLiteral("name")).toString();
}

}

QImage NSUtilities::applicationImageNamed(const QString &fileName)
{
    // A name from a server never reaches outside the program's own images.
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')))
        return {};
    const QString path = QStringLiteral(":/images/") + fileName;
    return QFile::exists(path) ? QImage(path) : QImage();
}

QString NSUtilities::startChooseSourceDialogWithList(const QVariantList &list, const QString &text)
{
    if (list.isEmpty())
        return {};
    if (list.size() == 1)
        return nameOfSource(list.first());

    QStringList names;
    for (const QVariant &source : list)
        names.append(nameOfSource(source));
    names.sort();
    QList<QImage> icons;
    for (const QString &name : std::as_const(names))
        icons.append(applicationImageNamed(name.toLower() + QStringLiteral(".png")));
    return QRXAlert::showAlertWithTitle(MGLocalized("Choose a source"), text, names, icons);
}
