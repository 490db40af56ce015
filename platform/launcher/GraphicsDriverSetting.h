#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The "Graphics" value of [Software\\Wine\\Drivers] in a prefix's user.reg.
//
// The Mac driver a wrapper may ask for can't run on Linux, so each run uses
// Wine's X11 driver. The value is written into the registry text before Wine
// starts: Wine reads it only when a prefix's desktop first starts, so a
// change through Wine itself ("reg add") would come too late for that run.
// After the run, once the prefix's wineserver has saved and ended, the value
// the wrapper asked for is put back, so that the wrapper's own setting stays
// what its settings say.
class GraphicsDriverSetting
{
public:
    // The entry line ("Graphics"="x11") of the section, or nothing when the
    // section or the entry is missing.
    static std::optional<QByteArray> entryLine(const QByteArray &registryText);
    // The text with the entry set to `line`, or removed for nothing; the
    // section is appended when missing and a line is to be set.
    static QByteArray withEntryLine(const QByteArray &registryText, const std::optional<QByteArray> &line);

    static QByteArray x11Line();

    // Forces X11 in the user.reg at `userRegistryPath`; what was there is kept
    // for restore(). A prefix without user.reg is left alone.
    void forceX11(const QString &userRegistryPath);
    // Puts the wrapper's own value back, unless something changed the entry
    // during the run. False when the value was due back and couldn't be written.
    [[nodiscard]] bool restore();

private:
    QString m_path;
    bool m_changed = false;
    std::optional<QByteArray> m_original;
};
