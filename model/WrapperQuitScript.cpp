#include "model/WrapperQuitScript.h"

namespace {

const QString kChoiceMarker = QStringLiteral("wineskinAppChoice=");
const QString kNicely = QStringLiteral("2");
const QString kPlainly = QStringLiteral("1");

struct Choice
{
    qsizetype start = -1;
    qsizetype length = 0;
};

Choice choiceIn(const QString &script)
{
    const qsizetype marker = script.indexOf(kChoiceMarker);
    if (marker < 0)
        return {};
    const qsizetype start = marker + kChoiceMarker.size();
    qsizetype end = script.indexOf(QLatin1Char('\n'), start);
    if (end < 0)
        end = script.size();
    return {start, end - start};
}

}

bool WrapperQuitScript::closesNicely(const QString &script)
{
    const Choice choice = choiceIn(script);
    return choice.start >= 0 && QStringView(script).mid(choice.start, choice.length) == kNicely;
}

std::optional<QString> WrapperQuitScript::scriptWithChoice(const QString &script, bool nicely)
{
    const Choice choice = choiceIn(script);
    if (choice.start < 0)
        return std::nullopt;
    return QString(script).replace(choice.start, choice.length, nicely ? kNicely : kPlainly);
}
