#pragma once

#include "widgets/QRXWebView.h"

#include <QList>

#include <functional>
#include <optional>

// The in-app web view (news page, forum, home blocks, trailers): a text zoom
// from the user's settings, no reload of the page already shown, and an
// address policy that decides where every navigation of a page goes.
class NSMGWebView : public QRXWebView
{
    Q_OBJECT

public:
    // Where a navigation goes; only StayInside loads it in the view.
    enum class Navigation {
        StayInside,
        OpenInBrowser,   // the desktop's web browser
        OpenInProgram,   // an "mgid" link, handed to this program
        HandOff,         // the alternative program's link, through the desktop's handler
        SendMail,        // a form post to the mail form, sent by the program
        DonationNotice,  // refused, with a notice where to donate
        DownloadWarning, // refused: a download of this program itself
        Refuse,
    };

    // One row of "webViewHostTable": a host (matched exactly or as a domain
    // suffix) and what its addresses do. Its pages are shown inside only as
    // the site serves them: over https, or plain http where the row says so,
    // at the scheme's own port or the row's.
    struct HostRow
    {
        QString host;
        QString rule;            // "video", "inside", "browser" or "donate"
        QString marker;          // an "inside" row's address containing it goes to the browser
        bool allowsHttp = false; // "http": plain http as well
        int port = 0;            // "port"; 0 for the scheme's own
    };

    static inline const QString kWebViewHostTable = QStringLiteral("webViewHostTable");
    static inline const QString kIncreaseTextSizeKey = QStringLiteral("WebView increase text size");
    static inline const QString kCrossTieScheme = QStringLiteral("com-codeweavers-crossover-crosstie:");

    explicit NSMGWebView(QWidget *parent = nullptr);

    bool loadURLWithString(const QString &address) override;
    void reloadWebViewTextZoom();
    // The address of the last accepted load; empty after HTML or an error or empty page.
    QString currentAddress() const { return m_hasLoaded ? m_lastUrlString : QString(); }

    void setAllowEverything(bool allowEverything) { m_allowEverything = allowEverything; }
    bool allowEverything() const { return m_allowEverything; }

    QColor navigationBarButtonsTextColor() const override;

    // The address policy; no effect of its own.
    static Navigation shouldLoadUrl(const QUrl &url, const std::optional<QByteArray> &httpBody, bool allowEverything);
    static QList<HostRow> webViewHostTable();
    static bool hostMatches(const QString &host, const QString &entry);
    // Whether the row's site is served at the address's scheme and port.
    static bool rowServesUrl(const HostRow &row, const QUrl &url);
    // The "mgid" link as the page gave it.
    static QString programLinkOfUrl(const QUrl &url);

    // Who takes an "mgid" link and who sends a mail-form post (the layers
    // above register them; on a queue of its own for the mail).
    static void setProgramLinkHandler(std::function<void(const QString &link)> handler);
    static void setMailPostHandler(std::function<void(const QString &postString)> handler);
    // Whether the mail form's sender would send to the address: a post it
    // would refuse is refused here too, and the page never posts it itself.
    static void setMailFormAddressCheck(std::function<bool(const QUrl &address)> check);

    bool followNavigation(const QUrl &url, const std::optional<QByteArray> &httpBody) override;
    bool allowsFrameNavigation(const QUrl &url) override;

protected:
    void pageReplaced() override;

private:
    bool m_hasLoaded = false;
    QString m_lastUrlString;
    bool m_allowEverything = false;
};
