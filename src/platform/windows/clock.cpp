#define WIN32_LEAN_AND_MEAN
#include "platform/windows/windows_platform.h"

#include <windows.h>

namespace velmora::windowsos {

LocalTime WindowsClock::localTime() const {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

double WindowsClock::nowDays() const {
    // Local date and time as days since 30 December 1899, with fractions.
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    FILETIME counted{};
    ::SystemTimeToFileTime(&now, &counted);
    const unsigned long long ticks =
        static_cast<unsigned long long>(counted.dwHighDateTime) << 32 | counted.dwLowDateTime;
    // 100-nanosecond ticks since 1 January 1601, which is 109205 days before the epoch.
    return static_cast<double>(ticks) / 864000000000.0 - 109205.0;
}

std::int64_t WindowsClock::utcMilliseconds() const {
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    const unsigned long long ticks =
        static_cast<unsigned long long>(now.dwHighDateTime) << 32 | now.dwLowDateTime;
    // 100-nanosecond ticks since 1 January 1601, which is 11644473600 seconds before 1970.
    return static_cast<std::int64_t>(ticks / 10000ULL) - 11644473600000LL;
}

void WindowsClock::sleepMs(int ms) {
    if (ms > 0)
        ::Sleep(static_cast<DWORD>(ms));
}

} // namespace velmora::windowsos
