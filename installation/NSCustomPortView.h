#pragma once

#include <QWidget>

class NSDependenciesMatrix;
class NSMarrowgateClient;
class QAbstractButton;
class QComboBox;
class QFormLayout;
class QRadioButton;
class QScrollArea;

// The options panel of an advanced installation: the Wine engine (chosen
// from the available engines or typed), the graphics driver (X11 or the Mac
// driver) and the dependencies the port installs. The panel lives on the main
// thread; its three readers may be asked from any thread.
class NSCustomPortView : public QWidget
{
    Q_OBJECT

public:
    // The dependencies are those of this client's catalogue.
    explicit NSCustomPortView(NSMarrowgateClient &client, QWidget *parent = nullptr);

    // Main thread. Refills the engine list (showing the best engine), turns
    // on the driver this computer supports, turns every dependency off, and
    // disables the drivers this computer lacks. Off a Mac the drivers are
    // not shown and X11 is on. The engine list may have to be fetched: the
    // box says "Loading…" until it answers, and never waits.
    void reload();
    // The engine the box shows; kept when the engine list arrives after it.
    void setEngineText(const QString &text);
    // The engine list asked for by the last reload is still being fetched.
    bool isLoadingEngines() const { return m_loadingEngines; }

    // The Mac driver is chosen.
    bool macDriver() const;
    // The engine box's text.
    QString engine() const;
    // The dependency mask of the checked boxes.
    quint64 DRMs() const;

    // The two radio buttons' actions: pressing one sets the other to the
    // opposite state when the computer supports the pressed driver.
    void pressX11RadioButton(QAbstractButton *sender);
    void pressMacDriverRadioButton(QAbstractButton *sender);

    QComboBox *engineBox() const { return m_engineBox; }
    QRadioButton *x11RadioButton() const { return m_x11RadioButton; }
    QRadioButton *macDriverRadioButton() const { return m_macDriverRadioButton; }
    NSDependenciesMatrix *dependenciesCheckBoxes() const { return m_dependenciesCheckBoxes; }

signals:
    // The engine list asked for by the last reload is in the box.
    void enginesLoaded();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // On a dark control background the fields take the window colour, so
    // that the edges of the boxes show.
    void applyFieldColours();
    // The matrix as wide as the list's visible part.
    void fitDependenciesWidth();
    void takeEngines(const QStringList &engines);

    QComboBox *m_engineBox = nullptr;
    QRadioButton *m_x11RadioButton = nullptr;
    QRadioButton *m_macDriverRadioButton = nullptr;
    NSDependenciesMatrix *m_dependenciesCheckBoxes = nullptr;
    QScrollArea *m_dependenciesScroll = nullptr;
    QFormLayout *m_form = nullptr;
    int m_driversRow = -1;
    // Counts the reloads, so that an older list arriving late is dropped.
    quint64 m_reloadGeneration = 0;
    bool m_loadingEngines = false;
    // An engine set or typed since the reload, which the list doesn't replace.
    bool m_engineChosen = false;
};
