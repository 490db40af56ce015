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

} // namespace EditorPages
