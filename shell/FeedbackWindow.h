#pragma once

#include <QString>
#include <QVariantMap>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The feedback request of the 5th, 30th and 100th day of use: the user's
// words, a reply address unless sent anonymously, and whether the feedback
// may be shared. Sent as a mail through the mail form.
class FeedbackWindow : public QWidget
{
    Q_OBJECT

public:
    explicit FeedbackWindow(QWidget *parent = nullptr);

    // The Send button: an empty message only closes the window; otherwise
    // the mail is posted off the main thread and the window closes when the
    // post has ended, whatever its outcome (`feedbackSendingFinished`).
    void sendFeedback();
    // The anonymous box: the reply address is typed only when it is off.
    void sendMailAnonymously();

    // The mail's fields.
    static QVariantMap postValuesForFeedback(const QString &message, const QString &replyAddress, bool share,
                                             qint64 runningDays);

    QPlainTextEdit *feedbackTextField() const { return m_feedbackTextField; }
    QLineEdit *feedbackMailField() const { return m_feedbackMailField; }
    QCheckBox *feedbackShareButton() const { return m_feedbackShareButton; }
    QCheckBox *anonymousButton() const { return m_anonymousButton; }
    QPushButton *sendButton() const { return m_sendButton; }

signals:
    // Told only when a mail was posted; `sent` is the post's outcome.
    void feedbackSendingFinished(bool sent);

private:
    QPlainTextEdit *m_feedbackTextField = nullptr;
    QLineEdit *m_feedbackMailField = nullptr;
    QCheckBox *m_feedbackShareButton = nullptr;
    QCheckBox *m_anonymousButton = nullptr;
    QPushButton *m_sendButton = nullptr;
};
