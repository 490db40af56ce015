#pragma once

#include <QByteArray>
#include <QtGlobal>

// An environment variable set (or unset) for one test, put back as it was.
// A test changes HOME, an XDG folder or TMPDIR only through one of these:
// the test run fails a test that leaves one changed.
class ScopedVariable
{
public:
    enum Unset { unset };

    ScopedVariable(const char *name, const QByteArray &value)
        : m_name(name), m_previous(qgetenv(name)), m_wasSet(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ScopedVariable(const char *name, Unset)
        : m_name(name), m_previous(qgetenv(name)), m_wasSet(qEnvironmentVariableIsSet(name))
    {
        qunsetenv(name);
    }
    ~ScopedVariable()
    {
        if (m_wasSet)
            qputenv(m_name, m_previous);
        else
            qunsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
    const char *m_name;
    QByteArray m_previous;
    bool m_wasSet;
};
