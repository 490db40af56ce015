#include "model/WrapperAssociationCommand.h"

QString WrapperAssociationCommand::registryTextForCommand(const QString &command)
{
    return QString(command)
        .replace(QLatin1Char('/'), QLatin1Char('\\'))
        .replace(QStringLiteral("\\"), QStringLiteral("\\\\"))
        .replace(QStringLiteral("\""), QStringLiteral("\\\""));
}

QString WrapperAssociationCommand::commandForRegistryText(const QString &text)
{
    // Escape by escape, as Wine reads them; a separator becomes "/".
    QString command;
    command.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\')) {
            command.append(c);
            continue;
        }
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        if (next == QLatin1Char('"')) {
            command.append(next);
            ++i;
            continue;
        }
        if (next == QLatin1Char('\\'))
            ++i;
        command.append(QLatin1Char('/'));
    }
    return command;
}
