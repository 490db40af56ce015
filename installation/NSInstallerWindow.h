#pragma once

#include "installation/NSInstallerWizardState.h"
#include "server/NSDownloadProgressReceiver.h"

#include <QDialog>
#include <QImage>
#include <QList>
#include <QPointer>

#include <functional>

class NSColoredBallView;
class NSInstallerWindowDelegate;
class QLabel;
class QProgressBar;
class QPushButton;
class QTextEdit;

// The window of one installation: the list of its actions down the left, a
// title and a details box on the right, and Cancel, Go Back and Next. It knows
// nothing of installations: it shows what its owner sets and tells its
// delegate of the buttons. The list, the selection and the box's mode live in
// an NSInstallerWizardState; the window draws them.
//
// Every setter may be called from any thread. The text, image and progress
// setters post their change to the main thread and return at once; changes
// posted from one thread appear in the order they were made. Selecting an
// action runs the redraw on the main thread and waits for it. The widget
// getters are for the main thread.
class NSInstallerWindow : public QDialog, public NSDownloadProgressReceiver
{
    Q_OBJECT

public:
    static constexpr int ContentWidth = 620;
    static constexpr int ContentHeight = 416;
    static constexpr int CustomViewWidth = 406;
    static constexpr int CustomViewHeight = 319;
    static constexpr int ProgressMaximum = 1000;

    // A new hidden window in mode 0, built on the main thread while the
    // caller waits. The caller owns it and deletes it on the main thread.
    static NSInstallerWindow *newInstallerWindowWithDelegate(NSInstallerWindowDelegate *delegate);
    ~NSInstallerWindow() override;

    // Not owned: the delegate outlives the window.
    NSInstallerWindowDelegate *installerDelegate() const { return m_installerDelegate; }
    void setInstallerDelegate(NSInstallerWindowDelegate *delegate) { m_installerDelegate = delegate; }

    // The list, the selection and the mode, readable from any thread.
    const NSInstallerWizardState &state() const { return m_state; }
    QStringList actionsList() const { return m_state.actionsList(); }
    // Selects the first action; the dots and labels are made on the main thread.
    void setActionsList(const QStringList &actions);
    quint64 selectedActionIndex() const { return m_state.selectedActionIndex(); }
    // Throws std::out_of_range for an index not below the number of actions.
    // Returns once the list and the buttons show the new selection.
    void setSelectedActionIndex(quint64 index);
    void selectFirstAction();
    void selectPriorAction();
    void selectNextAction();
    void selectLastAction();
    int actionBoxMode() const { return m_state.actionBoxMode(); }
    // The number is stored at once; what shows changes on the main thread.
    // A number that is no mode leaves the box as it was.
    void setActionBoxMode(int mode);

    void setBackgroundIcon(const QImage &image);
    // A null title restores "Next".
    void setNextButtonTitle(const QString &title);
    // A null title shows an empty one.
    void setActionTitle(const QString &title);
    // The texts get two line breaks appended; a null text empties the view.
    // The attributed forms take HTML.
    void setActionDescriptionString(const QString &text);
    void setActionDescriptionAttributedString(const QString &html);
    // What the "Change Install Location..." button does; dropped once the
    // target (when one is given) is gone.
    void setChangeInstallLocationButtonAction(std::function<void()> action, QObject *target);
    // Condensed to fit the bar's width when it is wider.
    void setActionProgressIndicatorTitle(const QString &title);
    void setActionProgressIndicatorSubtitle(const QString &subtitle) override;
    // Also hides the Dock progress while the bar is indeterminate.
    void setActionProgressIndicatorIndeterminate(bool indeterminate) override;
    // Thousandths of the bar, clamped to 0 ... 1000; the Dock progress follows.
    void setActionProgressIndicatorValue(int thousandths) override;
    // 0 success, any other value the caution picture.
    void setSummaryState(int state);
    void setSummaryTitle(const QString &title);
    void setSummarySubtitleString(const QString &text);
    void setSummarySubtitleAttributedString(const QString &html);
    // Replaces what the custom-view container holds (hidden and unparented,
    // not deleted) and sizes the view to 406 x 319. The window never owns it:
    // a view still inside when the window goes is handed back unparented.
    void setActionCustomView(QWidget *view);

    // Main thread: colours the list by the selection and sets the buttons.
    void reloadActionsListView();

