#include "tests/support/TestWiring.h"

namespace {
TestWiring *running = nullptr;
}

void TestWiring::OnTestStart(const testing::TestInfo &)
{
    running = this;
    m_testsWiring = std::make_unique<RegisteredHooks::Scope>();
    if (m_wire)
        m_wire();
    m_wired = RegisteredHooks::snapshot();
}

void TestWiring::OnTestEnd(const testing::TestInfo &)
{
    if (m_wired) {
        const QStringList left = RegisteredHooks::changedSince(*m_wired);
        if (!left.isEmpty())
            ADD_FAILURE() << "The test left " << left.join(QStringLiteral(", ")).toStdString()
                          << " set: a test holds what it sets of the program's hooks in a RegisteredHooks::Scope";
    }
    m_wired.reset();
    m_testsWiring.reset();
    if (running == this)
        running = nullptr;
}

void TestWiring::takeCurrentHooksAsTheTestsWiring()
{
    if (running && running->m_wired)
        running->m_wired = RegisteredHooks::snapshot();
}
