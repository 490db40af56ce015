#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QAbstractButton;
class QStackedWidget;

// Keeps the main window's toolbar buttons and its pages in step. Each button's
// tag (the "tag" property) is the index of the page it opens; -1 opens none.
class TabsManager : public QObject
{
    Q_OBJECT

public:
    enum : int { LibraryTab = 2, RankingsTab = 3, CommunityTab = 4 };

    TabsManager(QStackedWidget *mainTabView, QList<QAbstractButton *> toolbarButtons, QObject *parent = nullptr);

    static int tagOfButton(const QAbstractButton *button);

    void selectToolbarTabOfIndex(qint64 index);
    void openTab(qint64 index);
    void toolbarButtonClick(QAbstractButton *sender);

    QStackedWidget *mainTabView() const { return m_mainTabView; }
    QList<QAbstractButton *> toolbarButtons() const { return m_toolbarButtons; }
    // The label of the page at the index, as analytics reports it.
    QString labelOfTab(qint64 index) const;

private:
    QStackedWidget *m_mainTabView;
    QList<QAbstractButton *> m_toolbarButtons;
};
