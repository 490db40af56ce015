#include "model/WrapperIcon.h"

#include "model/NSPortManager.h"
#include "platform/AtomicFile.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>

QString WrapperIcon::iconFilePath() const
{
    const QVariant value = m_port.plistObjectForKey(QStringLiteral("CFBundleIconFile"));
    const QString iconFile = value.typeId() == QMetaType::QString ? value.toString() : QString();
    // The icon file is named by the bundle itself: one file name, nothing more.
    if (iconFile.isEmpty() || iconFile.contains(QLatin1Char('/')) || iconFile.startsWith(QLatin1Char('.')))
        return {};
    const QString name = iconFile.endsWith(QStringLiteral(".icns")) ? iconFile : iconFile + QStringLiteral(".icns");
    return m_port.path() + QStringLiteral("/Contents/Resources/") + name;
}

bool WrapperIcon::setIconWithImage(const QImage &image) const
{
    const QString iconFile = iconFilePath();
    if (image.isNull() || iconFile.isEmpty())
        return false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "icns");
    if (!writer.write(image.scaled(512, 512, Qt::KeepAspectRatio, Qt::SmoothTransformation)))
        return false;
    QDir().mkpath(m_port.path() + QStringLiteral("/Contents/Resources"));
    return AtomicFile::writeData(iconFile, bytes).ok();
}
