#pragma once

#include "platform/launcher/WrapperEngine.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

#include <functional>

// The prefix Wine's first boot makes for one engine, kept once in the wrapper
// tool's support folder, so that every further prefix of that engine is a
// copy of it instead of another boot of its own.
//
// A template is made beside its place and renamed into it only once whole,
// with the record of what it was made by (its marker) written last; a folder
// without that record, or made by another engine, version, user or locale,
// is made again. Making one holds the engine's lock file, so that two
// installations at once make it once; copying holds the same lock shared, so
// that no template is replaced while it is being copied.
//
// The copy is a file system copy of its own (clones where the file system has
// them): a program that overwrites a file of its prefix changes neither the
// template nor any other prefix. The values Wine draws anew for each prefix
// (the machine's GUID, the display adapter's ID) are drawn anew for each copy,
// and the server's record of its folder is left for Wine to make.
class PrefixTemplate
{
public:
    // Boots a new prefix at `prefix` in `environment` (whose WINEPREFIX names
    // it) and waits for its wineserver to end; YES when Wine succeeded.
    using Boot = std::function<bool(const QString &prefix, const QProcessEnvironment &environment)>;

    enum class Outcome {
        Copied,      // the prefix is a copy of the template
        Unavailable, // no template could be kept or copied; the prefix folder is as it was
        BootFailed,  // Wine couldn't make the template
    };

    struct Result
    {
        Outcome outcome = Outcome::Unavailable;
        bool madeTemplate = false; // this call made (or made again) the template
        QString details;           // why it was unavailable or failed
    };

    // The engine the prefixes run with (this system's Wine, known by its
    // place, or a wrapper's own engine, known by its name) and the environment
    // Wine's first boot of a prefix is given (its WINEPREFIX is replaced by
    // the template's).
    PrefixTemplate(const WrapperEngine &engine, const QProcessEnvironment &bootEnvironment);

    // <the wrapper tool's support folder>/PrefixTemplates
    static QString templatesFolder();
    // The template's folder for this engine.
    QString folder() const;
    // What the template's marker must say for the template to be used.
    QString identity() const;
    // The marker's name, in the template's folder.
    static QString markerName();

    // Makes the prefix folder `prefix` (which may already hold other files of
    // the wrapper, but none of a prefix) a copy of the template, making the
    // template first with `boot` when there is none for this engine.
    Result copyInto(const QString &prefix, const Boot &boot) const;

    // A system.reg's text with the values Wine draws anew for each prefix
    // drawn anew; the rest of the text as it was.
    static QByteArray withFreshIdentifiers(const QByteArray &systemRegistry);

private:
    bool isComplete() const;
    Result make(const Boot &boot) const;
    Result copyTemplate(const QString &prefix) const;

    QString m_engineKey;
    QString m_identity;
    QString m_folderName;
    QProcessEnvironment m_bootEnvironment;
};
