#include "shell/DonationLinks.h"

#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXWorkspace.h"
#include "platform/ServiceSettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

DonationLinks::DonationLinks(QWidget *parent)
    : QWidget(parent)
    , m_wineHQButton(new QPushButton(MGLocalized("WineHQ")))
    , m_tamselButton(new QPushButton(MGLocalized("Tamsel (Wineskin)")))
    , m_orvikButton(new QPushButton(MGLocalized("Orvik (Marrowgate)")))
    , m_tarvelinButton(new QPushButton(MGLocalized("Tarvelin")))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(MGLocalized("Donate:")));
    for (QPushButton *button : {m_wineHQButton, m_tamselButton, m_orvikButton, m_tarvelinButton})
        layout->addWidget(button);
    layout->addStretch(1);
    connect(m_wineHQButton, &QPushButton::clicked, this, &DonationLinks::donateToWineHQ);
    connect(m_tamselButton, &QPushButton::clicked, this, &DonationLinks::donateToTamsel);
    connect(m_orvikButton, &QPushButton::clicked, this, &DonationLinks::donateToOrvik);
    connect(m_tarvelinButton, &QPushButton::clicked, this, &DonationLinks::donateToTarvelin);
}

bool DonationLinks::openURLWithString(const QString &address, const QString &settingName)
{
    if (address.isEmpty()) {
        if (!settingName.isEmpty())
            QRXAlert::showAlertOfType(AlertTypeError, ServiceSettings::notSetMessage(settingName));
        return false;
    }
    return QRXWorkspace::openWebAddress(QUrl(address));
}

bool DonationLinks::donateToWineHQ()
{
    return openURLWithString(ServiceSettings::wineDonationURL(), ServiceSettings::kWineDonationURL);
}

bool DonationLinks::donateToTamsel()
{
    return openURLWithString(ServiceSettings::wrapperToolDonationURL(), ServiceSettings::kWrapperToolDonationURL);
}

bool DonationLinks::donateToOrvik()
{
    return openURLWithString(ServiceSettings::authorDonationURL(), ServiceSettings::kAuthorDonationURL);
}

bool DonationLinks::donateToTarvelin()
{
    return openURLWithString(ServiceSettings::partnerDonationURL(), ServiceSettings::kPartnerDonationURL);
}
