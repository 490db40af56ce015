#include "library/GogInstallersGate.h"

#include "platform/DispatchQueue.h"
#include "platform/Localization.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

GogInstallersGate &GogInstallersGate::sharedGate()
{
    // Lives to the end of the program: its window is destroyed with the
    // application's widgets, never after them.
    static GogInstallersGate *gate = new GogInstallersGate;
    return *gate;
}

bool GogInstallersGate::passGate()
{
    if (DispatchQueue::isMainThread())
        return false;
    std::lock_guard<std::mutex> pass(m_passMutex);
    std::unique_lock<std::mutex> lock(m_mutex);
    m_answered = false;
    m_answer = false;
    DispatchQueue::dispatchBlockInMainQueue([this] { showWindow(); });
    m_condition.wait(lock, [this] { return m_answered; });
    return m_answer;
}

void GogInstallersGate::makeWindow()
{
    if (m_window)
        return;
    m_window = new QDialog(nullptr, Qt::Window);
    m_window->setWindowTitle(MGLocalized("GOG Installers"));
    m_text = new QLabel(MGLocalized(
        "GOG ports are installed from the offline backup installers of your GOG account, not from the GOG Galaxy "
        "installer.\n\nBefore going on, sign in to your GOG account, open the game in your library and download its "
        "offline backup installer (every file of it, when it comes in parts) into one folder. When the installation "
        "asks for the installer, choose the first of those files."));
    m_text->setWordWrap(true);
    m_text->setMinimumWidth(420);
    m_nextButton = new QPushButton(MGLocalized("Next"));
    m_cancelButton = new QPushButton(MGLocalized("Cancel"));
    m_nextButton->setDefault(false);
    m_nextButton->setAutoDefault(false);
    m_cancelButton->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_nextButton);
    auto *layout = new QVBoxLayout(m_window);
    layout->addWidget(m_text);
    layout->addLayout(buttons);
    QObject::connect(m_nextButton, &QPushButton::clicked, m_window, [this] { gogInstallersContinue(); });
    // Cancel, Escape and the window's close button all end in a rejection.
    QObject::connect(m_cancelButton, &QPushButton::clicked, m_window, [this] { m_window->reject(); });
    QObject::connect(m_window, &QDialog::rejected, m_window, [this] { gogInstallersCancel(); });
    m_timer = new QTimer(m_window);
    m_timer->setInterval(1000);
    QObject::connect(m_timer, &QTimer::timeout, m_window, [this] { countdownTick(); });
}

QDialog *GogInstallersGate::gogInstallersWindow()
{
    makeWindow();
    return m_window;
}

QPushButton *GogInstallersGate::gogInstallersWindowNextButton()
{
    makeWindow();
    return m_nextButton;
}

QPushButton *GogInstallersGate::gogInstallersWindowCancelButton()
{
    makeWindow();
    return m_cancelButton;
}

void GogInstallersGate::setClock(Clock clock)
{
    m_testClock = std::move(clock);
}

GogInstallersGate::Clock GogInstallersGate::clock()
{
    if (m_testClock.start && m_testClock.stop)
        return m_testClock;
    return {[this](std::function<void()>) { m_timer->start(); }, [this] { m_timer->stop(); }};
}

void GogInstallersGate::showWindow()
{
    makeWindow();
    // A countdown left from an answered gate never counts into this one.
    clock().stop();
    if (m_nextTitle.isEmpty())
        m_nextTitle = m_nextButton->text();
    m_nextButton->setEnabled(false);
    m_secondsLeft = CountdownSeconds;
    m_nextButton->setText(QStringLiteral("%1 (%2)").arg(m_nextTitle).arg(m_secondsLeft));
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    clock().start([this] { DispatchQueue::dispatchBlockInMainQueue([this] { countdownTick(); }); });
}

void GogInstallersGate::countdownTick()
{
    if (m_secondsLeft <= 0)
        return;
    --m_secondsLeft;
    if (m_secondsLeft > 0) {
        m_nextButton->setText(QStringLiteral("%1 (%2)").arg(m_nextTitle).arg(m_secondsLeft));
        return;
    }
    m_nextButton->setText(m_nextTitle);
    m_nextButton->setEnabled(true);
    clock().stop();
}

void GogInstallersGate::gogInstallersContinue()
{
    // Next means nothing until the countdown has ended.
    if (!m_nextButton || !m_nextButton->isEnabled())
        return;
    answer(true);
}

void GogInstallersGate::gogInstallersCancel()
{
    answer(false);
}

void GogInstallersGate::answer(bool next)
{
    clock().stop();
    m_secondsLeft = 0;
    if (m_nextButton) {
        m_nextButton->setText(m_nextTitle.isEmpty() ? m_nextButton->text() : m_nextTitle);
        m_nextButton->setEnabled(true);
    }
    if (m_window && m_window->isVisible())
        m_window->hide();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answered = true;
    m_answer = next;
    m_condition.notify_all();
}
