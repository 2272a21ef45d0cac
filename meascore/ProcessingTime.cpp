/*
 * Keeps a running sum, count and last value of durations, and forms the average only on request,
 * so no stored quotient can go stale.
 */
#include "meascore/ProcessingTime.h"

namespace DSPL {

void ProcessingTime::Add(double t) {
    ++m_count;
    m_totalTime += t;
    m_previousTime = t;
}

void ProcessingTime::Set(double t) {
    m_totalTime = t;
    m_previousTime = t;
    m_count = 1;
}

double ProcessingTime::AverageTime() const {
    return m_count < 1 ? 0.0 : m_totalTime / static_cast<double>(m_count);
}

void ProcessingTime::Clear() {
    m_totalTime = 0.0;
    m_previousTime = 0.0;
    m_count = 0;
}

}  // namespace DSPL
