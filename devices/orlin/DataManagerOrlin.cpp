/*
 * Fits the hardware model's band plan to the loaded gain table and moves the instrument between
 * its internal and external frequency reference. GetProductData combines the command-line flag
 * read at construction with the format of the table, so the calibration constants have to be
 * loaded before it runs. SetExternalRefEnable drives the select and the clock generator, then
 * either polls for lock through WaitForReferenceLock or waits out a fixed settle. The first-call
 * flag and the last requested state are shared between calls and decide which of these waits are
 * needed.
 */
#include "devices/orlin/DataManagerOrlin.h"

#include <utility>

#include "api/hardware/RFControlBase.h"
#include "api/hardware/iCGen.h"
#include "api/hardware/iLO.h"
#include "devices/common/CalibrationBase.h"
#include "devices/common/CalibrationBaseConstants.h"
#include "devices/common/SteadyClockMs.h"
#include "devices/common/iRFPathGainCalibConstant.h"
#include "devices/orlin/cHWOrlin.h"
#include "devices/orlin/calibration/CalibrationConstantsOrlin.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"
#include "platform/os/CommandLine.h"

namespace VYXOrlin_API {

DataManagerOrlin::DataManagerOrlin(VYX_API::RFControlBase& rfControl, VYX_API::cHW& hw,
                                   VYX_API::CalibrationBase& calibration)
    : m_rfControl(&rfControl),
      m_hw(&hw),
      m_orlinHw(dynamic_cast<cHWOrlin*>(&hw)),
      m_calibration(&calibration),
      m_spurFixSwitch(false),
      m_externalRefEnabled(false),
      m_firstCall(true),
      m_lastLockTimeMs(0),
      m_clock(VYX_API::SteadyClockMs) {
  // Whole argument, letter case as given.
  m_spurFixSwitch = vyx::os::hasCommandLineArgument(kSpurFixSwitch);
}

DataManagerOrlin::~DataManagerOrlin() = default;

void DataManagerOrlin::SetSteadyClock(SteadyClockMs clock) {
  // An empty std::function would throw when called, so a null clock is replaced here and the lock
  // wait can call m_clock without a test.
  m_clock = clock ? std::move(clock) : VYX_API::SteadyClockMs;
}

// ------------------------------------------------------------ the band plan

void DataManagerOrlin::GetProductData() {
  VYX_API::CalibrationBaseConstants* constants = m_calibration->GetCalibrationConstants();
  if (constants == nullptr) return;
  DSPL::iRFPathGainCalibConstant* gainTable = constants->GetRFPathGainConstant();
  // Null for constants of another type: the band plan is still chosen below, and just the flags
  // kept in the Orlin constants are skipped.
  auto* orlinConstants = dynamic_cast<CalibrationConstantsOrlin*>(constants);

  const bool loaded = gainTable != nullptr && gainTable->IsLoaded();
  // Another hardware model counts as an early board, which leaves the LO RF output flag false at
  // the end.
  const bool lateBoard = m_orlinHw != nullptr && m_orlinHw->IsPCBRevisionAbove6();
  const bool legacy = gainTable != nullptr && gainTable->IsLegacyFormat();

  bool legacyPlan = false;
  if (loaded && legacy) {
    // The table's IF-path step was measured with the 16-row plan: it is taken
    // with that plan in either case.
    m_hw->SelectSpurFixBandPlan();
    (void)gainTable->UpdateLowIFPathDelta();
    // With the switch, legacyPlan stays false although the table is legacy, so the normalisation
    // tables below follow the plan really in force and not the table's format.
    if (m_spurFixSwitch) {
      // The 13-row plan stays, and the table no longer matches it.
      m_hw->SelectDefaultBandPlan();
      if (orlinConstants != nullptr) orlinConstants->MarkRFPathGainBandPlanMismatch();
    } else {
      legacyPlan = true;
    }
  }
  // Written on each run, false included, so that a flag set for an earlier legacy table does not
  // outlive it.
  if (orlinConstants != nullptr) {
    orlinConstants->GetRFPathGainNormCalibConstant().SetLegacyBandPlan(legacyPlan);
    orlinConstants->GetIFChanRespNormCalibConstant().SetAltFreqPlan(legacyPlan);
  }
  m_calibration->SetLoRfOutputAll(loaded && lateBoard);
}

// ------------------------------------------------------------ small slots

VYX_API::ReturnStatus DataManagerOrlin::AllowResetOnError(bool* out) {
  if (out != nullptr) *out = false;
  return VYX_API::noError;
}

double DataManagerOrlin::GetLO1Freq() {
  VYX_API::iLO* lo1 = m_rfControl->GetLO1();
  return lo1 != nullptr ? lo1->GetLOFreq() : 0.0;
}

void DataManagerOrlin::SetLO1FreqOnly(double lo1) {
  if (VYX_API::iLO* lo = m_rfControl->GetLO1()) lo->SetLOFreq(lo1, kLO1AuxiliaryHz, true);
  // No board of the series carries an LO1 PLL today; one that does follows LO1.
  if (VYX_API::iLO* pll = m_rfControl->GetLO1Pll()) pll->SetLOFreq(lo1, kLO1AuxiliaryHz, true);
}

VYX_API::ReturnStatus DataManagerOrlin::GetExternalRefEnable(bool* out) {
  if (out != nullptr) *out = m_externalRefEnabled;
  VYX_API::LogIfSet(VYX_API::LOG_TRACE, "-DataManagerOrlin::GetExternalRefEnable()=%d", m_externalRefEnabled ? 1 : 0);
  return VYX_API::noError;
}

std::int64_t DataManagerOrlin::GetLastElapsedExtRefLockTimeMilliseconds() { return m_lastLockTimeMs; }

// ------------------------------------------------------------ the frequency reference

VYX_API::ReturnStatus DataManagerOrlin::SetExternalRefEnable(bool enable) {
  VYX_API::LogIfSet(VYX_API::LOG_TRACE | VYX_API::LOG_SETTINGS, "-DataManagerOrlin::SetExternalRefEnable(%d)",
                    enable ? 1 : 0);
  VYX_API::RFControlBase& rf = *m_rfControl;
  // The select held by RF control is compared, not m_externalRefEnabled. The first call always
  // goes through, so the hardware is programmed once even if the select already agrees.
  if (!m_firstCall && rf.GetExtRefSelect() == enable) return VYX_API::noError;

  rf.SetExtRefSelect(enable);
  VYX_API::iCGen* clockGenerator = rf.GetClockGenerator();
  VYX_API::ReturnStatus status = VYX_API::noError;
  if (enable) {
    if (clockGenerator != nullptr) clockGenerator->EnableExternalReference();
    // The short settle follows a lock only; after a time-out the error is returned without a
    // further delay.
    if (WaitForReferenceLock()) {
      rf.SynchronizedSleep(kLockedSettleMs);
    } else {
      status = kReferenceNotLocked;
    }
  } else {
    if (clockGenerator != nullptr) clockGenerator->DisableExternalReference();
    // At connect nobody knows which reference the instrument ran on before.
    if (m_firstCall || m_externalRefEnabled) {
      VYX_API::LogIfSet(VYX_API::LOG_TRACE, "Delay 3 seconds for internal reference to settle");
      rf.SynchronizedSleep(kInternalSettleMs);
    }
  }
  m_firstCall = false;
  // Also after a failed lock: the select stays external.
  m_externalRefEnabled = enable;
  return status;
}

bool DataManagerOrlin::WaitForReferenceLock() {
  VYX_API::RFControlBase& rf = *m_rfControl;
  const std::int64_t start = m_clock();
  bool locked = false;
  std::int64_t elapsed = 0;
  // Back to back: each reading is a USB round trip of its own.
  do {
    // Read before the time is checked, so there is at least one reading and a late lock still
    // counts: unlocked at 4990 ms, one more reading is made, and if that one ends locked at 5020
    // ms the result is true.
    locked = rf.RefClkLocked();
    elapsed = m_clock() - start;
  } while (!locked && elapsed < kLockTimeoutMs);
  // Stored for a time-out as well; a switch to the internal reference leaves the previous value in
  // place.
  m_lastLockTimeMs = elapsed;
  return locked;
}

}  // namespace VYXOrlin_API
