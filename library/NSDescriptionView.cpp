#include "library/NSDescriptionView.h"

#include "library/NSAppsArray.h"
#include "library/NSVotingPanel.h"
#include "library/NSGameMenu.h"
#include "library/NSLibraryTabView.h"
#include "library/NSLibraryView.h"
#include "library/PortPageCommands.h"
#include "library/PortPageDeveloperActions.h"
#include "platform/BackgroundAnswer.h"
#include "server/NSMarrowgateClient.h"
#include "library/PortPageInstallation.h"
#include "library/PortRunner.h"
#include "library/RunningPorts.h"
#include "editing/NSPropertiesWindow.h"
#include "editing/NSWineLogView.h"
#include "editing/NSWineLogWindow.h"
#include "editing/NSWinetricksWindow.h"
#include "joysticks/NSJoysticksManager.h"
#include "model/NSPathUtilities.h"
#include "model/NSPortDataLoader.h"
#include "model/NSPortManager.h"
#include "model/PortKind.h"
#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/PropertyList.h"
#include "platform/QRXAlert.h"
#include "platform/QRXFileManager.h"
#include "platform/QRXParentalControls.h"
#include "platform/QRXTask.h"
#include "platform/QRXWorkspace.h"
#include "platform/AppInfo.h"
#include "server/NSGoogleAnalytics.h"
#include "platform/SystemPaths.h"
#include "platform/SystemTexts.h"
#include "platform/UserDefaults.h"
#include "server/NSWebUtilities.h"
#include "widgets/NSColoredButton.h"
#include "widgets/NSMGWebView.h"
#include "widgets/NSUtilities.h"

#include <QEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {

const QColor kLinkColor(73, 138, 182);
constexpr int kSourceIconSide = 36;
constexpr int kSourceIconGap = 3;
constexpr int kSourceIconsMargin = 20;
constexpr int kSourceIconsTop = 10;
constexpr int kSourceIconsHeight = 56;
const QString kNameKey = QStringLiteral("name");
const QString kUrlKey = QStringLiteral("url");

QString starsText(double value)
{
    const double bounded = std::clamp(value, 0.0, 5.0);
    const int full = int(bounded);
    const bool half = bounded - full >= 0.5;
    return QString(full, QChar(0x2605)) + (half ? QStringLiteral("\u00BD") : QString())
        + QString(5 - full - (half ? 1 : 0), QChar(0x2606)) + QStringLiteral("  ") + QString::number(bounded, 'g', 2);
}

void setStarsValue(QLabel *indicator, double value)
{
    indicator->setProperty("starsValue", value);
    indicator->setText(starsText(value));
}

// The page's video addresses may wait on the network.
void computeOffMainThreadThen(QObject *page, const std::function<QString()> &work,
                              const std::function<void(const QString &)> &then)
{
    BackgroundAnswer::compute<QString>(page, QStringLiteral("descriptionViewLoadVideo"), work, then);
}

} // namespace

PortRunner &NSDescriptionView::portRunner()
{
    if (!m_runner)
        m_runner = std::make_shared<PortRunner>(this);
    return *m_runner;
}

void NSDescriptionView::playGame(QObject *)
{
    const QString path = selectedGamePath();
    if (!path.isEmpty())
        portRunner().runAppAtPath(path);
}

void NSDescriptionView::debugGame(QObject *)
{
    const QString path = selectedGamePath();
    if (!path.isEmpty())
        portRunner().runDebugModeOfWrapper(path);
}

QString NSDescriptionView::playedPortPath() const
{
    return playedPortPathOf(m_appData);
}

QString NSDescriptionView::playedPortPathOf(const std::shared_ptr<NSAppData> &entry) const
{
    if (!entry || !entry->isValid())
        return {};
    if (!entry->isAppInTheServer())
        return entry->appPath();
    // A catalogue entry plays its installed port unless it is bought instead.
    return entry->isNative() ? QString() : validPortWithAppID(qint32(entry->appID()));
}

void NSDescriptionView::installModPatch(QObject *)
{
    const QString path = selectedGamePath();
    if (path.isEmpty())
        return;
    const int answer = QRXAlert::runThreadSafeModalWithAlert([](QRXModalAlert &alert) {
        alert.setMessageText(MGLocalized("Install Mod/Patch"));
        alert.setInformativeText(MGLocalized("If you never installed a mod or patch before, we recommend you to watch the "
                                             "instructions first. If you already know how to do it, then install it now."));
        alert.addButtonWithTitle(MGLocalized("Install Now"));
        alert.addButtonWithTitle(MGLocalized("Instructions"));
        alert.addButtonWithTitle(MGLocalized("Cancel"));
    });
    if (answer == ModalResponseFirstButton) {
        portRunner().installModPatchAtWrapper(path);
    } else if (answer == ModalResponseSecondButton) {
        const QString video = UserDefaults::stringForKey(modInstructionsVideoURLKey);
        computeOffMainThreadThen(this, [video] { return NSAppData::embedPlayerURLForVideoURL(video); },
                                 [this](const QString &address) { playVideo(address, MGLocalized("Instructions")); });
    }
}

