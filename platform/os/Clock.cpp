#include "platform/os/Clock.h"

#include <cerrno>
#include <time.h>

namespace vyx::os {

std::uint64_t steadyNowNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(ts.tv_nsec);
}

std::uint64_t wallNowUs() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000ull + static_cast<std::uint64_t>(ts.tv_nsec) / 1000u;
}

int localTime(std::int64_t seconds, std::tm& out) {
    const time_t t = static_cast<time_t>(seconds);
    if (static_cast<std::int64_t>(t) != seconds) return EOVERFLOW;
    errno = 0;
    if (::localtime_r(&t, &out) == nullptr) return errno ? errno : EOVERFLOW;
    return 0;
}

}  // namespace vyx::os
