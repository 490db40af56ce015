#pragma once

#include <QColor>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <optional>

// What the installer window shows, without the window: the list of actions,
// which one is selected, the mode of the details box, and what follows from
// them (the buttons' states, the look of every action, the parts of the
// details box shown). Any thread may read and change it.
class NSInstallerWizardState
{
public:
    // The modes of the details box.
    enum ActionBoxMode : int {
        ModeNothing = 0,
        ModeDescription = 1,
        ModeProgress = 2,
        ModeCustomView = 3,
        ModeDescriptionWithLocationButton = 4,
        ModeSummary = 5,
    };

    // Where an action stands relative to the selected one.
    enum ActionPosition { ActionDone, ActionSelected, ActionUpcoming };

    struct ButtonStates
    {
        bool cancelEnabled = true;
        bool backEnabled = false;
        // Next reads "Close" and closes the wizard.
        bool nextIsClose = false;
        bool operator==(const ButtonStates &) const = default;
    };

    // The parts of the details box shown in a mode; the action title shows
    // in every mode.
    struct DetailsVisibility
    {
        bool description = false;
        bool locationButton = false;
        bool progress = false; // the bar, its title and its subtitle
        bool customView = false;
        bool summary = false; // the icon, the title and the text
        bool operator==(const DetailsVisibility &) const = default;
    };

    // A consistent picture of the list, its selection and the buttons.
    struct Snapshot
    {
        QStringList actions;
        quint64 selectedIndex = 0;
        ButtonStates buttons;
        // Counts the changes of the list, so a view knows when to rebuild it.
        quint64 listGeneration = 0;
        ActionPosition positionOf(qsizetype index) const;
    };

    QStringList actionsList() const;
    // Stores the list and selects its first entry.
    void setActionsList(const QStringList &actions);

    quint64 selectedActionIndex() const;
    // Throws std::out_of_range for an index not below the number of actions,
    // and leaves the selection as it was.
    void setSelectedActionIndex(quint64 index);
    // The index that selecting the first, prior, next or last action asks
    // for; unsigned, so the action before the first is an index far out of
    // range.
    quint64 firstActionIndex() const { return 0; }
    quint64 priorActionIndex() const { return selectedActionIndex() - 1; }
    quint64 nextActionIndex() const { return selectedActionIndex() + 1; }
    quint64 lastActionIndex() const { return quint64(actionsList().size()) - 1; }

    int actionBoxMode() const { return m_actionBoxMode.load(); }
    void setActionBoxMode(int mode) { m_actionBoxMode.store(mode); }

    ButtonStates buttonStates() const;
    Snapshot snapshot() const;

    // Cancel while the last action isn't selected; Go Back on any action but
    // the first and the last; Next becomes Close on the last.
    static ButtonStates buttonStatesFor(quint64 selectedIndex, qsizetype count);
    // Nothing for a number that is no mode: the box stays as it was.
    static std::optional<DetailsVisibility> visibilityForMode(int mode);
    static QColor dotColorFor(ActionPosition position);
    // The error text of selecting an index outside the list.
    static QString rangeErrorText(quint64 index, qsizetype count);

private:
    mutable std::mutex m_mutex;
    QStringList m_actions;
    quint64 m_selectedIndex = 0;
    quint64 m_listGeneration = 0;
    std::atomic<int> m_actionBoxMode{ModeNothing};
};
