#pragma once

#include "installation/NSInstallerWindow.h"
#include "installation/WrapperCreation.h"
#include "platform/QRXAlert.h"

#include "tests/support/AlertRecorder.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

// Plays the user of an installation wizard: waits until the wizard waits for
// an answer, reads what it shows and presses its buttons, on the main thread.
class WizardDriver
{
public:
    explicit WizardDriver(WrapperCreation &creator)
        : m_creator(creator)
    {
    }

    // The wizard is open, no step runs and no Cancel's clean-up.
    bool isIdle() const
    {
        return m_creator.installerWizard() && !m_creator.session().isRunningStep() && !m_creator.isCancelling();
    }
    bool waitUntilIdle(int timeoutMs = 120000)
    {
        // Posted window changes land before the wizard counts as waiting.
        const bool idle = processEventsUntil([this] { return isIdle(); }, timeoutMs);
        QCoreApplication::processEvents();
        return idle && isIdle();
    }

    NSInstallerWindow &window() const { return *m_creator.installerWizard(); }
    quint64 selected() const { return window().selectedActionIndex(); }
    bool nextEnabled() const { return window().nextButton()->isEnabled(); }
    bool backEnabled() const { return window().backButton()->isEnabled(); }
    bool cancelEnabled() const { return window().cancelButton()->isEnabled(); }
    QString actionTitle() const { return window().actionTitleTextField()->text(); }
    QString description() const { return window().detailsBoxDescriptionTextView()->toPlainText(); }
    QString summaryTitle() const { return window().detailsBoxSummaryTitle()->text(); }
    QString summaryText() const { return window().detailsBoxSummarySubtitle()->toPlainText().trimmed(); }
    int summaryState() const { return window().summaryState(); }

    void pressNext() { window().nextButton()->click(); }
    void pressBack() { window().backButton()->click(); }
    void pressCancel() { window().cancelButton()->click(); }
    void pressLocation() { window().detailsBoxChangeInstallLocationButton()->click(); }

    // Presses Next wherever the wizard waits, up to the Summary; the actions
    // it waited at, in order.
    QList<quint64> runToSummary(const std::function<void(quint64 action)> &atEachWait = {})
    {
        QList<quint64> waits;
        while (waitUntilIdle()) {
            waits.append(selected());
            if (atEachWait)
                atEachWait(selected());
            if (selected() == WrapperCreation::ActionSummary || !nextEnabled())
                break;
            pressNext();
        }
        return waits;
    }

private:
    WrapperCreation &m_creator;
};

// An installation running on a thread of its own, as the port page runs one.
class InstallationRun
{
public:
    explicit InstallationRun(std::function<QUrl()> installation)
        : m_thread([this, installation = std::move(installation)] {
            m_result = installation();
            m_finished.store(true);
        })
    {
    }
    ~InstallationRun() { m_thread.join(); }

    bool waitUntilFinished(int timeoutMs = 60000)
    {
        return processEventsUntil([this] { return m_finished.load(); }, timeoutMs);
    }
    bool finished() const { return m_finished.load(); }
    // Valid once finished.
    QUrl result() const { return m_result; }

private:
    QUrl m_result;
    std::atomic<bool> m_finished{false};
    std::thread m_thread;
};

