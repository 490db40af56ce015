#pragma once

#include <QList>
#include <QRect>
#include <QWidget>

class QPushButton;
class QLabel;

// Told which page the user chose in the page-number bar.
class NSPageSelectorDelegate
{
public:
    virtual ~NSPageSelectorDelegate() = default;
    virtual void selectedPage(quint64 page) = 0;
};

// The grid's bar of page numbers: the pages around the chosen one, the first
// and last few, and "..." for the pages left out between them.
class NSPageSelector : public QWidget
{
    Q_OBJECT

public:
    // A gap in the bar's sequence of pages.
    static constexpr quint64 Gap = 0;
    static constexpr int ComponentWidth = 40;
    static constexpr int ComponentHeight = 20;

    explicit NSPageSelector(QWidget *parent = nullptr);

    NSPageSelectorDelegate *delegate() const { return m_delegate; }
    void setDelegate(NSPageSelectorDelegate *delegate) { m_delegate = delegate; }
    quint64 selectedPage() const { return m_selectedPage; }
    // Stores the page (0 marks none) and rebuilds the buttons.
    void setSelectedPage(quint64 page);
    quint64 numberOfPages() const { return m_numberOfPages; }
    void setNumberOfPages(quint64 pages) { m_numberOfPages = pages; }
    quint64 visiblePages() const { return m_visiblePages; }
    void setVisiblePages(quint64 pages) { m_visiblePages = pages; }

    // Fits the number of pages shown around the chosen one to the bar's width;
    // NO, changing nothing, when neither that nor the page count changed.
    bool reloadPagesSelectorWidthForNumberOfPages(quint64 pages);
    // How many pages around the chosen one a bar of that width shows.
    static quint64 visiblePagesForWidth(int width);
    // The bar's items, pages and gaps, for N pages with page S marked (0 for
    // none), V pages shown around it; empty for one page or none.
    static QList<quint64> pageSequence(quint64 numberOfPages, quint64 selectedPage, quint64 visiblePages);

    void pressedPageButton(QPushButton *button);
    static QRect frameForComponentAtIndex(int index, int total);
    QPushButton *buttonForPageNumber(quint64 page, int index, int total);
    QLabel *threeDotsTextFieldAtIndex(int index, int total);
    void reloadViewWithItems(const QList<QWidget *> &items);
    void reloadPagesButtons();

    // The items now in the bar: page numbers and "...", in order.
    QStringList itemTexts() const;
    QList<QPushButton *> pageButtons() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    NSPageSelectorDelegate *m_delegate = nullptr;
    quint64 m_selectedPage = 1;
    quint64 m_numberOfPages = 100;
    quint64 m_visiblePages = 3;
    QWidget *m_container = nullptr;
};
