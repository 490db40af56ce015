#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

// The winetricks script as text: what the program reads from it and the two
// patches it makes to it. Nothing here runs the script.
class WinetricksScript
{
public:
    // The script's unattended switch, off and on.
    static inline const QString kUnattendedOff = QStringLiteral("WINETRICKS_OPT_SHAREDPREFIX=1 ;;");
    static inline const QString kUnattendedOn =
        QStringLiteral("WINETRICKS_OPT_SHAREDPREFIX=1 ; winetricks_set_unattended 1 ;;");

    // A script at all: it starts as a shell script and declares verbs. An
    // error page or any other text is refused, however long.
    static bool isWinetrickFileContentValid(const QByteArray &data);
    // Where a script may be fetched from: https, or plain http only to this
    // machine, where the tests' fixture server answers; a script fetched in
    // clear from elsewhere could be anyone's and it runs inside every wrapper.
    static bool isAcceptableScriptAddress(const QUrl &url);

    // The unattended switch on (or off) and the version check returning at
    // once; already patched text stays as it is.
    static QString patched(const QString &script);
    static QString withUnattendedMode(const QString &script, bool unattended);
    // Gives the file or folder mode 755: everyone runs it, only its owner
    // changes it. A link is refused: what it points to keeps its mode.
    [[nodiscard]] static bool makeExecutable(const QString &path);
    // Legacy verb name to the verb it calls now (WinetricksVerbs reads them).
    static QVariantMap legacyAliases(const QString &script);

    // The verb entries ("Name", "Type", "Description", "DLLs"), ordered by type
    // and, within a type, by name.
    static QVariantList verbList(const QString &script);
    static QString getFieldValue(const QString &field, const QString &description);
    // "Type" and "Name" of one declaration (the text after "w_metadata ").
    static QVariantMap getFunctionFromDescription(const QString &description);
};
