#include "publishing/NSAppConfiguration.h"

#include "editing/NSAppGenresMatrix.h"
#include "editing/NSWSIConfiguration.h"
#include "editing/NSDropIconView.h"
#include "editing/NSFunctionalTextButtons.h"
#include "editing/NSFunctionalTextView.h"
#include "library/NSAppData.h"
#include "model/NSWineskinPortData.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXAttributedString.h"
#include "platform/QRXString.h"
#include "platform/SystemTexts.h"
#include "server/NSMGDeveloperClient.h"
#include "server/NSMarrowgateClient.h"
#include "server/NSWebUtilities.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <limits>

namespace {

constexpr int kWarningAlert = 1;
constexpr int kErrorAlert = 2;

const QString kGOG = QStringLiteral("GOG");
const QString kGametop = QStringLiteral("Gametop");
const QString kOther = QStringLiteral("Other");

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Lower case, without the marks around it: what makes two names the same
// name for the question about the main EXE.
QString comparableName(const QString &name)
{
    qsizetype first = 0;
    qsizetype last = name.size();
    while (first < last && !name.at(first).isLetterOrNumber())
        ++first;
    while (last > first && !name.at(last - 1).isLetterOrNumber())
        --last;
    return name.mid(first, last - first).toLower();
}

QVariantMap sourceRecord(const QString &name, const QString &url)
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("url"), url}, {QStringLiteral("troubleshooting"), 0}};
}

} // namespace

NSAppConfiguration::NSAppConfiguration(std::shared_ptr<NSMarrowgateClient> client, QWidget *parent)
    : QDialog(parent)
    , m_developer(std::make_shared<NSMGDeveloperClient>())
{
    setWindowTitle(MGLocalized("Catalogue Entry"));
    setWindowModality(Qt::ApplicationModal);

    nameTextField = new QLineEdit(this);
    iconImageView = new NSDropIconView(this);
    iconImageView->setFixedSize(128, 128);
    dependencyIDTextField = new QLineEdit(this);
    countryField = new QLineEdit(this);
    sourceField = new QComboBox(this);
    sourceField->setEditable(true);
    sourceField->addItems({QStringLiteral("Steam"), kGOG, QStringLiteral("Origin"), QStringLiteral("Uplay"),
                           QStringLiteral("Battle.net"), QStringLiteral("Mac App Store"), kGametop, kOther});
    sourceLinkField = new QLineEdit(this);
    freeToPlayCheckBox = new QCheckBox(MGLocalized("Free to play"), this);
    vipCheckBox = new QCheckBox(MGLocalized("VIP"), this);
    trailerLink = new QLineEdit(this);
    crossoverLink = new QLineEdit(this);
    description = new NSFunctionalTextView(this);
    genresMatrix = new NSAppGenresMatrix(client);

    auto *form = new QFormLayout;
    form->addRow(MGLocalized("Name:"), nameTextField);
    form->addRow(MGLocalized("Dependency ID:"), dependencyIDTextField);
    form->addRow(MGLocalized("Country:"), countryField);
    form->addRow(MGLocalized("Source:"), sourceField);
    form->addRow(MGLocalized("Source link:"), sourceLinkField);
    form->addRow(MGLocalized("Trailer:"), trailerLink);
    form->addRow(MGLocalized("CrossOver link:"), crossoverLink);
    auto *marks = new QHBoxLayout;
    marks->addWidget(freeToPlayCheckBox);
    marks->addWidget(vipCheckBox);
    marks->addStretch(1);
    form->addRow(marks);

    auto *top = new QHBoxLayout;
    top->addWidget(iconImageView, 0, Qt::AlignTop);
    top->addLayout(form, 1);

    auto *genres = new QScrollArea;
    genres->setWidgetResizable(true);
    genres->setWidget(genresMatrix);
    genres->setMinimumHeight(110);

    confirmButton = new QPushButton(MGLocalized("Confirm"), this);
    confirmButton->setDefault(true);
    cancelButton = new QPushButton(MGLocalized("Cancel"), this);
    cancelButton->setAutoDefault(false);
    connect(confirmButton, &QPushButton::clicked, this, &NSAppConfiguration::confirm);
    connect(cancelButton, &QPushButton::clicked, this, &NSAppConfiguration::cancel);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);
    buttons->addWidget(confirmButton);

    auto *descriptionRow = new QHBoxLayout;
    descriptionRow->addWidget(new QLabel(MGLocalized("Description:"), this));
    descriptionRow->addStretch(1);
    descriptionRow->addWidget(new NSFunctionalTextButtons(description, NSFunctionalTextButtons::WithKeySymbols, this));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(descriptionRow);
    layout->addWidget(description, 1);
    layout->addWidget(genres);
    layout->addLayout(buttons);
    resize(680, 640);

    genresMatrix->loadGenres();
}

