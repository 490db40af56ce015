#pragma once

#include "platform/RegisteredHooks.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// Wires each test's services as the program wires them, a catalogue client of
// its own among them, and takes that wiring back as the test ends. What a test
// sets of the program's hooks on top of it, it holds in a
// RegisteredHooks::Scope: a hook still set as the test ends fails the test by
// the hook's name, and is put back, so the next test starts as the first did.
class TestWiring : public testing::EmptyTestEventListener
{
public:
    explicit TestWiring(void (*wire)()) : m_wire(wire) {}

    void OnTestStart(const testing::TestInfo &) override;
    void OnTestEnd(const testing::TestInfo &) override;

    // The running test's wiring is what the hooks hold now: for the tests'
    // own helpers that wire a test's services again (a new catalogue client).
    static void takeCurrentHooksAsTheTestsWiring();

private:
    void (*m_wire)();
    std::unique_ptr<RegisteredHooks::Scope> m_testsWiring;
    std::optional<RegisteredHooks::Snapshot> m_wired;
};
