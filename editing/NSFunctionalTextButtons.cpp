#include "editing/NSFunctionalTextButtons.h"

#include "editing/NSFunctionalTextView.h"
#include "platform/Localization.h"

#include <QHBoxLayout>
#include <QPushButton>

NSFunctionalTextButtons::NSFunctionalTextButtons(NSFunctionalTextView *field, Symbols symbols, QWidget *parent)
    : QWidget(parent)
    , m_field(field)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    QPushButton *bold = addButton(MGLocalized("B"), MGLocalized("Bold"), &NSFunctionalTextView::descriptionBold, 32);
    QFont boldFont = bold->font();
    boldFont.setBold(true);
    bold->setFont(boldFont);
    QPushButton *italic =
        addButton(MGLocalized("I"), MGLocalized("Italic"), &NSFunctionalTextView::descriptionItalic, 32);
    QFont italicFont = italic->font();
    italicFont.setItalic(true);
    italic->setFont(italicFont);
    QPushButton *underline =
        addButton(MGLocalized("U"), MGLocalized("Underline"), &NSFunctionalTextView::descriptionUnderline, 32);
    QFont underlineFont = underline->font();
    underlineFont.setUnderline(true);
    underline->setFont(underlineFont);
    addButton(MGLocalized("Link"), MGLocalized("Link"), &NSFunctionalTextView::descriptionHyperlink, 56);

    if (symbols == WithKeySymbols) {
        layout->addSpacing(8);
        addButton(QStringLiteral("\u2303"), MGLocalized("Insert the Control symbol"),
                  &NSFunctionalTextView::insertControlCharacter, 32);
        addButton(QStringLiteral("\u2325"), MGLocalized("Insert the Option symbol"),
                  &NSFunctionalTextView::insertOptionCharacter, 32);
        addButton(QStringLiteral("\u2318"), MGLocalized("Insert the Command symbol"),
                  &NSFunctionalTextView::insertCommandCharacter, 32);
    }
}

QPushButton *NSFunctionalTextButtons::addButton(const QString &title, const QString &toolTip,
                                                void (NSFunctionalTextView::*action)(), int width)
{
    auto *button = new QPushButton(title, this);
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    button->setFixedWidth(width);
    // The field keeps the focus, so typing goes on where a button left the text.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, m_field, action);
    layout()->addWidget(button);
    return button;
}