bool NSAppConfiguration::runModal()
{
    show();
    raise();
    activateWindow();
    exec();
    return !m_cancelled;
}

void NSAppConfiguration::configurePortData(NSWineskinPortData *portData, const FirstUploadCompletion &completionHandler)
{
    loadInfoFromPortData(portData);
    if (!runModal())
        return;
    isNewAppInfoValidForPortData(portData);
    saveInfoAtPortData(portData);
    const QVariantMap app = dictionaryWithAppDataForAppWithID(QString());
    const QVariantMap sources = dictionaryWithSourceDataForFirstUpload();
    const QVariantMap genres = dictionaryWithGenresDataForFirstUpload();
    if (completionHandler)
        completionHandler(portData, iconImageView->image(), app, sources, genres);
}

void NSAppConfiguration::configureAppData(const std::shared_ptr<NSAppData> &appData,
                                          const DetailsCompletion &completionHandler)
{
    if (!appData)
        return;
    loadInfofromAppData(*appData, false);
    if (!runModal())
        return;
    saveInfoAtAppData(*appData);
    QVariantMap app = dictionaryWithAppDataForAppWithID(QString::number(appData->appID()));
    app[QStringLiteral("update_path")] = QStringLiteral("false");
    const QVariantMap genres = dictionaryWithGenresDataForAppData(*appData);
    if (completionHandler)
        completionHandler(appData, iconImageView->image(), app, genres);
}

void NSAppConfiguration::configureAppData(const std::shared_ptr<NSAppData> &appData, NSWineskinPortData *portData,
                                          const AddingSourceCompletion &completionHandler)
{
    if (!appData)
        return;
    loadInfofromAppData(*appData, portData == nullptr);
    if (!runModal())
        return;
    if (!saveInfoAtAppData(*appData, portData))
        return;
    const QVariantMap app = dictionaryWithAppDataForAppWithID(QString::number(appData->appID()));
    const QVariantMap sources = dictionaryWithSourceDataForAppData(*appData);
    const QVariantMap genres = dictionaryWithGenresDataForAppData(*appData);
    if (completionHandler)
        completionHandler(appData, iconImageView->image(), app, sources, genres);
}

void NSAppConfiguration::setSourceControlsEnabled(bool enabled)
{
    sourceField->setEnabled(enabled);
    sourceLinkField->setEnabled(enabled);
}

void NSAppConfiguration::setJustifiedDescription(const QString &html)
{
    QRXAttributedString text = QRXAttributedString::initWithHTMLString(html);
    text.setTextJustified();
    text.setFontColor(palette().color(QPalette::Text));
    description->setHtml(text.htmlString());
}

