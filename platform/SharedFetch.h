#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// A value fetched once and kept for the run. Callers that ask while a fetch
// is under way wait for its answer instead of fetching again; a caller that
// finds the value kept never waits for anyone. The lock guards only the
// state: the fetch itself runs without it, so no caller waits on another's
// network.
template <typename T>
class SharedFetch
{
public:
    // What a fetch gives: the value, and whether it is kept for the run.
    // One that isn't kept is still the answer of everyone who waited for it;
    // the next caller fetches again.
    struct Answer
    {
        T value;
        bool keep = true;
    };

    // The kept value; nothing before a fetch has kept one. Never waits.
    std::optional<T> kept() const
    {
        std::lock_guard lock(m_mutex);
        return m_kept;
    }

    // The kept value, else the answer of the fetch under way, else the answer
    // of `fetch`, run on the calling thread. Waits for the network: never on
    // the main thread unless the value is kept.
    T value(const std::function<Answer()> &fetch)
    {
        std::unique_lock lock(m_mutex);
        if (m_kept)
            return *m_kept;
        if (m_inFlight) {
            const std::shared_ptr<InFlight> shared = m_inFlight;
            m_changed.wait(lock, [&shared] { return shared->answer.has_value(); });
            return *shared->answer;
        }
        const auto mine = std::make_shared<InFlight>();
        m_inFlight = mine;
        const std::uint64_t generation = m_generation;
        lock.unlock();

        Answer answer = fetch();

        lock.lock();
        // A value forgotten while it was being fetched stays forgotten: the
        // fetch may have asked a server that is no longer the one set.
        if (answer.keep && generation == m_generation)
            m_kept = answer.value;
        mine->answer = answer.value;
        if (m_inFlight == mine)
            m_inFlight.reset();
        m_changed.notify_all();
        return answer.value;
    }

    // Drops the kept value; a fetch under way still answers its waiters.
    void forget()
    {
        std::lock_guard lock(m_mutex);
        m_kept.reset();
        m_inFlight.reset();
        ++m_generation;
    }

private:
    struct InFlight
    {
        std::optional<T> answer;
    };

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<T> m_kept;
    std::shared_ptr<InFlight> m_inFlight;
    std::uint64_t m_generation = 0;
};
