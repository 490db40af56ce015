#include "model/ResolutionString.h"

#include "platform/QRXString.h"

#include <QRegularExpression>

#include <algorithm>
#include <climits>

namespace {

const QString &kCurrentResolution = ResolutionString::currentResolution;
const QString kNoVirtualDesktop = QStringLiteral("novd");
const QString kSleep = QStringLiteral("sleep");
const QString &kTrueColours = ResolutionString::trueColours;
const QString kHighColours = QStringLiteral("16 bits");
const QString kIndexedColours = QStringLiteral("256 colors");

int intOf(const QString &text)
{
    return int(std::clamp<qint64>(QRXString::integerValue(text), INT_MIN, INT_MAX));
}

}

bool ResolutionString::isResolution(const QString &text)
{
    static const QRegularExpression size(QStringLiteral("\\A[1-9][0-9]*x[1-9][0-9]*\\z"));
    return text == kCurrentResolution || size.match(text).hasMatch();
}

QString ResolutionString::make(bool longForm, bool automatic, bool fullscreen, bool virtualDesktop,
                               const QString &resolution, int depth, int sleep)
{
    const QString part = virtualDesktop && isResolution(resolution) ? resolution : kNoVirtualDesktop;
    const QString shortForm = part + QLatin1Char('x') + QString::number(depth) + kSleep + QString::number(sleep);
    if (!longForm)
        return shortForm;
    return QString(QLatin1Char(automatic ? '1' : '0')) + QLatin1Char(fullscreen ? '1' : '0') + shortForm;
}

ResolutionString ResolutionString::parse(const QString &givenText, bool longForm)
{
    ResolutionString values;
    // Too short to be a setting at all: the wrapper follows the screen.
    if (givenText.size() <= 11) {
        values.automatic = true;
        values.fullscreen = true;
        return values;
    }
    QString text = givenText;
    if (longForm) {
        values.automatic = intOf(text.left(1)) == 1;
        values.fullscreen = intOf(text.mid(1, 1)) == 1;
        text = text.mid(2);
    }
    const qsizetype sleepAt = text.indexOf(kSleep);
    if (sleepAt < 0)
        return values;
    values.sleep = intOf(text.mid(sleepAt + kSleep.size()));
    // The depth stands between the last "x" and "sleep".
    const qsizetype depthAt = text.lastIndexOf(QLatin1Char('x'), sleepAt);
    if (depthAt < 0)
        return values;
    values.depth = intOf(text.mid(depthAt + 1, sleepAt - depthAt - 1));
    const QString part = text.left(depthAt);
    values.virtualDesktop = isResolution(part);
    values.resolution = values.virtualDesktop ? part : kNoVirtualDesktop;
    return values;
}

int ResolutionString::depthForColours(const QVariant &colours)
{
    const QString name = colours.typeId() == QMetaType::QString ? colours.toString() : QString();
    if (name == kIndexedColours)
        return 8;
    if (name == kHighColours)
        return 15;
    return 24;
}

QString ResolutionString::coloursForDepth(int depth)
{
    switch (depth) {
    case 24:
        return kTrueColours;
    case 15:
        return kHighColours;
    case 8:
        return kIndexedColours;
    default:
        return {};
    }
}