void NSDescriptionView::showDebugLog(const QString &logPath)
{
    QWidget *window = debugWindow();
    if (!window->isVisible())
        window->show();
    window->raise();
    window->activateWindow();
    debugTextView()->loadWineLogAtPath(logPath);
}

NSWinetricksWindow *NSDescriptionView::winetricksWindow()
{
    if (!m_winetricksWindow)
        m_winetricksWindow = new NSWinetricksWindow();
    return m_winetricksWindow;
}

NSPropertiesWindow *NSDescriptionView::propertiesWindow()
{
    if (!m_propertiesWindow) {
        m_propertiesWindow = new NSPropertiesWindow();
        connect(m_propertiesWindow, &NSPropertiesWindow::portSaved, this,
                [this](const QString &oldPath, const QString &newPath, bool isCustomEXE) {
                    // The entry shown was read from the bundle before the save.
                    const bool shown = m_appData && !m_appData->isAppInTheServer()
                                       && RunningPorts::isSameWrapper(m_appData->appPath(), oldPath);
                    if (NSLibraryTabView *library = m_installation ? m_installation->libraryTabView() : nullptr) {
                        // A rename is a port gone and a port added; any other
                        // save changes what the list shows of it.
                        if (oldPath != newPath) {
                            library->removeLocalApp(oldPath);
                            library->addPort(newPath);
                        } else {
                            library->portChanged(newPath, isCustomEXE);
                        }
                    }
                    if (shown)
                        setAppData(NSAppData::initLocalAppWithPath(newPath), {});
                });
    }
    return m_propertiesWindow;
}

void NSDescriptionView::gameProperties(QObject *)
{
    const QString path = selectedGamePath();
    if (path.isEmpty())
        return;
    NSPropertiesWindow *window = propertiesWindow();
    window->loadDataFromWrapperAtPath(path);
    window->show();
    window->raise();
    window->activateWindow();
}

void NSDescriptionView::configureJoystickRemapping(QObject *)
{
    const QString path = selectedGamePath();
    if (path.isEmpty())
        return;
    joystickManager()->showJoysticksManagerForPort(NSPortManager::managerForPortAtPath(path));
}

void NSDescriptionView::installWinetricks(QObject *)
{
    const QString path = selectedGamePath();
    if (path.isEmpty())
        return;
    winetricksWindow()->openWindowForPortManager(NSPortManager::managerForPortAtPath(path));
}

// --- Installing from the page ---

void NSDescriptionView::setAnalytics(const NSGoogleAnalytics &analytics)
{
    m_analytics = analytics;
    portPageInstallation().setAnalytics(analytics);
    m_votingPanel->setAnalytics(analytics);
}

PortPageInstallation &NSDescriptionView::portPageInstallation()
{
    if (!m_installation)
        m_installation = std::make_shared<PortPageInstallation>(this);
    return *m_installation;
}

NSDescriptionView::NSDescriptionView(std::shared_ptr<NSMarrowgateClient> client, QWidget *parent)
    : NSColoredBox(parent)
    , m_catalogue(std::move(client))
    , m_gameName(new QLabel(this))
    , m_gameDescription(new QTextBrowser(this))
    , m_gameImage(new QLabel(this))
    , m_gameID(new QLabel(this))
    , m_sourceIconsView(new QWidget(this))
    , m_ratingsBox(new QWidget(this))
    , m_atiAmdRankingIndicator(new QLabel(m_ratingsBox))
    , m_nvidiaRankingIndicator(new QLabel(m_ratingsBox))
    , m_intelIrisRankingIndicator(new QLabel(m_ratingsBox))
    , m_intelHdRankingIndicator(new QLabel(m_ratingsBox))
    , m_votingButton(new QPushButton(MGLocalized("Vote"), m_ratingsBox))
    , m_votingPanel(new NSVotingPanel(m_catalogue, this))
    , m_trailerButton(new NSColoredButton(MGLocalized("Trailer"), this))
    , m_appActionButton(new NSColoredButton(MGLocalized("Install").toUpper(), this))
    , m_moreButton(new NSColoredButton(MGLocalized("More"), this))
    , m_myCollectionTrailerView(new NSMGWebView(this))
    , m_trailerWindow(new QWidget(nullptr, Qt::Window))
    , m_myWindowTrailerView(new NSMGWebView(m_trailerWindow))
{
    buildInterface();
    setNullAppData();
    // A run may start or end on any page, or on none: every page follows.
    connect(&RunningPorts::shared(), &RunningPorts::runningChanged, this, [this](const QString &wrapperPath) {
        if (m_pageAction != PageAction::None && m_appData && RunningPorts::isSameWrapper(wrapperPath, playedPortPath()))
            showPageAction(m_appData);
    });
}

