#include "shell/NSHelpTab.h"

#include "platform/AppInfo.h"
#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXComputerInformation.h"
#include "platform/QRXSizeFormatter.h"
#include "platform/QRXVideoCardManager.h"
#include "platform/ServiceSettings.h"
#include "platform/SystemTexts.h"
#include "server/MailFormClient.h"
#include "server/NSWebUtilities.h"
#include "shell/DonationLinks.h"
#include "shell/NSFAQTextView.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr int kShortestSubject = 4;
constexpr int kShortestDescription = 15;

// Text of the user's or of the system's, made safe inside HTML: markup in it
// stays visible text, and its line breaks stay line breaks.
QString htmlText(const QString &text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

QString styledPiece(const QString &text, bool bold)
{
    return QStringLiteral("<span style=\"font-family: 'Helvetica'; font-size: 12pt;%1\">%2</span>")
        .arg(bold ? QStringLiteral(" font-weight: bold;") : QString(), htmlText(text));
}

void showHelpTopic(const QString &title, const QString &message)
{
    QRXAlert::showAlertWithTitle(title, message);
}

} // namespace

QString NSHelpTab::mailFormAddress()
{
    return MailFormClient::mailFormAddress();
}

bool NSHelpTab::sendMailWithPostValues(const QVariantMap &postValues)
{
    return MailFormClient::sendMailWithPostValues(postValues);
}

bool NSHelpTab::sendMailWithPostString(const QString &postString)
{
    return MailFormClient::sendMailWithPostString(postString);
}

bool NSHelpTab::checkMailSendingOutput(const std::optional<QString> &output)
{
    return MailFormClient::checkMailSendingOutput(output);
}

NSHelpTab::NSHelpTab(QWidget *parent)
    : QWidget(parent)
{
    // The window opens on another tab: its first paint doesn't wait for this one's parts.
}

void NSHelpTab::showEvent(QShowEvent *event)
{
    makeContents();
    QWidget::showEvent(event);
}

const NSHelpTab &NSHelpTab::contents() const
{
    const_cast<NSHelpTab *>(this)->makeContents();
    return *this;
}

void NSHelpTab::makeContents()
{
    if (m_faqTextView)
        return;
    m_faqTextView = new NSFAQTextView;
    m_donationLinks = new DonationLinks;
    // Made in a page of their own, shown at once when the tab already is.
    auto *page = new QWidget;
    auto *pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(page);

    auto *columns = new QHBoxLayout;
    columns->setSpacing(16);
    auto *left = new QVBoxLayout;
    left->addWidget(makeContactForm(), 1);
    left->addWidget(makeHelpTopics());
    columns->addLayout(left, 1);

    auto *faqBox = new QGroupBox(MGLocalized("Frequently Asked Questions"));
    auto *faqLayout = new QVBoxLayout(faqBox);
    faqLayout->addWidget(m_faqTextView);
    columns->addWidget(faqBox, 1);

    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addLayout(columns, 1);
    layout->addWidget(m_donationLinks);
    if (isVisible())
        page->show();
}

QWidget *NSHelpTab::makeContactForm()
{
    auto *box = new QGroupBox(MGLocalized("Contact Us"));
    m_userName = new QLineEdit;
    m_userMail = new QLineEdit;
    m_mailSubject = new QLineEdit;
    // Return and Tab go into the text as a line break and a tab, so a long
    // description keeps its layout.
    m_problemDescription = new QPlainTextEdit;
    m_problemDescription->setTabChangesFocus(false);
    m_computerSpecifications = new QCheckBox(MGLocalized("Attach my computer's specifications"));
    m_computerSpecifications->setChecked(true);
    m_sendButton = new QPushButton(MGLocalized("Send"));
    auto *specsButton = new QPushButton(MGLocalized("Show Specifications"));

    auto *form = new QFormLayout;
    form->addRow(MGLocalized("Name:"), m_userName);
    form->addRow(MGLocalized("E-mail:"), m_userMail);
    form->addRow(MGLocalized("Subject:"), m_mailSubject);
    form->addRow(MGLocalized("Description:"), m_problemDescription);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_computerSpecifications);
    buttons->addWidget(specsButton);
    buttons->addStretch(1);
    buttons->addWidget(m_sendButton);
    auto *layout = new QVBoxLayout(box);
    layout->addLayout(form, 1);
    layout->addLayout(buttons);

    connect(m_sendButton, &QPushButton::clicked, this, &NSHelpTab::sendMail);
    connect(specsButton, &QPushButton::clicked, this, &NSHelpTab::specsButtonClicked);
    return box;
}

