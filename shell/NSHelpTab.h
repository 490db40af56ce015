#pragma once

#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <optional>

class DonationLinks;
class NSFAQTextView;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The help tab: the contact form, the help topics, the facts of this
// computer, the makers' pages, the FAQ and the donation links. Its
// class functions are the program's mail sender: every mail is a post to the
// catalogue server's mail form, and the user is told the outcome.
class NSHelpTab : public QWidget
{
    Q_OBJECT

public:
    explicit NSHelpTab(QWidget *parent = nullptr);

    static bool sendMailWithPostValues(const QVariantMap &postValues);
    static bool sendMailWithPostString(const QString &postString);
    static bool checkMailSendingOutput(const std::optional<QString> &output);
    static QString mailFormAddress();

    // What the contact form holds when Send is pressed.
    struct ContactForm
    {
        QString name;
        QString email;
        QString subject;
        QString description;
        bool attachSpecifications = false;
    };
    // The warning that refuses the form, or nothing when its fields will do.
    static std::optional<QString> refusalOfContactForm(const ContactForm &form);
    // The fields posted for the form: name, address and subject as typed, the
    // description as text inside the HTML comment.
    static QVariantMap postValuesForContactForm(const ContactForm &form);
    // Checks the server and the form, then posts it; blocks, so never on the
    // main thread. NO when nothing was sent or the server refused it.
    static bool sendContactForm(const ContactForm &form);
    // The blanks (U+0020 only) at both ends removed.
    static QString trimmedOfBlanks(const QString &text);

    // The Send button: the checks and the post run off the main thread;
    // `mailSendingFinished` tells the outcome, the fields keep their text.
    void sendMail();
    ContactForm contactForm() const;

    // The computer's facts, label by label: HTML markup as text for a mail
    // (`html`), else styled rich text to show.
    static QString computerSpecificationsInHTML(bool html);
    static QString boldString(const QString &text, bool html);
    static QString normalString(const QString &text, bool html);

    void specsButtonClicked();
    void helpTopicQuestionsInEnglish();
    void helpTopicFAQ();
    void helpTopicExpectedTime();
    void helpTopicModSupport();
    void helpTopicCheckNotes();
    bool followUsOnFacebook();
    bool followUsOnTwitter();
    bool marrowgateHelp();

    // The tab's parts are made when it is first shown or one of them is asked for.
    QLineEdit *userName() const { return contents().m_userName; }
    QLineEdit *userMail() const { return contents().m_userMail; }
    QLineEdit *mailSubject() const { return contents().m_mailSubject; }
    QPlainTextEdit *problemDescription() const { return contents().m_problemDescription; }
    QCheckBox *computerSpecifications() const { return contents().m_computerSpecifications; }
    QPushButton *sendButton() const { return contents().m_sendButton; }
    NSFAQTextView *faqTextView() const { return contents().m_faqTextView; }
    DonationLinks *donationLinks() const { return contents().m_donationLinks; }

signals:
    void mailSendingFinished(bool sent);

protected:
    void showEvent(QShowEvent *event) override;

private:
    const NSHelpTab &contents() const;
    void makeContents();
    QWidget *makeContactForm();
    QWidget *makeHelpTopics();

    QLineEdit *m_userName = nullptr;
    QLineEdit *m_userMail = nullptr;
    QLineEdit *m_mailSubject = nullptr;
    QPlainTextEdit *m_problemDescription = nullptr;
    QCheckBox *m_computerSpecifications = nullptr;
    QPushButton *m_sendButton = nullptr;
    NSFAQTextView *m_faqTextView = nullptr;
    DonationLinks *m_donationLinks = nullptr;
};
