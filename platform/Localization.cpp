#include "platform/Localization.h"

#include <QCoreApplication>

QString MGLocalized(const char *englishText)
{
    return QCoreApplication::translate("Marrowgate", englishText);
}

QString MGLocalized(const QString &englishText)
{
    return MGLocalized(englishText.toUtf8().constData());
}
