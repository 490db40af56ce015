#pragma once

#include <QString>

// What the host-port chooser of a dependent port lets the user pick: folders
// to open, and wrappers whose catalogue data carries the required catalogue
// number (or, once allowed, any wrapper with a launcher).
class NSValidPortDelegate
{
public:
    static NSValidPortDelegate allocAndInitWithID(qint64 validPortID);

    // Whether the panel lets the user choose or enter that item.
    bool panelShouldEnableURL(const QString &path) const;
    bool panelValidateURL(const QString &path) const { return panelShouldEnableURL(path); }
    bool doesPathMatches(const QString &path) const;

    qint64 validPortID() const { return m_validPortID; }
    void setValidPortID(qint64 id) { m_validPortID = id; }
    bool anyWineskinPortAllowed() const { return m_anyWineskinPortAllowed; }
    void setAnyWineskinPortAllowed(bool allowed) { m_anyWineskinPortAllowed = allowed; }

private:
    qint64 m_validPortID = 0;
    bool m_anyWineskinPortAllowed = false;
};
