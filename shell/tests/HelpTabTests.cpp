#include "library/CatalogueEntriesBuffer.h"
#include "platform/RegisteredHooks.h"
#include "shell/NSHelpTab.h"

#include "platform/AppInfo.h"
#include "platform/QRXComputerInformation.h"
#include "platform/ServiceSettings.h"
#include "platform/UserDefaults.h"
#include "server/NSWebUtilities.h"
#include "installation/tests/WizardScreenshots.h"
#include "shell/DonationLinks.h"
#include "shell/MainWindow.h"
#include "shell/TabsManager.h"
#include "shell/NSFAQTextView.h"

#include "tests/support/AlertRecorder.h"
#include "tests/support/CatalogueServiceFixture.h"
#include "tests/support/FixtureHttpServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WebLinkCatcher.h"
#include "tests/support/NewCatalogueClient.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

const QString kEmailWarning = QStringLiteral("We gonna contact you by mail, so we need a valid mail to send your answer.");
const QString kNameWarning = QStringLiteral("We need to call you something when answering you. It doesn't need to be "
                                            "your real name if you prefer to keep yourself anonymous.");
const QString kSubjectWarningStart = QStringLiteral("The subject is used to give a brief explanation");
const QString kDescriptionWarningStart = QStringLiteral("The description area is to provide the details");

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(bytes);
}

// A computer whose model and only video card carry markup in their names.
QString hostileSystem()
{
    const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("hostile-system"));
    writeFile(root + QStringLiteral("/sys/class/dmi/id/sys_vendor"), "<b>Evil</b> & Co\n");
    writeFile(root + QStringLiteral("/sys/class/dmi/id/product_name"), "Box <script>alert(1)</script>\n");
    writeFile(root + QStringLiteral("/proc/cpuinfo"), "model name\t: Test CPU @ 2.00GHz\n");
    writeFile(root + QStringLiteral("/proc/meminfo"), "MemTotal: 8388608 kB\nMemAvailable: 4194304 kB\n");
    const QString device = root + QStringLiteral("/sys/devices/pci0000:00/0000:01:00.0");
    writeFile(device + QStringLiteral("/vendor"), "0x10de\n");
    writeFile(device + QStringLiteral("/device"), "0x1c03\n");
    writeFile(device + QStringLiteral("/resource"), "0x00000000c0000000 0x00000000cfffffff 0x000000000014220c\n");
    QDir().mkpath(root + QStringLiteral("/sys/bus/pci/drivers/nvidia"));
    QFile::link(root + QStringLiteral("/sys/bus/pci/drivers/nvidia"), device + QStringLiteral("/driver"));
    QDir().mkpath(root + QStringLiteral("/sys/class/drm/card0"));
    QFile::link(device, root + QStringLiteral("/sys/class/drm/card0/device"));
    writeFile(root + QStringLiteral("/usr/share/misc/pci.ids"), "10de  NVIDIA Corporation\n\t1c03  GP106 [<i>GTX</i> 1060]\n");
    return root;
}


class HelpTabTest : public ::testing::Test
{
protected:
    // What a test sets of the program's hooks goes with it.
    const RegisteredHooks::Scope hooks;
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        catalogue = std::make_unique<CatalogueServiceFixture>(server);
        systemRoot.emplace(hostileSystem());
    }

    // Fills the form, presses Send and waits for the outcome.
    bool send(NSHelpTab &tab, const NSHelpTab::ContactForm &form)
    {
        tab.userName()->setText(form.name);
        tab.userMail()->setText(form.email);
        tab.mailSubject()->setText(form.subject);
        tab.problemDescription()->setPlainText(form.description);
        tab.computerSpecifications()->setChecked(form.attachSpecifications);
        QSignalSpy finished(&tab, &NSHelpTab::mailSendingFinished);
        tab.sendButton()->click();
        EXPECT_FALSE(tab.sendButton()->isEnabled()) << "one post at a time";
        EXPECT_TRUE(finished.wait(15000));
        EXPECT_TRUE(tab.sendButton()->isEnabled());
        return !finished.isEmpty() && finished.first().first().toBool();
    }

    std::optional<QRXComputerInformation::ScopedSystemRoot> systemRoot;
    FixtureHttpServer server;
    std::unique_ptr<CatalogueServiceFixture> catalogue;
    AlertRecorder alerts;
};

