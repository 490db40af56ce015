#include "shell/NSHomeView.h"

#include "shell/HomeWebView.h"
#include "shell/NSComputerInformationView.h"
#include "widgets/NSColoredBox.h"

#include <QResizeEvent>
#include <QTabWidget>

#include <algorithm>
#include <cmath>

namespace {

const char kInnerViewName[] = "homeBlockInner";
const char kMarginProperty[] = "homeBlockMargin";
constexpr int kLargestGridNumber = 10000;

} // namespace

NSHomeView::NSHomeView(QWidget *parent)
    : QWidget(parent)
    , m_computerSpecsView(new NSComputerInformationView(this))
{
    m_computerSpecsView->hide();
}

int NSHomeView::integerOfValue(const QVariant &value)
{
    int number = 0;
    if (value.typeId() == QMetaType::QString) {
        number = value.toString().trimmed().toInt();
    } else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        // A fraction is cut off, as an integer conversion does.
        const double real = value.toDouble();
        number = std::isfinite(real) && std::abs(real) < 1e9 ? int(real) : 0;
    } else {
        bool ok = false;
        number = value.toInt(&ok);
        if (!ok)
            number = 0;
    }
    // Far beyond any grid: a block there is out of sight either way, and its
    // frame in points must still be a number a widget can take.
    return std::clamp(number, -kLargestGridNumber, kLargestGridNumber);
}

void NSHomeView::setHomeGridItemsWithArray(const QVariantList &records)
{
    m_homeGrid.clear();
    for (const QVariant &value : records) {
        const QVariantMap record = value.toMap();
        const int width = integerOfValue(record.value(widthKey));
        const int height = integerOfValue(record.value(heightKey));
        const int x = integerOfValue(record.value(xKey));
        const int y = integerOfValue(record.value(yKey));
        // The record counts rows from the top, the grid from the bottom.
        m_homeGrid.append(NSHomeViewItem::itemWithType(record.value(typeKey).toString(), record.value(nameKey).toString(),
                                                       record.value(contentsKey).toString(),
                                                       QRectF(x, m_countY - height - y, width, height)));
    }
    reloadHomeViewItems();
}

void NSHomeView::reloadHomeViewItems()
{
    removeAllHomeViewSubviews();
    addHomeViewItems();
}

void NSHomeView::removeAllHomeViewSubviews()
{
    // The gauges outlive every block they are shown in.
    m_computerSpecsView->hide();
    m_computerSpecsView->setParent(this);
    for (const Block &block : std::as_const(m_blocks))
        delete block.container.data();
    m_blocks.clear();
}

void NSHomeView::addHomeViewItems()
{
    if (m_homeGrid.isEmpty())
        return;
    for (const NSHomeViewItem &item : std::as_const(m_homeGrid)) {
        QWidget *container = addItem(item, frameForItem(item));
        if (container)
            m_blocks.append(Block{item, container});
    }
}

QRectF NSHomeView::frameForItem(const NSHomeViewItem &item) const
{
    const int columns = m_countX > 0 ? m_countX : 1;
    const int rows = m_countY > 0 ? m_countY : 1;
    const double cellWidth = (width() - 10.0) / columns;
    const double cellHeight = (height() - 40.0) / rows;
    const QRectF grid = item.frame();
    const double bottom = grid.y() * cellHeight + 20.0;
    const double blockHeight = grid.height() * cellHeight;
    // Grid rows run up from the bottom; the view's coordinates run down.
    return QRectF(grid.x() * cellWidth + 5.0, height() - bottom - blockHeight, grid.width() * cellWidth, blockHeight);
}

QRectF NSHomeView::rectByRemovingMargin(double margin, const QRectF &rect)
{
    const double w = rect.width();
    const double h = rect.height();
    return QRectF(margin * w / 100.0 * 0.5, margin * h / 100.0 * 0.5, w - margin * w / 100.0, h - margin * h / 100.0);
}

QList<QWidget *> NSHomeView::blockViews() const
{
    QList<QWidget *> views;
    for (const Block &block : m_blocks)
        views.append(block.container);
    return views;
}

QList<QWidget *> NSHomeView::blockInnerViews() const
{
    QList<QWidget *> views;
    for (const Block &block : m_blocks)
        views.append(innerViewOfBlock(block.container));
    return views;
}

