#pragma once
// Timing of the IQ streaming stages: for each of the five stages (first
// stage, I cascade, Q cascade, second mixer and equaliser, file writer) the
// number of executions and the sum and maximum of their times, beside the
// time one processing block lasts.  Each entry is written only by its
// stage's thread; the client's statistics request and the status dump read
// them without a lock, so every value is an atomic word (the values read
// may come from different blocks).

#include <atomic>
#include <cstdint>

#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DEVICE_EXPORT IQStreamStageStats {
 public:
  enum Stage { kStage1 = 0, kStage2I, kStage2Q, kMix2Eq, kFileOut, kStageCount };

  // Zeroes every entry; blockPeriodS: time one processing block lasts, s.
  void Reset(double blockPeriodS);
  // One execution of `stage` that took `us` microseconds (its thread only).
  void Add(int stage, double us);
  // Whole microseconds between two steady-counter readings in nanoseconds.
  static double ElapsedUs(std::uint64_t startNs, std::uint64_t endNs);

  std::int32_t Count(int stage) const { return m_entries[stage].count.load(std::memory_order_relaxed); }
  double SumUs(int stage) const { return m_entries[stage].sumUs.load(std::memory_order_relaxed); }
  double MaxUs(int stage) const { return m_entries[stage].maxUs.load(std::memory_order_relaxed); }
  double AvailableTimeS() const { return m_availableTimeS.load(std::memory_order_relaxed); }
  // Average time of a stage (0 without executions), us.
  double AverageUs(int stage) const;
  // Average and maximum time of a stage in percent of periodS, the time one
  // block lasts (0 without executions or without a period).
  double AverageLoad(int stage, double periodS) const;
  double MaximumLoad(int stage, double periodS) const;

 private:
  struct Entry {
    std::atomic<std::int32_t> count{0};
    std::atomic<double> sumUs{0.0};
    std::atomic<double> maxUs{0.0};
  };
  Entry m_entries[kStageCount];
  std::atomic<double> m_availableTimeS{0.0};
};

}  // namespace VYX_API