NSHelpTab::ContactForm goodForm()
{
    return {QStringLiteral("Ana"), QStringLiteral("ana@example.org"), QStringLiteral("Crash"),
            QStringLiteral("It crashes at start."), false};
}

} // namespace

TEST_F(HelpTabTest, TheFormsLimits)
{
    struct Case
    {
        const char *what;
        QString name, email, subject, description;
        QString warningStart; // null: accepted
    };
    const QString fifteen = QStringLiteral("123456789012345");
    const QString fourteen = QStringLiteral("12345678901234");
    const Case cases[] = {
        {"all good", QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("abcd"), fifteen, {}},
        {"an address of blanks", QStringLiteral("A"), QStringLiteral("   "), QStringLiteral("abcd"), fifteen, kEmailWarning},
        {"any address text will do", QStringLiteral("A"), QStringLiteral("not an address"), QStringLiteral("abcd"), fifteen, {}},
        {"a name of blanks", QStringLiteral("  "), QStringLiteral("a"), QStringLiteral("abcd"), fifteen, kNameWarning},
        {"the address is checked before the name", QString(), QString(), QStringLiteral("abcd"), fifteen, kEmailWarning},
        {"a subject of three", QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("abc"), fifteen, kSubjectWarningStart},
        {"a subject of three between blanks", QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("  abc  "), fifteen,
         kSubjectWarningStart},
        {"only U+0020 is trimmed", QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("\tabc"), fifteen, {}},
        {"a description of fourteen", QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("abcd"), fourteen,
         kDescriptionWarningStart},
        {"fourteen between blanks", QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("abcd"),
         QStringLiteral("   ") + fourteen + QStringLiteral("   "), kDescriptionWarningStart},
        {"a description of fifteen between blanks", QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("abcd"),
         QStringLiteral(" ") + fifteen + QStringLiteral(" "), {}},
    };
    for (const Case &c : cases) {
        const auto refusal = NSHelpTab::refusalOfContactForm({c.name, c.email, c.subject, c.description, false});
        if (c.warningStart.isNull()) {
            EXPECT_FALSE(refusal.has_value()) << c.what << ": " << qPrintable(refusal.value_or(QString()));
        } else {
            ASSERT_TRUE(refusal.has_value()) << c.what;
            EXPECT_TRUE(refusal->startsWith(c.warningStart)) << c.what << ": " << qPrintable(*refusal);
        }
    }
}

TEST_F(HelpTabTest, SendPostsTheFormWithTheDescriptionAsTextInsideItsHtml)
{
    NSHelpTab tab;
    NSHelpTab::ContactForm form{QStringLiteral(" <b>Ana</b> "), QStringLiteral(" ana@example.org"),
                                QStringLiteral("Crash & <i>burn</i>"),
                                QStringLiteral("<img src=x onerror=alert(1)>\nsecond line & <b>bold</b>"), false};
    EXPECT_TRUE(send(tab, form));
    EXPECT_EQ(alerts.messages(), QStringList{QStringLiteral("Message sent with success!")});
    const auto posts = catalogue->mailFormPosts();
    ASSERT_EQ(posts.size(), 1);
    // Name, address and subject go as typed, in fields of their own.
    EXPECT_EQ(posts[0].value(QStringLiteral("name")), form.name);
    EXPECT_EQ(posts[0].value(QStringLiteral("email")), form.email);
    EXPECT_EQ(posts[0].value(QStringLiteral("subject")), form.subject);
    EXPECT_EQ(posts[0].value(QStringLiteral("comment")),
              QStringLiteral("<br>&lt;img src=x onerror=alert(1)&gt;<br>second line &amp; &lt;b&gt;bold&lt;/b&gt;"));
    EXPECT_FALSE(posts[0].contains(QStringLiteral("share")));
    // The form keeps its text.
    EXPECT_EQ(tab.userName()->text(), form.name);
    EXPECT_EQ(tab.problemDescription()->toPlainText(), form.description);
}

