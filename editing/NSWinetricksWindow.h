#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QWidget>

#include <memory>

class NSPortManager;
class NSWinetricksTextView;
class QCompleter;
class QLineEdit;
class QPushButton;
class QTableWidget;

// Browses the winetricks verbs of an installed wrapper's own script, collects
// some and installs them into that wrapper while its winetricks log is shown
// live in a second window. One per port page, reused for every opening.
class NSWinetricksWindow : public QWidget
{
    Q_OBJECT

public:
    explicit NSWinetricksWindow(QWidget *parent = nullptr);
    ~NSWinetricksWindow() override;

    static inline const QString kNameKey = QStringLiteral("Name");
    static inline const QString kTypeKey = QStringLiteral("Type");
    static inline const QString kDescriptionKey = QStringLiteral("Description");
    static inline const QString kDLLsKey = QStringLiteral("DLLs");

    std::shared_ptr<NSPortManager> portManager() const { return m_portManager; }
    void openWindowForPortManager(const std::shared_ptr<NSPortManager> &portManager);
    void closeWindow();
    void reloadWinetricksOfPort();
    // The verbs with a heading row (only "Name") before the first verb of each category.
    static QVariantList getAvailableWinetricksListWithCategories(const QVariantList &verbs);
    // The verbs whose name, DLLs or description hold the query (any case),
    // each category's heading before the first of them found under it.
    static QVariantList searchedRows(const QVariantList &rows, const QString &query);
    void searchSystem(const QString &query);
    // Refreshes the wrapper's script on a thread of its own; the next opening reads it.
    void updateWinetricksListAction();
    // The verbs of the field: its text split at blanks, ";" and ",".
    static QStringList verbsOfText(const QString &text);
    void installWinetricks();
    void cancelWinetricks();
    void doubleClickAction();
    // The verb names that begin with the text (exact case), in list order.
    QStringList completionsForSubstring(const QString &substring) const;

    bool isInstallingWinetrick() const { return m_installingWinetrick; }
    QVariantList completeWinetricksList() const { return m_completeWinetricksList; }
    QVariantList winetricksListArray() const { return m_winetricksListArray; }
    QLineEdit *winetricksListField() const { return m_winetricksListField; }
    QLineEdit *searchField() const { return m_searchField; }
    QTableWidget *winetricksListTable() const { return m_table; }
    QWidget *winetricksOutputWindow() const { return m_outputWindow; }
    NSWinetricksTextView *winetricksOutputText() const { return m_outputText; }
    QPushButton *winetricksOutputWindowCloseButton() const { return m_outputCloseButton; }
    static QString winetricksLogPathOfWrapper(const QString &wrapperPath);

private:
    void reloadTable();
    void updateWinetricksOutput(const QString &logPath);
    void offerCompletions(const QString &text);
    void takeCompletion(const QString &completion);
    void launcherReturned();
    void stopEnded();
    void installationEnded();

    std::shared_ptr<NSPortManager> m_portManager;
    QVariantList m_completeWinetricksList;
    QVariantList m_winetricksListArray;
    bool m_installingWinetrick = false;
    // The wrapper of the running installation: a cancel stops that one only.
    QString m_installingWrapper;
    // A cancelled run ends once its launcher has returned and the stop has
    // ended every process of the wrapper, which can outlive the launcher: a
    // run started before then would be ended by that stop too.
    bool m_launcherReturned = false;
    bool m_stopRunning = false;

    QLineEdit *m_winetricksListField;
    QLineEdit *m_searchField;
    QTableWidget *m_table;
    QCompleter *m_completer;
    // A window of its own, deleted with this one.
    QPointer<QWidget> m_outputWindow;
    NSWinetricksTextView *m_outputText;
    QPushButton *m_outputCloseButton;
};
