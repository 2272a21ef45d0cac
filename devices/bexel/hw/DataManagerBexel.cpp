/*
 * Switches the instrument between internal and external frequency reference and passes LO1
 * requests on to the hardware model. A reference change sets the select, then the clock generator,
 * and then blocks in RunLockLoop, which polls the sticky flag through RF control. The loop leaves
 * its duration in m_lastLockTimeMs, which the elapsed-time getter reports.
 */
#include "devices/bexel/hw/DataManagerBexel.h"

#include <utility>

#include "api/hardware/RFControlBase.h"
#include "api/hardware/iCGen.h"
#include "api/hardware/iLO.h"
#include "devices/common/SteadyClockMs.h"
#include "devices/common/cHW.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"

namespace VYXBexel_API {

// Only the addresses are stored, so both objects must outlive this one; no hardware is touched
// here.
DataManagerBexel::DataManagerBexel(VYX_API::RFControlBase& rfControl, VYX_API::cHW& hw)
    : m_rfControl(&rfControl),
      m_hw(&hw),
      m_externalRefEnabled(false),
      m_firstCall(true),
      m_lastLockTimeMs(0),
      m_clock(VYX_API::SteadyClockMs) {}

DataManagerBexel::~DataManagerBexel() = default;

// An empty function restores the default, so the lock loop can call m_clock without a check.
void DataManagerBexel::SetSteadyClock(SteadyClockMs clock) { m_clock = clock ? std::move(clock) : VYX_API::SteadyClockMs; }

double DataManagerBexel::GetLO1Freq() {
  VYX_API::iLO* lo = m_rfControl->GetLOArchitecture() == 1 ? m_rfControl->GetLO1Pll() : m_rfControl->GetLO1();
  return lo != nullptr ? lo->GetLOFreq() : 0.0;
}

void DataManagerBexel::SetLO1Freq(double lo1, double cf, bool flag) { (void)m_hw->SetLO1Freq(lo1, cf, flag); }

void DataManagerBexel::SetLO1FreqOnly(double lo1) { (void)m_hw->SetLO1Freq(lo1); }

VYX_API::ReturnStatus DataManagerBexel::SetExternalRefEnable(bool enable) {
  VYX_API::LogIfSet(VYX_API::LOG_TRACE | VYX_API::LOG_SETTINGS, "-DataManagerBexel::SetExternalRefEnable(%d)",
                    enable ? 1 : 0);
  VYX_API::RFControlBase& rf = *m_rfControl;
  // The first call goes through even when the select already matches, so the clock generator is
  // set and a lock attempted at least once.
  if (!m_firstCall && enable == rf.GetExtRefSelect()) return VYX_API::noError;

  rf.SetExtRefSelect(enable);
  VYX_API::iCGen* clockGenerator = rf.GetClockGenerator();
  VYX_API::ReturnStatus status = VYX_API::noError;
  if (enable) {
    (void)rf.RefClkLockedSticky();  // clears the flag raised by the change
    rf.SetExtRefSelect(true);
    if (clockGenerator != nullptr) clockGenerator->EnableExternalReference();
    VYX_API::LogIfSet(VYX_API::LOG_REFOSC, "SetExternalRefEnable: Locking to external reference...");
    if (!RunLockLoop()) {
      status = kReferenceNotLocked;
      VYX_API::LogIfSet(
          VYX_API::LOG_REFOSC,
          "SetExternalRefEnable: Failed to lock to external reference, will relock to internal reference");
    }
  } else {
    if (clockGenerator != nullptr) clockGenerator->DisableExternalReference();
    VYX_API::LogIfSet(VYX_API::LOG_REFOSC, "SetExternalRefEnable: Locking to internal reference...");
    (void)RunLockLoop();
  }
  m_firstCall = false;
  // Keeps the requested setting, even when the lock failed and 3009 is returned.
  m_externalRefEnabled = enable;
  return status;
}

// Works in two stages: poll until the flag reads false, which means locked, then wait out the
// settling time and read it again. With a first lock at 30 ms, the second reading comes at about
// 230 ms.
bool DataManagerBexel::RunLockLoop() {
  VYX_API::RFControlBase& rf = *m_rfControl;
  const std::int64_t start = m_clock();
  VYX_API::LogIfSet(VYX_API::LOG_REFOSC, "SetExternalRefEnable: Entering ext lock loop");
  bool locked = false;
  for (;;) {
    const bool firstLock = !rf.RefClkLockedSticky();
    VYX_API::LogIfSet(VYX_API::LOG_REFOSC, "SetExternalRefEnable: firstLock = %d", firstLock ? 1 : 0);
    rf.SynchronizedSleep(1);
    if (firstLock) {
      const std::int64_t firstLockTime = m_clock() - start;
      VYX_API::LogIfSet(VYX_API::LOG_REFOSC, "SetExternalRefEnable: firstLockTime = %d ms.",
                        static_cast<int>(firstLockTime));
      for (;;) {
        const std::int64_t settled = m_clock() - start - firstLockTime;
        if (settled >= kSettlingTimeMs) break;
        rf.SynchronizedSleep(1);
        const std::int64_t now = m_clock() - start;
        VYX_API::LogIfSet(VYX_API::LOG_REFOSC, "SetExternalRefEnable: settlingTime = %d ms. Have waited for %d ms.",
                          static_cast<int>(now - firstLockTime), static_cast<int>(now));
      }
      // Because the flag is sticky, this one reading also reveals a loss of lock during the wait;
      // the outer loop then starts over.
      locked = !rf.RefClkLockedSticky();
      VYX_API::LogIfSet(VYX_API::LOG_REFOSC, "SetExternalRefEnable: locked = %d", locked ? 1 : 0);
    }
    const std::int64_t elapsed = m_clock() - start;
    VYX_API::LogIfSet(VYX_API::LOG_REFOSC, "SetExternalRefEnable: msElapsed = %d ms.", static_cast<int>(elapsed));
    // The limit is tested only after a whole pass, so a first lock at 4,990 ms still gets its 200
    // ms and the loop ends near 5,190 ms.
    if (locked || elapsed >= kLockTimeoutMs) break;
  }
  // Stored on failure too, when it is at least 5,000 ms.
  m_lastLockTimeMs = m_clock() - start;
  return locked;
}

VYX_API::ReturnStatus DataManagerBexel::GetExternalRefEnable(bool* out) {
  if (out != nullptr) *out = m_externalRefEnabled;
  VYX_API::LogIfSet(VYX_API::LOG_TRACE, "-DataManagerBexel::GetExternalRefEnable()=%d", m_externalRefEnabled ? 1 : 0);
  return VYX_API::noError;
}

std::int64_t DataManagerBexel::GetLastElapsedExtRefLockTimeMilliseconds() { return m_lastLockTimeMs; }

}  // namespace VYXBexel_API
