/*
 * Keeps a time as signed seconds plus a nanosecond part below one second and builds arithmetic and
 * ordering on that form. Set carries surplus nanoseconds into the seconds, and both the
 * two-argument constructor and addition go through it. Subtraction borrows by itself, after a
 * right operand later than the left has been reported and answered with zero. The orderings all
 * derive from less-than, which compares the seconds first and the nanoseconds on a tie.
 */
#include "hostutil/VYXTime.h"

#include "hostutil/ProgrammingError.h"

namespace VYX_API
{
namespace
{
// Seconds arithmetic wraps instead of overflowing: the sum is formed in
// unsigned arithmetic, whose conversion back to int64 is modular.
int64_t AddSeconds(int64_t a, uint64_t b)
{
    return static_cast<int64_t>(static_cast<uint64_t>(a) + b);
}
}

VYXTime::VYXTime() : _timeInSec(0), _timeInNsec(0) {}

VYXTime::VYXTime(int64_t seconds, uint64_t nanoseconds) : _timeInSec(0), _timeInNsec(0)
{
    Set(seconds, nanoseconds);
}

VYXTime::VYXTime(const VYXTime& other) = default;
VYXTime::VYXTime(VYXTime&& other) noexcept = default;
VYXTime& VYXTime::operator=(const VYXTime& other) = default;
VYXTime& VYXTime::operator=(VYXTime&& other) noexcept = default;
VYXTime::~VYXTime() = default;

void VYXTime::Set(int64_t seconds, uint64_t nanoseconds)
{
    _timeInSec = seconds;
    _timeInNsec = nanoseconds;
    if (_timeInNsec >= NSEC_IN_1SEC)
    {
        // The carry has to be taken before the remainder overwrites the count: Set(1, 2500000000)
        // stores 3 s and 500000000 ns.
        _timeInSec = AddSeconds(_timeInSec, _timeInNsec / NSEC_IN_1SEC);
        _timeInNsec %= NSEC_IN_1SEC;
    }
}

void VYXTime::Get(int64_t& seconds, uint64_t& nanoseconds) const
{
    seconds = _timeInSec;
    nanoseconds = _timeInNsec;
}

VYXTime VYXTime::operator+(const VYXTime& other) const
{
    VYXTime sum(*this);
    sum += other;
    return sum;
}

VYXTime& VYXTime::operator+=(const VYXTime& other)
{
    // Working on copies leaves the right operand unchanged when its surplus is carried.
    uint64_t otherNsec = other._timeInNsec;
    int64_t otherSec = other._timeInSec;
    if (otherNsec >= NSEC_IN_1SEC)
    {
        // Only a derived class can hold such a value; carry it as Set does.
        ReportProgrammingError("VYXTime::operator+", "right operand has 1e9 nanoseconds or more");
        otherSec = AddSeconds(otherSec, otherNsec / NSEC_IN_1SEC);
        otherNsec %= NSEC_IN_1SEC;
    }
    // Both parts are below 1e9 here, so their sum cannot overflow.
    Set(AddSeconds(_timeInSec, static_cast<uint64_t>(otherSec)), _timeInNsec + otherNsec);
    return *this;
}

VYXTime VYXTime::operator-(const VYXTime& other) const
{
    VYXTime diff(*this);
    diff -= other;
    return diff;
}

VYXTime& VYXTime::operator-=(const VYXTime& other)
{
    // The constructor carries any surplus, so the comparison and the borrow below work on a
    // nanosecond part under 1e9.
    VYXTime right(other._timeInSec, other._timeInNsec);
    if (other._timeInNsec >= NSEC_IN_1SEC)
    {
        ReportProgrammingError("VYXTime::operator-", "right operand has 1e9 nanoseconds or more");
    }
    if (*this < right)
    {
        ReportProgrammingError("VYXTime::operator-", "left operand is earlier than the right one");
        _timeInSec = 0;
        _timeInNsec = 0;
        return *this;
    }
    // 5 s 200000000 ns minus 3 s 700000000 ns borrows one second and gives 1 s 500000000 ns.
    const uint64_t borrow = (_timeInNsec < right._timeInNsec) ? 1 : 0;
    // left >= right, so the seconds difference fits; it is formed unsigned.
    _timeInSec = static_cast<int64_t>(static_cast<uint64_t>(_timeInSec) -
                                      static_cast<uint64_t>(right._timeInSec) - borrow);
    // The borrowed second is added before the subtraction, so the unsigned value does not drop
    // below zero on the way.
    _timeInNsec = _timeInNsec + borrow * NSEC_IN_1SEC - right._timeInNsec;
    return *this;
}

double VYXTime::operator/(const VYXTime& other) const
{
    // Both counts are formed in unsigned 64-bit arithmetic, and the division is done in floating
    // point, so a zero divisor gives infinity or NaN instead of trapping.
    const uint64_t num = static_cast<uint64_t>(_timeInSec) * NSEC_IN_1SEC + _timeInNsec;
    const uint64_t den = static_cast<uint64_t>(other._timeInSec) * NSEC_IN_1SEC + other._timeInNsec;
    return static_cast<double>(num) / static_cast<double>(den);
}

bool VYXTime::operator==(const VYXTime& other) const
{
    return _timeInSec == other._timeInSec && _timeInNsec == other._timeInNsec;
}

bool VYXTime::operator!=(const VYXTime& other) const { return !(*this == other); }

bool VYXTime::operator<(const VYXTime& other) const
{
    if (_timeInSec != other._timeInSec)
    {
        return _timeInSec < other._timeInSec;
    }
    return _timeInNsec < other._timeInNsec;
}

bool VYXTime::operator<=(const VYXTime& other) const { return !(other < *this); }
bool VYXTime::operator>(const VYXTime& other) const { return other < *this; }
bool VYXTime::operator>=(const VYXTime& other) const { return !(*this < other); }
}