NSDescriptionView::~NSDescriptionView()
{
    delete m_trailerWindow;
    delete m_debugWindow;
    delete m_winetricksWindow;
    delete m_propertiesWindow;
}

NSJoysticksManager *NSDescriptionView::joystickManager()
{
    // Its windows cost the start more than the rest of the page.
    if (!m_joystickManager)
        m_joystickManager = new NSJoysticksManager(this);
    return m_joystickManager;
}

QWidget *NSDescriptionView::debugWindow() const
{
    if (!m_debugWindow)
        m_debugWindow = new NSWineLogWindow;
    return m_debugWindow;
}

NSWineLogView *NSDescriptionView::debugTextView() const
{
    debugWindow();
    return m_debugWindow->logView();
}

void NSDescriptionView::buildInterface()
{
    setFillColor(QColor(22, 24, 28, 225));
    setFocusPolicy(Qt::ClickFocus);
    // Whatever drives the page from outside finds its parts by these names.
    const std::pair<QWidget *, const char *> named[] = {
        {m_gameName, "gameName"},
        {m_gameDescription, "gameDescription"},
        {m_gameImage, "gameImage"},
        {m_gameID, "gameID"},
        {m_sourceIconsView, "sourceIconsView"},
        {m_ratingsBox, "ratingsBox"},
        {m_atiAmdRankingIndicator, "atiAmdRankingIndicator"},
        {m_nvidiaRankingIndicator, "nvidiaRankingIndicator"},
        {m_intelIrisRankingIndicator, "intelIrisRankingIndicator"},
        {m_intelHdRankingIndicator, "intelHdRankingIndicator"},
        {m_votingButton, "votingButton"},
        {m_votingPanel, "votingPanel"},
        {m_trailerButton, "trailerButton"},
        {m_appActionButton, "appActionButton"},
        {m_moreButton, "moreButton"},
        {m_myCollectionTrailerView, "myCollectionTrailerView"},
        {m_trailerWindow, "trailerWindow"},
        {m_myWindowTrailerView, "myWindowTrailerView"},
    };
    for (const auto &[widget, name] : named)
        widget->setObjectName(QLatin1String(name));

    QFont nameFont = m_gameName->font();
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.6);
    nameFont.setBold(true);
    m_gameName->setFont(nameFont);
    m_gameName->setWordWrap(true);
    m_gameName->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_gameID->setTextInteractionFlags(Qt::TextSelectableByMouse);
    for (QLabel *label : {m_gameName, m_gameID})
        label->setStyleSheet(QStringLiteral("color: white;"));
    m_gameImage->setFixedSize(72, 72);
    m_gameImage->setScaledContents(true);
    m_gameImage->installEventFilter(this);

    m_gameDescription->setReadOnly(true);
    m_gameDescription->setOpenLinks(false);
    m_gameDescription->setFrameShape(QFrame::NoFrame);
    m_gameDescription->setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; color: white; }"));
    QPalette descriptionPalette = m_gameDescription->palette();
    descriptionPalette.setColor(QPalette::Link, kLinkColor);
    m_gameDescription->setPalette(descriptionPalette);
    connect(m_gameDescription, &QTextBrowser::anchorClicked, this, [](const QUrl &url) { QRXWorkspace::openWebAddress(url); });

    auto *ratings = new QGridLayout(m_ratingsBox);
    ratings->setContentsMargins(8, 4, 8, 4);
    ratings->setVerticalSpacing(2);
    const std::pair<QString, QLabel *> families[] = {{QStringLiteral("ATI/AMD"), m_atiAmdRankingIndicator},
                                                     {QStringLiteral("NVIDIA"), m_nvidiaRankingIndicator},
                                                     {QStringLiteral("Intel Iris"), m_intelIrisRankingIndicator},
                                                     {QStringLiteral("Intel HD"), m_intelHdRankingIndicator}};
    int row = 0;
    for (const auto &[family, indicator] : families) {
        auto *name = new QLabel(family, m_ratingsBox);
        name->setStyleSheet(QStringLiteral("color: #c8c8c8;"));
        indicator->setStyleSheet(QStringLiteral("color: #f5c518;"));
        setStarsValue(indicator, 5);
        ratings->addWidget(name, row, 0);
        ratings->addWidget(indicator, row, 1);
        ++row;
    }
    ratings->addWidget(m_votingButton, row, 0, 1, 2);
    connect(m_votingButton, &QPushButton::clicked, this, [this] { m_votingPanel->rateGame(m_appData); });
    m_ratingsBox->hide();

    m_sourceIconsView->setFixedHeight(kSourceIconsHeight);
    m_sourceIconsView->setMinimumWidth(kSourceIconSide + 2 * kSourceIconsMargin);
    m_sourceIconsView->installEventFilter(this);

    m_moreButton->setCheckable(true);
    connect(m_moreButton, &QPushButton::clicked, this, [this] {
        m_moreButton->setChecked(false);
        portPageCommands().moreButton(m_moreButton);
    });
    connect(m_appActionButton, &QPushButton::clicked, this, &NSDescriptionView::performPageAction);
    connect(m_trailerButton, &QPushButton::clicked, this, &NSDescriptionView::playTrailer);
    for (NSColoredButton *button : {m_trailerButton, m_appActionButton, m_moreButton})
        button->setMinimumSize(96, 32);

    m_myCollectionTrailerView->setMinimumSize(400, 225);
    // The player's frame stays dark while nothing plays, its messages legible.
    QPalette player = m_myCollectionTrailerView->palette();
    player.setColor(QPalette::Window, Qt::black);
    player.setColor(QPalette::WindowText, Qt::white);
    m_myCollectionTrailerView->setPalette(player);
    m_myCollectionTrailerView->setAutoFillBackground(true);

    auto *titles = new QVBoxLayout;
    titles->addStretch(1);
    titles->addWidget(m_gameName);
    titles->addWidget(m_gameID);
    titles->addStretch(1);
    auto *header = new QHBoxLayout;
    header->addWidget(m_gameImage);
    header->addLayout(titles, 1);
    header->addWidget(m_ratingsBox, 0, Qt::AlignTop);

    auto *middle = new QHBoxLayout;
    middle->addWidget(m_gameDescription, 1);
    middle->addWidget(m_myCollectionTrailerView, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_sourceIconsView, 1);
    bottom->addWidget(m_trailerButton);
    bottom->addWidget(m_moreButton);
    bottom->addWidget(m_appActionButton);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 10);
    layout->addLayout(header);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);

    // A video left open keeps no program running after its main window.
    m_trailerWindow->setAttribute(Qt::WA_QuitOnClose, false);
    m_trailerWindow->resize(854, 480);
    auto *windowLayout = new QVBoxLayout(m_trailerWindow);
    windowLayout->setContentsMargins(0, 0, 0, 0);
    windowLayout->addWidget(m_myWindowTrailerView);
    m_trailerWindow->installEventFilter(this);

    applyLayoutMode();
}

