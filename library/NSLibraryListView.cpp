#include "library/NSLibraryListView.h"

#include "library/NSDescriptionView.h"
#include "platform/DispatchQueue.h"
#include "shell/widgets/NSColoredButton.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QVBoxLayout>

NSLibraryListView::NSLibraryListView(NSLibraryTabView *controller, const QList<NSColoredButton *> &pageButtons,
                                     QWidget *parent)
    : NSLibraryViewBase(controller, parent)
{
    auto *page = new QWidget(this);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(gameDescriptionView(), 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (NSColoredButton *button : pageButtons) {
        button->hide();
        buttons->addWidget(button);
    }
    pageLayout->addLayout(buttons);

    auto *body = new QHBoxLayout;
    entriesList()->setMinimumWidth(240);
    entriesList()->setIconSize(QSize(24, 24));
    body->addWidget(entriesList(), 1);
    body->addWidget(page, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(headerLayout());
    layout->addLayout(body, 1);
}

void NSLibraryListView::showNullApp()
{
    DispatchQueue::runThreadSafeBlock([this] { entriesList()->clearSelection(); });
    gameDescriptionView()->setAppData(nullptr, {});
}
