#include "widgets/NSButtonsMatrix.h"

#include "tests/support/TestEnvironment.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QPointer>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

// A choice list as the program's lists make them: hooks answered from fields.
template <typename Base>
class ListMatrix : public Base
{
public:
    QStringList items;
    bool ordered = true;
    double minWidth = 100.0;
    double rowHeight = 25.0;
    std::optional<int> startIndex = 0;

    bool orderCheckBoxesItems() const override { return ordered; }
    QStringList checkBoxesItems() const override { return items; }
    double checkBoxMinWidth() const override { return minWidth; }
    double checkBoxHeight() const override { return rowHeight; }
    std::optional<int> radioButtonSelectedItemOnStart() const override { return startIndex; }
};

using CheckMatrix = ListMatrix<NSButtonsMatrix>;
using RadioMatrix = ListMatrix<NSRadioButtonsMatrix>;

QStringList titlesOf(const NSButtonsMatrix &matrix)
{
    QStringList titles;
    for (const QAbstractButton *button : matrix.checkBoxes())
        titles.append(button->text());
    return titles;
}

QStringList numberedTitles(int count)
{
    QStringList titles;
    for (int i = 0; i < count; ++i)
        titles.append(QStringLiteral("Item %1").arg(i));
    return titles;
}

} // namespace

struct GridCase
{
    const char *name;
    int count;
    double viewWidth;
    double minWidth;
    double rowHeight;
    int columns;
    int rows;
    double columnWidth;
    int lastRowCount;
};

class MatrixGridTable : public testing::TestWithParam<GridCase>
{
};

TEST_P(MatrixGridTable, LaysTheTitlesOutRowByRow)
{
    const GridCase &c = GetParam();
    const NSButtonsMatrixGrid grid = NSButtonsMatrixGrid::gridForItemCount(c.count, c.viewWidth, c.minWidth, c.rowHeight);
    EXPECT_EQ(grid.columns, c.columns);
    EXPECT_EQ(grid.rows, c.rows);
    EXPECT_DOUBLE_EQ(grid.columnWidth, c.columnWidth);
    ASSERT_EQ(grid.cells.size(), c.count);
    int lastRow = 0;
    for (int i = 0; i < c.count; ++i) {
        const NSButtonsMatrixGrid::Cell &cell = grid.cells.at(i);
        EXPECT_EQ(cell.index, i);
        EXPECT_EQ(cell.row, i / c.columns);
        EXPECT_EQ(cell.column, i % c.columns);
        EXPECT_DOUBLE_EQ(cell.frame.x(), cell.column * c.columnWidth);
        EXPECT_DOUBLE_EQ(cell.frame.y(), cell.row * c.rowHeight);
        EXPECT_DOUBLE_EQ(cell.frame.width(), c.columnWidth);
        EXPECT_DOUBLE_EQ(cell.frame.height(), c.rowHeight);
        if (cell.row == c.rows - 1)
            ++lastRow;
    }
    EXPECT_EQ(lastRow, c.lastRowCount);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MatrixGridTable,
    testing::Values(
        GridCase{"NoTitlesNoRows", 0, 300, 100, 25, 3, 0, 100, 0},
        GridCase{"SevenTitlesInThreeWidths", 7, 300, 100, 25, 3, 3, 100, 1},
        GridCase{"SixTitlesFillTwoRows", 6, 300, 100, 25, 3, 2, 100, 3},
        GridCase{"AlmostThreeWidthsIsTwoColumns", 7, 299, 100, 25, 2, 4, 149.5, 1},
        GridCase{"NarrowerThanTheMinimumIsOneColumn", 4, 50, 100, 25, 1, 4, 50, 1},
        GridCase{"MinimumBelowOneIsOneColumn", 5, 1000, 0.5, 20, 1, 5, 1000, 1},
        GridCase{"MinimumOfExactlyOneCounts", 3, 4, 1.0, 25, 4, 1, 1, 3},
        GridCase{"ZeroWidthIsOneColumn", 2, 0, 100, 25, 1, 2, 0, 1},
        GridCase{"ColumnsShareTheWholeWidth", 5, 350, 100, 30, 3, 2, 350.0 / 3, 2},
        GridCase{"MoreColumnsThanTitles", 2, 1000, 100, 25, 10, 1, 100, 2}),
    [](const testing::TestParamInfo<GridCase> &info) { return std::string(info.param.name); });

