// The reference and synthesizer self tests, identifiers 6 to 10: the
// reference oscillator's tuning range and the lock sweeps of the LO1 clock,
// LO1, LO2 and tracking-generator LO synthesizers.
#include <cstdint>
#include <iterator>
#include <vector>

#include "api/hardware/RFControlBase.h"
#include "api/hardware/RegisterMapWords.h"
#include "api/hardware/iADC.h"
#include "api/hardware/iDAC.h"
#include "api/hardware/iLO.h"
#include "api/manager/DataManagerBase.h"
#include "devices/bexel/calibration/cDiagnosticsBexel.h"
#include "devices/common/cControlRegisters.h"
#include "devices/common/cHW.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"

namespace VYXBexel_API {

namespace {

using VYX_API::RegisterMapWords;

// These numbers serve twice, as the row in the limit table and as the identifier a result is
// recorded under, so they must agree with the defaults set for the same tests.
constexpr int kSynRefTuningTestId = 6;
constexpr int kSynLO1ClockTestId = 7;
constexpr int kSynLO1TestId = 8;
constexpr int kSynLO2TestId = 9;
constexpr int kSynTGLOTestId = 10;

// The tune voltage: channel 3 of the second monitor converter.
constexpr int kSynTuneVoltageChannel = 3;
constexpr unsigned kSynDACMode = 0;
// On this architecture test 7 really runs, the LO1 lock wait also covers the clock's lock bit, and
// test 8 initializes the PLL again after switching LO1 back on.
constexpr int kSynArchitectureWithLO1Clock = 1;
constexpr int kSynArchitectureSingleLO2 = 2;
constexpr double kSynMHz = 1e6;

constexpr double kSynLO1ClockFrequencies[] = {98e6, 117.6e6, 123.2e6, 112e6};
// Low and high alternate, so each retune after the first is a jump of 3.36 GHz. On the single-LO2
// architecture only the first entry is used.
constexpr double kSynLO2Frequencies[] = {1.12e9, 4.48e9, 1.12e9, 4.48e9};

}  // namespace

// ------------------------------------------------------------ shared steps

std::uint16_t cDiagnosticsBexel::LockFieldMask(int position) const {
  const VYX_API::cControlRegisters* map = m_rfControl->GetControlRegisters();
  // Without a register map the mask is 0, so the field adds no bit to the lock wait.
  return map != nullptr ? static_cast<std::uint16_t>(map->BitFieldMask(position)) : 0;
}

std::vector<double> cDiagnosticsBexel::SweepPoints(double start, double stop, double step) {
  std::vector<double> points;
  // Written as a negation so that a NaN step lands here too; a plain step <= 0.0 would let it into
  // the loop.
  if (!(step > 0.0)) {
    // A step from the limit table that would never reach the stop: the start alone.
    points.push_back(start);
    return points;
  }
  // Counted from the start, so that the points do not drift by adding steps.
  for (long i = 0;; ++i) {
    const double f = start + static_cast<double>(i) * step;
    // The stop is included when a step hits it: 3.7 to 7.5 GHz by 1 MHz gives 3801 points. A start
    // above the stop gives an empty list, and the negated test also ends the loop at once for a
    // NaN stop.
    if (!(f <= stop)) break;
    points.push_back(f);
  }
  return points;
}

// Makes one tuning attempt and does not judge it; the caller checks the lock afterwards. The
// tuning is queued and committed first, then the wait time and lock mask are written, all within
// one transaction.
void cDiagnosticsBexel::TuneLO1ForTest(double frequencyHz) {
  VYX_API::RFControlBase& rf = *m_rfControl;
  VYX_API::iLO* lo1 = rf.GetLO1();
  rf.openTransaction();
  rf.ClearScratchPadQueue();
  m_manager->SetLO1FreqOnly(frequencyHz);
  rf.CommitScratchPadQueue();
  rf.WriteScratchPadU16(kLockWaitTimeWord, lo1 != nullptr ? lo1->GetLockWaitTime() : 0);
  std::uint16_t mask = LockFieldMask(RegisterMapWords::kLO1LockedField);
  // Here LO1 depends on its clock synthesizer as well, so the wait mask combines both lock bits.
  if (rf.GetLOArchitecture() == kSynArchitectureWithLO1Clock) mask |= LockFieldMask(RegisterMapWords::kLO1ClockLockedField);
  rf.WriteScratchPadU16(kLockWaitMaskWord, mask);
  rf.closeTransaction();
}

// The tracking-generator counterpart of TuneLO1ForTest. It also writes a wait timeout of its own
// before the wait time and mask.
void cDiagnosticsBexel::TuneTGLOForTest(double frequencyHz) {
  VYX_API::RFControlBase& rf = *m_rfControl;
  VYX_API::iLO* tg = rf.GetTGLO();
  rf.openTransaction();
  rf.ClearScratchPadQueue();
  if (tg != nullptr) tg->SetLOFreq(frequencyHz, frequencyHz, false);
  rf.CommitScratchPadQueue();
  rf.WriteScratchPadU16(kLockWaitTimeoutWord, kTGLockWaitTimeoutUs);
  rf.WriteScratchPadU16(kLockWaitTimeWord, tg != nullptr ? tg->GetLockWaitTime() : 0);
  rf.WriteScratchPadU16(kLockWaitMaskWord, LockFieldMask(RegisterMapWords::kTGLockedField));
  rf.closeTransaction();
}

// ------------------------------------------------------------ test 6: reference tuning

std::int32_t cDiagnosticsBexel::EST_RefTuning() {
  VYX_API::RFControlBase& rf = *m_rfControl;
  WriteTestHeader("VYXBexel_API::cDiagnosticsBexel::EST_RefTuning");
  const TestLimits& limits = Limits(kSynRefTuningTestId);
  const double codeLimit = limits[0];
  // Converting a double outside the range of unsigned is undefined, so a limit that is negative,
  // NaN or 2^32 and above becomes code 0. The default 4095.0 becomes 0xfff.
  const unsigned code = codeLimit > 0.0 && codeLimit < 4294967296.0 ? static_cast<unsigned>(codeLimit) : 0u;
  const double minimumRise = limits[1];
  const double settleMs = limits[2];

  // A minimum rise of zero or less turns the voltage part off: the DAC is left alone and the
  // present lock state alone decides.
  if (!(minimumRise > 0.0)) {
    const bool locked = rf.RefClkLocked();
    const std::int32_t status = locked ? kTestPass : kTestFail;
    RecordResult(kSynRefTuningTestId, status, "Reference lock: %d", locked ? 1 : 0);
    return status;
  }

  ReportLine(
      "Checking frequency reference by checking for lock with DAC set to 0x%03x and verifying voltage difference "
      "of at least %2.3f V.",
      code, minimumRise);
  VYX_API::iDAC* dac = rf.GetRefOscDAC();
  VYX_API::iADC* monitor = rf.GetMonitorADC2();
  // Read before the DAC is moved, because this is the code the guard below puts back.
  const unsigned saved = dac != nullptr ? dac->GetValue() : 0u;
  // Without a monitor converter both readings are 0.0, so the rise is 0 and the test fails, as the
  // minimum is positive here.
  auto tuneVoltage = [monitor] { return monitor != nullptr ? monitor->ReadVoltage(kSynTuneVoltageChannel) : 0.0; };
  const double before = tuneVoltage();
  ReportLine("DAC set to 0x%03x, tune voltage reads %2.3f V", saved, before);

  bool locked = false;
  double after = before;
  {
    // Puts the saved code back when the block ends. The second voltage reading and the lock check
    // must stay inside the block, or they would see the restored setting instead of the test code.
    Restore dacBack([&] {
      if (dac == nullptr) return;
      rf.openTransaction();
      dac->SetValue(saved, kSynDACMode);
      rf.closeTransaction();
    });
    rf.openTransaction();
    if (dac != nullptr) dac->SetValue(code, kSynDACMode);
    rf.closeTransaction();
    // Waits that are negative, NaN or a minute and longer count as 0, which also keeps the cast to
    // unsigned in range.
    const double settle = settleMs > 0.0 && settleMs < 60000.0 ? settleMs : 0.0;
    rf.SynchronizedSleep(static_cast<unsigned>(settle));
    after = tuneVoltage();
    ReportLine("DAC set to 0x%03x, tune voltage reads %2.3f V", code, after);
    locked = rf.RefClkLocked();
  }
  const double rise = after - before;
  // The rise is signed and must exceed the minimum. With a minimum of 0.1 V, going from 1.20 to
  // 1.35 V passes if the reference is locked, while 1.20 to 1.28 V fails even with lock, as does
  // any drop.
  const bool pass = rise > minimumRise && locked;
  ReportLine("Voltage difference is %2.3f V, reference lock reports: %d", rise, locked ? 1 : 0);
  ReportLine("DAC set back to 0x%03x", saved);
  const std::int32_t status = pass ? kTestPass : kTestFail;
  RecordResult(kSynRefTuningTestId, status, "Reference lock: %d, Tune voltage difference: %2.3f V.", locked ? 1 : 0,
               rise);
  return status;
}

// ------------------------------------------------------------ test 7: LO1 clock

std::int32_t cDiagnosticsBexel::EST_LO1Clock() {
  VYX_API::RFControlBase& rf = *m_rfControl;
  WriteTestHeader("VYXBexel_API::cDiagnosticsBexel::EST_LO1Clock");
  VYX_API::iLO* clock = rf.GetLO1ClockSynth();
  // Hardware without this synthesizer records and returns a pass, unlike the tracking-generator
  // test, which reports not applicable.
  if (rf.GetLOArchitecture() != kSynArchitectureWithLO1Clock || clock == nullptr) {
    RecordResult(kSynLO1ClockTestId, kTestPass, "LO1 Clock POST: Test not applicable for this version of HW.");
    return kTestPass;
  }
  bool pass = true;
  for (const double f : kSynLO1ClockFrequencies) {
    rf.openTransaction();
    rf.ClearScratchPadQueue();
    clock->SetLOFreq(f);
    rf.CommitScratchPadQueue();
    rf.WriteScratchPadU16(kLockWaitTimeWord, clock->GetLockWaitTime());
    // Only the clock's own lock bit is waited for, so the state of LO1 does not affect this test.
    rf.WriteScratchPadU16(kLockWaitMaskWord, LockFieldMask(RegisterMapWords::kLO1ClockLockedField));
    rf.closeTransaction();
    // The result belongs to the last lock wait, so it has to be read before another transaction
    // starts one. A failure is noted and the remaining frequencies are still tried.
    if (!rf.GetLastLockWaitResult()) {
      ReportError("LO1 Clock failed to lock to %1.3f MHz, lockRegister=0x%x", f / kSynMHz,
                  static_cast<unsigned>(rf.GetLastLockWaitMask()));
      pass = false;
    }
  }
  const std::int32_t status = pass ? kTestPass : kTestFail;
  RecordResult(kSynLO1ClockTestId, status,
               pass ? "LO1 Clock POST: Locked to all frequencies." : "LO1 Clock POST: One or more frequencies failed to lock.");
  return status;
}

// ------------------------------------------------------------ test 8: LO1 sweep

std::int32_t cDiagnosticsBexel::EST_LO1Tuning() {
  VYX_API::RFControlBase& rf = *m_rfControl;
  WriteTestHeader("VYXBexel_API::cDiagnosticsBexel::EST_LO1Tuning");
  const TestLimits& limits = Limits(kSynLO1TestId);
  const double start = limits[0];
  const double stop = limits[1];
  const double step = limits[2];
  VYX_API::iLO* lo1 = rf.GetLO1();

  bool falseLock = false;
  // False lock detection comes before the sweep, since a lock indication that shows without a real
  // lock would make every later point meaningless.
  if (limits[3] > 0.0 && lo1 != nullptr) {
    // Two ways to provoke an unlocked LO1: the synthesizer's own setup if it offers one, otherwise
    // switching it off. In both, a guard undoes the change on leaving the branch, after the lock
    // has been read and before the sweep starts.
    if (lo1->SetupFalseLockTest()) {
      // Set up so that it cannot lock: a lock now is a false one.
      Restore reinitialize([lo1] { lo1->EndFalseLockTest(); });
      falseLock = rf.LO1Locked();
    } else {
      // Enabling gets its own transaction, closed before the initialization opens a second one, so
      // that the synthesizer is on again when its settings are written.
      Restore switchOn([&] {
        rf.openTransaction();
        rf.SetLO1SynthEnable(true);
        rf.closeTransaction();
        rf.openTransaction();
        VYX_API::CalibrationBase* calibration = m_manager->GetCalibration();
        lo1->Initialize(calibration);
        if (rf.GetLOArchitecture() == kSynArchitectureWithLO1Clock) {
          if (VYX_API::iLO* pll = rf.GetLO1Pll()) pll->Initialize(calibration);
        }
        rf.closeTransaction();
      });
      rf.openTransaction();
      rf.SetLO1SynthEnable(false);
      rf.closeTransaction();
      // Switched off: a lock now is a false one.
      falseLock = rf.LO1Locked();
    }
  }
  // The sweep has not run yet, so the recorded message gives 0 failures although the test fails.
  if (falseLock) {
    ReportError("LO1 POST: False lock of LO1 detected. Aborting test...");
    RecordResult(kSynLO1TestId, kTestFail, "LO1 POST: Failed %d times between %1.0f MHz and %1.0f MHz.", 0,
                 start / kSynMHz, stop / kSynMHz);
    return kTestFail;
  }

  ReportLine("LO1 POST: Checking LO1 lock every %1.1f MHz from %1.0f MHz to %1.0f MHz", step / kSynMHz,
             start / kSynMHz, stop / kSynMHz);
  VYX_API::cHW* hw = m_manager->GetHW();
  int failures = 0;
  for (const double f : SweepPoints(start, stop, step)) {
    bool locked = false;
    // Up to kLockRetries + 1 attempts, each with a complete retune, ending at the first lock. One
    // frequency adds at most one to the failure count however many attempts it took.
    for (int attempt = 0; attempt <= kLockRetries && !locked; ++attempt) {
      TuneLO1ForTest(f);
      // Without the hardware object locked stays false, so each point counts as a failure.
      if (hw != nullptr) hw->CheckLo1LockStatus(&locked, kLockCheckTimeoutUs);
    }
    if (!locked) {
      ReportError("LO1 POST: Failed to lock LO1 to %1.0f MHz", f / kSynMHz);
      ++failures;
    }
  }
  if (failures > 0) {
    RecordResult(kSynLO1TestId, kTestFail, "LO1 POST: Failed %d times between %1.0f MHz and %1.0f MHz.", failures,
                 start / kSynMHz, stop / kSynMHz);
    return kTestFail;
  }
  RecordResult(kSynLO1TestId, kTestPass, "LO1 POST: Locked between %1.0f MHz and %1.0f MHz.", start / kSynMHz,
               stop / kSynMHz);
  return kTestPass;
}

// ------------------------------------------------------------ test 9: LO2

std::int32_t cDiagnosticsBexel::EST_LO2Tuning() {
  VYX_API::RFControlBase& rf = *m_rfControl;
  WriteTestHeader("VYXBexel_API::cDiagnosticsBexel::EST_LO2Tuning");
  VYX_API::iLO* lo2 = rf.GetLO2();
  bool pass = true;
  bool falseLock = false;
  if (lo2 != nullptr) {
    if (lo2->SetupFalseLockTest()) {
      Restore reinitialize([lo2] { lo2->EndFalseLockTest(); });
      falseLock = rf.LO2Locked();
    } else {
      // Simpler than the LO1 guard: LO2 is only enabled again here, and the loop below then sets
      // its frequency.
      Restore switchOn([&rf] {
        rf.openTransaction();
        rf.SetLO2Enable(true);
        rf.closeTransaction();
      });
      rf.openTransaction();
      rf.SetLO2Enable(false);
      rf.closeTransaction();
      falseLock = rf.LO2Locked();
    }
  }
  if (falseLock) {
    ReportError("LO2 POST: False lock detected.");
    pass = false;
  } else {
    // One frequency, 1.12 GHz, on architecture 2, and all four on the others.
    const std::size_t count = rf.GetLOArchitecture() == kSynArchitectureSingleLO2 ? 1 : std::size(kSynLO2Frequencies);
    for (std::size_t i = 0; i < count; ++i) {
      const double f = kSynLO2Frequencies[i];
      rf.openTransaction();
      if (lo2 != nullptr) lo2->SetLOFreq(f);
      rf.closeTransaction();
      // Read once after the transaction closes, with no retries. If there is no LO2 object nothing
      // is tuned and this reading alone decides.
      if (!rf.LO2Locked()) {
        ReportError("LO2 POST: Failed to lock LO2 to %1.0f MHz", f / kSynMHz);
        pass = false;
      }
    }
  }
  const std::int32_t status = pass ? kTestPass : kTestFail;
  RecordResult(kSynLO2TestId, status,
               pass ? "LO2 POST: Locked to all frequencies." : "LO2 POST: One or more frequencies failed to lock.");
  return status;
}

// ------------------------------------------------------------ test 10: TG LO sweep

std::int32_t cDiagnosticsBexel::EST_TGLOTuning() {
  VYX_API::RFControlBase& rf = *m_rfControl;
  VYX_API::cHW* hw = m_manager->GetHW();
  // Checked before the header is written, so a unit without a tracking generator leaves only the
  // recorded result. It also lets the code below use hw without null checks.
  if (!rf.IsTGPresent() || hw == nullptr) {
    RecordResult(kSynTGLOTestId, kTestNotApplicable, "TGLO POST: TG not installed.");
    return kTestNotApplicable;
  }
  WriteTestHeader("VYXBexel_API::cDiagnosticsBexel::EST_TGLOTuning");
  const TestLimits& limits = Limits(kSynTGLOTestId);
  const double start = limits[0];
  const double stop = limits[1];
  const double step = limits[2];
  const bool falseLockCheck = limits[3] > 0.0;
  ReportLine("TGLO POST: Check TGLO lock every %1.0f MHz from %1.0f MHz to %1.0f MHz", step / kSynMHz, start / kSynMHz,
             stop / kSynMHz);
  // Each switch is a closed transaction of its own, so the lock read after switching off does not
  // fall inside an open one.
  auto tgEnable = [&rf, hw](bool on) {
    rf.openTransaction();
    hw->SetTgEnable(on);
    rf.closeTransaction();
  };
  int failures = 0;
  bool falseLock = false;
  {
    // Set up before the generator is switched on, so that the normal end, the break on a false
    // lock and an exception all leave it off.
    Restore tgOff([&] { tgEnable(false); });
    tgEnable(true);
    for (const double f : SweepPoints(start, stop, step)) {
      // Unlike test 8, the false lock check repeats at every point: off, read the lock, on again,
      // then tune. It adds two transactions per point, 3801 times over with the default range.
      if (falseLockCheck) {
        tgEnable(false);
        if (rf.TGLocked()) {
          ReportError("TGLO POST: False Lock at %1.0f MHz", f / kSynMHz);
          falseLock = true;
          // Leaves the sweep with the generator already off. The failures counted so far go into
          // the recorded message.
          break;
        }
        tgEnable(true);
      }
      bool locked = false;
      for (int attempt = 0; attempt <= kLockRetries && !locked; ++attempt) {
        TuneTGLOForTest(f);
        hw->CheckTgLockStatus(&locked, kLockCheckTimeoutUs);
      }
      if (!locked) {
        ReportError("TGLO POST: Lock Failure at %1.0f MHz", f / kSynMHz);
        ++failures;
      }
    }
    if (failures > 0 || falseLock) {
      RecordResult(kSynTGLOTestId, kTestFail, "TGLO POST: Failed %d times between %1.0f MHz and %1.0f MHz.", failures,
                   start / kSynMHz, stop / kSynMHz);
    } else {
      RecordResult(kSynTGLOTestId, kTestPass, "TGLO POST: Locked between %1.0f MHz and %1.0f MHz.", start / kSynMHz,
                   stop / kSynMHz);
    }
  }  // the generator off
  // The false lock flag is needed besides the count, because a false lock at the first point
  // leaves failures at 0.
  return failures > 0 || falseLock ? kTestFail : kTestPass;
}

}  // namespace VYXBexel_API
