#pragma once

#include <QList>
#include <QString>

class QPushButton;
class QWidget;

// The pieces the description editors build their tabs from.
namespace EditorPages {

// A button that Return doesn't press: the editors' tables take Return.
QPushButton *smallButton(const QString &title, QWidget *parent);

// One tab: the content, a row of its buttons below it, and optionally a
// pane below the buttons. The page takes all of them over.
QWidget *pageWithButtons(QWidget *content, const QList<QPushButton *> &buttons, QWidget *below = nullptr);

// A switch that only has an effect on a Mac (ports run with X11 elsewhere):
// off a Mac it can't be changed and says why. What it shows is still the
// stored value, which the editor then leaves as it is.
void keepForAMac(QWidget *control);

} // namespace EditorPages
