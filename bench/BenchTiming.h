#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

// The clock and the median every benchmark reports with.
namespace BenchTiming {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The targets of one bench: each missed one is named on stderr, and the
// bench exits with a failure, so `make bench` stops at a target not met.
class Targets
{
public:
    void atMost(const char *what, double measured, double limit)
    {
        if (measured > limit) {
            std::fprintf(stderr, "TARGET MISSED: %s is %.3f, at most %.3f wanted\n", what, measured, limit);
            m_missed = true;
        }
    }
    void atLeast(const char *what, double measured, double limit)
    {
        if (measured < limit) {
            std::fprintf(stderr, "TARGET MISSED: %s is %.3f, at least %.3f wanted\n", what, measured, limit);
            m_missed = true;
        }
    }
    int exitCode() const { return m_missed ? 1 : 0; }

private:
    bool m_missed = false;
};

} // namespace BenchTiming
