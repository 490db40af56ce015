#include "editing/NSWinetricksWindow.h"

#include "editing/NSWinetricksTextView.h"
#include "model/NSPortManager.h"
#include "model/NSWorkspaceWineskin.h"
#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/ui/QRXModals.h"

#include <QCompleter>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringListModel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <chrono>
#include <thread>

namespace {

bool isHeadingRow(const QVariantMap &row)
{
    return !row.contains(NSWinetricksWindow::kDescriptionKey);
}

QString capitalized(const QString &words)
{
    QStringList parts = words.trimmed().toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString &part : parts)
        part[0] = part.at(0).toUpper();
    return parts.join(QLatin1Char(' '));
}

// The log ends for good only when nothing of the wrapper runs any more: a
// script killed between two of its programs could have started the next.
void stopWrapperProcesses(const QString &wrapper)
{
    NSWorkspaceWineskin::terminateAllWineskinProcessesForWrapper(wrapper);
    for (int pass = 0; pass < 20 && NSWorkspaceWineskin::terminateProcessesInsideBundle(wrapper) > 0; ++pass)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

QString refusedMessage(const QStringList &verbs)
{
    return MGLocalized("These aren't winetricks that can be installed: %1").arg(verbs.join(QStringLiteral(", ")));
}

} // namespace

NSWinetricksWindow::NSWinetricksWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_winetricksListField(new QLineEdit(this))
    , m_searchField(new QLineEdit(this))
    , m_table(new QTableWidget(0, 2, this))
    , m_completer(new QCompleter(this))
    , m_outputWindow(new QWidget(nullptr, Qt::Window))
    , m_outputText(new NSWinetricksTextView(m_outputWindow))
    , m_outputCloseButton(new QPushButton(MGLocalized("Done"), m_outputWindow))
{
    setWindowTitle(MGLocalized("Winetricks"));
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(640, 520);

    m_searchField->setPlaceholderText(MGLocalized("Search"));
    m_searchField->setClearButtonEnabled(true);
    connect(m_searchField, &QLineEdit::textChanged, this, &NSWinetricksWindow::searchSystem);
    auto *updateButton = new QPushButton(MGLocalized("Update list"), this);
    connect(updateButton, &QPushButton::clicked, this, &NSWinetricksWindow::updateWinetricksListAction);

    m_table->setHorizontalHeaderLabels({MGLocalized("Winetrick"), MGLocalized("Description")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setColumnWidth(0, 170);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this] { doubleClickAction(); });

    m_winetricksListField->setPlaceholderText(MGLocalized("Winetricks to install, separated by blanks"));
    m_completer->setCaseSensitivity(Qt::CaseSensitive);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    m_completer->setModel(new QStringListModel(m_completer));
    // The completer works on the last verb of the field, not on its whole text.
    m_completer->setWidget(m_winetricksListField);
    connect(m_winetricksListField, &QLineEdit::textEdited, this, &NSWinetricksWindow::offerCompletions);
    connect(m_completer, qOverload<const QString &>(&QCompleter::activated), this, &NSWinetricksWindow::takeCompletion);
    auto *installButton = new QPushButton(MGLocalized("Install"), this);
    connect(installButton, &QPushButton::clicked, this, &NSWinetricksWindow::installWinetricks);
    auto *closeButton = new QPushButton(MGLocalized("Close"), this);
    connect(closeButton, &QPushButton::clicked, this, &NSWinetricksWindow::closeWindow);

    auto *top = new QHBoxLayout;
    top->addWidget(m_searchField, 1);
    top->addWidget(updateButton);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_winetricksListField, 1);
    bottom->addWidget(installButton);
    bottom->addWidget(closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_table, 1);
    layout->addLayout(bottom);

    m_outputWindow->setWindowTitle(MGLocalized("Winetricks log"));
    m_outputWindow->setAttribute(Qt::WA_QuitOnClose, false);
    m_outputWindow->resize(640, 400);
    auto *outputLayout = new QVBoxLayout(m_outputWindow);
    outputLayout->addWidget(m_outputText, 1);
    outputLayout->addWidget(m_outputCloseButton, 0, Qt::AlignRight);
    connect(m_outputCloseButton, &QPushButton::clicked, this, &NSWinetricksWindow::cancelWinetricks);
}

NSWinetricksWindow::~NSWinetricksWindow()
{
    delete m_outputWindow;
}

QString NSWinetricksWindow::winetricksLogPathOfWrapper(const QString &wrapperPath)
{
    return wrapperPath + QStringLiteral("/Contents/Resources/Logs/Winetricks.log");
}

void NSWinetricksWindow::openWindowForPortManager(const std::shared_ptr<NSPortManager> &portManager)
{
    m_portManager = portManager;
    reloadWinetricksOfPort();
    show();
    raise();
    activateWindow();
}

void NSWinetricksWindow::closeWindow()
{
    hide();
}