QWidget *NSHelpTab::makeHelpTopics()
{
    auto *box = new QGroupBox(MGLocalized("Before writing to us"));
    auto *layout = new QVBoxLayout(box);
    const auto addTopic = [&](const char *title, void (NSHelpTab::*topic)()) {
        auto *button = new QPushButton(MGLocalized(title));
        button->setFlat(true);
        // Read as links: each opens a short note.
        button->setStyleSheet(QStringLiteral("text-align: left; color: palette(link); text-decoration: underline;"));
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, topic);
        layout->addWidget(button);
    };
    addTopic("Ask your questions in English", &NSHelpTab::helpTopicQuestionsInEnglish);
    addTopic("Check the FAQ before sending a message", &NSHelpTab::helpTopicFAQ);
    addTopic("There is no expected time for answers", &NSHelpTab::helpTopicExpectedTime);
    addTopic("We can't help with mods installations", &NSHelpTab::helpTopicModSupport);
    addTopic("If you had a problem with a port, check its notes first", &NSHelpTab::helpTopicCheckNotes);

    auto *pages = new QHBoxLayout;
    const auto addPage = [&](const QString &title, bool (NSHelpTab::*open)()) {
        auto *button = new QPushButton(title);
        connect(button, &QPushButton::clicked, this, [this, open] { (this->*open)(); });
        pages->addWidget(button);
    };
    addPage(MGLocalized("Facebook"), &NSHelpTab::followUsOnFacebook);
    addPage(MGLocalized("Twitter"), &NSHelpTab::followUsOnTwitter);
    addPage(MGLocalized("%1 Help").arg(AppInfo::applicationName()), &NSHelpTab::marrowgateHelp);
    pages->addStretch(1);
    layout->addLayout(pages);
    return box;
}

QString NSHelpTab::trimmedOfBlanks(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' '))
        ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

std::optional<QString> NSHelpTab::refusalOfContactForm(const ContactForm &form)
{
    if (trimmedOfBlanks(form.email).isEmpty())
        return MGLocalized("We gonna contact you by mail, so we need a valid mail to send your answer.");
    if (trimmedOfBlanks(form.name).isEmpty())
        return MGLocalized("We need to call you something when answering you. It doesn't need to be your real name if "
                           "you prefer to keep yourself anonymous.");
    if (trimmedOfBlanks(form.subject).size() < kShortestSubject)
        return MGLocalized("The subject is used to give a brief explanation of the reason for your contact. Sometimes "
                           "we receive lots of mails, and we usually choose which one will be answered first based in "
                           "the subject; so the clearest the subject, the fastest is the answer. Prevent subjects as "
                           "\"Help\", it should define briefly the issue, like a specific error.");
    if (trimmedOfBlanks(form.description).size() < kShortestDescription)
        return MGLocalized("The description area is to provide the details about why you are contacting us. Give the "
                           "biggest number of details that you can remember; that always increase our chances of "
                           "solving your problem in case you have one, and give us a better look of your idea in case "
                           "you have one.");
    return std::nullopt;
}

QVariantMap NSHelpTab::postValuesForContactForm(const ContactForm &form)
{
    QString comment = QStringLiteral("<br>") + htmlText(form.description);
    if (form.attachSpecifications)
        comment = QStringLiteral("%1<br><br><br><b>COMPUTER DESCRIPTION:</b><br>%2")
                      .arg(comment, computerSpecificationsInHTML(true));
    return {{QStringLiteral("name"), form.name},
            {QStringLiteral("email"), form.email},
            {QStringLiteral("comment"), comment},
            {QStringLiteral("subject"), form.subject}};
}

bool NSHelpTab::sendContactForm(const ContactForm &form)
{
    const QString host = QUrl(ServiceSettings::catalogueServerURL()).host();
    if (!NSWebUtilities::isWebsiteAvailable(host)) {
        QRXAlert::showAlertOfType(AlertTypeError, MGLocalized("Couldn't load %1 website.").arg(host));
        return false;
    }
    if (const std::optional<QString> refusal = refusalOfContactForm(form)) {
        QRXAlert::showAlertOfType(AlertTypeWarning, *refusal);
        return false;
    }
    return sendMailWithPostValues(postValuesForContactForm(form));
}

NSHelpTab::ContactForm NSHelpTab::contactForm() const
{
    const NSHelpTab &tab = contents();
    return {tab.m_userName->text(), tab.m_userMail->text(), tab.m_mailSubject->text(),
            tab.m_problemDescription->toPlainText(), tab.m_computerSpecifications->isChecked()};
}

void NSHelpTab::sendMail()
{
    // The reachability look-up and the post may each take seconds.
    makeContents();
    m_sendButton->setEnabled(false);
    QPointer<NSHelpTab> self = this;
    DispatchQueue::dispatchQueueWithName(DispatchQueue::queueLabel(QStringLiteral("helpTabSendMail")),
                                         DispatchQueue::PriorityNormal, false, [self, form = contactForm()] {
                                             const bool sent = sendContactForm(form);
                                             DispatchQueue::dispatchBlockInMainQueue([self, sent] {
                                                 if (!self)
                                                     return;
                                                 self->m_sendButton->setEnabled(true);
                                                 emit self->mailSendingFinished(sent);
                                             });
                                         });
}

