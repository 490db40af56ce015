#pragma once

#include "platform/RegisteredHooks.h"

#include <QMutex>

#include <functional>
#include <memory>

// A function that a higher layer registers and a lower one calls, from any
// thread. A call takes a copy, so the function may be replaced meanwhile.
template <typename Signature>
class RegisteredHook : public RegisteredHooks::Entry
{
public:
    using Function = std::function<Signature>;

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

    void clear() override { set({}); }

private:
    mutable QMutex m_mutex;
    std::shared_ptr<Function> m_function;
};