void NSAppConfiguration::loadInfoFromPortData(const NSWineskinPortData *portData)
{
    isNative = portData == nullptr;
    nameTextField->setText(portData ? portData->mainExeName() : QString());
    iconImageView->setImage(portData ? portData->mainExeIcon() : QImage());
    dependencyIDTextField->setText(portData ? QString::number(portData->dependencyID()) : QString());
    countryField->clear();
    setSourceControlsEnabled(true);
    sourceField->setCurrentText(portData && !portData->source().isEmpty() ? portData->source() : kOther);
    sourceLinkField->setText(portData ? portData->sourceLink() : QString());
    vipCheckBox->setChecked(false);
    freeToPlayCheckBox->setChecked(false);
    trailerLink->setText(portData ? portData->portTrailer() : QString());
    crossoverLink->clear();
    setJustifiedDescription(descriptionWithPortData(portData));
    genresMatrix->setSelectedGenres(portData ? portData->portGenres() : QStringList());
}

void NSAppConfiguration::loadInfofromAppData(const NSAppData &appData, bool withSourceLink)
{
    // Only an icon already loaded: the catalogue isn't asked from the main
    // thread, and an empty well publishes no icon.
    isNative = appData.isNative();
    nameTextField->setText(appData.appName());
    iconImageView->setImage(appData.loadedAppIcon());
    dependencyIDTextField->setText(QString::number(appData.appDependencyID()));
    countryField->setText(appData.country());
    sourceField->setCurrentText(QString());
    sourceLinkField->clear();
    setSourceControlsEnabled(withSourceLink);
    vipCheckBox->setChecked(appData.isVIP());
    freeToPlayCheckBox->setChecked(appData.isFree());
    trailerLink->setText(appData.trailer());
    crossoverLink->setText(appData.crossoverAlternative());
    setJustifiedDescription(descriptionWithAppData(&appData));
    genresMatrix->setSelectedGenres(appData.genresList().value_or(QStringList()));
}

QString NSAppConfiguration::invalidDependencyIDMessage()
{
    return MGLocalized("Invalid dependency ID! Type the catalogue ID of the port this entry is installed into in "
                       "digits only, or leave the field empty when the entry is a port of its own.");
}

QString NSAppConfiguration::invalidCountryMessage()
{
    return MGLocalized("Invalid country! Type the two-letter code of the country the entry is tied to (such as IT), "
                       "or leave the field empty when it is tied to none.");
}

QString NSAppConfiguration::invalidTrailerMessage()
{
    return MGLocalized("Invalid trailer! Type the whole address of the trailer video (such as "
                       "https://www.youtube.com/watch?v=...), or leave the field empty.");
}

bool NSAppConfiguration::isAppNewInfoValid() const
{
    const auto refuse = [](const QString &message) {
        QRXAlert::showAlertOfType(kErrorAlert, message);
        return false;
    };
    if (nameTextField->text().size() < 3)
        return refuse(MGLocalized("Invalid name! The app name should be longer."));
    if (sourceField->isEnabled() && sourceField->currentText().size() < 2)
        return refuse(MGLocalized("Invalid source! The source name should be longer."));
    // A port's source names the file its description is published as; a
    // native app publishes none.
    if (sourceField->isEnabled() && !isNative
        && !NSWineskinPortData::isPublishableSourceName(sourceField->currentText()))
        return refuse(NSWineskinPortData::unpublishableSourceNameMessage(sourceField->currentText()));
    // The entry keeps its dependency as a 32-bit id.
    const std::optional<quint64> dependency = NSWSIConfiguration::dependencyIDWithText(dependencyIDTextField->text());
    if (!dependency || *dependency > quint64(std::numeric_limits<qint32>::max()))
        return refuse(invalidDependencyIDMessage());
    // The catalogue compares it with the computer's country code; "--" is its own "none".
    static const QRegularExpression countryCode(QStringLiteral("^([A-Za-z]{2}|--)?$"));
    if (!countryCode.match(countryField->text()).hasMatch())
        return refuse(invalidCountryMessage());
    if (!trailerLink->text().isEmpty() && !QRXString::isAValidURL(trailerLink->text()))
        return refuse(invalidTrailerMessage());
    return true;
}

void NSAppConfiguration::confirm()
{
    if (!isAppNewInfoValid())
        return;
    m_cancelled = false;
    hide();
    done(Accepted);
}

void NSAppConfiguration::cancel()
{
    m_cancelled = true;
    hide();
    done(Rejected);
}

