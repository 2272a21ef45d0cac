/*
 * Keeps a running count, sum and maximum per stage from the times given to Add, and works out
 * averages and percentages of a block period only when asked.
 */
#include "api/consumers/IQStreamStageStats.h"

namespace VYX_API {

void IQStreamStageStats::Reset(double blockPeriodS) {
  for (Entry& e : m_entries) {
    e.count.store(0, std::memory_order_relaxed);
    e.sumUs.store(0.0, std::memory_order_relaxed);
    e.maxUs.store(0.0, std::memory_order_relaxed);
  }
  m_availableTimeS.store(blockPeriodS, std::memory_order_relaxed);
}

void IQStreamStageStats::Add(int stage, double us) {
  if (stage < 0 || stage >= kStageCount) return;
  Entry& e = m_entries[stage];
  // One writer per entry: plain read-modify-write of each word is enough.
  e.count.store(e.count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  e.sumUs.store(e.sumUs.load(std::memory_order_relaxed) + us, std::memory_order_relaxed);
  if (us > e.maxUs.load(std::memory_order_relaxed)) e.maxUs.store(us, std::memory_order_relaxed);
}

double IQStreamStageStats::ElapsedUs(std::uint64_t startNs, std::uint64_t endNs) {
  // Equal or reversed readings give 0; the unsigned difference would otherwise wrap to a huge
  // time.
  if (endNs <= startNs) return 0.0;
  return static_cast<double>((endNs - startNs) / 1000u);
}

double IQStreamStageStats::AverageUs(int stage) const {
  // Read once, so that the zero test and the divisor agree even if Reset runs in between.
  const std::int32_t n = Count(stage);
  return n > 0 ? SumUs(stage) / n : 0.0;
}

double IQStreamStageStats::AverageLoad(int stage, double periodS) const {
  const double periodUs = periodS * 1e6;
  // An average of 250 us in a period of 0.001 s (1,000 us) gives 25.
  return periodUs > 0.0 ? AverageUs(stage) / periodUs * 100.0 : 0.0;
}

double IQStreamStageStats::MaximumLoad(int stage, double periodS) const {
  const double periodUs = periodS * 1e6;
  return periodUs > 0.0 ? MaxUs(stage) / periodUs * 100.0 : 0.0;
}

}  // namespace VYX_API
