#include "shell/NSFAQTextView.h"

#include "platform/Localization.h"
#include "platform/QRXComputerInformation.h"
#include "platform/SystemTexts.h"

#include <QPalette>

namespace {

QString escapedWithBreaks(const QString &text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

QString rateAnswer()
{
    const QString howToVote = MGLocalized(
        "Select the port in the Library and press the \"Rate\" button of its page, choose how many stars it deserves "
        "and press \"Vote\". A web page opens and asks for your forum login, so that each user votes once.");
    if (!QRXComputerInformation::isComputerMacDriverCompatible())
        return MGLocalized("Unfortunately, you don't. Sorry, but you are using a macOS version which doesn't support Mac "
                           "Driver, which means that your results will likely not match the ones of users with macOS "
                           "versions that support it, which exists since 2012. You can only rate our ports if you are "
                           "using macOS 10.7.5 or superior.");
    if (QRXComputerInformation::isComputerX11Compatible())
        return howToVote;
    return howToVote + QLatin1Char(' ')
        + MGLocalized("Note that on macOS 10.14 games that use X11 are unstable, so those ports should move to the Mac "
                      "Driver; your votes still tell us that something is wrong with them.");
}

} // namespace

NSFAQTextView::NSFAQTextView(QWidget *parent)
    : QTextBrowser(parent)
{
    setReadOnly(true);
    setOpenLinks(false);
}

void NSFAQTextView::showEvent(QShowEvent *event)
{
    if (!m_built)
        awakeFromNib();
    QTextBrowser::showEvent(event);
}

QList<QPair<QString, QString>> NSFAQTextView::faqItems()
{
    QList<QPair<QString, QString>> items;
    const auto add = [&items](const char *question, const QString &answer) { items.append({MGLocalized(question), answer}); };
    add("How does Marrowgate work?",
        MGLocalized("Marrowgate manages and creates Wineskin wrappers. A wrapper is a layer over Wine that makes a "
                    "Windows program look like a native one, and Wine runs Windows software by translating its calls "
                    "and reimplementing the Windows libraries."));
    add("The port installation got stuck in a specific step.",
        MGLocalized("Cancel the installation and install the port again. If it gets stuck again, clear the \"Wineskin "
                    "library folder\" and the \"Winetrick folder\" with the menu command that clears Marrowgate's "
                    "caches, and try once more. If it still doesn't work, write to us through the Contact Us tab."));
    add("Marrowgate does not let me select the installer (GOG game).",
        MGLocalized("Download the offline backup setup files of the game from the store into your downloads folder, "
                    "not the setup of the store's client. The store's client itself only runs in the port made for "
                    "it, which you find in the server library."));
    add("During a 'Running' step, Marrowgate gave me an error saying 'Access denied'.",
        MGLocalized("The installer that ran is corrupted. If you downloaded it from a store, one of its .bin files is "
                    "damaged or missing: download it again."));
    add("At the very end of the wrapper creation, Marrowgate said the main EXE couldn't be found.",
        MGLocalized("The game wasn't installed where it was expected: the installer came from another source, was "
                    "illegitimate or corrupted, or installed nothing. Have the installer at hand before starting, get "
                    "the game from the source icon of the description page, and never cancel the installer's choice. "
                    "If it still happens, write to us through the Contact Us tab."));
    add("Does Marrowgate work with versions of a game other than the ones of the stores it tests?",
        MGLocalized("It may. Other versions may hold copy protections or download clients that were never tested. If "
                    "the port doesn't start, its run path may need a change: open Properties in the port's right-click "
                    "menu of the local list, where the Advanced Installation option helps too."));
    if (!QRXComputerInformation::isSystemMacOsEqualOrSuperiorTo(QStringLiteral("10.10")))
        add("I can't see the videos on the \"News\" Tab, it says blocked content.",
            MGLocalized("Update Flash Player to the latest version, restart Marrowgate and it should be fixed."));
    add("I got an error saying that the Wine Prefix Creation failed.",
        MGLocalized("Move the port to the trash and try again. If it fails again, clear the two caches as told in the "
                    "answer about stuck installations, and try once more. If it still fails, write to us through the "
                    "Contact Us tab."));
    add("My antivirus is claiming that an engine has viruses.",
        MGLocalized("Antivirus programs often take modified Windows libraries, which Wine needs, for viruses. The "
                    "engines are safe."));
    add("How do I \"Rate\" any apps in the Marrowgate?", rateAnswer());
    add("How fast will filling the database go? And what about the Steam games?",
        MGLocalized("Most wrappers of our partner site are already in the catalogue, so new games come slower now: "
                    "about four a week."));
    add("What are the differences between the Marrowgate and the Marrowgate Legacy?",
        SystemTexts::supportedSystemsAnswer());
    return items;
}

QString NSFAQTextView::faqItemWithQuestion(const QString &question, const QString &answer)
{
    return QStringLiteral("<span style=\"font-family: 'Helvetica'; font-weight: bold; font-size: 13pt;\">%1</span>"
                          "<span style=\"font-family: 'Helvetica'; font-size: 13pt;\"><br>%2<br><br></span>")
        .arg(escapedWithBreaks(question), escapedWithBreaks(answer));
}

void NSFAQTextView::awakeFromNib()
{
    m_built = true;
    QString body;
    for (const auto &[question, answer] : faqItems())
        body += faqItemWithQuestion(question, answer);
    const QString color = palette().color(QPalette::Text).name();
    setHtml(QStringLiteral("<div align=\"justify\" style=\"color: %1;\">%2</div>").arg(color, body));
}