TEST(ButtonsMatrix, BaseHooksAnswerTheDefaults)
{
    NSButtonsMatrix matrix;
    EXPECT_TRUE(matrix.orderCheckBoxesItems());
    EXPECT_TRUE(matrix.checkBoxesItems().isEmpty());
    EXPECT_DOUBLE_EQ(matrix.checkBoxMinWidth(), 100.0);
    EXPECT_DOUBLE_EQ(matrix.checkBoxHeight(), 25.0);
    EXPECT_EQ(matrix.matrixButtonsType(), 3u);
    EXPECT_EQ(matrix.radioButtonSelectedItemOnStart(), 0);

    NSRadioButtonsMatrix radio;
    EXPECT_EQ(radio.matrixButtonsType(), 4u);
    EXPECT_EQ(radio.radioButtonSelectedItemOnStart(), 0);
}

TEST(ButtonsMatrix, BuildsButtonsWhereTheGridPutsThem)
{
    QWidget window;
    CheckMatrix matrix;
    matrix.setParent(&window);
    matrix.items = numberedTitles(7);
    matrix.resize(300, 75);
    matrix.reloadButtonsMatrix();
    window.show();

    const NSButtonsMatrixGrid grid = NSButtonsMatrixGrid::gridForItemCount(7, 300, 100, 25);
    const QList<QAbstractButton *> buttons = matrix.checkBoxes();
    ASSERT_EQ(buttons.size(), 7);
    for (int i = 0; i < buttons.size(); ++i) {
        EXPECT_EQ(buttons.at(i)->geometry(), grid.cells.at(i).frame.toRect()) << i;
        EXPECT_EQ(buttons.at(i)->parentWidget(), &matrix);
        EXPECT_NE(qobject_cast<QCheckBox *>(buttons.at(i)), nullptr);
        EXPECT_TRUE(buttons.at(i)->isVisible());
    }
    // The seventh button sits alone at the left of the third row.
    EXPECT_EQ(buttons.at(6)->geometry(), QRect(0, 50, 100, 25));
    EXPECT_EQ(titlesOf(matrix), numberedTitles(7));
    // The buttons are the matrix's only children.
    EXPECT_EQ(matrix.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size(), 7);
}

TEST(ButtonsMatrix, EmptyListBuildsNothingAndSelectsNothing)
{
    CheckMatrix matrix;
    matrix.resize(300, 100);
    matrix.reloadButtonsMatrix();
    EXPECT_TRUE(matrix.checkBoxes().isEmpty());
    EXPECT_TRUE(matrix.selectedCheckBoxesItems().isEmpty());

    RadioMatrix radio;
    radio.resize(300, 100);
    radio.reloadButtonsMatrix();
    EXPECT_TRUE(radio.checkBoxes().isEmpty());
    EXPECT_EQ(radio.selectedRadioButtonIndex(), std::nullopt);
}

struct OrderCase
{
    const char *name;
    QStringList items;
    bool ordered;
    QStringList expected;
};

class MatrixOrderTable : public testing::TestWithParam<OrderCase>
{
};

