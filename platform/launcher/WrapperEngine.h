#pragma once

#include <QProcessEnvironment>
#include <QString>

// The Wine a wrapper runs with: the wrapper's own engine when it runs on this
// system, else this system's Wine.
class WrapperEngine
{
public:
    // The first existing engine bin folder of the wrapper; empty when none.
    static QString bundleBinFolder(const QString &wrapperPath);

    // The engine to use; isValid() is false when there is no Wine at all.
    static WrapperEngine find(const QString &wrapperPath);

    bool isValid() const { return !m_wine.isEmpty(); }
    QString wine() const { return m_wine; }
    QString wineserver() const { return m_wineserver; }
    // The engine's bin folder when it is the wrapper's own; empty otherwise.
    QString binFolder() const { return m_binFolder; }
    // What the engine's "wine --version" printed, trimmed.
    QString versionAnswer() const { return m_versionAnswer; }

    // The environment variables that make Wine programs and scripts use this engine.
    void addToEnvironment(QProcessEnvironment &environment) const;

    // True when a "wine --version" answer names a Wine version the way engine
    // detection reads it: "wine-", a whole version, and at most " (Staging)".
    static bool versionAnswerParses(const QString &answer);
    // The engine name ("WS11Wine64Bit8.0") for an answer; empty when no
    // version can be read from it.
    static QString engineNameForAnswer(const QString &answer, bool is64Bit);
    // Whether a text is an engine name of the general engine-name grammar.
    static bool isEngineName(const QString &text);

    // Engine detection reads a wrapper's engine from the "version" file of its
    // engine bundle before it asks the engine's wine. Where the engine in use
    // answers in a form detection can't read (Debian's Wine says
    // "wine-8.0 (Debian 8.0~repack-4)") and the bundle names no engine of its
    // own, the file is written with this engine's name. Returns the name
    // written, or empty when nothing was written.
    QString writeVersionFileWhereNeeded(const QString &wrapperPath) const;

private:
    QString m_wine;
    QString m_wineserver;
    QString m_binFolder;
    QString m_versionAnswer;
};
