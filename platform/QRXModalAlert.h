#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

// What an alert shows: its message, informative text, icon type, buttons in
// order (the first answers 1000) and an optional accessory widget. Built on
// the main thread by the block handed to QRXAlert::runThreadSafeModalWithAlert.
class QRXModalAlert
{
public:
    QString messageText() const { return m_messageText; }
    void setMessageText(const QString &text) { m_messageText = text; }

    QString informativeText() const { return m_informativeText; }
    void setInformativeText(const QString &text) { m_informativeText = text; }

    int alertType() const { return m_alertType; }
    void setAlertType(int type) { m_alertType = type; }

    // An image in place of the alert type's icon; a null image for none.
    QImage icon() const { return m_icon; }
    void setIcon(const QImage &icon) { m_icon = icon; }
    QStringList buttonTitles() const { return m_buttonTitles; }
    void addButtonWithTitle(const QString &title) { m_buttonTitles.append(title); }

    // The alert takes the widget; it lives until the alert is answered. It is
    // held as an object so that the layers without widgets can carry it.
    QObject *accessoryView() const { return m_accessoryView.get(); }
    void setAccessoryView(QObject *view) { m_accessoryView.reset(view); }

private:
    QString m_messageText;
    QString m_informativeText;
    int m_alertType = 0;
    QImage m_icon;
    QStringList m_buttonTitles;
    std::unique_ptr<QObject> m_accessoryView;
};