TEST_P(MatrixOrderTable, SortsTheTitlesOnlyWhenAsked)
{
    const OrderCase &c = GetParam();
    CheckMatrix matrix;
    matrix.items = c.items;
    matrix.ordered = c.ordered;
    matrix.minWidth = 0.0;
    matrix.resize(200, 200);
    matrix.reloadButtonsMatrix();
    EXPECT_EQ(titlesOf(matrix), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MatrixOrderTable,
    testing::Values(
        OrderCase{"SortedByDefault", {"b", "a"}, true, {"a", "b"}},
        OrderCase{"KeptWhenNotOrdered", {"b", "a"}, false, {"b", "a"}},
        OrderCase{"WineBuildTypesKeepTheirOrder",
                  {"CrossOver", "CrossOver Games", "Wine", "Wine Staging"},
                  true,
                  {"CrossOver", "CrossOver Games", "Wine", "Wine Staging"}},
        OrderCase{"AppearanceModesUnsorted",
                  {"Light mode", "Dark mode", "System mode"},
                  false,
                  {"Light mode", "Dark mode", "System mode"}},
        OrderCase{"CaseDoesNotSplitTheAlphabet", {"beta", "Alpha", "gamma"}, true, {"Alpha", "beta", "gamma"}}),
    [](const testing::TestParamInfo<OrderCase> &info) { return std::string(info.param.name); });

TEST(ButtonsMatrix, SelectingByTitlesComparesExactly)
{
    CheckMatrix matrix;
    matrix.items = {"Fonts", "Icons", "Downloads"};
    matrix.resize(100, 75);
    matrix.reloadButtonsMatrix();

    matrix.setSelectedCheckBoxesWithItemsArray({"Icons", "fonts", "Nothing like it"});
    EXPECT_EQ(matrix.selectedCheckBoxesItems(), QStringList{"Icons"});

    matrix.setSelectedCheckBoxesWithItemsArray({"Fonts", "Downloads"});
    // In index order, whatever order the list gives.
    EXPECT_EQ(matrix.selectedCheckBoxesItems(), (QStringList{"Downloads", "Fonts"}));

    matrix.setSelectedCheckBoxesWithItemsArray({});
    EXPECT_TRUE(matrix.selectedCheckBoxesItems().isEmpty());
}

TEST(ButtonsMatrix, APartlyOnBoxCountsAsOn)
{
    CheckMatrix matrix;
    matrix.items = {"a", "b"};
    matrix.resize(100, 50);
    matrix.reloadButtonsMatrix();
    auto *box = qobject_cast<QCheckBox *>(matrix.checkBoxes().at(1));
    ASSERT_NE(box, nullptr);
    box->setTristate(true);
    box->setCheckState(Qt::PartiallyChecked);
    EXPECT_EQ(matrix.selectedCheckBoxesItems(), QStringList{"b"});
}

TEST(ButtonsMatrix, ClickingCheckBoxesTogglesEachOnItsOwn)
{
    CheckMatrix matrix;
    matrix.items = {"a", "b", "c"};
    matrix.resize(300, 25);
    matrix.reloadButtonsMatrix();
    matrix.show();
    matrix.checkBoxes().at(0)->click();
    matrix.checkBoxes().at(2)->click();
    EXPECT_EQ(matrix.selectedCheckBoxesItems(), (QStringList{"a", "c"}));
    matrix.checkBoxes().at(0)->click();
    EXPECT_EQ(matrix.selectedCheckBoxesItems(), QStringList{"c"});
}

TEST(ButtonsMatrix, RebuildReplacesEveryButton)
{
    CheckMatrix matrix;
    matrix.items = {"a", "b", "c"};
    matrix.resize(100, 75);
    matrix.reloadButtonsMatrix();
    QPointer<QAbstractButton> first = matrix.checkBoxes().at(0);
    matrix.setSelectedCheckBoxesWithItemsArray({"a"});

    matrix.items = {"d", "e"};
    matrix.reloadButtonsMatrix();
    EXPECT_EQ(titlesOf(matrix), (QStringList{"d", "e"}));
    EXPECT_TRUE(matrix.selectedCheckBoxesItems().isEmpty());
    EXPECT_EQ(matrix.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size(), 2);
    // Deleted once the event loop comes round: a click handler may still run on it.
    EXPECT_FALSE(first.isNull());
    EXPECT_EQ(first->parentWidget(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
}

TEST(ButtonsMatrix, FollowsANewWidthKeepingStates)
{
    CheckMatrix matrix;
    matrix.items = numberedTitles(6);
    matrix.resize(300, 50);
    matrix.reloadButtonsMatrix();
    matrix.show();
    matrix.setSelectedCheckBoxesWithItemsArray({"Item 4"});
    matrix.resize(200, 75);
    const NSButtonsMatrixGrid grid = NSButtonsMatrixGrid::gridForItemCount(6, 200, 100, 25);
    ASSERT_EQ(grid.columns, 2);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(matrix.checkBoxes().at(i)->geometry(), grid.cells.at(i).frame.toRect()) << i;
    EXPECT_EQ(matrix.selectedCheckBoxesItems(), QStringList{"Item 4"});
}

TEST(ButtonsMatrix, SizeHintIsTheBuiltGrid)
{
    CheckMatrix matrix;
    matrix.items = numberedTitles(7);
    matrix.resize(300, 10);
    matrix.reloadButtonsMatrix();
    EXPECT_EQ(matrix.sizeHint(), QSize(300, 75));
}

TEST(ButtonsMatrix, AlertPatternGivesOneColumn)
{
    // Sized to its minimum width and one row per title, as when it is the
    // accessory view of an alert.
    CheckMatrix matrix;
    matrix.items = {"C:/Games/a.exe", "C:/Games/b.exe", "C:/Games/c.exe"};
    matrix.minWidth = NSButtonsMatrix::widthFittingWidestTitle(matrix.items);
    matrix.setGeometry(0, 0, int(matrix.checkBoxMinWidth()), int(matrix.checkBoxHeight() * matrix.items.size()));
    matrix.reloadButtonsMatrix();
    ASSERT_EQ(matrix.checkBoxes().size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(matrix.checkBoxes().at(i)->x(), 0);
    EXPECT_EQ(matrix.checkBoxes().at(2)->y(), 50);
}

TEST(ButtonsMatrix, FitToWidestAddsTwentyPoints)
{
    const QPushButton plain;
    const QFontMetricsF metrics(plain.font());
    const QStringList titles = {"short", "a much longer title", "mid title"};
    EXPECT_DOUBLE_EQ(NSButtonsMatrix::widthFittingWidestTitle(titles),
                     metrics.horizontalAdvance(QStringLiteral("a much longer title")) + 20.0);
    EXPECT_DOUBLE_EQ(NSButtonsMatrix::widthFittingWidestTitle({}), 20.0);
}

TEST(RadioButtonsMatrix, StartsWithTheStartItemOn)
{
    struct Case
    {
        std::optional<int> start;
        std::optional<int> expected;
    };
    const Case cases[] = {{0, 0}, {2, 2}, {3, std::nullopt}, {-1, std::nullopt}, {std::nullopt, std::nullopt}};
    for (const Case &c : cases) {
        RadioMatrix matrix;
        matrix.items = {"CrossOver", "CrossOver Games", "Wine"};
        matrix.startIndex = c.start;
        matrix.resize(100, 75);
        matrix.reloadButtonsMatrix();
        EXPECT_EQ(matrix.selectedRadioButtonIndex(), c.expected);
        for (const QAbstractButton *button : matrix.checkBoxes())
            EXPECT_NE(qobject_cast<const QRadioButton *>(button), nullptr);
    }
}

TEST(RadioButtonsMatrix, ClickingLeavesExactlyThatButtonOn)
{
    RadioMatrix matrix;
    matrix.items = {"a", "b", "c", "d"};
    matrix.resize(200, 50);
    matrix.reloadButtonsMatrix();
    matrix.show();
    ASSERT_EQ(matrix.selectedRadioButtonIndex(), 0);

    for (const int clicked : {2, 3, 3, 0, 1}) {
        matrix.checkBoxes().at(clicked)->click();
        EXPECT_EQ(matrix.selectedRadioButtonIndex(), clicked);
        EXPECT_EQ(matrix.selectedCheckBoxesItems(), QStringList{matrix.checkBoxes().at(clicked)->text()});
    }
}

TEST(RadioButtonsMatrix, SelectingAnIndexOutsideTurnsAllOff)
{
    RadioMatrix matrix;
    matrix.items = {"a", "b", "c"};
    matrix.resize(100, 75);
    matrix.reloadButtonsMatrix();

    matrix.selectRadioButtonAtIndex(1);
    EXPECT_EQ(matrix.selectedRadioButtonIndex(), 1);
    EXPECT_EQ(matrix.selectedCheckBoxesItems(), QStringList{"b"});
    matrix.selectRadioButtonAtIndex(3);
    EXPECT_EQ(matrix.selectedRadioButtonIndex(), std::nullopt);
    EXPECT_TRUE(matrix.selectedCheckBoxesItems().isEmpty());
    matrix.selectRadioButtonAtIndex(2);
    matrix.selectRadioButtonAtIndex(-1);
    EXPECT_EQ(matrix.selectedRadioButtonIndex(), std::nullopt);
}

TEST(RadioButtonsMatrix, UnselectingOthersLeavesTheSendersOwnState)
{
    RadioMatrix matrix;
    matrix.items = {"a", "b", "c"};
    matrix.resize(100, 75);
    matrix.reloadButtonsMatrix();
    const QList<QAbstractButton *> buttons = matrix.checkBoxes();
    buttons.at(1)->setChecked(true);
    buttons.at(2)->setChecked(true);
    matrix.unselectOtherButtons(buttons.at(1));
    EXPECT_EQ(matrix.selectedRadioButtonIndex(), 1);
    buttons.at(1)->setChecked(false);
    matrix.unselectOtherButtons(buttons.at(1));
    EXPECT_EQ(matrix.selectedRadioButtonIndex(), std::nullopt);
}

TEST(RadioButtonsMatrix, RebuildResetsTheSelection)
{
    RadioMatrix matrix;
    matrix.items = {"a", "b", "c"};
    matrix.startIndex = 1;
    matrix.resize(100, 75);
    matrix.reloadButtonsMatrix();
    matrix.selectRadioButtonAtIndex(2);
    matrix.reloadButtonsMatrix();
    EXPECT_EQ(matrix.selectedRadioButtonIndex(), 1);
}

namespace {
// A list that rebuilds itself when a choice is made, as a list whose titles
// depend on the choice does.
class RebuildingMatrix : public RadioMatrix
{
public:
    void unselectOtherButtons(QAbstractButton *sender) override
    {
        RadioMatrix::unselectOtherButtons(sender);
        items.append(QStringLiteral("z%1").arg(items.size()));
        reloadButtonsMatrix();
    }
};
} // namespace

TEST(RadioButtonsMatrix, RebuildingFromAClickIsSafe)
{
    RebuildingMatrix matrix;
    matrix.items = {"a", "b"};
    matrix.resize(100, 200);
    matrix.reloadButtonsMatrix();
    matrix.show();
    matrix.checkBoxes().at(1)->click();
    EXPECT_EQ(titlesOf(matrix), (QStringList{"a", "b", "z2"}));
    matrix.checkBoxes().at(2)->click();
    EXPECT_EQ(matrix.checkBoxes().size(), 4);
    QCoreApplication::processEvents();
    EXPECT_EQ(matrix.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size(), 4);
}
