#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariantMap>

// What a winetricks script declares it installs: its verbs, each declared on
// a line of its own ("w_metadata NAME TYPE \"; the settings verbs such as
// "win7" or "vd=1024x768" too), and the legacy names its command dispatch
// still hands on to a verb. The script also takes words that are no verbs and
// act on more than the prefix it is given: "prefix=NAME" moves it to another
// prefix under the user's data folder, "annihilate" deletes the prefix it is
// in, "shell" opens a terminal, options change how it runs. None of them is
// declared, which is what tells them apart; the launcher and the program both
// ask this class, so that a word from a port description or from the user
// reaches winetricks only when it is a verb. Nothing here runs the script.
class WinetricksVerbs
{
public:
    // Where each verb is declared.
    static inline const QString kDeclaration = QStringLiteral("\nw_metadata ");

    // The text after each declaration's "w_metadata ", up to the next one.
    static QList<QStringView> declarations(QStringView script);
    // "Type" and "Name" of one declaration (the text after "w_metadata ").
    static QVariantMap getFunctionFromDescription(QStringView description);
    // Legacy verb name to the verb it calls now, from the script's command
    // dispatch; a later line of the same alias wins.
    static QVariantMap legacyAliases(const QString &script);

    // Every declared verb name and every legacy name, exactly as the script
    // spells them (winetricks tells verbs apart by case).
    static QSet<QString> declaredNames(const QString &script);
    // The words that are neither, in their order, each once: empty when all
    // of them may be given to the script.
    static QStringList undeclaredWords(const QString &script, const QStringList &words);
};
