#pragma once

#include "shell/NSHomeViewItem.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QVariantList>
#include <QWidget>

#include <functional>

class HomeWebView;
class NSColoredBox;
class NSComputerInformationView;

// The home tab: a grid of `countX` columns and `countY` rows on which the
// user's blocks are placed, each showing the computer gauges, a piece of HTML,
// a web page or an empty box. The blocks are rebuilt from scratch at every
// update and follow the view's size.
class NSHomeView : public QWidget
{
    Q_OBJECT

public:
    // The keys of a home component record.
    static inline const QString typeKey = QStringLiteral("Type");
    static inline const QString nameKey = QStringLiteral("Name");
    static inline const QString contentsKey = QStringLiteral("Contents");
    static inline const QString xKey = QStringLiteral("X");
    static inline const QString yKey = QStringLiteral("Y");
    static inline const QString widthKey = QStringLiteral("Width");
    static inline const QString heightKey = QStringLiteral("Height");
    // The block types; any other draws nothing.
    static inline const QString computerType = QStringLiteral("Computer");
    static inline const QString htmlType = QStringLiteral("HTML");
    static inline const QString urlType = QStringLiteral("URL");
    static inline const QString userType = QStringLiteral("User");
    static inline const QString contactsType = QStringLiteral("Contacts");

    explicit NSHomeView(QWidget *parent = nullptr);

    // Rebuilds the grid and the blocks from the records, in order.
    void setHomeGridItemsWithArray(const QVariantList &records);
    void reloadHomeViewItems();
    void removeAllHomeViewSubviews();
    void addHomeViewItems();

    QList<NSHomeViewItem> homeGrid() const { return m_homeGrid; }
    int countX() const { return m_countX; }
    void setCountX(int countX) { m_countX = countX; }
    int countY() const { return m_countY; }
    void setCountY(int countY) { m_countY = countY; }
    float blockMargin() const { return m_blockMargin; }
    float blockExtraMargin() const { return m_blockExtraMargin; }
    QColor fillColor() const { return m_fillColor; }

    // The one gauges view, moved into whichever "Computer" block is built last.
    NSComputerInformationView *computerSpecsView() const { return m_computerSpecsView; }

    // The container views of the placed blocks, in the grid's order (a block
    // of an unknown type has none).
    QList<QWidget *> blockViews() const;
    // What fills each placed block: the box or the web view.
    QList<QWidget *> blockInnerViews() const;

    // An item's frame in points, in the view's own coordinates (from its top
    // left corner) for the view's present size.
    QRectF frameForItem(const NSHomeViewItem &item) const;
    // The rectangle shrunk by `margin` percent and centred in a container of
    // its size, in the container's own coordinates.
    static QRectF rectByRemovingMargin(double margin, const QRectF &rect);
    // A record's number: an integer, or its decimal text after an edit; 0
    // when it is neither.
    static int integerOfValue(const QVariant &value);

    QWidget *addItem(const NSHomeViewItem &item, const QRectF &frame);
    QWidget *blockBoxViewAtFrame(const QRectF &frame, const std::function<void(NSColoredBox *)> &actions);
    QWidget *blockWebViewAtFrame(const QRectF &frame, const std::function<void(HomeWebView *)> &actions);
    QWidget *computerInformationAtFrame(const QRectF &frame, const QString &contents);
    QWidget *userProfileAtFrame(const QRectF &frame, const QString &contents);
    QWidget *userContactsAtFrame(const QRectF &frame, const QString &contents);
    QWidget *webViewWithHTMLAtFrame(const QRectF &frame, const QString &contents);
    QWidget *webViewWithURLAtFrame(const QRectF &frame, const QString &contents);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Block
    {
        NSHomeViewItem item;
        QPointer<QWidget> container;
    };

    QWidget *makeBlock(const QRectF &frame, double margin, QWidget *inner);
    static QWidget *innerViewOfBlock(const QWidget *container);
    void layoutBlock(const Block &block) const;
    // Keeps the gauges' own height inside the box; their width follows it.
    void fitComputerSpecsView() const;

    QList<NSHomeViewItem> m_homeGrid;
    QList<Block> m_blocks;
    int m_countX = 2;
    int m_countY = 4;
    float m_blockMargin = 5.0f;
    float m_blockExtraMargin = 5.0f;
    QColor m_fillColor = QColor(200, 200, 200, 200);
    NSComputerInformationView *m_computerSpecsView = nullptr;
};