void NSDescriptionView::setLibraryView(NSLibraryView *libraryView)
{
    m_libraryView = libraryView;
    applyLayoutMode();
}

bool NSDescriptionView::isUsingGridView() const
{
    return m_libraryView && m_libraryView->isGridView();
}

void NSDescriptionView::applyLayoutMode()
{
    const bool grid = isUsingGridView();
    m_gameImage->setVisible(!grid);
    m_gameID->setVisible(!grid);
    m_myCollectionTrailerView->setVisible(grid && hasTrailer(m_appData));
    m_moreButton->setVisible(m_appData && m_appData->isValid() && !m_appActionButton->isHidden());
    m_gameName->setAlignment(grid ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    positionSourceIcons();
}

qint64 NSDescriptionView::appID() const
{
    return m_appData ? m_appData->appID() : 0;
}

QString NSDescriptionView::selectedGamePath() const
{
    return m_appData ? m_appData->appPath() : QString();
}

void NSDescriptionView::setAppData(const std::shared_ptr<NSAppData> &appData, const std::function<void()> &blockInTheEnd)
{
    m_appData = appData;
    // The page may be closed before the main thread gets to it; then the entry
    // has nowhere to go and its follow-up is dropped with it.
    QPointer<NSDescriptionView> page = this;
    DispatchQueue::dispatchBlockInMainQueue([page, appData, blockInTheEnd] {
        if (!page)
            return;
        page->showEntry(appData, blockInTheEnd);
    });
}

void NSDescriptionView::showEntry(const std::shared_ptr<NSAppData> &entry, const std::function<void()> &blockInTheEnd)
{
    setWindowTitle(entry ? entry->appName() : QString());
    if (!entry || !entry->isValid()) {
        fillNullPage(entry && entry->isAppInTheServer());
        if (blockInTheEnd)
            blockInTheEnd();
        return;
    }
    const bool grid = isUsingGridView();
    if (grid) {
        const QString name = entry->appName().toUpper();
        m_gameName->setText(entry->hasValidAppID() ? QStringLiteral("%1 (ID: %2)").arg(name).arg(entry->appID()) : name);
    } else {
        m_gameID->setText(entry->hasValidAppID() ? MGLocalized("App ID: %1").arg(entry->appID()) : QString());
        m_gameName->setText(entry->appName());
        showEntryIcon(entry);
    }
    // A catalogue description arrives as HTML even when it says nothing.
    const QString description = entry->appDescription();
    const bool saysNothing = QTextDocumentFragment::fromHtml(description).toPlainText().trimmed().isEmpty();
    setDescriptionText(saysNothing ? MGLocalized("No description available.") : description);

    m_appActionButton->show();
    showPageAction(entry);

    QStringList names;
    for (const QVariant &source : entry->sourcesList())
        names.append(source.toMap().value(kNameKey).toString());
    setSourceIcons(names);

    const bool trailer = hasTrailer(entry);
    if (grid) {
        m_trailerButton->hide();
        if (trailer) {
            computeOffMainThreadThen(this, [entry] { return entry->trailerURL(); },
                                     [this, entry](const QString &address) {
                                         if (m_appData == entry)
                                             playVideo(address, MGLocalized("Trailer"));
                                     });
        } else {
            m_myCollectionTrailerView->loadEmptyPage();
        }
        m_moreButton->setChecked(false);
    } else {
        m_trailerButton->setVisible(trailer);
    }
    applyLayoutMode();
    setRatingVotesTo(entry);
    if (blockInTheEnd)
        blockInTheEnd();
}

void NSDescriptionView::showPageAction(const std::shared_ptr<NSAppData> &entry)
{
    if (RunningPorts::shared().isRunning(playedPortPathOf(entry))) {
        setActionTitle(MGLocalized("Stop"));
        m_pageAction = PageAction::Stop;
    } else if (entry->isAppInTheServer()) {
        setActionTitle(entry->isNative() ? MGLocalized("Buy") : actionButtonInstallStringForAppData(entry));
        m_pageAction = PageAction::Install;
    } else {
        setActionTitle(MGLocalized("Play"));
        m_pageAction = PageAction::Play;
    }
}

bool NSDescriptionView::hasTrailer(const std::shared_ptr<NSAppData> &entry)
{
    return entry && entry->isValid() && !entry->trailer().isEmpty();
}

void NSDescriptionView::showEntryIcon(const std::shared_ptr<NSAppData> &entry)
{
    // A server entry's icon comes from the catalogue: the page shows the
    // generic one until it is there.
    m_gameImage->setPixmap(QPixmap::fromImage(NSUtilities::applicationImageNamed(QStringLiteral("other.png"))));
    QPointer<NSDescriptionView> page = this;
    DispatchQueue::dispatchQueueWithName(
        DispatchQueue::queueLabel(QStringLiteral("descriptionViewLoadIcon")), DispatchQueue::PriorityNormal, false,
        [page, entry, catalogue = m_catalogue] {
            const QImage icon = entry->appIcon(*catalogue);
            DispatchQueue::dispatchBlockInMainQueue([page, entry, icon] {
                if (page && page->m_appData == entry && !icon.isNull())
                    page->m_gameImage->setPixmap(QPixmap::fromImage(icon));
            });
        });
}

void NSDescriptionView::setNullAppData()
{
    fillNullPage(m_appData && m_appData->isAppInTheServer());
}

void NSDescriptionView::showProgramIcon()
{
    // Read once for every page.
    static const QImage programIcon(AppInfo::resourcesFolder() + QStringLiteral("/TheMarrowgate.icns"));
    m_gameImage->setPixmap(QPixmap::fromImage(programIcon));
}

void NSDescriptionView::fillNullPage(bool serverTab)
{
    m_gameName->setText(QStringLiteral("Marrowgate"));
    m_gameID->clear();
    // Read when the picture is first seen: neither layout's page is, in the
    // first window.
    m_gameImage->clear();
    if (m_gameImage->isVisible())
        showProgramIcon();
    setSourceIcons({});
    QString text = SystemTexts::emptyLibraryIntroduction();
    if (serverTab) {
        text += SystemTexts::emptyLibraryServerTabText();
        text += MGLocalized(
            "\n\nUnless the notes say something else, follow these basic instructions: \n1. Download the GOG/Gamersgate "
            "setup files in your Downloads folder. \n2. In \"Library\" --> \"Server\" tab --> click \"Install\" to install the "
            "specific game. \n3. The script will create the wrapper and then search for the setup file in the Downloads "
            "folder. \n4. The game setup will appear. Click \"Install\", and after install exit the installer (don't launch "
            "the game). \n5. After that, Marrowgate will say that the process have finished successfully. \n6. Now go to the "
            "\"Local\" library tab, select your installed game and click \"Play\"! \n7. Have fun!");
    } else {
        text += SystemTexts::emptyLibraryLocalTabText();
    }
    setDescriptionText(text);
    m_trailerButton->hide();
    m_appActionButton->hide();
    m_moreButton->hide();
    m_pageAction = PageAction::None;
    m_myCollectionTrailerView->loadEmptyPage();
    setRatingVotesTo(nullptr);
}

qreal NSDescriptionView::descriptionFontSize()
{
    const double size = UserDefaults::doubleForKey(descriptionFontSizeKey, 0.0);
    return size == 0.0 ? 12.0 : size;
}

void NSDescriptionView::setDescriptionText(const QString &text)
{
    const qreal size = descriptionFontSize();
    const QString family = m_gameDescription->font().family();
    QFont font(family, -1);
    if (!QFontDatabase::hasFamily(family))
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(size);

    m_gameDescription->setReadOnly(false);
    m_gameDescription->setFont(font);
    QTextDocument *document = m_gameDescription->document();
    document->setDefaultFont(font);
    if (text.isNull())
        document->clear();
    else if (Qt::mightBeRichText(text))
        document->setHtml(text);
    else
        document->setPlainText(text);

    // The catalogue's notes were written for a button that said "Download".
    static const QString quotedDownloads[] = {QStringLiteral("\u201CDownload\u201D"), QStringLiteral("\u201EDownload\u201D"),
                                              QStringLiteral("\u2018Download\u2019"), QStringLiteral("\"Download\"")};
    for (const QString &quoted : quotedDownloads) {
        QTextCursor found = document->find(quoted, 0, QTextDocument::FindCaseSensitively);
        while (!found.isNull()) {
            found.insertText(QStringLiteral("\"Install\""));
            found = document->find(quoted, found, QTextDocument::FindCaseSensitively);
        }
    }

    QTextCursor all(document);
    all.select(QTextCursor::Document);
    QTextCharFormat characters;
    characters.setFontFamilies({font.family()});
    characters.setFontPointSize(size);
    characters.setForeground(Qt::white);
    all.mergeCharFormat(characters);
    QTextBlockFormat justified;
    justified.setAlignment(Qt::AlignJustify);
    all.mergeBlockFormat(justified);
    QTextCharFormat link;
    link.setForeground(kLinkColor);
    link.setFontUnderline(true);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            if (!fragment.fragment().charFormat().isAnchor())
                continue;
            QTextCursor anchor(document);
            anchor.setPosition(fragment.fragment().position());
            anchor.setPosition(fragment.fragment().position() + fragment.fragment().length(), QTextCursor::KeepAnchor);
            anchor.mergeCharFormat(link);
        }
    }
    m_gameDescription->setReadOnly(true);
}

