#pragma once

#include "model/NSWineskinPortData.h"

#include <QString>

#include <functional>

class InstallationSession;
class NSPortManager;
class WrapperCreation;

// The wizard's nine steps and what moves between them. The main thread
// selects an action and queues its step; the step runs on a queue of its own
// while Back and Next are disabled, so steps never overlap, and changes the
// window only through its thread-safe setters. The preparation's and the
// configuration's work is done by the controller's other pieces, each of
// which a test may stand in for through its hook.
class WizardStepMachine
{
public:
    WizardStepMachine(WrapperCreation &controller, InstallationSession &session);

    // Main thread: runs the selected action's step on a queue of its own; an
    // action that moves on by itself moves forward (YES) or back (NO).
    void refreshInstallerViewAndForwardAutomatically(bool forward);
    // What the user must have before installing: one line per need; empty
    // when nothing is needed.
    static QString requirementsListForPortData(const NSWineskinPortData &portData);
    // Fills the options panel from the description (main thread, waited for).
    void reloadAdvancedSettingsView();
    // Takes the options panel's choices into the description; on Next from
    // the Advanced Settings, main thread.
    void commitAdvancedSettings();
    // Runs the destination chooser on a queue of its own, and shows the
    // destination picked.
    void changeInstallLocationButtonPressed();

    // Main thread, around the Cancel question: a real question keeps the
    // window's events running while it waits, and a step that ends meanwhile
    // must not go on into the next one (and its questions) before the answer.
    // Released after a Yes, a held move goes to the Summary instead.
    void holdMoves() { ++m_moveHolds; }
    void releaseMoves(bool cancelled);

private:
    // What one step found, for the main thread's part after it.
    struct StepOutcome
    {
        bool movesOn = false;
    };

    StepOutcome runAction(quint64 action, bool entryStatus, bool forward);
    StepOutcome introductionStep();
    StepOutcome agreementStep();
    StepOutcome wsiDownloadStep();
    StepOutcome advancedSettingsStep();
    StepOutcome requirementsStep();
    StepOutcome destinationSelectStep();
    StepOutcome wrapperPreparationStep();
    StepOutcome wrapperConfigureStep();
    StepOutcome summaryStep(bool entryStatus);
    // The icon the wizard shows (a catalogue entry's) becomes the new
    // wrapper's own, unless the description's main EXE brings one, which the
    // configuration writes. A failed write is told in the Summary.
    void keepPortImageInWrapper(const NSWineskinPortData &portData, NSPortManager &port);

    WrapperCreation &m_controller;
    InstallationSession &m_session;
    // Main thread only.
    int m_moveHolds = 0;
    std::function<void()> m_heldMove;
};
