#pragma once

#include "platform/RegisteredHooks.h"

#include <QList>

#include <gtest/gtest.h>

#include <memory>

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

    // What the hooks hold now is a wiring of the running test's too: for the
    // tests' own helpers that wire a test's services again (a new catalogue
    // client), whether or not the test holds a scope around it.
    static void takeCurrentHooksAsTheTestsWiring();

private:
    void (*m_wire)();
    // A listener driven by a test of it runs inside the real one's test.
    TestWiring *m_outer = nullptr;
    std::unique_ptr<RegisteredHooks::Scope> m_testsWiring;
    QList<RegisteredHooks::Snapshot> m_wirings;
};