QImage NSDescriptionView::sourceIconImage(const QString &sourceName)
{
    const QString lower = sourceName.toLower();
    QImage source = NSUtilities::applicationImageNamed(lower + QStringLiteral("_a.png"));
    if (source.isNull())
        source = NSUtilities::applicationImageNamed(lower + QStringLiteral(".png"));
    if (source.isNull() && sourceName == QStringLiteral("Local"))
        source = QFileIconProvider().icon(QFileIconProvider::Drive).pixmap(32, 32).toImage();
    if (source.isNull())
        source = NSUtilities::applicationImageNamed(QStringLiteral("other.png"));
    QImage image(kSourceIconSide, kSourceIconSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(2, 2, 32, 32), source);
    return image;
}

void NSDescriptionView::setSourceIcons(const QStringList &sourceNames)
{
    qDeleteAll(m_sourceIconsView->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly));
    m_sourceNames = sourceNames;
    for (const QString &name : sourceNames) {
        auto *button = new QToolButton(m_sourceIconsView);
        button->setAutoRaise(true);
        button->setIcon(QIcon(QPixmap::fromImage(sourceIconImage(name))));
        button->setIconSize(QSize(kSourceIconSide, kSourceIconSide));
        button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"
                                             "QToolButton:pressed { padding-left: 1px; padding-top: 1px; }"));
        button->setToolTip(name);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QToolButton::clicked, this, [this, button] { openLinkForSourceButton(button); });
        button->show();
    }
    positionSourceIcons();
}

