#include "installation/NSInstallerWizardState.h"

#include <stdexcept>

NSInstallerWizardState::ActionPosition NSInstallerWizardState::Snapshot::positionOf(qsizetype index) const
{
    const quint64 position = quint64(index);
    if (position < selectedIndex)
        return ActionDone;
    return position == selectedIndex ? ActionSelected : ActionUpcoming;
}

QStringList NSInstallerWizardState::actionsList() const
{
    std::lock_guard lock(m_mutex);
    return m_actions;
}

void NSInstallerWizardState::setActionsList(const QStringList &actions)
{
    std::lock_guard lock(m_mutex);
    m_actions = actions;
    m_selectedIndex = 0;
    ++m_listGeneration;
}

quint64 NSInstallerWizardState::selectedActionIndex() const
{
    std::lock_guard lock(m_mutex);
    return m_selectedIndex;
}

void NSInstallerWizardState::setSelectedActionIndex(quint64 index)
{
    std::lock_guard lock(m_mutex);
    if (index >= quint64(m_actions.size()))
        throw std::out_of_range(rangeErrorText(index, m_actions.size()).toStdString());
    m_selectedIndex = index;
}

NSInstallerWizardState::ButtonStates NSInstallerWizardState::buttonStates() const
{
    std::lock_guard lock(m_mutex);
    return buttonStatesFor(m_selectedIndex, m_actions.size());
}

NSInstallerWizardState::Snapshot NSInstallerWizardState::snapshot() const
{
    std::lock_guard lock(m_mutex);
    Snapshot snapshot;
    snapshot.actions = m_actions;
    snapshot.selectedIndex = m_selectedIndex;
    snapshot.buttons = buttonStatesFor(m_selectedIndex, m_actions.size());
    snapshot.listGeneration = m_listGeneration;
    return snapshot;
}

NSInstallerWizardState::ButtonStates NSInstallerWizardState::buttonStatesFor(quint64 selectedIndex, qsizetype count)
{
    // An empty list has neither a last action nor one after the first.
    const bool last = count > 0 && selectedIndex == quint64(count) - 1;
    ButtonStates states;
    states.cancelEnabled = !last;
    states.backEnabled = selectedIndex != 0 && !last;
    states.nextIsClose = last;
    return states;
}

std::optional<NSInstallerWizardState::DetailsVisibility> NSInstallerWizardState::visibilityForMode(int mode)
{
    DetailsVisibility shown;
    switch (mode) {
    case ModeNothing:
        return shown;
    case ModeDescription:
        shown.description = true;
        return shown;
    case ModeProgress:
        shown.progress = true;
        return shown;
    case ModeCustomView:
        shown.customView = true;
        return shown;
    case ModeDescriptionWithLocationButton:
        shown.description = true;
        shown.locationButton = true;
        return shown;
    case ModeSummary:
        shown.summary = true;
        return shown;
    default:
        return std::nullopt;
    }
}

QColor NSInstallerWizardState::dotColorFor(ActionPosition position)
{
    switch (position) {
    case ActionDone:
        return QColor(166, 166, 166);
    case ActionSelected:
        return QColor(102, 176, 239);
    case ActionUpcoming:
        break;
    }
    return QColor(216, 216, 216);
}

QString NSInstallerWizardState::rangeErrorText(quint64 index, qsizetype count)
{
    return QStringLiteral("Tried to select action of index %1 from a list of %2 actions.").arg(index).arg(quint64(count));
}