QWidget *NSHomeView::innerViewOfBlock(const QWidget *container)
{
    return container ? container->findChild<QWidget *>(QLatin1String(kInnerViewName), Qt::FindDirectChildrenOnly) : nullptr;
}

QWidget *NSHomeView::addItem(const NSHomeViewItem &item, const QRectF &frame)
{
    const QString type = item.type();
    QWidget *block = nullptr;
    if (type == computerType)
        block = computerInformationAtFrame(frame, item.contents());
    else if (type == userType)
        block = userProfileAtFrame(frame, item.contents());
    else if (type == contactsType)
        block = userContactsAtFrame(frame, item.contents());
    else if (type == htmlType)
        block = webViewWithHTMLAtFrame(frame, item.contents());
    else if (type == urlType)
        block = webViewWithURLAtFrame(frame, item.contents());
    if (block)
        block->show();
    return block;
}

QWidget *NSHomeView::makeBlock(const QRectF &frame, double margin, QWidget *inner)
{
    auto *container = new QWidget(this);
    container->setProperty(kMarginProperty, margin);
    container->setGeometry(frame.toRect());
    inner->setParent(container);
    inner->setObjectName(QLatin1String(kInnerViewName));
    inner->setGeometry(rectByRemovingMargin(margin, QRectF(QPointF(), frame.size())).toRect());
    return container;
}

QWidget *NSHomeView::blockBoxViewAtFrame(const QRectF &frame, const std::function<void(NSColoredBox *)> &actions)
{
    auto *box = new NSColoredBox;
    box->setFillColor(m_fillColor);
    QWidget *container = makeBlock(frame, m_blockMargin + m_blockExtraMargin, box);
    if (actions)
        actions(box);
    return container;
}

QWidget *NSHomeView::blockWebViewAtFrame(const QRectF &frame, const std::function<void(HomeWebView *)> &actions)
{
    auto *webView = new HomeWebView;
    QWidget *container = makeBlock(frame, m_blockMargin, webView);
    if (actions)
        actions(webView);
    return container;
}

QWidget *NSHomeView::computerInformationAtFrame(const QRectF &frame, const QString &)
{
    return blockBoxViewAtFrame(frame, [this](NSColoredBox *box) {
        m_computerSpecsView->setParent(box);
        m_computerSpecsView->setGeometry(box->contentsRect());
        m_computerSpecsView->show();
        // Filled at once rather than blank until the next refresh.
        m_computerSpecsView->updateInformation();
    });
}

QWidget *NSHomeView::userProfileAtFrame(const QRectF &frame, const QString &)
{
    return blockBoxViewAtFrame(frame, {});
}

QWidget *NSHomeView::userContactsAtFrame(const QRectF &frame, const QString &)
{
    return blockBoxViewAtFrame(frame, {});
}

QWidget *NSHomeView::webViewWithHTMLAtFrame(const QRectF &frame, const QString &contents)
{
    return blockWebViewAtFrame(frame, [contents](HomeWebView *webView) { webView->loadHTMLString(contents); });
}

QWidget *NSHomeView::webViewWithURLAtFrame(const QRectF &frame, const QString &contents)
{
    return blockWebViewAtFrame(frame, [contents](HomeWebView *webView) { webView->loadURLWithString(contents); });
}

void NSHomeView::layoutBlock(const Block &block) const
{
    if (!block.container)
        return;
    const QRectF frame = frameForItem(block.item);
    block.container->setGeometry(frame.toRect());
    if (QWidget *inner = innerViewOfBlock(block.container)) {
        const double margin = block.container->property(kMarginProperty).toDouble();
        inner->setGeometry(rectByRemovingMargin(margin, QRectF(QPointF(), frame.size())).toRect());
    }
}

void NSHomeView::fitComputerSpecsView() const
{
    QWidget *box = m_computerSpecsView->parentWidget();
    if (!box || box == this)
        return;
    const QRect inside = box->contentsRect();
    m_computerSpecsView->setGeometry(inside.x(), inside.y(), inside.width(), m_computerSpecsView->height());
}

void NSHomeView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (const Block &block : std::as_const(m_blocks))
        layoutBlock(block);
    fitComputerSpecsView();
}
