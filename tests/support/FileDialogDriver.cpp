#include "tests/support/FileDialogDriver.h"

#include "tests/support/TestEnvironment.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

QListView *listOf(QFileDialog *dialog)
{
    return dialog ? dialog->findChild<QListView *>(QStringLiteral("listView")) : nullptr;
}

QPushButton *openButtonOf(QFileDialog *dialog)
{
    auto *buttons = dialog ? dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox")) : nullptr;
    return buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
}

}

FileDialogDriver::FileDialogDriver(Steps steps, int dialogs)
    : m_steps(std::move(steps))
    , m_dialogs(dialogs)
{
    qApp->installEventFilter(this);
}

FileDialogDriver::~FileDialogDriver()
{
    qApp->removeEventFilter(this);
}

bool FileDialogDriver::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        auto *shown = qobject_cast<QFileDialog *>(watched);
        if (shown && shown->isWindow()) {
            // Posted, so that the steps run once the dialog's loop has started.
            QTimer::singleShot(0, this, [this, dialog = QPointer<QFileDialog>(shown)] {
                if (!dialog)
                    return;
                m_dialog = dialog;
                ++m_worked;
                if (m_worked > m_dialogs) {
                    clickCancel();
                    return;
                }
                waitForFolder(dialog->directory().absolutePath());
                m_steps(*this);
                // A dialog that didn't take what the steps chose would wait for ever.
                if (m_dialog && m_dialog->isVisible())
                    clickCancel();
            });
        }
    }
    return QObject::eventFilter(watched, event);
}

QStringList FileDialogDriver::listedNames() const
{
    QListView *list = listOf(m_dialog);
    if (!list || !list->model())
        return {};
    QStringList names;
    const QModelIndex root = list->rootIndex();
    for (int row = 0; row < list->model()->rowCount(root); ++row)
        names << list->model()->index(row, 0, root).data().toString();
    names.sort();
    return names;
}

bool FileDialogDriver::waitForFolder(const QString &path)
{
    // The folder model reads the folder on a thread of its own; it is read
    // when the entry count matches the folder's own.
    const QString folder = QDir::cleanPath(path);
    return processEventsUntil([&] {
        QListView *list = listOf(m_dialog);
        auto *model = list ? qobject_cast<QFileSystemModel *>(list->model()) : nullptr;
        if (!model || QDir::cleanPath(model->filePath(list->rootIndex())) != folder)
            return false;
        QDir shown(folder);
        shown.setFilter(QDir::AllEntries | QDir::NoDotAndDotDot);
        qsizetype expected = 0;
        for (const QFileInfo &entry : shown.entryInfoList())
            expected += entry.isDir() || QDir::match(model->nameFilters(), entry.fileName()) ? 1 : 0;
        return model->rowCount(list->rootIndex()) == expected;
    });
}

namespace {

QModelIndex entryNamed(QListView *list, const QString &name)
{
    const QModelIndex root = list->rootIndex();
    const QModelIndexList found
        = list->model()->match(list->model()->index(0, 0, root), Qt::DisplayRole, name, 1, Qt::MatchExactly);
    if (found.isEmpty())
        return {};
    list->scrollTo(found.first());
    return found.first();
}

}

bool FileDialogDriver::clickEntries(const QStringList &names)
{
    QListView *list = listOf(m_dialog);
    if (!list)
        return false;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QModelIndex entry = entryNamed(list, names.at(i));
        if (!entry.isValid())
            return false;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, i == 0 ? Qt::NoModifier : Qt::ControlModifier,
                          list->visualRect(entry).center());
    }
    return true;
}

bool FileDialogDriver::doubleClickEntry(const QString &name)
{
    QListView *list = listOf(m_dialog);
    const QModelIndex entry = list ? entryNamed(list, name) : QModelIndex();
    if (!entry.isValid())
        return false;
    const QPoint place = list->visualRect(entry).center();
    // A double click as the view sees one: a press and release, then a double-click event.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, place);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, place);
    return true;
}

void FileDialogDriver::typeName(const QString &text)
{
    auto *field = m_dialog ? m_dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
    if (!field)
        return;
    // As a user's typing, into the focused field of the active dialog: the
    // dialog follows the text in its list only then.
    m_dialog->activateWindow();
    field->setFocus();
    processEventsUntil([field] { return field->hasFocus(); });
    field->clear();
    QTest::keyClicks(field, text);
    // The completion list that typing opens would take the next click.
    if (QCompleter *completer = field->completer(); completer && completer->popup())
        completer->popup()->hide();
}

bool FileDialogDriver::isOpenEnabled() const
{
    QPushButton *open = openButtonOf(m_dialog);
    return open && open->isEnabled();
}

void FileDialogDriver::clickOpen()
{
    if (QPushButton *open = openButtonOf(m_dialog))
        QTest::mouseClick(open, Qt::LeftButton);
}

void FileDialogDriver::clickCancel()
{
    auto *buttons = m_dialog ? m_dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox")) : nullptr;
    if (QPushButton *cancel = buttons ? buttons->button(QDialogButtonBox::Cancel) : nullptr)
        QTest::mouseClick(cancel, Qt::LeftButton);
}

void FileDialogDriver::saveScreenshot(const QString &name) const
{
    const QString folder = qEnvironmentVariable("MG_SCREENSHOT_DIR");
    if (folder.isEmpty() || !m_dialog)
        return;
    QDir().mkpath(folder);
    m_dialog->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}