void NSDescriptionView::positionSourceIcons()
{
    const QList<QToolButton *> buttons = m_sourceIconsView->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly);
    const int count = int(buttons.size());
    const int width = m_sourceIconsView->width();
    int right = isUsingGridView() ? width / 2 + ((kSourceIconSide + kSourceIconGap) * count + kSourceIconSide) / 2 : width;
    right -= kSourceIconsMargin;
    for (int i = 0; i < count; ++i)
        buttons[i]->setGeometry(right - kSourceIconSide * (i + 1) - kSourceIconGap * i, kSourceIconsTop, kSourceIconSide,
                                kSourceIconSide);
}

void NSDescriptionView::openLinkForSourceButton(QAbstractButton *sender)
{
    if (!sender || !m_appData)
        return;
    const QString name = sender->toolTip();
    for (const QVariant &source : m_appData->sourcesList()) {
        const QVariantMap record = source.toMap();
        if (record.value(kNameKey).toString() != name)
            continue;
        const std::optional<QString> link = NSWebUtilities::prepareUrl(record.value(kUrlKey).toString());
        if (link)
            QRXWorkspace::openWebAddress(QUrl(*link));
        return;
    }
}

void NSDescriptionView::setRatingVotesTo(const std::shared_ptr<NSAppData> &entry)
{
    m_ratingsBox->hide();
    QLabel *const indicators[] = {m_atiAmdRankingIndicator, m_nvidiaRankingIndicator, m_intelIrisRankingIndicator,
                                  m_intelHdRankingIndicator};
    const auto showValues = [this, indicators](const std::shared_ptr<NSAppData> &shown, const QVariantList &values) {
        if (m_appData != shown)
            return;
        const bool hidden = values.isEmpty() || !values.at(1).isValid();
        for (int i = 0; i < 4; ++i)
            setStarsValue(indicators[i], hidden ? 5.0 : values.at(i).toDouble());
        m_ratingsBox->setVisible(!hidden);
    };
    if (!entry || (!entry->isAppInTheServer() && !entry->hasValidAppID())) {
        showValues(m_appData, {});
        return;
    }
    // An unknown value is asked of the catalogue first.
    QPointer<NSDescriptionView> page = this;
    DispatchQueue::dispatchQueueWithName(
        DispatchQueue::queueLabel(QStringLiteral("descriptionViewLoadRatings")), DispatchQueue::PriorityNormal, false,
        [page, entry, showValues, analytics = m_analytics] {
            const QVariantList values{entry->atiAmdRankingIndicator(analytics), entry->nvidiaRankingIndicator(analytics),
                                      entry->intelIrisRankingIndicator(analytics), entry->intelHdRankingIndicator(analytics)};
            DispatchQueue::dispatchBlockInMainQueue([page, entry, values, showValues] {
                if (page)
                    showValues(entry, values);
            });
        });
}

