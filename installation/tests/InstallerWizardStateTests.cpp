#include "installation/NSInstallerWizardState.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>

namespace {

QStringList nineActions()
{
    return {"Introduction", "Agreement", "WSI Download", "Advanced Settings", "Requirements",
            "Destination Select", "Wrapper Preparation", "Wrapper Configure", "Summary"};
}

// The text that selecting `index` throws, or an empty text when it doesn't.
std::string rangeErrorOfSelecting(NSInstallerWizardState &state, quint64 index)
{
    try {
        state.setSelectedActionIndex(index);
    } catch (const std::out_of_range &error) {
        return error.what();
    }
    return {};
}

struct ButtonCase
{
    int count;
    quint64 index;
    bool cancel;
    bool back;
    bool close;
};

class WizardButtonStates : public testing::TestWithParam<ButtonCase>
{
};

} // namespace

TEST_P(WizardButtonStates, FollowTheSelectedAction)
{
    const ButtonCase &c = GetParam();
    NSInstallerWizardState state;
    QStringList actions = nineActions().mid(0, c.count);
    state.setActionsList(actions);
    ASSERT_EQ(rangeErrorOfSelecting(state, c.index), "");
    EXPECT_EQ(state.selectedActionIndex(), c.index);

    const NSInstallerWizardState::ButtonStates buttons = state.buttonStates();
    EXPECT_EQ(buttons.cancelEnabled, c.cancel);
    EXPECT_EQ(buttons.backEnabled, c.back);
    EXPECT_EQ(buttons.nextIsClose, c.close);
    EXPECT_EQ(state.snapshot().buttons, buttons);
}

INSTANTIATE_TEST_SUITE_P(
    EveryIndexOfNineActions, WizardButtonStates,
    testing::Values(ButtonCase{9, 0, true, false, false}, ButtonCase{9, 1, true, true, false},
                    ButtonCase{9, 2, true, true, false}, ButtonCase{9, 3, true, true, false},
                    ButtonCase{9, 4, true, true, false}, ButtonCase{9, 5, true, true, false},
                    ButtonCase{9, 6, true, true, false}, ButtonCase{9, 7, true, true, false},
                    ButtonCase{9, 8, false, false, true}));

INSTANTIATE_TEST_SUITE_P(
    ShortLists, WizardButtonStates,
    testing::Values(
        // One action is the first and the last at once.
        ButtonCase{1, 0, false, false, true},
        ButtonCase{2, 0, true, false, false},
        ButtonCase{2, 1, false, false, true},
        ButtonCase{3, 1, true, true, false}));

TEST(WizardState, AnIndexOutsideTheListThrowsAndKeepsTheSelection)
{
    NSInstallerWizardState state;
    state.setActionsList(nineActions());
    state.setSelectedActionIndex(4);

    struct Case
    {
        quint64 index;
        const char *message;
    };
    const Case cases[] = {
        {9, "Tried to select action of index 9 from a list of 9 actions."},
        {10, "Tried to select action of index 10 from a list of 9 actions."},
        {std::numeric_limits<quint64>::max(),
         "Tried to select action of index 18446744073709551615 from a list of 9 actions."},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(rangeErrorOfSelecting(state, c.index), c.message) << c.index;
        EXPECT_EQ(state.selectedActionIndex(), 4u);
    }
}

TEST(WizardState, TheActionBeforeTheFirstIsOutOfRange)
{
    NSInstallerWizardState state;
    state.setActionsList(nineActions());
    // Unsigned: one before 0 wraps to the largest index.
    EXPECT_EQ(state.priorActionIndex(), std::numeric_limits<quint64>::max());
    EXPECT_EQ(rangeErrorOfSelecting(state, state.priorActionIndex()),
              "Tried to select action of index 18446744073709551615 from a list of 9 actions.");
    EXPECT_EQ(state.selectedActionIndex(), 0u);

    state.setSelectedActionIndex(state.lastActionIndex());
    EXPECT_EQ(state.selectedActionIndex(), 8u);
    EXPECT_EQ(rangeErrorOfSelecting(state, state.nextActionIndex()),
              "Tried to select action of index 9 from a list of 9 actions.");
    state.setSelectedActionIndex(state.priorActionIndex());
    EXPECT_EQ(state.selectedActionIndex(), 7u);
}

TEST(WizardState, AnEmptyListSelectsNothingAndOffersNoWayBack)
{
    NSInstallerWizardState state;
    state.setActionsList({});
    EXPECT_EQ(state.selectedActionIndex(), 0u);
    const NSInstallerWizardState::ButtonStates buttons = state.buttonStates();
    EXPECT_FALSE(buttons.backEnabled);
    EXPECT_TRUE(buttons.cancelEnabled);
    EXPECT_FALSE(buttons.nextIsClose);
    EXPECT_EQ(rangeErrorOfSelecting(state, 0), "Tried to select action of index 0 from a list of 0 actions.");
}

TEST(WizardState, ANewListStartsAtItsFirstActionAndIsCounted)
{
    NSInstallerWizardState state;
    const quint64 before = state.snapshot().listGeneration;
    state.setActionsList(nineActions());
    state.setSelectedActionIndex(6);
    state.setActionsList({"One", "Two"});
    EXPECT_EQ(state.selectedActionIndex(), 0u);
    EXPECT_EQ(state.actionsList(), (QStringList{"One", "Two"}));
    EXPECT_EQ(state.snapshot().listGeneration, before + 2);
    // Selecting doesn't change the list.
    state.setSelectedActionIndex(1);
    EXPECT_EQ(state.snapshot().listGeneration, before + 2);
}

TEST(WizardState, ActionsBeforeAtAndAfterTheSelectionAndTheirDots)
{
    NSInstallerWizardState state;
    state.setActionsList(nineActions());
    state.setSelectedActionIndex(3);
    const NSInstallerWizardState::Snapshot snapshot = state.snapshot();
    for (int i = 0; i < 9; ++i) {
        const NSInstallerWizardState::ActionPosition expected = i < 3 ? NSInstallerWizardState::ActionDone
            : i == 3                                                   ? NSInstallerWizardState::ActionSelected
                                                                       : NSInstallerWizardState::ActionUpcoming;
        EXPECT_EQ(snapshot.positionOf(i), expected) << i;
    }
    EXPECT_EQ(NSInstallerWizardState::dotColorFor(NSInstallerWizardState::ActionDone), QColor(166, 166, 166));
    EXPECT_EQ(NSInstallerWizardState::dotColorFor(NSInstallerWizardState::ActionSelected), QColor(102, 176, 239));
    EXPECT_EQ(NSInstallerWizardState::dotColorFor(NSInstallerWizardState::ActionUpcoming), QColor(216, 216, 216));
}

TEST(WizardState, EachModeShowsItsPartsOfTheDetailsBox)
{
    using Visibility = NSInstallerWizardState::DetailsVisibility;
    struct Case
    {
        int mode;
        std::optional<Visibility> shown;
    };
    const Case cases[] = {
        {0, Visibility{}},
        {1, Visibility{.description = true}},
        {2, Visibility{.progress = true}},
        {3, Visibility{.customView = true}},
        {4, Visibility{.description = true, .locationButton = true}},
        {5, Visibility{.summary = true}},
        {6, std::nullopt},
        {-1, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NSInstallerWizardState::visibilityForMode(c.mode), c.shown) << c.mode;

    NSInstallerWizardState state;
    EXPECT_EQ(state.actionBoxMode(), 0);
    state.setActionBoxMode(42);
    EXPECT_EQ(state.actionBoxMode(), 42);
}
