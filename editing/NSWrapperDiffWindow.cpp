#include "editing/NSWrapperDiffWindow.h"

#include "editing/NSWrapperDiff.h"
#include "platform/DispatchQueue.h"
#include "platform/Localization.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

NSWrapperDiffWindow::NSWrapperDiffWindow(QWidget *parent)
    : QDialog(parent)
    , m_subtitle(new QLabel(MGLocalized("These are the differences between the two wrappers:"), this))
    , m_status(new QLabel(this))
    , m_progress(new QProgressBar(this))
    , m_report(new QPlainTextEdit(this))
    , m_cancelButton(new QPushButton(MGLocalized("Cancel"), this))
    , m_closeButton(new QPushButton(MGLocalized("OK"), this))
{
    setWindowTitle(MGLocalized("Differences between wrappers"));
    m_report->setReadOnly(true);
    m_report->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_progress->setRange(0, 0);
    m_closeButton->setEnabled(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_status, 1);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_subtitle);
    layout->addWidget(m_progress);
    layout->addWidget(m_report, 1);
    layout->addLayout(buttons);
    resize(760, 420);

    connect(m_cancelButton, &QPushButton::clicked, this, &NSWrapperDiffWindow::cancelComparison);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::accept);
}

NSWrapperDiffWindow::~NSWrapperDiffWindow()
{
    if (m_cancel)
        m_cancel->store(true);
}

void NSWrapperDiffWindow::compareWrappers(const QString &firstWrapper, const QString &secondWrapper,
                                          const QVariantMap &settings)
{
    if (m_cancel)
        m_cancel->store(true);
    auto cancel = std::make_shared<std::atomic_bool>(false);
    m_cancel = cancel;
    m_comparing = true;
    m_reportLines.clear();
    m_report->clear();
    m_progress->show();
    m_cancelButton->setEnabled(true);
    m_closeButton->setEnabled(false);
    m_status->setText(MGLocalized("Comparing the wrappers..."));

    QPointer<NSWrapperDiffWindow> window = this;
    DispatchQueue::dispatchQueueWithName(
        DispatchQueue::queueLabel(QStringLiteral("compareWrappers")), DispatchQueue::PriorityNormal, false,
        [window, cancel, firstWrapper, secondWrapper, settings] {
            const auto progress = [window, cancel](qint64 examined) {
                DispatchQueue::dispatchBlockInMainQueue([window, cancel, examined] {
                    if (window && window->m_cancel == cancel && !cancel->load())
                        window->m_status->setText(MGLocalized("%1 items examined").arg(examined));
                });
            };
            const std::optional<QStringList> lines =
                NSWrapperDiff::reportLinesForWrappers(firstWrapper, secondWrapper, settings, cancel.get(), progress);
            DispatchQueue::dispatchBlockInMainQueue([window, cancel, lines] {
                if (!window || window->m_cancel != cancel)
                    return;
                window->m_comparing = false;
                window->m_progress->hide();
                window->m_cancelButton->setEnabled(false);
                window->m_closeButton->setEnabled(true);
                if (!lines || cancel->load()) {
                    window->m_status->setText(MGLocalized("The comparison was cancelled."));
                    emit window->comparisonEnded(true);
                    return;
                }
                window->showReport(*lines);
                emit window->comparisonEnded(false);
            });
        });
}

void NSWrapperDiffWindow::cancelComparison()
{
    if (m_cancel && m_comparing)
        m_cancel->store(true);
}

void NSWrapperDiffWindow::showReport(const QStringList &lines)
{
    m_reportLines = lines;
    m_report->setPlainText(lines.join(QLatin1Char('\n')));
    m_status->setText(lines.isEmpty() ? MGLocalized("No differences were found.") : QString());
}

QString NSWrapperDiffWindow::reportText() const
{
    return m_report->toPlainText();
}

QString NSWrapperDiffWindow::statusText() const
{
    return m_status->text();
}
