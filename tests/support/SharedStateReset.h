#pragma once

#include <gtest/gtest.h>

// Gives each test a settings folder of its own, and checks as it ends what a
// test holds in scoped forms: the platform's testing switches (the responders
// that answer alerts and panels, the simulated system, the forced appearance,
// the run's defaults) and the run's folder variables. One still set as the
// test ends fails it, and is put back, so the next test starts as the first did.
class SharedStateReset : public testing::EmptyTestEventListener
{
public:
    void OnTestStart(const testing::TestInfo &) override;
    void OnTestEnd(const testing::TestInfo &) override;
};
