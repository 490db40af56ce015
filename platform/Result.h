#pragma once

#include <QString>

#include <optional>
#include <utility>

// Why something didn't happen, in words the user can read; returned where a
// value (or, for Result<void>, the work itself) was expected:
//     return Failure(MGLocalized("\"%1\" can't be read.").arg(path));
struct Failure
{
    explicit Failure(QString why) : message(std::move(why)) {}
    QString message;
};

// Either the value a function made or the reason it couldn't, never both:
// the one way the program's functions report a failure that its caller
// carries to the user.
template <typename T>
class [[nodiscard]] Result
{
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Failure failure) : m_message(std::move(failure.message)) {}

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }

    const T &value() const & { return *m_value; }
    T &value() & { return *m_value; }
    T &&value() && { return std::move(*m_value); }
    const T &operator*() const & { return *m_value; }
    const T *operator->() const { return &*m_value; }
    T valueOr(T fallback) const { return m_value ? *m_value : std::move(fallback); }

    // Empty when it worked.
    const QString &message() const { return m_message; }

private:
    std::optional<T> m_value;
    QString m_message;
};

// The work done, or why it wasn't.
template <>
class [[nodiscard]] Result<void>
{
public:
    Result() = default;
    Result(Failure failure) : m_failed(true), m_message(std::move(failure.message)) {}

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const QString &message() const { return m_message; }

private:
    bool m_failed = false;
    QString m_message;
};

// What a piece of work made and, when the work failed, why: for work whose
// output matters even when it failed (a launcher's log, the shortcuts an
// installer left, a server's reply text), which a Result would drop. A failure
// may come without words where the caller tells the user in its own. No
// conversion to bool: the value (an optional, a null text) is often tested
// itself, and the two are easily taken for each other.
template <typename T>
class [[nodiscard]] Outcome
{
public:
    Outcome(T value) : m_value(std::move(value)) {}
    Outcome(T value, Failure failure) : m_value(std::move(value)), m_failed(true), m_message(std::move(failure.message)) {}
    // The work's value with the status of the step it hangs on.
    Outcome(T value, Result<void> status)
        : m_value(std::move(value)), m_failed(!status.ok()), m_message(status.message())
    {
    }

    bool ok() const { return !m_failed; }

    const T &value() const & { return m_value; }
    T &value() & { return m_value; }
    T &&value() && { return std::move(m_value); }

    // Empty when it worked, and for a failure told without words.
    const QString &message() const { return m_message; }
    // For callers that only pass the reason on.
    Result<void> status() const { return m_failed ? Result<void>(Failure(m_message)) : Result<void>(); }

private:
    T m_value;
    bool m_failed = false;
    QString m_message;
};
