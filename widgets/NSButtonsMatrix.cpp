#include "widgets/NSButtonsMatrix.h"

#include "widgets/NSRadioButton.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

bool isOn(const QAbstractButton *button)
{
    if (const auto *checkBox = qobject_cast<const QCheckBox *>(button))
        return checkBox->checkState() != Qt::Unchecked;
    return button->isChecked();
}

void setOn(QAbstractButton *button, bool on)
{
    if (auto *checkBox = qobject_cast<QCheckBox *>(button))
        checkBox->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    else
        button->setChecked(on);
}

// The platform's alphabetical order, independent of the user's locale so that
// a list reads the same everywhere; case decides only between equal texts.
bool alphabeticallyBefore(const QString &a, const QString &b)
{
    const int folded = a.compare(b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a < b;
}

} // namespace

NSButtonsMatrixGrid NSButtonsMatrixGrid::gridForItemCount(int count, double viewWidth, double minWidth, double rowHeight)
{
    NSButtonsMatrixGrid grid;
    count = std::max(count, 0);
    if (minWidth >= 1.0) {
        const double fitting = std::floor(viewWidth / minWidth);
        // A huge width would not fit an int; more columns than titles change nothing.
        grid.columns = fitting >= 1.0 ? static_cast<int>(std::min(fitting, double(INT_MAX))) : 1;
    }
    // Single precision, as the lists have always been counted.
    grid.rows = static_cast<int>(std::ceil(static_cast<float>(count) / static_cast<float>(grid.columns)));
    grid.columnWidth = viewWidth / grid.columns;
    grid.cells.reserve(count);
    for (int row = 0; row < grid.rows; ++row) {
        const int inRow = row == grid.rows - 1 ? count - (grid.rows - 1) * grid.columns : grid.columns;
        for (int column = 0; column < inRow; ++column) {
            Cell cell;
            cell.row = row;
            cell.column = column;
            cell.index = row * grid.columns + column;
            cell.frame = QRectF(column * grid.columnWidth, row * rowHeight, grid.columnWidth, rowHeight);
            grid.cells.append(cell);
        }
    }
    return grid;
}

NSButtonsMatrix::NSButtonsMatrix(QWidget *parent)
    : QWidget(parent)
{
}

NSButtonsMatrix::~NSButtonsMatrix() = default;

QAbstractButton *NSButtonsMatrix::buttonAtRow(int row, int column, double width, int index)
{
    Q_UNUSED(index);
    QAbstractButton *button = nullptr;
    if (matrixButtonsType() == NSButtonTypeRadio)
        button = new NSRadioButton(this);
    else
        button = new QCheckBox(this);
    const double height = checkBoxHeight();
    button->setGeometry(QRectF(column * width, row * height, width, height).toRect());
    return button;
}

void NSButtonsMatrix::reloadButtonsMatrix()
{
    // Taken out at once but deleted later: the rebuild may run from the click
    // handler of one of these very buttons.
    const QList<QWidget *> old = findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *child : old) {
        if (child == m_placeholder)
            continue;
        child->hide();
        child->setParent(nullptr);
        child->deleteLater();
    }

    QStringList items = checkBoxesItems();
    if (orderCheckBoxesItems())
        std::stable_sort(items.begin(), items.end(), alphabeticallyBefore);

    m_checkBoxes.clear();
    const NSButtonsMatrixGrid grid =
        NSButtonsMatrixGrid::gridForItemCount(int(items.size()), width(), checkBoxMinWidth(), checkBoxHeight());
    for (const NSButtonsMatrixGrid::Cell &cell : grid.cells) {
        QAbstractButton *button = buttonAtRow(cell.row, cell.column, grid.columnWidth, cell.index);
        button->setText(items.at(cell.index));
        if (button->parentWidget() != this)
            button->setParent(this);
        m_checkBoxes.append(button);
        button->show();
    }
    m_builtSize = QSize(width(), int(std::ceil(grid.rows * checkBoxHeight())));
    showPlaceholderIfEmpty();
    updateGeometry();
}

