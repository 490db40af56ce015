#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QTextBrowser>

// The help tab's frequently asked questions: read-only text built once,
// when the view is first shown (the program starts on another tab), with
// the answers that fit this computer.
class NSFAQTextView : public QTextBrowser
{
    Q_OBJECT

public:
    explicit NSFAQTextView(QWidget *parent = nullptr);

    // Builds the text and shows it justified in the interface's text colour.
    void awakeFromNib();
    // One item as rich text: the question in bold, then its answer.
    static QString faqItemWithQuestion(const QString &question, const QString &answer);
    // The items, localised, in the order they are shown.
    static QList<QPair<QString, QString>> faqItems();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_built = false;
};
