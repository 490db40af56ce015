#include "platform/ui/QRXFileDialog.h"

#include <QAbstractItemView>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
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
    // Qt names only the selected files in the name field; the folders taken
    // as items are named there too, after Qt's own update.
    if (auto *list = findChild<QAbstractItemView *>(QStringLiteral("listView")); list && list->selectionModel())
        connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, list] { nameSelectedItems(list); });
    // A folder named there and then gone into is no longer what is chosen.
    connect(this, &QFileDialog::directoryEntered, this, [this] {
        auto *nameField = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (nameField && !m_namedItems.isEmpty() && nameField->text() == m_namedItems)
            nameField->clear();
        m_namedItems.clear();
    });
}

void QRXFileDialog::nameSelectedItems(QAbstractItemView *list)
{
    auto *model = qobject_cast<QFileSystemModel *>(list->model());
    auto *nameField = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!model || !nameField || nameField->hasFocus())
        return;
    QStringList names;
    bool hasFolder = false;
    const QString shown = directory().absolutePath();
    for (const QModelIndex &index : list->selectionModel()->selectedRows()) {
        const QString path = model->filePath(index);
        // A folder just gone into can stay selected a moment in the folder left.
        if (QFileInfo(path).absolutePath() != shown)
            continue;
        if (model->isDir(index)) {
            if (!QRXFilePanel::pathIsAllowed(m_request, path))
                continue;
            hasFolder = true;
        }
        names << model->fileName(index);
    }
    if (!hasFolder)
        return;
    if (names.size() > 1) {
        for (QString &name : names)
            name = QLatin1Char('"') + name + QLatin1Char('"');
    }
    m_namedItems = names.join(QLatin1Char(' '));
    nameField->setText(m_namedItems);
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
