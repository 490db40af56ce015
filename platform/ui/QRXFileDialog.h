#pragma once

#include "platform/QRXFilePanel.h"

#include <QFileDialog>

class QAbstractItemView;

// The open dialog of a panel whose items may be folders as well as files: a
// bundle ("Game.app") where packages aren't opened, or any folder where the
// panel lets folders be chosen. Qt's file modes take either files or folders;
// this one lists files and takes a selected or typed folder that the panel
// allows as the item it is, where Qt's would only go into it. Other folders
// are still gone into, so that the user can get around.
class QRXFileDialog : public QFileDialog
{
    Q_OBJECT

public:
    QRXFileDialog(const QRXFilePanelRequest &request, QWidget *parent, const QString &caption, const QString &directory);

    // Whether a panel's items may be folders, so that this dialog is needed.
    static bool choosesFoldersAmongFiles(const QRXFilePanelRequest &request);

    void accept() override;

private:
    void nameSelectedItems(QAbstractItemView *list);

    QRXFilePanelRequest m_request;
    // What this dialog put into the name field.
    QString m_namedItems;
};