TEST_F(HelpTabTest, TheAttachedSpecificationsAreEscapedToo)
{
    NSHelpTab tab;
    NSHelpTab::ContactForm form = goodForm();
    form.attachSpecifications = true;
    EXPECT_TRUE(send(tab, form));
    const auto posts = catalogue->mailFormPosts();
    ASSERT_EQ(posts.size(), 1);
    const QString comment = posts[0].value(QStringLiteral("comment"));
    EXPECT_TRUE(comment.startsWith(QStringLiteral("<br>It crashes at start.<br><br><br><b>COMPUTER DESCRIPTION:</b><br>"
                                                  "<b>Marrowgate Version: </b>%1<br>")
                                       .arg(AppInfo::version())))
        << qPrintable(comment);
    EXPECT_TRUE(comment.contains(QStringLiteral("&lt;b&gt;Evil&lt;/b&gt; &amp; Co Box &lt;script&gt;alert(1)&lt;/script&gt;<br>")))
        << qPrintable(comment);
    EXPECT_TRUE(comment.contains(QStringLiteral("- NVIDIA &lt;i&gt;GTX&lt;/i&gt; 1060 (256 MB)<br>"))) << qPrintable(comment);
    EXPECT_FALSE(comment.contains(QStringLiteral("<script")));
    EXPECT_FALSE(comment.contains(QStringLiteral("<i>")));
}

TEST_F(HelpTabTest, ARefusedFormSendsNothing)
{
    NSHelpTab tab;
    NSHelpTab::ContactForm form = goodForm();
    form.subject = QStringLiteral("Hi ");
    EXPECT_FALSE(send(tab, form));
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests[0].alertType, AlertTypeWarning);
    EXPECT_TRUE(alerts.requests[0].message.startsWith(kSubjectWarningStart));
    EXPECT_TRUE(catalogue->mailFormPosts().isEmpty());
    EXPECT_EQ(tab.mailSubject()->text(), form.subject);
}

TEST_F(HelpTabTest, AnUnreachableServerIsToldBeforeTheFieldsAreChecked)
{
    NSWebUtilities::setHostResolver([](const QString &) { return false; });
    NSHelpTab tab;
    EXPECT_FALSE(send(tab, {}));
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests[0].alertType, AlertTypeError);
    EXPECT_EQ(alerts.requests[0].message, QStringLiteral("Couldn't load 127.0.0.1 website."));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(HelpTabTest, TheServersFailurePageIsShownAsItsText)
{
    catalogue->setMailFormFailurePage(CatalogueServiceFixture::mailFormErrorPage(QStringLiteral("Too many <mails> today.")));
    NSHelpTab tab;
    EXPECT_FALSE(send(tab, goodForm()));
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests[0].alertType, AlertTypeError);
    EXPECT_EQ(alerts.requests[0].message, QStringLiteral("The message was not sent\nToo many <mails> today."));
}

TEST_F(HelpTabTest, TheSpecificationsInBothForms)
{
    const QString html = NSHelpTab::computerSpecificationsInHTML(true);
    const QStringList lines = html.split(QStringLiteral("<br>"));
    ASSERT_GE(lines.size(), 8) << qPrintable(html);
    EXPECT_EQ(lines[0], QStringLiteral("<b>Marrowgate Version: </b>%1").arg(AppInfo::version()));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("<b>Computer Model: </b>"))) << qPrintable(lines[1]);
    EXPECT_EQ(lines[2], QStringLiteral("<b>Processor: </b>Test CPU @ 2.00GHz"));
    EXPECT_EQ(lines[3], QStringLiteral("<b>RAM Memory: </b>8.0 GB"));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("<b>Disk Size: </b>"))) << qPrintable(lines[4]);
    EXPECT_TRUE(lines[4].endsWith(QStringLiteral(" available)"))) << qPrintable(lines[4]);
    EXPECT_TRUE(lines[5].startsWith(QStringLiteral("<b>System Version: </b>"))) << qPrintable(lines[5]);
    EXPECT_EQ(lines[6], QStringLiteral("<b>Video Cards:"));
    EXPECT_EQ(lines[7], QStringLiteral("</b>- NVIDIA &lt;i&gt;GTX&lt;/i&gt; 1060 (256 MB)"));

    // Styled: Helvetica at 12 points, bold labels, in the interface's text colour.
    const QString styled = NSHelpTab::computerSpecificationsInHTML(false);
    EXPECT_FALSE(styled.contains(QStringLiteral("<b>")));
    EXPECT_TRUE(styled.contains(QStringLiteral("font-family: 'Helvetica'; font-size: 12pt; font-weight: bold;\">Processor: ")));
    EXPECT_TRUE(styled.startsWith(QStringLiteral("<div style=\"color: #")));
    EXPECT_FALSE(styled.contains(QStringLiteral("<script")));
}

