#include "library/NSPageSelector.h"

#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace {

void appendRange(QList<quint64> &items, quint64 first, quint64 last)
{
    for (quint64 page = first; page <= last; ++page)
        items.append(page);
}

} // namespace

NSPageSelector::NSPageSelector(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(ComponentHeight + 8);
}

void NSPageSelector::setSelectedPage(quint64 page)
{
    m_selectedPage = page;
    reloadPagesButtons();
}

quint64 NSPageSelector::visiblePagesForWidth(int width)
{
    const double components = std::trunc(double(width) / ComponentWidth - 2);
    const qint64 visible = (qint64(components) + 1) / 4;
    return visible > 0 ? quint64(visible) : 0;
}

bool NSPageSelector::reloadPagesSelectorWidthForNumberOfPages(quint64 pages)
{
    const quint64 visible = visiblePagesForWidth(width());
    if (visible == m_visiblePages && pages == m_numberOfPages)
        return false;
    m_visiblePages = visible;
    m_numberOfPages = pages;
    reloadPagesButtons();
    return true;
}

QList<quint64> NSPageSelector::pageSequence(quint64 n, quint64 s, quint64 v)
{
    QList<quint64> items;
    if (n <= 1)
        return items;
    if (s > n)
        s = 0;
    if (s == 0) {
        if (n >= 2 * v) {
            appendRange(items, 1, v);
            items.append(Gap);
            appendRange(items, n - v + 1, n);
        } else {
            appendRange(items, 1, n);
        }
        return items;
    }
    if (2 * v < s) {
        appendRange(items, 1, v);
        items.append(Gap);
        appendRange(items, s - v + 1, s - 1);
    } else {
        appendRange(items, 1, s - 1);
    }
    items.append(s);
    if (s + 2 * v < n) {
        // A bar of no pages around the chosen one still ends with the last.
        if (v >= 1)
            appendRange(items, s + 1, s + v - 1);
        items.append(Gap);
        appendRange(items, n - v + 1, n);
    } else {
        appendRange(items, s + 1, n);
    }
    return items;
}

QRect NSPageSelector::frameForComponentAtIndex(int index, int)
{
    return QRect(ComponentWidth * index, 0, ComponentWidth, ComponentHeight);
}

QPushButton *NSPageSelector::buttonForPageNumber(quint64 page, int index, int total)
{
    auto *button = new QPushButton(QString::number(page));
    button->setGeometry(frameForComponentAtIndex(index, total));
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    const bool selected = page == m_selectedPage;
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(selected ? 20 : 14);
    font.setBold(selected);
    button->setFont(font);
    button->setStyleSheet(QStringLiteral("QPushButton { color: white; border: none; background: transparent; }"));
    connect(button, &QPushButton::clicked, this, [this, button] { pressedPageButton(button); });
    return button;
}

QLabel *NSPageSelector::threeDotsTextFieldAtIndex(int index, int total)
{
    auto *gap = new QLabel(QStringLiteral("..."));
    gap->setGeometry(frameForComponentAtIndex(index, total));
    gap->setAlignment(Qt::AlignCenter);
    gap->setTextInteractionFlags(Qt::NoTextInteraction);
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(14);
    gap->setFont(font);
    gap->setStyleSheet(QStringLiteral("QLabel { color: white; background: transparent; }"));
    return gap;
}

void NSPageSelector::reloadViewWithItems(const QList<QWidget *> &items)
{
    // The old bar may hold the button being pressed: it goes once that is done.
    if (m_container) {
        m_container->hide();
        m_container->deleteLater();
        m_container = nullptr;
    }
    if (items.isEmpty())
        return;
    m_container = new QWidget(this);
    const int count = int(items.size());
    m_container->setGeometry((width() - ComponentWidth * count) / 2, (height() - ComponentHeight) / 2,
                             ComponentWidth * count, ComponentHeight);
    for (QWidget *item : items)
        item->setParent(m_container);
    m_container->show();
}

void NSPageSelector::reloadPagesButtons()
{
    if (m_selectedPage > m_numberOfPages)
        m_selectedPage = 0;
    const QList<quint64> sequence = pageSequence(m_numberOfPages, m_selectedPage, m_visiblePages);
    QList<QWidget *> items;
    const int total = int(sequence.size());
    for (int index = 0; index < total; ++index) {
        const quint64 item = sequence.at(index);
        if (item == Gap)
            items.append(threeDotsTextFieldAtIndex(index, total));
        else
            items.append(buttonForPageNumber(item, index, total));
    }
    reloadViewWithItems(items);
}

void NSPageSelector::pressedPageButton(QPushButton *button)
{
    bool ok = false;
    const quint64 page = button->text().toULongLong(&ok);
    if (!ok)
        return;
    setSelectedPage(page);
    if (m_delegate)
        m_delegate->selectedPage(m_selectedPage);
}

QStringList NSPageSelector::itemTexts() const
{
    QStringList texts;
    if (!m_container)
        return texts;
    for (QObject *child : m_container->children()) {
        if (auto *button = qobject_cast<QPushButton *>(child))
            texts.append(button->text());
        else if (auto *label = qobject_cast<QLabel *>(child))
            texts.append(label->text());
    }
    return texts;
}

QList<QPushButton *> NSPageSelector::pageButtons() const
{
    return m_container ? m_container->findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly)
                       : QList<QPushButton *>();
}

void NSPageSelector::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_container)
        m_container->move((width() - m_container->width()) / 2, (height() - ComponentHeight) / 2);
}
