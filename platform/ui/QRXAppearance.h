#pragma once

#include <QPalette>
#include <QString>

// The application-wide window appearance, by the platform's appearance names.
// Qt has no appearance switch of its own, so an appearance is a palette given
// to the whole application.
class QRXAppearance
{
public:
    static inline const QString NSAppearanceNameAqua = QStringLiteral("NSAppearanceNameAqua");
    static inline const QString NSAppearanceNameDarkAqua = QStringLiteral("NSAppearanceNameDarkAqua");
    static inline const QString NSAppearanceNameVibrantDark = QStringLiteral("NSAppearanceNameVibrantDark");

    // Forces the named appearance on every window; a null or unknown name
    // clears it, so the application follows the system again.
    static void setApplicationAppearance(const QString &name);
    // The name last forced, or a null text when the system's is followed.
    static QString applicationAppearance();

    // Puts back, when it goes, the appearance there was when it was made:
    // a test forces the one it draws in, or lets the program choose, and
    // leaves the next test the one it found.
    class ScopedAppearance
    {
    public:
        // Keeps the present appearance until one is forced.
        ScopedAppearance();
        explicit ScopedAppearance(const QString &name);
        ~ScopedAppearance();
        ScopedAppearance(const ScopedAppearance &) = delete;
        ScopedAppearance &operator=(const ScopedAppearance &) = delete;

    private:
        QString m_previous;
    };

    static QPalette lightPalette();
    static QPalette darkPalette();
};