void NSAppConfiguration::reject()
{
    cancel();
}

bool NSAppConfiguration::isNewAppInfoValidForPortData(NSWineskinPortData *portData)
{
    if (!portData)
        return true;
    const QString exeName = portData->mainExeName();
    if (exeName.isEmpty())
        return true;
    const QString typed = nameTextField->text();
    if (comparableName(typed) == comparableName(exeName))
        return true;
    const QString question = MGLocalized("Your port main EXE name is \"%1\" while your app name is \"%2\". Should the "
                                         "port main EXE name be replaced with the app name?")
                                 .arg(exeName, typed);
    if (!QRXAlert::showBooleanAlertOfType(kWarningAlert, question, true))
        return true;
    const QVariantMap mainExe = portData->mainExe();
    QVariantList exes = portData->exes();
    exes.removeOne(mainExe);
    QVariantMap renamed = mainExe;
    renamed[QStringLiteral("name")] = typed;
    exes.append(renamed);
    portData->setExes(exes);
    return true;
}

void NSAppConfiguration::saveInfoAtPortData(NSWineskinPortData *portData)
{
    if (!portData)
        return;
    portData->setSource(sourceField->currentText());
    portData->setSourceLink(NSWebUtilities::prepareUrl(sourceLinkField->text()).value_or(QString()));
    portData->setPortTrailer(trailerLink->text());
    portData->setPortDescription(descriptionWithAdjustedColorFontAndSize());
    portData->setPortGenres(genresMatrix->selectedCheckBoxesItems());
}

void NSAppConfiguration::saveInfoAtAppData(NSAppData &appData)
{
    appData.setAppName(nameTextField->text());
    appData.setAppIcon(iconImageView->image());
    appData.setAppDependencyID(qint32(NSWineskinPortData::integerWithObject(dependencyIDTextField->text())));
    appData.setIsFree(freeToPlayCheckBox->isChecked());
    appData.setTrailer(trailerLink->text());
    appData.setCrossoverAlternative(crossoverLink->text());
    appData.setAppDescription(descriptionWithAdjustedColorFontAndSize());
    appData.setGenresList(genresMatrix->selectedCheckBoxesItems());
}

bool NSAppConfiguration::saveInfoAtAppData(NSAppData &appData, const NSWineskinPortData *portData)
{
    appData.setAppName(nameTextField->text());
    appData.setAppIcon(iconImageView->image());
    appData.setAppDependencyID(qint32(NSWineskinPortData::integerWithObject(dependencyIDTextField->text())));

    const bool fromControls = isNative || !portData;
    const QString name = fromControls ? sourceField->currentText() : portData->source();
    const QString url = fromControls ? sourceLinkField->text() : portData->sourceLink();
    QVariantList sources = appData.sourcesList();
    const auto sameName = std::find_if(sources.begin(), sources.end(), [&](const QVariant &source) {
        return source.toMap().value(QStringLiteral("name")).toString() == name;
    });
    if (sameName != sources.end()) {
        const QString question = MGLocalized("There is already a source called %1 in that port. Do you want to "
                                             "remove the other source to add that one?")
                                     .arg(name);
        if (!QRXAlert::showBooleanAlertOfType(kWarningAlert, question, false))
            return false;
        sources.erase(sameName);
    }
    sources.append(sourceRecord(name, url));
    appData.setSourcesList(sources);

    appData.setIsVIP(vipCheckBox->isChecked());
    appData.setIsFree(freeToPlayCheckBox->isChecked());
    appData.setTrailer(trailerLink->text());
    appData.setCrossoverAlternative(crossoverLink->text());
    appData.setAppDescription(descriptionWithAdjustedColorFontAndSize());
    appData.setGenresList(genresMatrix->selectedCheckBoxesItems());
    return true;
}

QString NSAppConfiguration::descriptionWithAdjustedColorFontAndSize() const
{
    // A colour taken from this window's theme would be unreadable on another.
    return QRXAttributedString::initWithHTMLString(description->toHtml()).simpleHtmlString();
}

