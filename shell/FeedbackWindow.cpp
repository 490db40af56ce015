#include "shell/FeedbackWindow.h"

#include "platform/AppInfo.h"
#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/ServiceSettings.h"
#include "platform/UserDefaults.h"
#include "platform/UserDefaultsKeys.h"
#include "server/MailFormClient.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

FeedbackWindow::FeedbackWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_feedbackTextField(new QPlainTextEdit)
    , m_feedbackMailField(new QLineEdit)
    , m_feedbackShareButton(new QCheckBox(MGLocalized("You may share my feedback")))
    , m_anonymousButton(new QCheckBox(MGLocalized("Send anonymously")))
    , m_sendButton(new QPushButton(MGLocalized("Send")))
{
    setWindowTitle(MGLocalized("Feedback"));
    auto *heading = new QLabel(MGLocalized("How is the %1 working for you? Tell us what you like, what went wrong and "
                                           "what we could do better: every message is read.")
                                   .arg(AppInfo::applicationName()));
    heading->setWordWrap(true);
    m_feedbackTextField->setTabChangesFocus(true);
    m_feedbackMailField->setPlaceholderText(MGLocalized("your@address (for a reply)"));
    // Anonymous unless the user chooses to give an address.
    m_anonymousButton->setChecked(true);
    m_feedbackMailField->setEnabled(false);
    connect(m_anonymousButton, &QCheckBox::toggled, this, &FeedbackWindow::sendMailAnonymously);
    connect(m_sendButton, &QPushButton::clicked, this, &FeedbackWindow::sendFeedback);
    m_sendButton->setDefault(true);

    auto *form = new QFormLayout;
    form->addRow(MGLocalized("E-mail:"), m_feedbackMailField);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_anonymousButton);
    buttons->addWidget(m_feedbackShareButton);
    buttons->addStretch(1);
    buttons->addWidget(m_sendButton);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(heading);
    layout->addWidget(m_feedbackTextField, 1);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(480, 340);
}

void FeedbackWindow::sendMailAnonymously()
{
    m_feedbackMailField->setEnabled(!m_anonymousButton->isChecked());
}

QVariantMap FeedbackWindow::postValuesForFeedback(const QString &message, const QString &replyAddress, bool share,
                                                  qint64 runningDays)
{
    return {
        {QStringLiteral("name"), QStringLiteral("Anonymous User")},
        {QStringLiteral("email"), replyAddress},
        {QStringLiteral("share"), share ? QStringLiteral("Yes") : QStringLiteral("No")},
        {QStringLiteral("comment"), message},
        {QStringLiteral("subject"), QStringLiteral("User Feedback (%1) - %2 %3")
                                        .arg(QString::number(runningDays), AppInfo::applicationName(), AppInfo::version())},
    };
}

void FeedbackWindow::sendFeedback()
{
    const QString message = m_feedbackTextField->toPlainText();
    if (message.isEmpty()) {
        hide();
        return;
    }
    const QVariantMap values = postValuesForFeedback(
        message, m_feedbackMailField->isEnabled() ? m_feedbackMailField->text() : ServiceSettings::noReplyMailAddress(),
        m_feedbackShareButton->isChecked(), UserDefaults::integerForKey(UserDefaultsKeys::runningDaysCounter, 0));
    // One post at a time: a second press while it runs would mail it twice.
    m_sendButton->setEnabled(false);
    DispatchQueue::dispatchQueueWithName(
        DispatchQueue::queueLabel(QStringLiteral("sendFeedback")), DispatchQueue::PriorityNormal, false,
        [values, self = QPointer<FeedbackWindow>(this)] {
            const bool sent = MailFormClient::sendMailWithPostValues(values);
            DispatchQueue::dispatchBlockInMainQueue([self, sent] {
                if (!self)
                    return;
                self->m_sendButton->setEnabled(true);
                self->hide();
                emit self->feedbackSendingFinished(sent);
            });
        });
}
