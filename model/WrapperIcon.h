#pragma once

#include <QImage>
#include <QString>

class NSPortManager;

// The bundle's icon file, the one its Info.plist names ("CFBundleIconFile").
class WrapperIcon
{
public:
    explicit WrapperIcon(const NSPortManager &port) : m_port(port) {}
    WrapperIcon(const WrapperIcon &) = delete;
    WrapperIcon &operator=(const WrapperIcon &) = delete;

    // Writes the image as that icon file.
    [[nodiscard]] bool setIconWithImage(const QImage &image) const;
    // Where that icon file is, ".icns" added when the name lacks it; null when
    // the Info.plist names none, or names more than one file name.
    QString iconFilePath() const;

private:
    const NSPortManager &m_port;
};