QVariantList NSWinetricksWindow::getAvailableWinetricksListWithCategories(const QVariantList &verbs)
{
    QVariantList rows;
    QString lastCategory;
    for (const QVariant &verb : verbs) {
        const QString type = verb.toMap().value(kTypeKey).toString();
        if (type != lastCategory) {
            rows.append(QVariantMap{{kNameKey, capitalized(type)}});
            lastCategory = type;
        }
        rows.append(verb);
    }
    return rows;
}

void NSWinetricksWindow::reloadWinetricksOfPort()
{
    m_completeWinetricksList = m_portManager
        ? getAvailableWinetricksListWithCategories(m_portManager->winetricks().getAvailableWinetricksList())
        : QVariantList();
    // The search box keeps its text from the last opening: the list is what it finds.
    m_winetricksListArray = searchedRows(m_completeWinetricksList, m_searchField->text());
    reloadTable();
}

void NSWinetricksWindow::reloadTable()
{
    m_table->clearContents();
    m_table->setRowCount(int(m_winetricksListArray.size()));
    for (int row = 0; row < m_winetricksListArray.size(); ++row) {
        const QVariantMap record = m_winetricksListArray.at(row).toMap();
        auto *name = new QTableWidgetItem(record.value(kNameKey).toString());
        auto *description = new QTableWidgetItem(record.value(kDescriptionKey).toString());
        if (isHeadingRow(record)) {
            QFont heading = name->font();
            heading.setBold(true);
            heading.setUnderline(true);
            name->setFont(heading);
            for (QTableWidgetItem *item : {name, description})
                item->setFlags(Qt::ItemIsEnabled);
        } else {
            for (QTableWidgetItem *item : {name, description})
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        }
        m_table->setItem(row, 0, name);
        m_table->setItem(row, 1, description);
    }
}

QVariantList NSWinetricksWindow::searchedRows(const QVariantList &rows, const QString &query)
{
    const QString lower = query.toLower();
    if (lower.isEmpty())
        return rows;
    QVariantList found;
    // A heading is shown with the first verb found under it, so none stands alone.
    QVariant heading;
    for (const QVariant &row : rows) {
        const QVariantMap record = row.toMap();
        if (isHeadingRow(record)) {
            heading = row;
            continue;
        }
        if (record.value(kNameKey).toString().toLower().contains(lower)
            || (record.contains(kDLLsKey) && record.value(kDLLsKey).toString().toLower().contains(lower))
            || record.value(kDescriptionKey).toString().toLower().contains(lower)) {
            if (heading.isValid())
                found.append(heading);
            heading = QVariant();
            found.append(row);
        }
    }
    return found;
}

void NSWinetricksWindow::searchSystem(const QString &query)
{
    m_winetricksListArray = searchedRows(m_completeWinetricksList, query);
    reloadTable();
}

void NSWinetricksWindow::updateWinetricksListAction()
{
    const std::shared_ptr<NSPortManager> port = m_portManager;
    if (!port)
        return;
    // Nothing is told: the next opening reads whatever the refresh left.
    DispatchQueue::dispatchQueueWithName(DispatchQueue::queueLabel(QStringLiteral("winetricksUpdateList")),
                                         DispatchQueue::PriorityNormal, false,
                                         [port] { (void)port->winetricks().updateWinetricksList(); });
}

QStringList NSWinetricksWindow::verbsOfText(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[ ;,]"));
    return text.split(separators, Qt::SkipEmptyParts);
}

QStringList NSWinetricksWindow::completionsForSubstring(const QString &substring) const
{
    QStringList completions;
    for (const QVariant &row : m_completeWinetricksList) {
        const QVariantMap record = row.toMap();
        const QString name = record.value(kNameKey).toString();
        if (!isHeadingRow(record) && name.startsWith(substring, Qt::CaseSensitive))
            completions.append(name);
    }
    return completions;
}

void NSWinetricksWindow::offerCompletions(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[ ;,]"));
    const QString last = text.mid(text.lastIndexOf(separators) + 1);
    if (last.isEmpty()) {
        m_completer->popup()->hide();
        return;
    }
    static_cast<QStringListModel *>(m_completer->model())->setStringList(completionsForSubstring(last));
    m_completer->setCompletionPrefix(last);
    m_completer->complete();
}

void NSWinetricksWindow::takeCompletion(const QString &completion)
{
    static const QRegularExpression separators(QStringLiteral("[ ;,]"));
    const QString text = m_winetricksListField->text();
    m_winetricksListField->setText(text.left(text.lastIndexOf(separators) + 1) + completion);
}

void NSWinetricksWindow::doubleClickAction()
{
    const int row = m_table->currentRow();
    if (row < 0 || row >= m_winetricksListArray.size() || !m_table->item(row, 0) || !m_table->item(row, 0)->isSelected())
        return;
    const QVariantMap record = m_winetricksListArray.at(row).toMap();
    if (isHeadingRow(record))
        return;
    m_winetricksListField->setText(m_winetricksListField->text() + QLatin1Char(' ') + record.value(kNameKey).toString());
}

