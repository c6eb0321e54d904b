#pragma once

#include <cstdint>

namespace velmora {

struct LocalTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// The clock and the pauses; tests replace them.
class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalTime localTime() const = 0;
    // Days since an epoch, with fractions (as a date-time value).
    virtual double nowDays() const = 0;
    // Milliseconds since 1 January 1970, UTC (the receiver's guide times are UTC).
    virtual std::int64_t utcMilliseconds() const = 0;
    // Block the calling thread; no events are processed meanwhile.
    virtual void sleepMs(int ms) = 0;
};

} // namespace velmora
