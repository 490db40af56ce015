#include "tests/support/TestWiring.h"

namespace {
TestWiring *running = nullptr;
}

void TestWiring::OnTestStart(const testing::TestInfo &)
{
    m_outer = running;
    running = this;
    m_testsWiring = std::make_unique<RegisteredHooks::Scope>();
    if (m_wire)
        m_wire();
    m_wirings = {RegisteredHooks::snapshot()};
}

void TestWiring::OnTestEnd(const testing::TestInfo &)
{
    // A hook is left set when it holds none of the test's wirings.
    QStringList left = m_wirings.isEmpty() ? QStringList() : RegisteredHooks::changedSince(m_wirings.first());
    for (qsizetype i = 1; i < m_wirings.size(); ++i) {
        const QStringList changed = RegisteredHooks::changedSince(m_wirings.at(i));
        left.removeIf([&](const QString &name) { return !changed.contains(name); });
    }
    if (!left.isEmpty())
        ADD_FAILURE() << "The test left " << left.join(QStringLiteral(", ")).toStdString()
                      << " set: a test holds what it sets of the program's hooks in a RegisteredHooks::Scope";
    m_wirings.clear();
    m_testsWiring.reset();
    if (running == this)
        running = m_outer;
}

void TestWiring::takeCurrentHooksAsTheTestsWiring()
{
    if (running && !running->m_wirings.isEmpty())
        running->m_wirings.append(RegisteredHooks::snapshot());
}
