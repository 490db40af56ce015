#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QList>
#include <QRect>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

// What a screenshot of a window is for, checked without a person looking at
// it: each of the widgets it must show is shown, has a size, lies whole inside
// every widget that holds it up to the window (nothing cut off), and covers
// none of the others. `what` names the picture in the failure.
inline ::testing::AssertionResult shownWholeAndApart(const QWidget &window, const QList<const QWidget *> &widgets,
                                                     const std::string &what)
{
    const auto describe = [](const QWidget *widget) {
        QString text = QString::fromLatin1(widget->metaObject()->className());
        if (!widget->objectName().isEmpty())
            text += QLatin1Char(' ') + widget->objectName();
        if (const auto *button = qobject_cast<const QAbstractButton *>(widget); button && !button->text().isEmpty())
            text += QStringLiteral(" \"%1\"").arg(button->text());
        if (const auto *label = qobject_cast<const QLabel *>(widget); label && !label->text().isEmpty())
            text += QStringLiteral(" \"%1\"").arg(label->text().left(40));
        return text.toStdString();
    };
    // Geometry is settled once the layouts have run.
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    QList<QRect> places;
    for (const QWidget *widget : widgets) {
        if (!widget)
            return ::testing::AssertionFailure() << what << ": a widget it must show doesn't exist";
        if (!widget->isVisibleTo(&window))
            return ::testing::AssertionFailure() << what << ": " << describe(widget) << " isn't shown";
        if (widget->width() <= 0 || widget->height() <= 0)
            return ::testing::AssertionFailure() << what << ": " << describe(widget) << " has no size";
        for (const QWidget *holder = widget->parentWidget(); holder; holder = holder->parentWidget()) {
            const QRect place(widget->mapTo(holder, QPoint(0, 0)), widget->size());
            if (!holder->rect().contains(place))
                return ::testing::AssertionFailure()
                       << what << ": " << describe(widget) << " at (" << place.x() << ", " << place.y() << ") "
                       << place.width() << "x" << place.height() << " is cut off by " << describe(holder) << " of "
                       << holder->width() << "x" << holder->height();
            if (holder == &window)
                break;
        }
        places.append(QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size()));
    }
    for (int i = 0; i < widgets.size(); ++i) {
        for (int j = i + 1; j < widgets.size(); ++j) {
            if (widgets.at(i)->isAncestorOf(widgets.at(j)) || widgets.at(j)->isAncestorOf(widgets.at(i)))
                continue;
            if (places.at(i).intersects(places.at(j)))
                return ::testing::AssertionFailure()
                       << what << ": " << describe(widgets.at(i)) << " and " << describe(widgets.at(j)) << " overlap";
        }
    }
    return ::testing::AssertionSuccess();
}