    // Main thread.
    QWidget *actionsListBox() const { return m_actionsListBox; }
    QList<NSColoredBallView *> actionsListBalls() const { return m_actionsListBalls; }
    QList<QLabel *> actionsListFields() const { return m_actionsListFields; }
    QLabel *actionTitleTextField() const { return m_actionTitleTextField; }
    QWidget *detailsBox() const { return m_detailsBox; }
    QTextEdit *detailsBoxDescriptionTextView() const { return m_detailsBoxDescriptionTextView; }
    QPushButton *detailsBoxChangeInstallLocationButton() const { return m_detailsBoxChangeInstallLocationButton; }
    QLabel *detailsBoxProgressIndicatorTitle() const { return m_detailsBoxProgressIndicatorTitle; }
    QTextEdit *detailsBoxProgressIndicatorSubtitle() const { return m_detailsBoxProgressIndicatorSubtitle; }
    QProgressBar *detailsBoxProgressIndicator() const { return m_detailsBoxProgressIndicator; }
    QLabel *detailsBoxSummaryIcon() const { return m_detailsBoxSummaryIcon; }
    QLabel *detailsBoxSummaryTitle() const { return m_detailsBoxSummaryTitle; }
    QTextEdit *detailsBoxSummarySubtitle() const { return m_detailsBoxSummarySubtitle; }
    QWidget *detailsBoxCustomView() const { return m_detailsBoxCustomView; }
    QLabel *iconView() const { return m_iconView; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *backButton() const { return m_backButton; }
    QPushButton *nextButton() const { return m_nextButton; }
    // The summary state last shown.
    int summaryState() const { return m_summaryState; }

protected:
    // Escape and the window manager's close act as Cancel (as Close on the
    // last action, when the button is enabled there), and leave the window
    // open: its owner hides it.
    void reject() override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    explicit NSInstallerWindow(const QSize &size);
    static NSInstallerWindow *newInstallerWindowWithSize(const QSize &size);

    void initializeIconView();
    void initializeActionsListBox();
    void initializeActionTitleTextField();
    void initializeDetailsBox();
    void initializeDetailsBoxDescriptionTextView();
    void initializeDetailsBoxChangeInstallLocationButton();
    void initializeDetailsBoxProgressIndicator();
    void initializeDetailsBoxCustomView();
    void initializeDetailsBoxSummary();
    void initializeCancelButton();
    void initializeGoBackAndNextButtons();

    QLabel *newSingleLineLabel(QWidget *parent, const QFont &font);
    QTextEdit *newMultiLineLabel(QWidget *parent, const QFont &font, Qt::Alignment alignment);

    // Queues the change for the main thread, even from the main thread, so
    // that changes keep their order; dropped once the window is gone.
    void post(std::function<void()> change);
    void rebuildActionsList(const QStringList &actions);
    void applyActionBoxMode(int mode);
    void applyProgressTitle(const QString &title);
    void nextButtonPressed();
    void closeRequested();

    NSInstallerWizardState m_state;
    NSInstallerWindowDelegate *m_installerDelegate = nullptr;

    QWidget *m_actionsListBox = nullptr;
    QList<NSColoredBallView *> m_actionsListBalls;
    QList<QLabel *> m_actionsListFields;
    QLabel *m_actionTitleTextField = nullptr;
    QWidget *m_detailsBox = nullptr;
    QWidget *m_detailsBoxContent = nullptr;
    QTextEdit *m_detailsBoxDescriptionTextView = nullptr;
    QPushButton *m_detailsBoxChangeInstallLocationButton = nullptr;
    QLabel *m_detailsBoxProgressIndicatorTitle = nullptr;
    QTextEdit *m_detailsBoxProgressIndicatorSubtitle = nullptr;
    QProgressBar *m_detailsBoxProgressIndicator = nullptr;
    QLabel *m_detailsBoxSummaryIcon = nullptr;
    QLabel *m_detailsBoxSummaryTitle = nullptr;
    QTextEdit *m_detailsBoxSummarySubtitle = nullptr;
    QWidget *m_detailsBoxCustomView = nullptr;
    QLabel *m_iconView = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_backButton = nullptr;
    QPushButton *m_nextButton = nullptr;

    // Main thread only.
    quint64 m_builtListGeneration = 0;
    bool m_nextActsAsClose = false;
    int m_progressValue = 0;
    int m_summaryState = 0;
    QFont m_progressTitleFont;
    std::function<void()> m_locationAction;
    QPointer<QObject> m_locationTarget;
    bool m_locationHasTarget = false;
};