TEST_F(HelpTabTest, TheSpecificationsButtonShowsThemInAnAlert)
{
    NSHelpTab tab;
    QString shown;
    alerts.answerWith([&](const QRXAlertRequest &request) {
        if (request.alert)
            if (auto *view = qobject_cast<QTextBrowser *>(request.alert->accessoryView()))
                shown = view->toPlainText();
        return QRXAlertAnswer{};
    });
    tab.specsButtonClicked();
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests[0].message, QStringLiteral("Computer Specifications"));
    EXPECT_EQ(alerts.requests[0].informativeText, QStringLiteral("These are your computer specs:"));
    EXPECT_TRUE(shown.contains(QStringLiteral("Processor: Test CPU @ 2.00GHz"))) << qPrintable(shown);
    EXPECT_TRUE(shown.contains(QStringLiteral("Box <script>alert(1)</script>"))) << "markup stays text";
}

TEST_F(HelpTabTest, TheHelpTopics)
{
    NSHelpTab tab;
    struct Case
    {
        void (NSHelpTab::*topic)();
        const char *title;
        const char *messageStart;
    };
    const Case cases[] = {
        {&NSHelpTab::helpTopicQuestionsInEnglish, "Ask your questions in English", "English is the one language"},
        {&NSHelpTab::helpTopicFAQ, "Check the FAQ before sending a message", "Some questions are recurrent, so we have added a FAQ"},
        {&NSHelpTab::helpTopicExpectedTime, "There is no expected time for answers", "Depending of our availability"},
        {&NSHelpTab::helpTopicModSupport, "We can't help with mods installations", "In the past we did, but some mods"},
        {&NSHelpTab::helpTopicCheckNotes, "If you had a problem with a port, check its notes first",
         "If a port has a recurrent bug"},
    };
    for (const Case &c : cases) {
        alerts.clear();
        (tab.*c.topic)();
        ASSERT_EQ(alerts.requests.size(), 1) << c.title;
        EXPECT_EQ(alerts.requests[0].message, QString::fromUtf8(c.title));
        EXPECT_TRUE(alerts.requests[0].informativeText.startsWith(QString::fromUtf8(c.messageStart))) << c.title;
    }
}

TEST_F(HelpTabTest, TheFaqFitsTheSystemsVersion)
{
    struct Case
    {
        const char *version;
        int items;
        const char *rateAnswerStart;
        bool x11Note;
    };
    const Case cases[] = {
        {"10.9.5", 12, "Select the port in the Library", false},
        {"10.10", 11, "Select the port in the Library", false},
        {"10.14", 11, "Select the port in the Library", true},
        {"10.7.4", 12, "Unfortunately, you don't.", false},
    };
    for (const Case &c : cases) {
        const QRXComputerInformation::ScopedMacOsVersion scopedMacOsVersion(QString::fromLatin1(c.version), QStringLiteral("X"));
        const auto items = NSFAQTextView::faqItems();
        EXPECT_EQ(items.size(), c.items) << c.version;
        const auto rate = std::find_if(items.cbegin(), items.cend(), [](const auto &item) {
            return item.first == QStringLiteral("How do I \"Rate\" any apps in the Marrowgate?");
        });
        ASSERT_NE(rate, items.cend()) << c.version;
        EXPECT_TRUE(rate->second.startsWith(QString::fromLatin1(c.rateAnswerStart))) << c.version;
        EXPECT_EQ(rate->second.contains(QStringLiteral("X11 are unstable")), c.x11Note) << c.version;
    }
    EXPECT_EQ(NSFAQTextView::faqItems().first().first, QStringLiteral("How does Marrowgate work?"));

    NSFAQTextView view;
    view.show();
    EXPECT_TRUE(view.isReadOnly());
    EXPECT_TRUE(view.toPlainText().startsWith(QStringLiteral("How does Marrowgate work?\nMarrowgate manages")));
    EXPECT_TRUE(NSFAQTextView::faqItemWithQuestion(QStringLiteral("Q <1>?"), QStringLiteral("A & B"))
                    .contains(QStringLiteral("font-weight: bold; font-size: 13pt;\">Q &lt;1&gt;?</span>")));
}