void NSWinetricksWindow::updateWinetricksOutput(const QString &logPath)
{
    m_outputText->showTextFileAtPath(logPath, QRXTextFileView::ASCIIEncoding, 1.0);
}

void NSWinetricksWindow::installWinetricks()
{
    if (!m_portManager)
        return;
    // One installation at a time: two winetricks in one prefix spoil it.
    if (m_installingWinetrick) {
        m_outputWindow->show();
        m_outputWindow->raise();
        return;
    }
    const QStringList verbs = verbsOfText(m_winetricksListField->text());
    if (verbs.isEmpty()) {
        QRXModals::nextModalShouldRunOnWindow(this);
        QRXAlert::showAlertOfType(AlertTypeWarning, MGLocalized("There is no winetrick in the installing list!"));
        return;
    }
    // Refused before the question: no answer makes them verbs.
    const QStringList undeclared = m_portManager->winetricks().undeclaredWinetricks(verbs);
    if (!undeclared.isEmpty()) {
        QRXModals::nextModalShouldRunOnWindow(this);
        QRXAlert::showAlertOfType(AlertTypeError, refusedMessage(undeclared));
        return;
    }
    QStringList listed;
    for (const QString &verb : verbs)
        listed.append(QStringLiteral("- %1").arg(verb));
    QRXModals::nextModalShouldRunOnWindow(this);
    if (!QRXAlert::showBooleanAlertWithTitle(
            MGLocalized("Installing winetricks"),
            MGLocalized("Are you sure you want to install the following winetricks?\n%1").arg(listed.join(QLatin1Char('\n'))),
            true))
        return;

    const QString wrapper = m_portManager->mainPortPath();
    const QString log = winetricksLogPathOfWrapper(wrapper);
    QFile::remove(log);
    updateWinetricksOutput(log);
    m_installingWinetrick = true;
    m_installingWrapper = wrapper;
    m_launcherReturned = false;
    m_outputCloseButton->setText(MGLocalized("Cancel"));

    QPointer<NSWinetricksWindow> window = this;
    DispatchQueue::dispatchQueueWithName(DispatchQueue::queueLabel(QStringLiteral("winetricksInstall")),
                                         DispatchQueue::PriorityNormal, false, [window, wrapper, verbs] {
        const std::unique_ptr<NSPortManager> port = NSPortManager::managerForWrapperAtPath(wrapper);
        // The launcher writes the log it was given: no log, no run.
        const bool refused = !port
                             || (port->winetricks().installWinetrick(verbs.join(QLatin1Char(' '))).value().isNull()
                                 && !QFile::exists(winetricksLogPathOfWrapper(wrapper)));
        DispatchQueue::dispatchBlockInMainQueue([window, refused, verbs] {
            if (!window)
                return;
            window->launcherReturned();
            if (refused)
                QRXAlert::showAlertOfType(AlertTypeError, refusedMessage(verbs));
        });
    });
    m_outputWindow->show();
    m_outputWindow->raise();
    m_outputWindow->activateWindow();
}

void NSWinetricksWindow::launcherReturned()
{
    m_launcherReturned = true;
    if (!m_stopRunning)
        installationEnded();
}

void NSWinetricksWindow::stopEnded()
{
    m_stopRunning = false;
    if (m_launcherReturned)
        installationEnded();
}

void NSWinetricksWindow::installationEnded()
{
    m_installingWinetrick = false;
    m_installingWrapper.clear();
    m_outputCloseButton->setText(MGLocalized("Done"));
    m_outputText->stopRefreshingAfterLastRead();
}

void NSWinetricksWindow::cancelWinetricks()
{
    if (m_installingWinetrick) {
        QRXModals::nextModalShouldRunOnWindow(m_outputWindow);
        if (QRXAlert::showBooleanAlertOfType(
                AlertTypeWarning,
                MGLocalized("Cancelling stops the winetricks of this wrapper and closes the Windows programs running in "
                            "it. It can mess up the wrapper, and you may need to rebuild it to get it working right again. "
                            "Other wrappers and Wine programs keep running."),
                false)) {
            const QString wrapper = m_installingWrapper;
            m_stopRunning = true;
            QPointer<NSWinetricksWindow> window = this;
            DispatchQueue::dispatchQueueWithName(DispatchQueue::queueLabel(QStringLiteral("winetricksStop")),
                                                 DispatchQueue::PriorityNormal, false, [window, wrapper] {
                stopWrapperProcesses(wrapper);
                DispatchQueue::dispatchBlockInMainQueue([window] {
                    if (window)
                        window->stopEnded();
                });
            });
        }
    }
    m_outputText->stopRefreshing();
    m_outputWindow->hide();
}
