/*
 * Turns two microsecond times into a short bracketed difference, choosing the unit from a ladder
 * of upper limits where the first match wins.
 */
#include "hostutil/LogInterval.h"

#include <cstdio>

namespace VYX_API {

void LogInterval::format(std::uint64_t lineUs, std::uint64_t lastLineUs, char* out, std::size_t size) {
    if (!out || size == 0) return;
    if (lastLineUs > lineUs) {
        // Lines of several threads or processes entered out of order.
        const double ms = -static_cast<double>(lastLineUs - lineUs) * 0.001;
        std::snprintf(out, size, "[%7.3fms]", ms);
        return;
    }
    // Cannot wrap, as the negative case has returned. With lastLineUs 0, a present-day time gives
    // more than 365 days and so "[+interval]".
    const std::uint64_t d = lineUs - lastLineUs;
    if (d < 1000ull)
        std::snprintf(out, size, "[  0.%03dms]", static_cast<int>(d));
    else if (d < 1000000ull)
        std::snprintf(out, size, "[%7.3fms]", static_cast<double>(d) * 0.001);
    else if (d < 120000000ull)
        std::snprintf(out, size, "[%7.3fs ]", static_cast<double>(d) * 1e-6);
    else if (d < 3600000000ull)
        std::snprintf(out, size, "[%7.3fm ]", static_cast<double>(d) / 6e7);
    else if (d < 86400000000ull)
        std::snprintf(out, size, "[%7.3fh ]", static_cast<double>(d) / 3.6e9);
    else if (d < 31536000000000ull)
        std::snprintf(out, size, "[%7.3fd ]", static_cast<double>(d) / 8.64e10);
    else
        std::snprintf(out, size, "[+interval]");
}

}  // namespace VYX_API