QString NSHelpTab::boldString(const QString &text, bool html)
{
    return html ? QStringLiteral("<b>%1</b>").arg(htmlText(text)) : styledPiece(text, true);
}

QString NSHelpTab::normalString(const QString &text, bool html)
{
    return html ? htmlText(text) : styledPiece(text, false);
}

QString NSHelpTab::computerSpecificationsInHTML(bool html)
{
    QString text;
    const auto pair = [&](const QString &label, const QString &value) {
        text += boldString(label, html) + normalString(value + QLatin1Char('\n'), html);
    };
    pair(MGLocalized("%1 Version: ").arg(AppInfo::applicationName()), AppInfo::version());
    const QString model = QRXComputerInformation::macModel();
    if (!model.isEmpty())
        pair(SystemTexts::computerModelLabel(), model);
    pair(MGLocalized("Processor: "), QRXComputerInformation::processorDescription());
    pair(MGLocalized("RAM Memory: "),
         QRXSizeFormatter::humanReadableSizeForBytes(QRXComputerInformation::ramMemorySize(), false));
    pair(MGLocalized("Disk Size: "),
         MGLocalized("%1 (%2 available)")
             .arg(QRXSizeFormatter::humanReadableSizeForBytes(QRXComputerInformation::hardDiskSize(), true),
                  QRXSizeFormatter::humanReadableSizeForBytes(QRXComputerInformation::hardDiskAvailableSize(), true)));
    pair(SystemTexts::systemVersionLabel(), SystemTexts::systemVersion());
    text += boldString(MGLocalized("Video Cards:\n"), html);
    for (const QRXVideoCard &card : QRXVideoCardManager::videoCards())
        text += normalString(QStringLiteral("- %1\n").arg(card.veryDescriptiveName()), html);
    if (html)
        return text;
    const QString color = DispatchQueue::returnThreadSafeBlock<QString>(
        [] { return QApplication::palette().color(QPalette::Text).name(); }, QStringLiteral("#000000"));
    return QStringLiteral("<div style=\"color: %1;\">%2</div>").arg(color, text);
}

void NSHelpTab::specsButtonClicked()
{
    const QString specifications = computerSpecificationsInHTML(false);
    QRXAlert::runThreadSafeModalWithAlert([&specifications](QRXModalAlert &alert) {
        alert.setMessageText(MGLocalized("Computer Specifications"));
        alert.setInformativeText(MGLocalized("These are your computer specs:"));
        alert.addButtonWithTitle(MGLocalized("OK"));
        auto *view = new QTextBrowser;
        view->setObjectName(QStringLiteral("computerSpecifications"));
        view->setHtml(specifications);
        view->setMinimumSize(420, 220);
        alert.setAccessoryView(view);
    });
}

void NSHelpTab::helpTopicQuestionsInEnglish()
{
    showHelpTopic(MGLocalized("Ask your questions in English"),
                  MGLocalized("English is the one language that everyone who answers the messages understands. A "
                              "question in another language may take much longer to be answered."));
}

void NSHelpTab::helpTopicFAQ()
{
    showHelpTopic(MGLocalized("Check the FAQ before sending a message"),
                  MGLocalized("Some questions are recurrent, so we have added a FAQ (Frequently Asked Questions). There "
                              "is a chance that your question is already answered there, so check it out."));
}

void NSHelpTab::helpTopicExpectedTime()
{
    showHelpTopic(MGLocalized("There is no expected time for answers"),
                  MGLocalized("Depending of our availability and the difficulty of the question we may answer in a few "
                              "minutes or in a few weeks. Please be patient."));
}

void NSHelpTab::helpTopicModSupport()
{
    showHelpTopic(MGLocalized("We can't help with mods installations"),
                  MGLocalized("In the past we did, but some mods require completely separated ports for them since "
                              "they have their own requirements. Considering that, supporting a mod may take a long "
                              "time, so in most of the time they are considered has separated ports, and may take a "
                              "long time to be made, so try to ask in the forum instead."));
}

void NSHelpTab::helpTopicCheckNotes()
{
    showHelpTopic(MGLocalized("If you had a problem with a port, check its notes first"),
                  MGLocalized("If a port has a recurrent bug, we add instructions of how to solve it in the bottom of "
                              "the port description, usually in the 'Notes' section. Before asking, check if there "
                              "isn't a mention to your problem there first."));
}

bool NSHelpTab::followUsOnFacebook()
{
    return DonationLinks::openURLWithString(ServiceSettings::facebookPageURL(), ServiceSettings::kFacebookPageURL);
}

bool NSHelpTab::followUsOnTwitter()
{
    return DonationLinks::openURLWithString(ServiceSettings::twitterPageURL(), ServiceSettings::kTwitterPageURL);
}

bool NSHelpTab::marrowgateHelp()
{
    return DonationLinks::openURLWithString(ServiceSettings::catalogueServerURL(), ServiceSettings::kCatalogueServerURL);
}
