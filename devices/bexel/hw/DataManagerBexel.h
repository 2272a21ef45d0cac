#pragma once
// The Bexel/Cazmir part of the device manager: the external frequency
// reference (select, clock-generator hand-over and the lock loop on the
// reference-clock sticky flag) and LO1 programming outside a full tune,
// forwarded to the hardware model.  The interface library builds it right
// after the cHWBexel with the exported constructor and deletes it through
// slot 0.  Calls arrive on the client's thread; the lock loop blocks it for
// up to about 5.2 s and relies on the caller not to touch the hardware
// meanwhile.
#include <cstdint>
#include <functional>

#include "devices/common/DataManagerProduct.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {
class RFControlBase;
class cHW;
}  // namespace VYX_API

namespace VYXBexel_API {

class DataManagerBexel : public VYX_API::DataManagerProduct {
 public:
  // Milliseconds of a steady clock.
  using SteadyClockMs = std::function<std::int64_t()>;

  // The lock loop's limits, milliseconds.
  static constexpr std::int64_t kSettlingTimeMs = 200;
  static constexpr std::int64_t kLockTimeoutMs = 5000;
  static constexpr VYX_API::ReturnStatus kReferenceNotLocked = 3009;

  DEVICE_EXPORT DataManagerBexel(VYX_API::RFControlBase& rfControl, VYX_API::cHW& hw);
  /* 0 */ DEVICE_EXPORT ~DataManagerBexel() override;

  // Hz, read back from the LO1 PLL object on LO architecture 1, else from LO1;
  // 0 while the object is absent.
  /* 3 */ double GetLO1Freq() override;
  /* 4 */ void SetLO1Freq(double lo1, double cf, bool flag) override;
  /* 5 */ void SetLO1FreqOnly(double lo1) override;
  // 0, or 3009 when the external reference did not lock (the select stays on).
  /* 6 */ VYX_API::ReturnStatus SetExternalRefEnable(bool enable) override;
  /* 7 */ VYX_API::ReturnStatus GetExternalRefEnable(bool* out) override;
  /* 8 */ std::int64_t GetLastElapsedExtRefLockTimeMilliseconds() override;

  // The lock loop's clock (the process's steady clock unless a test sets one;
  // its 1 ms pauses are RF control's SynchronizedSleep).
  DEVICE_EXPORT void SetSteadyClock(SteadyClockMs clock);

 private:
  // True when the reference locked and stayed locked for the settling time.
  bool RunLockLoop();

  VYX_API::RFControlBase* m_rfControl;
  VYX_API::cHW* m_hw;
  bool m_externalRefEnabled;
  bool m_firstCall;
  std::int64_t m_lastLockTimeMs;
  SteadyClockMs m_clock;
};

}  // namespace VYXBexel_API
