#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class MainWindow;
class NSGoogleAnalytics;
class NSMarrowgateClient;
class NSWineskinPortData;
class WrapperCreation;

// The installation controller the library, the port pages and the
// needed-resources window install through, and the File menu's custom
// ports: the controller's own questions, or the helper's. The finished port
// joins the library. The helper's questions run off the main thread, as
// their answers need the catalogue.
class PortInstallations : public QObject
{
    Q_OBJECT

public:
    // Its controller asks `client` of the catalogue.
    PortInstallations(MainWindow *window, std::shared_ptr<NSMarrowgateClient> client, QObject *parent = nullptr);
    ~PortInstallations() override;

    WrapperCreation *creator() const { return m_creator.get(); }
    void setCreator(std::shared_ptr<WrapperCreation> creator) { m_creator = std::move(creator); }
    // The controller of a description given at launch; Quit asks while it installs too.
    void setAutomaticCreator(std::shared_ptr<WrapperCreation> creator) { m_automaticCreator = std::move(creator); }
    // What the installations of the controller tell.
    void setAnalytics(const NSGoogleAnalytics &analytics);

    void createBlankWrapper();
    void createBlankWrapperWithHelper();
    // The helper's questions ended (nothing, or a description handed to the
    // installation controller); for tests.
    using HelperRecorder = std::function<void(bool handedOn)>;
    void setHelperRecorder(HelperRecorder recorder) { m_helperRecorder = std::move(recorder); }

    // Either controller is installing a port.
    bool isInstalling() const;
    // The installations end, as their Cancel ends them, and their wizards close.
    void abandonInstallations();

private:
    void wireInstallations();
    // Hands a custom port's description to the installation controller.
    void installCustomPort(const NSWineskinPortData &portData);
    // Adds the port an installation finished to the library, on the main thread.
    std::function<void(bool failed, const QString &wrapperPath)> addingFinishedPort();
    static bool installing(const std::shared_ptr<WrapperCreation> &creator);

    MainWindow *m_window;
    const std::shared_ptr<NSMarrowgateClient> m_catalogue;
    std::shared_ptr<WrapperCreation> m_creator;
    std::shared_ptr<WrapperCreation> m_automaticCreator;
    HelperRecorder m_helperRecorder;
};
