#pragma once

#include <QString>
#include <QWidget>

class QPushButton;

// The help tab's donation buttons: the Wine project, the wrapper tool's
// author, the program's author and the partner site.
class DonationLinks : public QWidget
{
    Q_OBJECT

public:
    explicit DonationLinks(QWidget *parent = nullptr);

    // Opens the address with the desktop's browser; an address that isn't set
    // tells the user which setting to set. NO when nothing was opened.
    static bool openURLWithString(const QString &address, const QString &settingName = {});

    bool donateToWineHQ();
    bool donateToTamsel();
    bool donateToOrvik();
    bool donateToTarvelin();

    QPushButton *wineHQButton() const { return m_wineHQButton; }
    QPushButton *tamselButton() const { return m_tamselButton; }
    QPushButton *orvikButton() const { return m_orvikButton; }
    QPushButton *tarvelinButton() const { return m_tarvelinButton; }

private:
    QPushButton *m_wineHQButton = nullptr;
    QPushButton *m_tamselButton = nullptr;
    QPushButton *m_orvikButton = nullptr;
    QPushButton *m_tarvelinButton = nullptr;
};
