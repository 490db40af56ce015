#pragma once

#include "library/NSLibraryViewBase.h"

class NSColoredButton;
class QPushButton;

// The grid layout: the entries as tiles; choosing one turns the library tab
// to the grid's own port page, whose back button returns to the tiles.
class NSLibraryGridView : public NSLibraryViewBase
{
    Q_OBJECT

public:
    NSLibraryGridView(NSLibraryTabView *controller, NSColoredButton *bottomButton, QWidget *parent = nullptr);

    bool isGridView() const override { return true; }
    void backToList() override;
    // The tab item that shows the grid's port page.
    QWidget *descriptionPage() const { return m_descriptionPage; }
    // A trailer playing on the port page stops.
    void stopTrailer();

protected:
    void entryShown() override;

private:
    NSLibraryTabView *m_controller;
    QWidget *m_descriptionPage;
};
