#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// One video card of the computer. Its facts live in one dictionary (the keys
// below), so that a card can be written into a report as it is and tests can
// make cards of their own. An absent fact reads as a null text, a null
// memory size or NO.
class QRXVideoCard
{
public:
    QRXVideoCard() = default;
    explicit QRXVideoCard(const QVariantMap &dictionary) : m_dictionary(dictionary) {}

    QVariantMap dictionary() const { return m_dictionary; }

    QString name() const;           // "name"
    QString vendor() const;         // "vendor": the maker's name
    QString vendorID() const;       // "vendorID": "0x10de"
    QString deviceID() const;       // "deviceID": "0x1c03"
    QString type() const;           // "type": "ATI/AMD", "Intel HD", "Intel Iris", "NVIDIA", "VirtualBox"...
    QVariant memorySizeInMegabytes() const; // "memorySizeInMegabytes": an integer, or invalid when unknown
    bool kextLoaded() const;        // "kextLoaded": a kernel driver is bound to the card
    QString driver() const;         // "driver": that kernel driver's name ("amdgpu")
    bool isExternalGpu() const;     // "isExternalGpu"
    bool isVirtualMachineVideoCard() const; // "isVirtualMachineVideoCard"
    bool supportsMetal() const;     // "supportsMetal": a Vulkan driver for the card is installed

    // A vendor id that names a real PCI vendor (not empty, not 0x0000 or 0xffff).
    bool hasRealVendorID() const;
    // The name, or the ids when the card has no name.
    QString descriptiveName() const;
    // The descriptive name with the memory size, to tell cards apart in a list.
    QString veryDescriptiveName() const;

    bool operator==(const QRXVideoCard &other) const { return m_dictionary == other.m_dictionary; }

private:
    QVariantMap m_dictionary;
};

// The computer's video cards. On Linux they are the DRM devices of
// /sys/class/drm with their PCI facts, named from the PCI id list
// (pci.ids) when it is installed.
class QRXVideoCardManager
{
public:
    static QList<QRXVideoCard> videoCards();
    // The cards a driver drives.
    static QList<QRXVideoCard> videoCardsWithKext();
    // The strongest card, or nothing.
    static std::optional<QRXVideoCard> bestVideoCard();
    static std::optional<QRXVideoCard> bestInternalVideoCard();

    // The cards under a system root (a folder holding sys/class/drm,
    // usr/share/.../pci.ids and the Vulkan driver manifests of
    // usr/share/vulkan/icd.d and etc/vulkan/icd.d), for tests and for videoCards().
    static QList<QRXVideoCard> videoCardsUnderSystemRoot(const QString &root);
    // The family of a card by its vendor id and name ("Intel Iris" for an
    // Intel card named Iris); empty when unknown.
    static QString typeForVendor(const QString &vendorID, const QString &name);
};
