#include "editing/EditorPages.h"

#include "platform/Localization.h"
#include "platform/QRXComputerInformation.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace EditorPages {

QPushButton *smallButton(const QString &title, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setAutoDefault(false);
    return button;
}

QWidget *pageWithButtons(QWidget *content, const QList<QPushButton *> &buttons, QWidget *below)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    content->setParent(page);
    layout->addWidget(content, 1);
    auto *row = new QHBoxLayout;
    for (QPushButton *button : buttons) {
        button->setParent(page);
        row->addWidget(button);
    }
    row->addStretch(1);
    layout->addLayout(row);
    if (below) {
        below->setParent(page);
        layout->addWidget(below);
    }
    return page;
}

void keepForAMac(QWidget *control)
{
    if (QRXComputerInformation::isMac())
        return;
    control->setEnabled(false);
    control->setToolTip(MGLocalized("Only on a Mac"));
}

} // namespace EditorPages
