#pragma once

#include <QWidget>

class NSFunctionalTextView;
class QPushButton;

// The row of buttons a window puts beside a rich-text field: bold, italic,
// underline and link act on the field's selection, and, where the window
// wants them, the Control, Option and Command buttons insert the Mac's key
// symbols at the field's insertion point.
class NSFunctionalTextButtons : public QWidget
{
    Q_OBJECT

public:
    enum Symbols { WithoutKeySymbols, WithKeySymbols };

    NSFunctionalTextButtons(NSFunctionalTextView *field, Symbols symbols, QWidget *parent = nullptr);

private:
    QPushButton *addButton(const QString &title, const QString &toolTip, void (NSFunctionalTextView::*action)(),
                           int width);

    NSFunctionalTextView *m_field;
};
