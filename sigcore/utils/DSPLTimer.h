#pragma once
// Short-interval timer of the processing steps.  It reads a process-wide
// cycle counter, corrects every interval by the measured cost of one read,
// and converts cycles to microseconds with the counter's frequency.
//
// The counter is the processor's time-stamp counter where it runs at a
// constant rate (x86 with the constant_tsc feature); its frequency is
// measured once per process against the steady (monotonic) clock of
// platform/os, a 20 ms busy wait at the first construction, and kept in
// whole MHz.  Elsewhere the counter is that steady clock itself in
// nanoseconds, 1000 "MHz".
#include "sigcore/SigCoreExport.h"

#include <cstdint>

namespace DSPL {

class SIGCORE_EXPORT DSPLTimer {
public:
    DSPLTimer();
    DSPLTimer(const DSPLTimer&) = default;
    DSPLTimer& operator=(const DSPLTimer&) = default;
    virtual ~DSPLTimer();

    double GetClockFreqMHz() const { return m_clockFreqMHz; }
    // Reads the counter into the start value and returns it.
    std::uint64_t StartTimer();
    // Cycles since the last StartTimer, less the cost of one read (0 when
    // the interval is shorter than that cost).
    std::uint64_t GetElapsedTimeInCycle();
    // cycles / clock MHz, in double, rounded to float.
    float ConvertTimeToUs(std::uint64_t cycles) const;
    // GetElapsedTimeInCycle in microseconds.
    float GetElapsedTimeInUs();

private:
    void SetClockFreqMHz();
    std::uint64_t MeasOverhead();
    std::uint64_t Elapsed() const;

    double m_clockFreqMHz = 0.0;
    std::uint64_t m_overhead = 0;
    std::uint64_t m_startTime = 0;
    std::uint64_t m_stopTime = 0;
};

}  // namespace DSPL
