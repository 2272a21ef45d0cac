#pragma once
// A time with nanosecond resolution kept as whole seconds and nanoseconds, so
// that times far from the epoch keep their full resolution.  Used as an
// absolute time (seconds since 1970-01-01 UTC) or as a duration.  Every
// operation keeps the nanoseconds below NSEC_IN_1SEC.

#include "hostutil/HostUtilExport.h"

#include <cstdint>

namespace VYX_API
{
class HOSTUTIL_EXPORT VYXTime
{
public:
    static constexpr uint64_t NSEC_IN_1SEC = 1000000000ULL;

    VYXTime();
    // Stores both and carries whole seconds out of the nanoseconds.
    VYXTime(int64_t seconds, uint64_t nanoseconds);
    VYXTime(const VYXTime& other);
    VYXTime(VYXTime&& other) noexcept;
    VYXTime& operator=(const VYXTime& other);
    VYXTime& operator=(VYXTime&& other) noexcept;
    virtual ~VYXTime();

    void Set(int64_t seconds, uint64_t nanoseconds);
    void Get(int64_t& seconds, uint64_t& nanoseconds) const;

    VYXTime operator+(const VYXTime& other) const;
    VYXTime& operator+=(const VYXTime& other);
    // The difference is never negative: a right operand later than the left
    // one is a programming error, reported, and the result is 0 s, 0 ns.
    VYXTime operator-(const VYXTime& other) const;
    VYXTime& operator-=(const VYXTime& other);
    // Ratio of the two times, each taken as an unsigned count of nanoseconds.
    double operator/(const VYXTime& other) const;

    bool operator==(const VYXTime& other) const;
    bool operator!=(const VYXTime& other) const;
    bool operator<(const VYXTime& other) const;
    bool operator<=(const VYXTime& other) const;
    bool operator>(const VYXTime& other) const;
    bool operator>=(const VYXTime& other) const;

protected:
    int64_t _timeInSec;
    uint64_t _timeInNsec;
};
}
