#pragma once

#include "platform/RegisteredHooks.h"

#include <QMutex>

#include <functional>
#include <memory>

// A function that a higher layer registers and a lower one calls, from any
// thread. A call takes a copy, so the function may be replaced meanwhile.
// The program's hooks are named after the setter that sets each, so that a
// test that leaves one set can be told which; a part's own seams are not.
template <typename Signature>
class RegisteredHook : public RegisteredHooks::Entry
{
public:
    using Function = std::function<Signature>;

    RegisteredHook() = default;
    explicit RegisteredHook(const char *name) : RegisteredHooks::Entry(name) {}

    void set(Function function)
    {
        QMutexLocker locker(&m_mutex);
        m_function = function ? std::make_shared<Function>(std::move(function)) : nullptr;
    }

    std::shared_ptr<Function> get() const
    {
        QMutexLocker locker(&m_mutex);
        return m_function;
    }

private:
    std::shared_ptr<const void> held() const override { return get(); }

    void hold(std::shared_ptr<const void> function) override
    {
        QMutexLocker locker(&m_mutex);
        m_function = std::const_pointer_cast<Function>(std::static_pointer_cast<const Function>(std::move(function)));
    }

    mutable QMutex m_mutex;
    std::shared_ptr<Function> m_function;
};