QString NSDescriptionView::actionButtonInstallStringForAppData(const std::shared_ptr<NSAppData> &entry) const
{
    return entry ? actionButtonInstallStringForAppWithID(entry->appID(), entry->appDependencyID())
                 : actionButtonInstallStringForAppWithID(0, 0);
}

QString NSDescriptionView::actionButtonInstallStringForAppWithID(qint64 appID, qint32 dependencyID) const
{
    // A port that lives inside another is installed again into its host.
    if (dependencyID != 0)
        return MGLocalized("Install");
    return validPortWithAppID(qint32(appID)).isNull() ? MGLocalized("Install") : MGLocalized("Play");
}

void NSDescriptionView::setActionTitle(const QString &title)
{
    m_appActionButton->setTitle(title.toUpper());
}

void NSDescriptionView::flagsChanged()
{
    // A running port is stopped whatever the keys say.
    if (m_pageAction == PageAction::Stop)
        setActionTitle(MGLocalized("Stop"));
    else if (!validPortWithAppID(qint32(appID())).isNull())
        setActionTitle(MGLocalized("Play"));
    else if (m_appData && m_appData->isNative())
        setActionTitle(MGLocalized("Buy"));
    else
        setActionTitle(actionButtonInstallStringForAppData(m_appData));
}

bool NSDescriptionView::isModifierKeyEvent(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
        return true;
    default:
        return false;
    }
}

void NSDescriptionView::keyPressEvent(QKeyEvent *event)
{
    if (isModifierKeyEvent(event))
        flagsChanged();
    NSColoredBox::keyPressEvent(event);
}

void NSDescriptionView::keyReleaseEvent(QKeyEvent *event)
{
    if (isModifierKeyEvent(event))
        flagsChanged();
    NSColoredBox::keyReleaseEvent(event);
}

bool NSDescriptionView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_sourceIconsView && event->type() == QEvent::Resize)
        positionSourceIcons();
    else if (watched == m_gameImage && event->type() == QEvent::Show && (!m_appData || !m_appData->isValid())
             && m_gameImage->pixmap().isNull())
        showProgramIcon();
    else if (watched == m_trailerWindow && event->type() == QEvent::Close)
        trailerWindowWillClose(m_trailerWindow);
    return NSColoredBox::eventFilter(watched, event);
}