void NSButtonsMatrix::setPlaceholderText(const QString &text)
{
    if (!m_placeholder) {
        if (text.isEmpty())
            return;
        m_placeholder = new QLabel(this);
        m_placeholder->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    m_placeholder->setText(text);
    showPlaceholderIfEmpty();
    updateGeometry();
}

QString NSButtonsMatrix::placeholderText() const
{
    return m_placeholder ? m_placeholder->text() : QString();
}

void NSButtonsMatrix::showPlaceholderIfEmpty()
{
    if (!m_placeholder)
        return;
    const bool shown = m_checkBoxes.isEmpty() && !m_placeholder->text().isEmpty();
    if (shown) {
        m_placeholder->setGeometry(0, 0, std::max(width(), m_placeholder->sizeHint().width()), m_placeholder->sizeHint().height());
        m_placeholder->raise();
    }
    m_placeholder->setVisible(shown);
}

void NSButtonsMatrix::placeButtons()
{
    const NSButtonsMatrixGrid grid =
        NSButtonsMatrixGrid::gridForItemCount(int(m_checkBoxes.size()), width(), checkBoxMinWidth(), checkBoxHeight());
    for (const NSButtonsMatrixGrid::Cell &cell : grid.cells)
        m_checkBoxes.at(cell.index)->setGeometry(cell.frame.toRect());
}

void NSButtonsMatrix::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A layout may give the matrix another width than it was built at; the
    // buttons follow with their states kept.
    if (event->size().width() != event->oldSize().width() && !m_checkBoxes.isEmpty())
        placeButtons();
}

void NSButtonsMatrix::setSelectedCheckBoxesWithItemsArray(const QStringList &items)
{
    for (QAbstractButton *button : std::as_const(m_checkBoxes))
        setOn(button, items.contains(button->text()));
}

QStringList NSButtonsMatrix::selectedCheckBoxesItems() const
{
    QStringList titles;
    for (const QAbstractButton *button : m_checkBoxes) {
        if (isOn(button))
            titles.append(button->text());
    }
    return titles;
}

QList<QAbstractButton *> NSButtonsMatrix::checkBoxes() const
{
    return m_checkBoxes;
}

void NSButtonsMatrix::setCheckBoxes(const QList<QAbstractButton *> &checkBoxes)
{
    m_checkBoxes = checkBoxes;
}

double NSButtonsMatrix::widthFittingWidestTitle(const QStringList &titles)
{
    if (titles.isEmpty())
        return 20.0;
    const QPushButton plain;
    const QFontMetricsF metrics(plain.font());
    double widest = 0.0;
    for (const QString &title : titles)
        widest = std::max(widest, metrics.horizontalAdvance(title));
    return widest + 20.0;
}

QSize NSButtonsMatrix::sizeHint() const
{
    if (m_checkBoxes.isEmpty() && m_placeholder && !m_placeholder->isHidden())
        return QSize(std::max(m_builtSize.width(), m_placeholder->sizeHint().width()), m_placeholder->sizeHint().height());
    if (m_builtSize.isValid())
        return m_builtSize;
    return QSize(int(std::ceil(std::max(checkBoxMinWidth(), 1.0))), 0);
}

QSize NSButtonsMatrix::minimumSizeHint() const
{
    return sizeHint();
}

NSRadioButtonsMatrix::NSRadioButtonsMatrix(QWidget *parent)
    : NSButtonsMatrix(parent)
{
}

QAbstractButton *NSRadioButtonsMatrix::buttonAtRow(int row, int column, double width, int index)
{
    QAbstractButton *button = NSButtonsMatrix::buttonAtRow(row, column, width, index);
    if (matrixButtonsType() == NSButtonTypeRadio) {
        button->setAutoExclusive(false);
        button->setChecked(radioButtonSelectedItemOnStart() == index);
        connect(button, &QAbstractButton::clicked, this, [this, button] { unselectOtherButtons(button); });
    }
    return button;
}

void NSRadioButtonsMatrix::unselectOtherButtons(QAbstractButton *sender)
{
    for (QAbstractButton *button : checkBoxes()) {
        if (button != sender)
            setOn(button, false);
    }
}

std::optional<int> NSRadioButtonsMatrix::selectedRadioButtonIndex() const
{
    const QList<QAbstractButton *> buttons = checkBoxes();
    for (int i = 0; i < buttons.size(); ++i) {
        if (isOn(buttons.at(i)))
            return i;
    }
    return std::nullopt;
}

void NSRadioButtonsMatrix::selectRadioButtonAtIndex(int index)
{
    const QList<QAbstractButton *> buttons = checkBoxes();
    for (int i = 0; i < buttons.size(); ++i)
        setOn(buttons.at(i), i == index);
}
