#pragma once
// The Orlin part of the device manager: the external frequency reference
// (select, the ADF4001's hand-over, the wait for the reference-clock lock and
// the settles), LO1 read and programmed outside a full tune, and, once the
// calibration data is loaded, the band plan of the hardware model chosen from
// the format of the RF path gain table and the "/spur2340fix" switch of the
// process command line.
//
// The interface library builds it right after the cHWOrlin and the
// cCalibrationOrlin with the exported constructor and deletes it through
// slot 0; GetProductData runs once per connection in the post-connect
// set-up.  Calls come from the device manager's threads, one at a time; no
// lock of its own.  The lock wait blocks the caller for up to 5 s plus the
// 100 ms settle, the switch back to the internal reference for 3 s (both
// settles are RF control's SynchronizedSleep).
#include <cstdint>
#include <functional>

#include "devices/common/DataManagerProduct.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {
class CalibrationBase;
class RFControlBase;
class cHW;
}  // namespace VYX_API

namespace VYXOrlin_API {

class cHWOrlin;

class DataManagerOrlin : public VYX_API::DataManagerProduct {
 public:
  // Milliseconds of a steady clock.
  using SteadyClockMs = std::function<std::int64_t()>;

  // The one command-line switch read here: keep the 13-row band plan with
  // calibration data stored in the legacy format.
  static constexpr const char* kSpurFixSwitch = "/spur2340fix";
  // Milliseconds: the longest wait for the external reference's lock, the
  // settle after it locked, the settle of the internal reference.
  static constexpr std::int64_t kLockTimeoutMs = 5000;
  static constexpr unsigned kLockedSettleMs = 100;
  static constexpr unsigned kInternalSettleMs = 3000;
  static constexpr VYX_API::ReturnStatus kReferenceNotLocked = 3009;
  // The auxiliary frequency the LO1 objects take with a frequency (Hz).
  static constexpr double kLO1AuxiliaryHz = 1e6;

  // None of the references is owned.  Reads the process command line.
  DEVICE_EXPORT DataManagerOrlin(VYX_API::RFControlBase& rfControl, VYX_API::cHW& hw,
                                 VYX_API::CalibrationBase& calibration);
  /* 0 */ DEVICE_EXPORT ~DataManagerOrlin() override;

  // The band plan that fits the RF path gain table's format, the IF-path
  // step against it, the plan flag of the two normalisation tables and the
  // LO RF output flag of the calibration engine.
  /* 1 */ void GetProductData() override;
  // Writes false (a reset on error is never allowed); 0.
  /* 2 */ VYX_API::ReturnStatus AllowResetOnError(bool* out) override;
  // Hz read back from LO1; 0 while there is none.
  /* 3 */ double GetLO1Freq() override;
  /* 5 */ void SetLO1FreqOnly(double lo1) override;
  // 0, or 3009 when the external reference did not lock within 5 s (the
  // select stays on and slot 7 reports it on).
  /* 6 */ VYX_API::ReturnStatus SetExternalRefEnable(bool enable) override;
  // The value last passed to slot 6; 0.
  /* 7 */ VYX_API::ReturnStatus GetExternalRefEnable(bool* out) override;
  // Milliseconds the last lock wait took.
  /* 8 */ std::int64_t GetLastElapsedExtRefLockTimeMilliseconds() override;

  // The lock wait's clock (the process's steady clock unless a test sets
  // one; null restores it).  The wait polls back to back, so the deadline is
  // this clock's alone: a test's clock that moves on each reading ends it.
  DEVICE_EXPORT void SetSteadyClock(SteadyClockMs clock);

 private:
  // Polls the reference-clock lock until it reads locked or the time-out
  // has passed on the clock; true when it locked.
  bool WaitForReferenceLock();

  VYX_API::RFControlBase* m_rfControl;
  VYX_API::cHW* m_hw;
  cHWOrlin* m_orlinHw;  // m_hw as the Orlin model; null for another model
  VYX_API::CalibrationBase* m_calibration;
  bool m_spurFixSwitch;
  bool m_externalRefEnabled;
  bool m_firstCall;
  std::int64_t m_lastLockTimeMs;
  SteadyClockMs m_clock;
};

}  // namespace VYXOrlin_API