void NSDescriptionView::performPageAction()
{
    if (m_pageAction == PageAction::Install)
        portPageInstallation().installGameCommand();
    else if (m_pageAction == PageAction::Play)
        playGame(this);
    else if (m_pageAction == PageAction::Stop)
        portRunner().forceCloseGame(playedPortPath());
}

QString NSDescriptionView::validPortWithAppID(qint32 appID) const
{
    const NSAppsArray *model = m_libraryView ? m_libraryView->appsArray() : nullptr;
    return model ? model->pathOfLocalPortWithAppID(appID) : QString();
}

QStringList NSDescriptionView::pathsOfCustomEXEsInWrapper(const QString &wrapperPath)
{
    QStringList paths;
    for (const QVariant &record : NSAppsArray::pathsOfCustomEXEsInWrapper(wrapperPath))
        paths.append(record.toMap().value(NSAppsArray::pathKey).toString());
    return paths;
}

QString NSDescriptionView::defaultGamesFolder()
{
    for (const QVariant &folder : UserDefaults::arrayForKey(NSAppsArray::mainFolderKey)) {
        const QString path = folder.toString();
        if (QRXFileManager::isWritableFileAtPath(path))
            return path;
    }
    const QString desktop = SystemPaths::desktopFolder();
    return desktop.endsWith(QLatin1Char('/')) ? desktop : desktop + QLatin1Char('/');
}

QVariantList NSDescriptionView::availableSources() const
{
    QVariantList sources = m_appData ? m_appData->sourcesList() : QVariantList();
    if (sources.isEmpty())
        sources.append(PortPageInstallation::otherSource());
    return sources;
}

void NSDescriptionView::prepareTrailerView(NSMGWebView *view, const QString &videoURL)
{
    view->setAllowEverything(true);
    view->setHideNavigationBar(true);
    // An address the view refuses outright is no trailer either.
    if (videoURL.isEmpty() || (!view->loadURLWithString(videoURL) && view->currentAddress() != videoURL))
        view->showErrorMessage(MGLocalized("Couldn't load trailer."));
}

void NSDescriptionView::playVideo(const QString &videoURL, const QString &windowName)
{
    if (isUsingGridView() && windowName != MGLocalized("Instructions")) {
        prepareTrailerView(m_myCollectionTrailerView, videoURL);
        return;
    }
    if (videoURL.isEmpty()) {
        QRXAlert::showAlertOfType(AlertTypeError, MGLocalized("Couldn't load trailer."));
        return;
    }
    m_trailerWindow->setWindowTitle(windowName);
    m_trailerWindow->show();
    m_trailerWindow->raise();
    m_trailerWindow->activateWindow();
    prepareTrailerView(m_myWindowTrailerView, videoURL);
    m_observingTrailerWindow = true;
}

void NSDescriptionView::trailerWindowWillClose(QWidget *window)
{
    if (window != m_trailerWindow || !m_observingTrailerWindow)
        return;
    m_observingTrailerWindow = false;
    m_myWindowTrailerView->loadEmptyPage();
}

void NSDescriptionView::playTrailer()
{
    const std::shared_ptr<NSAppData> entry = m_appData;
    if (!entry)
        return;
    if (entry->trailer().isEmpty()) {
        QRXAlert::showAlertOfType(AlertTypeError, MGLocalized("There is no trailer available."));
        return;
    }
    computeOffMainThreadThen(this, [entry] { return entry->trailerURL(); },
                             [this](const QString &address) { playVideo(address, MGLocalized("Trailer")); });
}

void NSDescriptionView::watchInstructionsForSource(const QString &sourceName)
{
    const QString video = m_appData ? m_appData->instructionsList().value(sourceName).toString() : QString();
    computeOffMainThreadThen(this, [video] { return NSAppData::embedPlayerURLForVideoURL(video); },
                             [this](const QString &address) { playVideo(address, MGLocalized("Instructions")); });
}

void NSDescriptionView::watchInstructions()
{
    if (!m_appData)
        return;
    const QString name = NSUtilities::startChooseSourceDialogWithList(
        availableSources(), MGLocalized("Press the game version you already own or want to buy."));
    if (!name.isEmpty())
        watchInstructionsForSource(name);
}

QMenu *NSDescriptionView::menuForGame(const std::shared_ptr<NSAppData> &entry, bool forMoreButton)
{
    const bool withTrailer = !isUsingGridView();
    if (entry && entry->isAppInTheServer())
        return NSGameMenu::serverListMenuForGame(entry, !forMoreButton, withTrailer, this);
    return NSGameMenu::localListMenuForGame(entry, !forMoreButton, withTrailer, this);
}

PortPageCommands &NSDescriptionView::portPageCommands()
{
    if (!m_commands)
        m_commands = std::make_shared<PortPageCommands>(this);
    return *m_commands;
}
