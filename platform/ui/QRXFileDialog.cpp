#include "platform/ui/QRXFileDialog.h"

#include <QFileInfo>
#include <QLineEdit>

QRXFileDialog::QRXFileDialog(const QRXFilePanelRequest &request, QWidget *parent, const QString &caption,
                             const QString &directory)
    : QFileDialog(parent, caption, directory)
    , m_request(request)
{
    setOption(QFileDialog::DontUseNativeDialog, true);
    // Qt's existing-file modes enable Open for a selected folder (to go into
    // it), so the button is right for files and folders alike.
    setFileMode(request.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
}

bool QRXFileDialog::choosesFoldersAmongFiles(const QRXFilePanelRequest &request)
{
    if (!request.canChooseFiles)
        return false;
    return request.canChooseDirectories
        || (!request.treatsPackagesAsDirectories && QRXFilePanel::allowsBundles(request.allowedFileTypes));
}

void QRXFileDialog::accept()
{
    // A typed ".." goes up, as in every file dialog, rather than choosing the parent.
    const auto *nameField = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (nameField && nameField->text() == QLatin1String("..")) {
        QFileDialog::accept();
        return;
    }
    const QStringList chosen = selectedFiles();
    bool hasFolder = false;
    bool allAllowed = !chosen.isEmpty();
    for (const QString &path : chosen) {
        hasFolder = hasFolder || QFileInfo(path).isDir();
        allAllowed = allAllowed && QRXFilePanel::pathIsAllowed(m_request, path);
    }
    if (hasFolder && allAllowed) {
        QDialog::accept();
        return;
    }
    QFileDialog::accept();
}
