#pragma once

#include <QDialog>
#include <QImage>
#include <QList>
#include <QStringList>

class QPushButton;

// The window of an option alert: a title, a message and one wide button per
// option with its icon, above a Cancel button. Choosing an option closes it.
class QRXOptionAlertDialog : public QDialog
{
    Q_OBJECT

public:
    QRXOptionAlertDialog(const QString &title, const QString &message, const QStringList &options,
                         const QList<QImage> &icons, QWidget *parent = nullptr);

    // The option chosen, -1 while none is.
    int chosenIndex() const { return m_chosenIndex; }
    QList<QPushButton *> optionButtons() const { return m_optionButtons; }
    QPushButton *cancelButton() const { return m_cancelButton; }

private:
    int m_chosenIndex = -1;
    QList<QPushButton *> m_optionButtons;
    QPushButton *m_cancelButton = nullptr;
};
