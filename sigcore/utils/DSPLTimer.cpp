#include "sigcore/utils/DSPLTimer.h"

#include "platform/os/Clock.h"

#include <cmath>
#include <fstream>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#define DSPL_TIMER_HAS_TSC 1
#else
#define DSPL_TIMER_HAS_TSC 0
#endif

namespace DSPL {

namespace {

// Frequencies of 100 MHz or less are implausible for a processor counter.
constexpr double MIN_PLAUSIBLE_MHZ = 100.0;
constexpr std::uint64_t CALIBRATION_NS = 20000000;  // 20 ms

// The process-wide counter: the time-stamp counter when it runs at a
// constant rate, else the steady clock in nanoseconds.
struct CycleCounter {
    bool useTsc = false;
    double clockFreqMHz = 1000.0;
};

#if DSPL_TIMER_HAS_TSC
// The processor states that its time-stamp counter does not change rate
// with the core clock.
bool TscRunsAtConstantRate() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("flags", 0) != 0) continue;
        return (line + ' ').find(" constant_tsc ") != std::string::npos;
    }
    return false;
}

// Time-stamp counter ticks per microsecond, measured against the monotonic
// clock over CALIBRATION_NS and rounded to whole MHz.
double CalibrateTscMHz() {
    const std::uint64_t ns0 = vyx::os::steadyNowNs();
    const std::uint64_t tsc0 = __rdtsc();
    std::uint64_t ns1 = ns0;
    while (ns1 - ns0 < CALIBRATION_NS) ns1 = vyx::os::steadyNowNs();
    const std::uint64_t tsc1 = __rdtsc();
    const double mhz = static_cast<double>(tsc1 - tsc0) * 1000.0 / static_cast<double>(ns1 - ns0);
    return std::round(mhz);
}
#endif

CycleCounter ChooseCounter() {
    CycleCounter counter;
#if DSPL_TIMER_HAS_TSC
    if (TscRunsAtConstantRate()) {
        const double mhz = CalibrateTscMHz();
        if (mhz > MIN_PLAUSIBLE_MHZ) {
            counter.useTsc = true;
            counter.clockFreqMHz = mhz;
        }
    }
#endif
    return counter;
}

const CycleCounter& Counter() {
    static const CycleCounter counter = ChooseCounter();
    return counter;
}

std::uint64_t ReadCounter() {
#if DSPL_TIMER_HAS_TSC
    if (Counter().useTsc) return __rdtsc();
#endif
    return vyx::os::steadyNowNs();
}

}  // namespace

DSPLTimer::DSPLTimer() {
    SetClockFreqMHz();
    m_overhead = MeasOverhead();
}

DSPLTimer::~DSPLTimer() = default;

void DSPLTimer::SetClockFreqMHz() {
    m_clockFreqMHz = Counter().clockFreqMHz;
}

std::uint64_t DSPLTimer::MeasOverhead() {
    std::uint64_t sum = 0;
    for (int i = 0; i < 10; ++i) {
        m_startTime = ReadCounter();
        const std::uint64_t second = ReadCounter();
        sum += second - m_startTime;
        m_startTime = second;
    }
    return sum / 10;
}

std::uint64_t DSPLTimer::StartTimer() {
    m_startTime = ReadCounter();
    return m_startTime;
}

// The interval wraps as an unsigned difference when the counter ran
// backwards; an interval shorter than one read's cost is 0, not a wrap.
std::uint64_t DSPLTimer::Elapsed() const {
    const std::uint64_t raw = m_stopTime - m_startTime;
    return raw >= m_overhead ? raw - m_overhead : 0;
}

std::uint64_t DSPLTimer::GetElapsedTimeInCycle() {
    m_stopTime = ReadCounter();
    return Elapsed();
}

float DSPLTimer::ConvertTimeToUs(std::uint64_t cycles) const {
    return static_cast<float>(static_cast<double>(cycles) / m_clockFreqMHz);
}

float DSPLTimer::GetElapsedTimeInUs() {
    m_stopTime = ReadCounter();
    return ConvertTimeToUs(Elapsed());
}

}  // namespace DSPL
