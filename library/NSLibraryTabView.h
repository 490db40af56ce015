#pragma once

#include <QStackedWidget>
#include <QVariantList>

#include <memory>

class NSAppsArray;
class NSColoredButton;

// The library tab: item 0 shows the classic list layout with its port page,
// item 1 the grid layout and item 2 the grid layout's port page. It owns the
// one library model.
class NSLibraryTabView : public QStackedWidget
{
    Q_OBJECT

public:
    explicit NSLibraryTabView(QWidget *parent = nullptr);
    ~NSLibraryTabView() override;

    NSAppsArray &appsArray() const { return *m_appsArray; }

    void selectTabViewItemAtIndex(int index) { setCurrentIndex(index); }
    // The item that shows the port page of the layout in use.
    void showPortDescriptionTab();
    bool isUsingClassicLayout() const;

    // The local list entries of Wineskin ports (kinds 0 and 1).
    QVariantList wineskinWrappersInLocalTab() const;
    // Adds a finished wrapper to the local list, which is saved.
    void addPort(const QString &path);

    // The port page's buttons, themed by the application delegate.
    NSColoredButton *actionButton() const { return m_actionButton; }
    NSColoredButton *trailerButton() const { return m_trailerButton; }
    NSColoredButton *collectionActionButton() const { return m_collectionActionButton; }
    NSColoredButton *collectionTrailerButton() const { return m_collectionTrailerButton; }
    NSColoredButton *collectionBottomButton() const { return m_collectionBottomButton; }

private:
    std::unique_ptr<NSAppsArray> m_appsArray;
    NSColoredButton *m_actionButton = nullptr;
    NSColoredButton *m_trailerButton = nullptr;
    NSColoredButton *m_collectionActionButton = nullptr;
    NSColoredButton *m_collectionTrailerButton = nullptr;
    NSColoredButton *m_collectionBottomButton = nullptr;
};
