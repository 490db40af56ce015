#pragma once

#include <gtest/gtest.h>

// Puts the program's global state back after every test: the user defaults
// (the service addresses among them), the responders that answer alerts and
// panels, and the overrides and caches that tests set. A test sets what it
// needs and leaves the rest to this; the next test starts as the first did.
class SharedStateReset : public testing::EmptyTestEventListener
{
public:
    // `higherLayers` puts back the state of the layers above the platform too,
    // and wires them again as the program does.
    explicit SharedStateReset(void (*higherLayers)() = nullptr) : m_higherLayers(higherLayers) {}

    void OnTestEnd(const testing::TestInfo &) override;

private:
    void (*m_higherLayers)();
};
