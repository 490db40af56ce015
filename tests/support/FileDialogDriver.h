#pragma once

#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

// Works the file dialogs that panels show, as a user would: each time one is
// shown, `steps` run on it from inside its own event loop (the place where a
// user's clicks arrive), once it lists the folder it opened on; a dialog
// still open after them is cancelled. Dialogs
// beyond the first `dialogs` are cancelled, so that a dialog shown again
// after a refused choice can't hold the test. Lives while the test shows
// dialogs.
class FileDialogDriver : public QObject
{
public:
    using Steps = std::function<void(FileDialogDriver &)>;
    explicit FileDialogDriver(Steps steps, int dialogs = 1);
    ~FileDialogDriver() override;

    // How many dialogs were shown.
    int dialogsWorked() const { return m_worked; }

    // The dialog the steps run on.
    QFileDialog *dialog() const { return m_dialog; }
    // The names the dialog lists in the folder it shows.
    QStringList listedNames() const;
    // Waits until the dialog lists the folder `path`.
    bool waitForFolder(const QString &path);
    // Clicks the named entries in the list, holding Control from the second on.
    bool clickEntries(const QStringList &names);
    // Double-clicks the named entry in the list, as a user goes into a folder.
    bool doubleClickEntry(const QString &name);
    // Types `text` into the name field, which is emptied first, and closes
    // the completion list.
    void typeName(const QString &text);
    bool isOpenEnabled() const;
    void clickOpen();
    void clickCancel();
    // Keeps a picture of the dialog when MG_SCREENSHOT_DIR names a folder.
    void saveScreenshot(const QString &name) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Steps m_steps;
    QPointer<QFileDialog> m_dialog;
    int m_dialogs = 1;
    int m_worked = 0;
};