namespace {

struct DescriptionPiece
{
    QString text;
    bool bold;
};

QList<DescriptionPiece> defaultDescriptionPieces(const QString &name, const QStringList &sources, bool isFree,
                                                 bool isNative)
{
    const QString joined = sources.join(QLatin1Char('/'));
    const qsizetype withDrm = std::count_if(sources.begin(), sources.end(), [](const QString &source) {
        return source != kGametop && source != kGOG;
    });
    QString sentences;
    if (isNative) {
        sentences += SystemTexts::nativeGamePageIntroduction().arg(name);
        sentences += SystemTexts::nativeGameVersionSentence(withDrm == 0);
        sentences += MGLocalized("There is no Marrowgate required to play the game and this page only directs to the "
                                 "native game page on %1, ")
                         .arg(joined);
        sentences += isFree ? MGLocalized("where you can download the game and play it!")
                            : MGLocalized("where you can purchase the game, download it, and play!");
    } else {
        sentences += MGLocalized("This WSI file will create a Wrapper and install \"%1\" into that Wrapper. ").arg(name);
        sentences += withDrm > 0
            ? MGLocalized("The %1 version is tested and is advised to use. ").arg(joined)
            : MGLocalized("The %1 version is tested and DRM free. So this version is advised to use (not the Steam "
                          "version). ")
                  .arg(joined);
        if (!isFree)
            sentences += MGLocalized("When you don't own the Windows game yet, then the WSI file will supply you the "
                                     "link to the game page where you can purchase this Windows game. ");
        sentences += MGLocalized("Click \"Download\" to create the game Wrapper. ");
        sentences += MGLocalized("For questions and help check the Help/FAQ tab in the Marrowgate.");
    }
    const QStringList requirements{
        MGLocalized("- The free Marrowgate app"),
        MGLocalized("- A two Button USB mouse with scroll-wheel (recommended)"),
        MGLocalized("- The Windows version of the app from %1").arg(joined),
    };
    const QString notes = sources.contains(kGOG)
        ? MGLocalized("- With the recent installers of GOG, the installation will end in a few errors. If they occur, "
                      "then just click them away. It won’t effect the game in any way.")
        : MGLocalized("- None");
    return {
        {sentences + QStringLiteral("\n\n"), false},
        {MGLocalized("Game description:"), true},
        {QStringLiteral("\n---\n\n"), false},
        {MGLocalized("Requirements:"), true},
        {QStringLiteral("\n") + requirements.join(QLatin1Char('\n')) + QStringLiteral("\n\n"), false},
        {MGLocalized("Notes:") + QStringLiteral("\n"), true},
        {notes, false},
    };
}

} // namespace

QString NSAppConfiguration::newDescriptionTextForAppNamed(const QString &name, const QStringList &sources, bool isFree,
                                                          bool isNative)
{
    QString text;
    for (const DescriptionPiece &piece : defaultDescriptionPieces(name, sources, isFree, isNative))
        text += piece.text;
    return text;
}

QString NSAppConfiguration::newDescriptionForAppNamed(const QString &name, const QStringList &sources, bool isFree,
                                                      bool isNative)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    for (const DescriptionPiece &piece : defaultDescriptionPieces(name, sources, isFree, isNative)) {
        QTextCharFormat format;
        format.setFontFamilies({piece.bold ? QStringLiteral("Helvetica-Bold") : QStringLiteral("Helvetica")});
        format.setFontWeight(piece.bold ? QFont::Bold : QFont::Normal);
        format.setFontPointSize(12.0);
        cursor.insertText(piece.text, format);
    }
    return document.toHtml();
}

QString NSAppConfiguration::descriptionWithPortData(const NSWineskinPortData *portData) const
{
    if (!portData)
        return newDescriptionForAppNamed(kAppNamePlaceholder, {kSourceNamePlaceholder}, false, isNative);
    if (!portData->portDescription().isEmpty())
        return portData->portDescription();
    const QString name = portData->mainExe().isEmpty() ? kAppNamePlaceholder : portData->mainExeName();
    const QString source = portData->source().isEmpty() ? kSourceNamePlaceholder : portData->source();
    return newDescriptionForAppNamed(name, {source}, false, isNative);
}

