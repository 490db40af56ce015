#include "library/NSLibraryListView.h"

#include "library/NSDescriptionView.h"
#include "platform/DispatchQueue.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QVBoxLayout>

NSLibraryListView::NSLibraryListView(NSLibraryTabView *controller, QWidget *parent)
    : NSLibraryViewBase(controller, parent)
{
    auto *body = new QHBoxLayout;
    entriesList()->setMinimumWidth(240);
    entriesList()->setIconSize(QSize(24, 24));
    body->addWidget(entriesList(), 1);
    body->addWidget(gameDescriptionView(), 2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(headerLayout());
    layout->addLayout(body, 1);
    gameDescriptionView()->setLibraryView(this);
}

void NSLibraryListView::showNullApp()
{
    DispatchQueue::runThreadSafeBlock([this] { entriesList()->clearSelection(); });
    gameDescriptionView()->setAppData(placeholderEntry(), {});
}
