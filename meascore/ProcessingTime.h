#pragma once
// Accumulator of measured durations under a label: the caller times an
// operation by its own means and hands each duration to Add; the object
// keeps the total, the last value and the count and answers the average.
// The unit is the caller's.  Plain value type, no locking.
#include <cstdint>

#include "meascore/MeasCoreExport.h"

namespace DSPL {

class MEASCORE_EXPORT ProcessingTime {
public:
    // No label, zero totals.
    ProcessingTime() = default;
    ProcessingTime(const ProcessingTime&) = default;
    ProcessingTime& operator=(const ProcessingTime&) = default;
    ProcessingTime(ProcessingTime&&) = default;
    ProcessingTime& operator=(ProcessingTime&&) = default;

    // The label is the caller's zero-terminated text, kept by pointer (not
    // copied, not freed): it must outlive the object's use of it.
    void Message(const char* message) { m_message = message; }
    const char* Message() const { return m_message; }

    // One more duration.
    void Add(double t);
    // Restarts the accumulation with one duration.
    void Set(double t);

    double TotalTime() const { return m_totalTime; }
    double PreviousTime() const { return m_previousTime; }
    std::int64_t Count() const { return m_count; }
    // Total / count; 0 before the first duration.
    double AverageTime() const;

    // Totals and count to zero; the label stays.
    void Clear();

private:
    const char* m_message = nullptr;
    double m_totalTime = 0.0;
    double m_previousTime = 0.0;
    std::int64_t m_count = 0;
};

}  // namespace DSPL