// The tab's parts are made, and the questions written out, when the Help
// tab is first opened, not while the program starts on another tab.
TEST_F(HelpTabTest, TheQuestionsAreWrittenWhenTheHelpTabIsFirstOpened)
{
    MainWindow window{useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>()};
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_NE(window.mainTabView()->currentWidget(), window.helpTab());
    EXPECT_TRUE(window.helpTab()->findChildren<QWidget *>().isEmpty());
    EXPECT_TRUE(window.helpTab()->faqTextView()->toPlainText().isEmpty());

    QAbstractButton *help = nullptr;
    for (QAbstractButton *button : window.tabManager()->toolbarButtons())
        if (TabsManager::tagOfButton(button) == MainWindow::HelpTab)
            help = button;
    ASSERT_TRUE(help);
    help->click();
    ASSERT_EQ(window.mainTabView()->currentWidget(), window.helpTab());
    EXPECT_TRUE(window.helpTab()->faqTextView()->isVisible());
    EXPECT_TRUE(window.helpTab()->sendButton()->isVisible());
    EXPECT_TRUE(window.helpTab()->faqTextView()->toPlainText().startsWith(QStringLiteral("How does Marrowgate work?")));
}

TEST_F(HelpTabTest, PagesAndDonationsOpenTheirSettingsInTheBrowser)
{
    WebLinkCatcher links;
    NSHelpTab tab;
    struct Case
    {
        QString setting;
        std::function<bool()> open;
    };
    const Case cases[] = {
        {ServiceSettings::kFacebookPageURL, [&] { return tab.followUsOnFacebook(); }},
        {ServiceSettings::kTwitterPageURL, [&] { return tab.followUsOnTwitter(); }},
        {ServiceSettings::kWineDonationURL, [&] { return tab.donationLinks()->donateToWineHQ(); }},
        {ServiceSettings::kWrapperToolDonationURL, [&] { return tab.donationLinks()->donateToTamsel(); }},
        {ServiceSettings::kAuthorDonationURL, [&] { return tab.donationLinks()->donateToOrvik(); }},
        {ServiceSettings::kPartnerDonationURL, [&] { return tab.donationLinks()->donateToTarvelin(); }},
    };
    for (const Case &c : cases) {
        links.opened.clear();
        alerts.clear();
        // Unset: the user is told which setting to set.
        EXPECT_FALSE(c.open()) << qPrintable(c.setting);
        ASSERT_EQ(alerts.requests.size(), 1);
        EXPECT_TRUE(alerts.requests[0].message.contains(c.setting));
        const QString address = QStringLiteral("https://example.org/%1").arg(c.setting);
        UserDefaults::setObject(address, c.setting);
        EXPECT_TRUE(c.open()) << qPrintable(c.setting);
        EXPECT_EQ(links.opened, QStringList{address});
        // Only web pages leave the program.
        UserDefaults::setObject(QStringLiteral("file:///etc/passwd"), c.setting);
        EXPECT_FALSE(c.open());
        EXPECT_EQ(links.opened.size(), 1);
    }
    links.opened.clear();
    EXPECT_TRUE(tab.marrowgateHelp());
    EXPECT_EQ(links.opened, QStringList{server.baseUrl() + QLatin1Char('/')});
}

TEST_F(HelpTabTest, TheTabInTheMainWindow)
{
    MainWindow window{useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>()};
    window.resize(1200, 820);
    window.tabManager()->openTab(MainWindow::HelpTab);
    ASSERT_EQ(window.mainTabView()->currentWidget(), window.helpTab());
    window.helpTab()->userName()->setText(QStringLiteral("Ana"));
    window.helpTab()->userMail()->setText(QStringLiteral("ana@example.org"));
    window.helpTab()->mailSubject()->setText(QStringLiteral("The installer stops at the Winetricks step"));
    window.helpTab()->problemDescription()->setPlainText(
        QStringLiteral("Installing the port stops while the winetricks are installed.\nIt happened twice."));
    window.show();
    saveWizardScreenshot(window, QStringLiteral("help-tab"));
    EXPECT_FALSE(window.helpTab()->faqTextView()->toPlainText().isEmpty());
}

