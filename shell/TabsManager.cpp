#include "shell/TabsManager.h"

#include "server/NSGoogleAnalytics.h"

#include <QAbstractButton>
#include <QStackedWidget>

TabsManager::TabsManager(QStackedWidget *mainTabView, QList<QAbstractButton *> toolbarButtons, QObject *parent)
    : QObject(parent)
    , m_mainTabView(mainTabView)
    , m_toolbarButtons(std::move(toolbarButtons))
{
    for (QAbstractButton *button : m_toolbarButtons)
        connect(button, &QAbstractButton::clicked, this, [this, button] { toolbarButtonClick(button); });
    selectToolbarTabOfIndex(1);
}

int TabsManager::tagOfButton(const QAbstractButton *button)
{
    const QVariant tag = button->property("tag");
    return tag.isValid() ? tag.toInt() : -1;
}

void TabsManager::selectToolbarTabOfIndex(qint64 index)
{
    for (QAbstractButton *button : std::as_const(m_toolbarButtons))
        button->setChecked(tagOfButton(button) == index);
}

QString TabsManager::labelOfTab(qint64 index) const
{
    const QWidget *page = m_mainTabView->widget(int(index));
    return page ? page->property("label").toString() : QString();
}

void TabsManager::openTab(qint64 index)
{
    selectToolbarTabOfIndex(index);
    m_mainTabView->setCurrentIndex(int(index));
    NSGoogleAnalytics::sendEventOfTabChange(labelOfTab(index));
}

void TabsManager::toolbarButtonClick(QAbstractButton *sender)
{
    const int tag = tagOfButton(sender);
    if (tag == -1)
        return;
    openTab(tag);
}
