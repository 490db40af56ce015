#include "library/NSLibraryGridView.h"

#include "library/NSDescriptionView.h"
#include "library/NSLibraryTabView.h"
#include "platform/Localization.h"
#include "shell/widgets/NSMGWebView.h"
#include "shell/widgets/NSColoredButton.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

NSLibraryGridView::NSLibraryGridView(NSLibraryTabView *controller, NSColoredButton *bottomButton, QWidget *parent)
    : NSLibraryViewBase(controller, parent)
    , m_controller(controller)
    , m_descriptionPage(new QWidget)
{
    entriesList()->setViewMode(QListView::IconMode);
    entriesList()->setResizeMode(QListView::Adjust);
    entriesList()->setMovement(QListView::Static);
    entriesList()->setIconSize(QSize(96, 96));
    entriesList()->setGridSize(QSize(191, 150));
    entriesList()->setWordWrap(true);
    entriesList()->setSpacing(8);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(headerLayout());
    layout->addWidget(entriesList(), 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottomButton->hide();
    bottom->addWidget(bottomButton);
    layout->addLayout(bottom);

    auto *pageLayout = new QVBoxLayout(m_descriptionPage);
    auto *back = new QPushButton(MGLocalized("Back"), m_descriptionPage);
    connect(back, &QPushButton::clicked, this, &NSLibraryGridView::backToList);
    auto *top = new QHBoxLayout;
    top->addWidget(back);
    top->addStretch(1);
    pageLayout->addLayout(top);
    pageLayout->addWidget(gameDescriptionView(), 1);
    gameDescriptionView()->setLibraryView(this);
}

void NSLibraryGridView::backToList()
{
    stopTrailer();
    m_controller->selectTabViewItemAtIndex(NSLibraryTabView::GridItem);
}

void NSLibraryGridView::stopTrailer()
{
    // The embedded player empties, so its sound stops with the page.
    gameDescriptionView()->myCollectionTrailerView()->loadEmptyPage();
}

void NSLibraryGridView::entryShown()
{
    m_controller->showPortDescriptionTab();
}
