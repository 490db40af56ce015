#include "platform/ui/QRXAppearance.h"

#include <QApplication>
#include <QStyle>

namespace {
QString forcedAppearance;
}

QPalette QRXAppearance::lightPalette()
{
    QPalette palette(QColor(239, 239, 239));
    palette.setColor(QPalette::Window, QColor(239, 239, 239));
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(245, 245, 245));
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Button, QColor(239, 239, 239));
    palette.setColor(QPalette::ButtonText, Qt::black);
    palette.setColor(QPalette::ToolTipBase, QColor(255, 255, 220));
    palette.setColor(QPalette::ToolTipText, Qt::black);
    palette.setColor(QPalette::PlaceholderText, QColor(0, 0, 0, 128));
    palette.setColor(QPalette::Highlight, QColor(48, 140, 198));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0, 102, 204));
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0, 0, 0, 110));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0, 0, 0, 110));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0, 0, 0, 110));
    return palette;
}

QPalette QRXAppearance::darkPalette()
{
    const QColor window(45, 45, 48);
    const QColor text(230, 230, 230);
    QPalette palette(window);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, QColor(30, 30, 32));
    palette.setColor(QPalette::AlternateBase, QColor(40, 40, 43));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(60, 60, 64));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::ToolTipBase, QColor(60, 60, 64));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(230, 230, 230, 128));
    palette.setColor(QPalette::Highlight, QColor(42, 130, 218));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(90, 170, 255));
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Light, QColor(80, 80, 84));
    palette.setColor(QPalette::Midlight, QColor(70, 70, 74));
    palette.setColor(QPalette::Mid, QColor(50, 50, 54));
    palette.setColor(QPalette::Dark, QColor(25, 25, 27));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(230, 230, 230, 110));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(230, 230, 230, 110));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(230, 230, 230, 110));
    return palette;
}

void QRXAppearance::setApplicationAppearance(const QString &name)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    if (name == NSAppearanceNameAqua) {
        forcedAppearance = name;
        QApplication::setPalette(lightPalette());
    } else if (name == NSAppearanceNameDarkAqua || name == NSAppearanceNameVibrantDark) {
        forcedAppearance = name;
        QApplication::setPalette(darkPalette());
    } else {
        forcedAppearance.clear();
        // A palette with no colour of its own resolves to the platform's.
        QApplication::setPalette(QPalette());
    }
}

QString QRXAppearance::applicationAppearance()
{
    return forcedAppearance;
}

QRXAppearance::ScopedAppearance::ScopedAppearance() : m_previous(forcedAppearance)
{
}

QRXAppearance::ScopedAppearance::ScopedAppearance(const QString &name) : m_previous(forcedAppearance)
{
    setApplicationAppearance(name);
}

QRXAppearance::ScopedAppearance::~ScopedAppearance()
{
    if (forcedAppearance != m_previous)
        setApplicationAppearance(m_previous);
}
