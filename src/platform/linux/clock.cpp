/*
 * Reads the clock as local calendar fields, local time in fractional days and UTC milliseconds,
 * and sleeps through signal interruptions.
 */
#include "platform/linux/linux_platform.h"

#include <cerrno>
#include <ctime>

namespace velmora::linuxos {

LocalTime LinuxClock::localTime() const {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

double LinuxClock::nowDays() const {
    // Local date and time as days since 30 December 1899, with fractions.
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    const std::time_t seconds = ts.tv_sec;
    ::localtime_r(&seconds, &tm);
    const double local = static_cast<double>(ts.tv_sec + tm.tm_gmtoff) + ts.tv_nsec / 1e9;
    // 25569 days lie between 30 December 1899 and 1 January 1970, so local noon on 1 January 1970
    // gives 25569.5.
    return 25569.0 + local / 86400.0;
}

std::int64_t LinuxClock::utcMilliseconds() const {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void LinuxClock::sleepMs(int ms) {
    if (ms <= 0)
        return;
    timespec remaining{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    // nanosleep writes the time still left back into remaining, so each retry after EINTR sleeps
    // only for the rest.
    while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

} // namespace velmora::linuxos
