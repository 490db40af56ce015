#pragma once

#include "library/NSLibraryViewBase.h"

// The classic layout: the list of names beside the port page.
class NSLibraryListView : public NSLibraryViewBase
{
    Q_OBJECT

public:
    explicit NSLibraryListView(NSLibraryTabView *controller, QWidget *parent = nullptr);

    bool isGridView() const override { return false; }
    void setLastSelectedAppID(qint64 appID) override { m_lastSelectedAppID = appID; }
    qint64 lastSelectedAppID() const { return m_lastSelectedAppID; }
    void showNullApp() override;

private:
    qint64 m_lastSelectedAppID = 0;
};
