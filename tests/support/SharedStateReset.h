#pragma once

#include <gtest/gtest.h>

// Puts the program's global state back after every test: the user defaults
// (the service addresses among them) and the caches that tests fill. The
// platform's testing switches (the responders that answer alerts and panels,
// the simulated system, the forced appearance) a test holds in their scoped
// forms: one still set as the test ends fails it, and is put back, so the next
// test starts as the first did.
class SharedStateReset : public testing::EmptyTestEventListener
{
public:
    // `higherLayers` puts back the state of the layers above the platform too,
    // and wires them again as the program does.
    explicit SharedStateReset(void (*higherLayers)() = nullptr) : m_higherLayers(higherLayers) {}

    void OnTestStart(const testing::TestInfo &) override;
    void OnTestEnd(const testing::TestInfo &) override;

private:
    void (*m_higherLayers)();
};