QString NSAppConfiguration::descriptionWithAppData(const NSAppData *appData) const
{
    if (!appData)
        return newDescriptionForAppNamed(kAppNamePlaceholder, {kSourceNamePlaceholder}, false, isNative);
    if (!appData->appDescription().isEmpty())
        return appData->appDescription();
    QStringList sources;
    for (const QVariant &source : appData->sourcesList())
        sources << source.toMap().value(QStringLiteral("name")).toString();
    if (sources.isEmpty())
        sources << kSourceNamePlaceholder;
    return newDescriptionForAppNamed(appData->appName(), sources, appData->isFree(), isNative);
}

QVariantMap NSAppConfiguration::credentialsDictionary() const
{
    return {{QStringLiteral("ftp_user"), m_developer->username()}, {QStringLiteral("ftp_pass"), m_developer->password()}};
}

QString NSAppConfiguration::quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QVariantMap NSAppConfiguration::dictionaryWithAppDataForAppWithID(const QString &appID) const
{
    QVariantMap app = credentialsDictionary();
    app[QStringLiteral("game_name")] = nameTextField->text();
    app[QStringLiteral("country")] = countryField->text().isEmpty() ? QStringLiteral("--") : countryField->text();
    app[QStringLiteral("isfree")] = boolText(freeToPlayCheckBox->isChecked());
    app[QStringLiteral("description")] = descriptionWithAdjustedColorFontAndSize();
    app[QStringLiteral("trailer")] = quoted(trailerLink->text());
    app[QStringLiteral("dependency")] =
        dependencyIDTextField->text().isEmpty() ? QStringLiteral("0") : dependencyIDTextField->text();
    app[QStringLiteral("isnative")] = boolText(isNative);
    app[QStringLiteral("crossover")] = quoted(crossoverLink->text());
    app[QStringLiteral("isvip")] = boolText(vipCheckBox->isChecked());
    if (!appID.isNull())
        app[QStringLiteral("game_id")] = appID;
    return app;
}

QVariantMap NSAppConfiguration::dictionaryWithSourceDataForFirstUpload() const
{
    QVariantMap sources = credentialsDictionary();
    const QVariantList records{sourceRecord(sourceField->currentText(), sourceLinkField->text())};
    sources[QStringLiteral("sources")] = QString::fromUtf8(QJsonDocument::fromVariant(records).toJson(QJsonDocument::Compact));
    return sources;
}

QVariantMap NSAppConfiguration::dictionaryWithSourceDataForAppData(const NSAppData &appData) const
{
    QVariantMap sources = credentialsDictionary();
    sources[QStringLiteral("sources")] =
        QString::fromUtf8(QJsonDocument::fromVariant(NSAppData::sourcesListForSending(appData.sourcesList()))
                              .toJson(QJsonDocument::Compact));
    sources[QStringLiteral("game_id")] = QString::number(appData.appID());
    return sources;
}

QString NSAppConfiguration::genresIdsText() const
{
    QStringList ids;
    for (const QVariant &id : genresMatrix->selectedCheckBoxesGenresIndexes())
        ids << id.toString();
    return ids.join(QLatin1Char(','));
}

QVariantMap NSAppConfiguration::dictionaryWithGenresDataForFirstUpload() const
{
    QVariantMap genres = credentialsDictionary();
    genres[QStringLiteral("genres_list")] = genresIdsText();
    return genres;
}

QVariantMap NSAppConfiguration::dictionaryWithGenresDataForAppData(const NSAppData &appData) const
{
    QVariantMap genres = dictionaryWithGenresDataForFirstUpload();
    genres[QStringLiteral("game_id")] = QString::number(appData.appID());
    return genres;
}
