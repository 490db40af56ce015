#pragma once

#include <QTextEdit>

// A text view for a short rich text (a description): the buttons of the
// window that holds it make the selection bold, italic, underlined or a link,
// and insert the Mac's key symbols. Reading and storing the text is the
// holder's matter.
class NSFunctionalTextView : public QTextEdit
{
    Q_OBJECT

public:
    explicit NSFunctionalTextView(QWidget *parent = nullptr);

    // The name of the font at the selection (or at the insertion point).
    QString selectedRangeFontName() const;

    // Each toggles: text that has the style loses it, other text gains it.
    void descriptionBold();
    void descriptionItalic();
    void descriptionUnderline();
    // The selection becomes a link: to itself when it reads as an address,
    // else to the address the user is asked for.
    void descriptionHyperlink();

    void insertControlCharacter();
    void insertOptionCharacter();
    void insertCommandCharacter();

private:
    // The format at the first character of the selection (at the insertion
    // point without one).
    QTextCharFormat selectionStartFormat() const;
    // Applies the format over the selection and keeps the same range selected.
    void mergeOverSelection(const QTextCharFormat &format);
    void insertSymbol(const QString &symbol);
};
