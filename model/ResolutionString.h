#pragma once

#include <QString>
#include <QVariant>

// The wrapper's screen setting as one text, as the wrapper tool stores it in
// "Resolution": the resolution part ("1024x768" or "Current Resolution" with a
// virtual desktop, "novd" without), "x", the colour depth (24, 15 or 8),
// "sleep" and the sleep count: "novdx24sleep0", "1024x768x15sleep0". The long
// form, kept as "OriginalResolution", begins with two more digits, the
// automatic and the full-screen flag: "10novdx24sleep0".
class ResolutionString
{
public:
    // The screen texts of an EXE record.
    static inline const QString currentResolution = QStringLiteral("Current Resolution");
    static inline const QString trueColours = QStringLiteral("24/32 bits");

    bool automatic = false;
    bool fullscreen = false;
    bool virtualDesktop = false;
    // Null when the text names none.
    QString resolution;
    int depth = 24;
    int sleep = 0;

    // A resolution given without a virtual desktop, or one that is neither
    // width "x" height nor "Current Resolution", makes the part "novd".
    static QString make(bool longForm, bool automatic, bool fullscreen, bool virtualDesktop,
                        const QString &resolution, int depth, int sleep);
    static ResolutionString parse(const QString &text, bool longForm);

    // Width "x" height without leading zeros, or "Current Resolution".
    static bool isResolution(const QString &text);

    // The depths of an EXE's "colours": "256 colors" 8, "16 bits" 15, else 24.
    static int depthForColours(const QVariant &colours);
    // The "colours" of a depth; empty for a depth outside the three.
    static QString coloursForDepth(int depth);
};
