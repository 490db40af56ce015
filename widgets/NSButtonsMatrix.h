#pragma once

#include <QList>
#include <QRectF>
#include <QStringList>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;

// Button types of a matrix, by the numbers the choice lists give.
enum NSButtonType : unsigned {
    NSButtonTypeSwitch = 3, // check box
    NSButtonTypeRadio = 4,
};

// Where the buttons of a matrix go: a pure function of the number of titles
// and the matrix's size, so the arithmetic can be checked on its own.
struct NSButtonsMatrixGrid
{
    struct Cell
    {
        int row = 0;
        int column = 0;
        int index = 0;
        QRectF frame; // in the matrix, from its top-left corner
    };

    int columns = 1;
    int rows = 0;
    double columnWidth = 0.0;
    QList<Cell> cells; // in index order: row by row, left to right

    // Columns: one, or as many minimum widths as fit in the width (at least
    // one) when the minimum width is 1 or more. The columns share the whole
    // width; rows run down from the top, the last one holding the rest.
    static NSButtonsMatrixGrid gridForItemCount(int count, double viewWidth, double minWidth, double rowHeight);
};

// A grid of check boxes (or radio buttons) built from a list of titles. A
// concrete choice list overrides the hooks: its titles, their order, the column
// width, the row height, the button type and the item on after a build.
class NSButtonsMatrix : public QWidget
{
    Q_OBJECT

public:
    explicit NSButtonsMatrix(QWidget *parent = nullptr);
    ~NSButtonsMatrix() override;

    // Hooks.
    virtual bool orderCheckBoxesItems() const { return true; }
    virtual QStringList checkBoxesItems() const { return {}; }
    // Below 1.0: a single column.
    virtual double checkBoxMinWidth() const { return 100.0; }
    virtual double checkBoxHeight() const { return 25.0; }
    virtual unsigned matrixButtonsType() const { return NSButtonTypeSwitch; }
    // Radio form only; an index that matches no button leaves all off.
    virtual std::optional<int> radioButtonSelectedItemOnStart() const { return 0; }
    // A new button for one cell, placed and typed; an override calls this first.
    virtual QAbstractButton *buttonAtRow(int row, int column, double width, int index);

    // Throws the buttons away and builds new ones from the hooks, at the
    // matrix's current width.
    void reloadButtonsMatrix();
    // The first build of a matrix that its owner has made and sized.
    void awakeFromNib() { reloadButtonsMatrix(); }

    // Turns on exactly the buttons whose title is in the list (exact text).
    void setSelectedCheckBoxesWithItemsArray(const QStringList &items);
    // The titles of the buttons that are on (partly on counts), in index order.
    QStringList selectedCheckBoxesItems() const;

    // A line shown in place of the buttons while there are none ("Loading…"
    // while the titles are being fetched); an empty text shows nothing.
    void setPlaceholderText(const QString &text);
    QString placeholderText() const;

    QList<QAbstractButton *> checkBoxes() const;
    void setCheckBoxes(const QList<QAbstractButton *> &checkBoxes);

    // The widest title, in the font of a plain button, plus 20 points; 20
    // without titles. The column width of lists that fit their titles.
    static double widthFittingWidestTitle(const QStringList &titles);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeButtons();
    void showPlaceholderIfEmpty();

    QList<QAbstractButton *> m_checkBoxes;
    QLabel *m_placeholder = nullptr;
    QSize m_builtSize;
};

// The radio-button form: one button on at a time.
class NSRadioButtonsMatrix : public NSButtonsMatrix
{
    Q_OBJECT

public:
    explicit NSRadioButtonsMatrix(QWidget *parent = nullptr);

    unsigned matrixButtonsType() const override { return NSButtonTypeRadio; }
    std::optional<int> radioButtonSelectedItemOnStart() const override { return 0; }
    QAbstractButton *buttonAtRow(int row, int column, double width, int index) override;

    // The action of every radio button: turns every other button off.
    virtual void unselectOtherButtons(QAbstractButton *sender);
    // The index of the first button that is on; nothing when none is.
    std::optional<int> selectedRadioButtonIndex() const;
    // Turns that button on and every other off; an index outside the list
    // turns all off.
    void selectRadioButtonAtIndex(int index);
};
