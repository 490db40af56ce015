#pragma once

#include <QDialog>
#include <QImage>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

class NSAppData;
class NSAppGenresMatrix;
class NSMGDeveloperClient;
class NSMarrowgateClient;
class NSDropIconView;
class NSFunctionalTextView;
class NSWineskinPortData;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// The catalogue record of an entry as a developer sends it: name, icon,
// dependency, country, source, the free and VIP marks, the trailer and
// CrossOver links, the description and the genres. It writes the confirmed
// values into the description or the entry and builds the form dictionaries
// of the developer requests.
class NSAppConfiguration : public QDialog
{
    Q_OBJECT
public:
    using FirstUploadCompletion = std::function<void(NSWineskinPortData *portData, const QImage &icon,
                                                     const QVariantMap &app, const QVariantMap &sources,
                                                     const QVariantMap &genres)>;
    using DetailsCompletion = std::function<void(const std::shared_ptr<NSAppData> &appData, const QImage &icon,
                                                 const QVariantMap &app, const QVariantMap &genres)>;
    using AddingSourceCompletion = std::function<void(const std::shared_ptr<NSAppData> &appData, const QImage &icon,
                                                      const QVariantMap &app, const QVariantMap &sources,
                                                      const QVariantMap &genres)>;

    // The genres are `client`'s.
    explicit NSAppConfiguration(std::shared_ptr<NSMarrowgateClient> client, QWidget *parent = nullptr);

    // The account whose credentials go into the forms; one of its own,
    // logged off, until its maker hands the developer's.
    void setDeveloperClient(std::shared_ptr<const NSMGDeveloperClient> developer) { m_developer = std::move(developer); }

    // How this window's last run ended; read right after it.
    bool cancelled() const { return m_cancelled; }

    // A port description, or null for a native Mac app.
    void configurePortData(NSWineskinPortData *portData, const FirstUploadCompletion &completionHandler);
    void configureAppData(const std::shared_ptr<NSAppData> &appData, const DetailsCompletion &completionHandler);
    void configureAppData(const std::shared_ptr<NSAppData> &appData, NSWineskinPortData *portData,
                          const AddingSourceCompletion &completionHandler);

    void confirm();
    void cancel();

    void loadInfoFromPortData(const NSWineskinPortData *portData);
    void loadInfofromAppData(const NSAppData &appData, bool withSourceLink);
    bool isAppNewInfoValid() const;
    bool isNewAppInfoValidForPortData(NSWineskinPortData *portData);
    void saveInfoAtPortData(NSWineskinPortData *portData);
    void saveInfoAtAppData(NSAppData &appData);
    bool saveInfoAtAppData(NSAppData &appData, const NSWineskinPortData *portData);

    // The description in the form it is stored and sent: the plain HTML of
    // the catalogue's own entries, without the editor's fonts and colours,
    // which the page that shows it chooses for its theme.
    QString descriptionWithAdjustedColorFontAndSize() const;

    // The texts of Confirm's refusals.
    static QString invalidDependencyIDMessage();
    static QString invalidCountryMessage();
    static QString invalidTrailerMessage();
    static QString newDescriptionForAppNamed(const QString &name, const QStringList &sources, bool isFree,
                                             bool isNative);
    // The plain text of the default description, for reading and testing.
    static QString newDescriptionTextForAppNamed(const QString &name, const QStringList &sources, bool isFree,
                                                 bool isNative);
    QString descriptionWithPortData(const NSWineskinPortData *portData) const;
    QString descriptionWithAppData(const NSAppData *appData) const;

    // The id text is null for a first upload.
    QVariantMap dictionaryWithAppDataForAppWithID(const QString &appID) const;
    QVariantMap dictionaryWithSourceDataForFirstUpload() const;
    QVariantMap dictionaryWithSourceDataForAppData(const NSAppData &appData) const;
    QVariantMap dictionaryWithGenresDataForFirstUpload() const;
    QVariantMap dictionaryWithGenresDataForAppData(const NSAppData &appData) const;

    bool isNative = false;

    QLineEdit *nameTextField = nullptr;
    NSDropIconView *iconImageView = nullptr;
    QLineEdit *dependencyIDTextField = nullptr;
    QLineEdit *countryField = nullptr;
    QComboBox *sourceField = nullptr;
    QLineEdit *sourceLinkField = nullptr;
    QCheckBox *freeToPlayCheckBox = nullptr;
    QCheckBox *vipCheckBox = nullptr;
    QLineEdit *trailerLink = nullptr;
    QLineEdit *crossoverLink = nullptr;
    NSFunctionalTextView *description = nullptr;
    NSAppGenresMatrix *genresMatrix = nullptr;
    QPushButton *confirmButton = nullptr;
    QPushButton *cancelButton = nullptr;

    static inline const QString kAppNamePlaceholder = QStringLiteral("<APP NAME HERE>");
    static inline const QString kSourceNamePlaceholder = QStringLiteral("<SOURCE NAME HERE>");

protected:
    void reject() override;

private:
    // Runs the window; whether it ended with a valid Confirm.
    bool runModal();
    void setSourceControlsEnabled(bool enabled);
    void setJustifiedDescription(const QString &html);
    QVariantMap credentialsDictionary() const;
    QString genresIdsText() const;
    static QString quoted(const QString &text);

    std::shared_ptr<const NSMGDeveloperClient> m_developer;

    bool m_cancelled = false;
};
