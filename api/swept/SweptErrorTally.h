#pragma once
// The acquire thread's log of failed acquisitions.  A failure that comes
// again and again (a removed instrument fails every point, thousands of times
// a second) would fill the shared log that every process of the user reads,
// so a run logs the first failure of a kind in full and only counts the
// failures of the same status that follow; the count is logged when another
// status fails or the run ends.  The sweep goes on either way.
//
// Used by one thread (the acquire thread); not thread-safe.
#include <cstdint>

#include "api/manager/ReturnStatus.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DEVICE_EXPORT SweptErrorTally {
 public:
  // One failed acquisition at the point index (frequency in Hz); text: the
  // status text (a static string of the status table).
  void Report(ReturnStatus status, double frequencyHz, std::uint32_t index, const char* text);
  // The run ended: logs the repeats not yet logged and starts afresh.
  void EndRun();

 private:
  void LogRepeats();

  ReturnStatus m_status = noError;  // the status last logged in full (0: none)
  const char* m_text = "";
  std::uint32_t m_repeats = 0;  // failures of m_status since it was logged
};

}  // namespace VYX_API
