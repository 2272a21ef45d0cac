#include "platform/os/Clock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <time.h>
#include <unistd.h>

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

namespace {

// The process's start on the steady counter: the kernel's start time (clock
// ticks after boot, field 22 of /proc/self/stat) or, where that cannot be
// read, the moment this library was loaded.
std::uint64_t ProcessStartNs() {
    std::uint64_t startNs = steadyNowNs();
    if (FILE* f = std::fopen("/proc/self/stat", "r")) {
        char line[1024] = {};
        const std::size_t n = std::fread(line, 1, sizeof line - 1, f);
        std::fclose(f);
        line[n] = '\0';
        // The command name (field 2) may hold blanks and parentheses: count from its end.
        const char* p = std::strrchr(line, ')');
        unsigned long long ticks = 0;
        int field = 2;
        while (p != nullptr && *p != '\0' && field < 22) {
            p = std::strchr(p + 1, ' ');
            if (p != nullptr) ++field;
        }
        const long hz = ::sysconf(_SC_CLK_TCK);
        if (p != nullptr && hz > 0 && std::sscanf(p + 1, "%llu", &ticks) == 1) {
            const std::uint64_t kernelNs = static_cast<std::uint64_t>(ticks) * (1000000000ull / static_cast<std::uint64_t>(hz));
            if (kernelNs <= startNs) startNs = kernelNs;
        }
    }
    return startNs;
}

const std::uint64_t g_processStartNs = ProcessStartNs();

}  // namespace

std::uint64_t processElapsedMs() { return (steadyNowNs() - g_processStartNs) / 1000000u; }

int localTime(std::int64_t seconds, std::tm& out) {
    const time_t t = static_cast<time_t>(seconds);
    if (static_cast<std::int64_t>(t) != seconds) return EOVERFLOW;
    errno = 0;
    if (::localtime_r(&t, &out) == nullptr) return errno ? errno : EOVERFLOW;
    return 0;
}

}  // namespace vyx::os
