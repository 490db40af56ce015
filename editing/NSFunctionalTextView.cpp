#include "editing/NSFunctionalTextView.h"

#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXString.h"

#include <QTextCursor>
#include <QUrl>

NSFunctionalTextView::NSFunctionalTextView(QWidget *parent)
    : QTextEdit(parent)
{
    setAcceptRichText(true);
}

QTextCharFormat NSFunctionalTextView::selectionStartFormat() const
{
    const QTextCursor selection = textCursor();
    if (!selection.hasSelection())
        return selection.charFormat();
    // A cursor's format is that of the character before it: one past the
    // start reads the selection's first character.
    QTextCursor first(document());
    first.setPosition(selection.selectionStart() + 1);
    return first.charFormat();
}

QString NSFunctionalTextView::selectedRangeFontName() const
{
    return selectionStartFormat().font().family();
}

void NSFunctionalTextView::mergeOverSelection(const QTextCharFormat &format)
{
    QTextCursor cursor = textCursor();
    const int anchor = cursor.anchor();
    const int position = cursor.position();
    cursor.mergeCharFormat(format);
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    if (!cursor.hasSelection())
        mergeCurrentCharFormat(format);
}

void NSFunctionalTextView::descriptionBold()
{
    const bool bold = selectionStartFormat().fontWeight() >= QFont::Bold;
    QTextCharFormat format;
    format.setFontWeight(bold ? QFont::Normal : QFont::Bold);
    mergeOverSelection(format);
}

void NSFunctionalTextView::descriptionItalic()
{
    QTextCharFormat format;
    format.setFontItalic(!selectionStartFormat().fontItalic());
    mergeOverSelection(format);
}

void NSFunctionalTextView::descriptionUnderline()
{
    if (!textCursor().hasSelection())
        return;
    // The first character decides for the whole selection, as one button press
    // gives one style.
    QTextCharFormat format;
    format.setFontUnderline(!selectionStartFormat().fontUnderline());
    mergeOverSelection(format);
}

void NSFunctionalTextView::descriptionHyperlink()
{
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection()) {
        QRXAlert::showAlertOfType(1, MGLocalized("You need to select the text that should become an hyperlink first!"));
        return;
    }
    const QString selected = cursor.selectedText();
    QString address = selected.trimmed();
    if (!QRXString::isAValidURL(address)) {
        address = QRXAlert::inputDialogWithTitle(MGLocalized("Add Hyperlink"),
                                                 MGLocalized("Which URL should be added to \"%1\"?").arg(selected), QString());
        if (address.isNull() || !QRXString::isAValidURL(address.trimmed())) {
            QRXAlert::showAlertOfType(2, MGLocalized("Invalid URL provided!"));
            return;
        }
        address = address.trimmed();
    }
    QTextCharFormat format;
    format.setAnchor(true);
    format.setAnchorHref(QUrl(address).toString());
    mergeOverSelection(format);
}

void NSFunctionalTextView::insertSymbol(const QString &symbol)
{
    QTextCursor cursor = textCursor();
    cursor.insertText(symbol);
    setTextCursor(cursor);
}

void NSFunctionalTextView::insertControlCharacter()
{
    insertSymbol(QStringLiteral("\u2303"));
}

void NSFunctionalTextView::insertOptionCharacter()
{
    insertSymbol(QStringLiteral("\u2325"));
}

void NSFunctionalTextView::insertCommandCharacter()
{
    insertSymbol(QStringLiteral("\u2318"));
}
