// The VCO preselection tables of LO1 and of the tracking generator's
// synthesizer: both are derived by sweeping the synthesizer in 1 MHz steps
// and recording the VCO core, band and bias its own VCO calibration settles
// on once a frequency and its two neighbours lock; the slots read, store and
// reload them.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "api/hardware/RFControlBase.h"
#include "api/hardware/RegisterMapWords.h"
#include "api/hardware/iLO.h"
#include "api/manager/DataManagerBase.h"
#include "devices/bexel/calibration/cCalibrationBexel.h"
#include "devices/common/cControlRegisters.h"
#include "devices/common/cHW.h"
#include "hostutil/LogMasks.h"
#include "platform/os/EngineeringDir.h"

namespace VYXBexel_API {

namespace {

using VYX_API::errorFailed;
using VYX_API::errorParameter;
using VYX_API::noError;

// Returned by a sweep when one grid point stays without lock through all its attempts.
constexpr ReturnStatus kVcoNotLocked = 3009;
// The LOArchitecture value for which the LO1 sweep also drives the separate PLL.
constexpr std::int32_t kVcoArchitectureWithPll = 1;

// The text report of an LO1 sweep, created afresh; best effort: a folder
// that cannot be written leaves the derivation's result alone.
void WriteLo1VcoReport(const char* path, const std::vector<double>& freqs, const std::vector<std::uint8_t>& settings) {
  // Settings holds three bytes per frequency in the order core, band, bias code, so point 2
  // occupies bytes 6 to 8. The vector must be three times as long as freqs. The casts to unsigned
  // make the bytes print as numbers and not as characters.
  std::ostringstream text;
  for (std::size_t i = 0; i < freqs.size(); ++i) {
    text << "freq " << freqs[i] << "\tvcoSettings.core " << static_cast<unsigned>(settings[3 * i])
         << "\tvcoSettings.band " << static_cast<unsigned>(settings[3 * i + 1]) << "\tvcoSettings.biasCode "
         << static_cast<unsigned>(settings[3 * i + 2]) << "\n";
  }
  int fd = -1;
  if (vyx::os::openEngineeringFile(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, true, fd) != 0) return;
  const std::string body = text.str();
  std::size_t done = 0;
  // A write may take part of the text, so the loop goes on from where the last one stopped. An
  // error or a write of 0 bytes ends it and leaves a shortened report.
  while (done < body.size()) {
    const ssize_t n = ::write(fd, body.data() + done, body.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

}  // namespace

std::uint16_t cCalibrationBexel::RegisterFieldMask(int field) const {
  const VYX_API::cControlRegisters* map = m_rfControl->GetControlRegisters();
  return map != nullptr ? static_cast<std::uint16_t>(map->BitFieldMask(field)) : 0;
}

// Tunes one frequency and tells whether it locked. All register changes are gathered in one
// transaction, with the queue emptied first so that no earlier entries are sent along. The lock is
// polled after the transaction is closed. A status read that fails counts as no lock, which lets
// SweepVco try again.
bool cCalibrationBexel::TuneVcoCandidate(const VcoSweep& sweep, double candidateHz) {
  VYX_API::RFControlBase& rf = *m_rfControl;
  rf.openTransaction();
  rf.ClearScratchPadQueue();
  if (!sweep.tg) {
    rf.SetDisableRefToLO1(false);
    rf.WriteScratchPadU16(kVcoPauseWord, kVcoPauseUs);
    // The PLL follows LO1 powered down, so that the driver's own VCO
    // calibration alone decides the settings.
    if (sweep.pll != nullptr) sweep.pll->SetEnabled(false);
  }
  sweep.lo->SetLOFreq(candidateHz, true);
  // The PLL receives the same frequency as LO1 although it was disabled above. It is null in a
  // tracking generator sweep.
  if (sweep.pll != nullptr) sweep.pll->SetLOFreq(candidateHz, true);
  rf.CommitScratchPadQueue();
  if (sweep.tg) rf.WriteScratchPadU16(kVcoLockWaitTimeoutWord, kTgVcoLockWaitTimeoutUs);
  rf.WriteScratchPadU16(kVcoLockWaitTimeWord, sweep.lo->GetLockWaitTime());
  // The mask picks the sticky lock bit of the synthesizer being swept, so that the wait watches
  // the generator's bit or LO1's, matching the status check below.
  rf.WriteScratchPadU16(kVcoLockWaitMaskWord,
                        RegisterFieldMask(sweep.tg ? VYX_API::RegisterMapWords::kTGLockedStickyField
                                                   : VYX_API::RegisterMapWords::kLO1LockedStickyField));
  rf.closeTransaction();

  bool locked = false;
  const ReturnStatus status = sweep.tg ? m_hw->CheckTgLockStatus(&locked, kVcoLockTimeoutUs)
                                       : m_hw->CheckLo1LockStatus(&locked, kVcoLockTimeoutUs);
  return status == noError && locked;
}

// Appends one frequency and three setting bytes per grid point. A point counts when it and its
// usable neighbours lock within the same attempt. The first point that fails all attempts ends the
// sweep, leaving the earlier points in the vectors, so callers must look at the status before
// using them. A start above the stop gives empty vectors and noError.
ReturnStatus cCalibrationBexel::SweepVco(const VcoSweep& sweep, std::vector<double>& freqs,
                                         std::vector<std::uint8_t>& settings) {
  // Counted from the start, so that the grid does not drift by adding steps.
  for (long step = 0;; ++step) {
    const double f = sweep.startHz + static_cast<double>(step) * kVcoSweepStepHz;
    // The stop frequency itself is still swept. The negated form also ends the loop should a limit
    // be NaN.
    if (!(f <= sweep.stopHz)) break;
    const double candidates[3] = {f, f - sweep.neighbourHz, f + sweep.neighbourHz};
    bool locked = false;
    // Each attempt starts again with all three candidates: if the upper neighbour fails, the point
    // and its lower neighbour have to lock once more.
    for (std::int32_t attempt = 0; attempt < kVcoAttempts && !locked; ++attempt) {
      locked = true;
      for (const double c : candidates) {
        // A neighbour beyond the tunable range is passed over, so that a point at the edge is not
        // failed by a frequency the synthesizer cannot reach.
        if (c < kVcoTunableLowHz || c > kVcoTunableHighHz) continue;
        // At the split point the generator is not asked for the neighbour above it. The equality
        // is exact and so takes effect when the split lies on the sweep grid.
        if (sweep.tg && f == kTgVcoSplitHz && c > kTgVcoSplitHz) continue;
        if (!TuneVcoCandidate(sweep, c)) {
          sweep.lo->RemoveVcoCacheEntry(f);
          locked = false;
          break;
        }
      }
    }
    if (!locked) {
      Log(VYX_API::LOG_ERROR, "VCO sweep: no lock at %.0f Hz", f);
      return kVcoNotLocked;
    }
    std::uint8_t core = 0, band = 0, bias = 0;
    sweep.lo->GetVcoSettings(&core, &band, &bias);
    freqs.push_back(f);
    settings.insert(settings.end(), {core, band, bias});
  }
  return noError;
}

// Turns the sweep's order, three bytes per point, into the table's order, one row per setting.
// With 4 points the bias code of point 1 moves from settings[5] to block[2 * 4 + 1], element 9.
// The frequency list is set before the row count is asked for. Rows beyond the third are filled
// with zeros, and the block has three rows at least.
void cCalibrationBexel::StoreVcoTable(DSPL::iVcoCalibConstant& table, const std::vector<double>& freqs,
                                      const std::vector<std::uint8_t>& settings) {
  const auto n = static_cast<std::int32_t>(freqs.size());
  table.SetFreqList(n, freqs.data());
  const std::int32_t rows = table.GetRowCount();
  std::vector<float> block(static_cast<std::size_t>(rows > 3 ? rows : 3) * freqs.size(), 0.0f);
  for (std::size_t i = 0; i < freqs.size(); ++i)
    for (std::size_t r = 0; r < 3; ++r) block[r * freqs.size() + i] = settings[3 * i + r];
  table.SetSettings(n, block.data());
}

// Runs the LO1 sweep and, when every point has locked, puts the result into the calibration
// constant and the text report. It does not write to the device: that takes
// CalLO1Vco_WriteToDevice.
ReturnStatus cCalibrationBexel::CAL_LO1VCO_DeriveTuningTable() {
  VYX_API::RFControlBase& rf = *m_rfControl;
  VYX_API::iLO* lo1 = rf.GetLO1();
  if (lo1 == nullptr) return errorFailed;
  const VYX_API::HardwareInfo* info = m_hw->GetHardwareInfo();
  // Without hardware information the instrument is treated as one that has no separate PLL.
  const bool withPll = info != nullptr && info->LOArchitecture == kVcoArchitectureWithPll;
  VYX_API::iLO* pll = withPll ? rf.GetLO1Pll() : nullptr;
  // Both chips are checked before the generator, the clock bypass or the VCO table is changed.
  if (withPll && pll == nullptr) return errorFailed;

  // The generator's answer does not matter: the sweep only needs it off.
  m_manager->SetTgEnable(false);
  if (withPll) {
    rf.SetLO1ClockBypass(true);
    lo1->SetRefFrequency(kVcoLo1RefFrequencyHz);
    pll->SetRefFrequency(kVcoLo1RefFrequencyHz);
  }
  // Emptied before the sweep so that settings from an earlier table do not steer the new
  // calibration.
  lo1->ClearVcoTable();

  const VcoSweep sweep{lo1,
                       pll,
                       false,
                       vcoSweepLimits.lo1StartHz,
                       rf.IsMFCPresent() ? vcoSweepLimits.lo1StopWithMfcHz : vcoSweepLimits.lo1StopHz,
                       kLo1VcoNeighbourHz};
  std::vector<double> freqs;
  std::vector<std::uint8_t> settings;
  const ReturnStatus status = SweepVco(sweep, freqs, settings);
  // The bypass is taken back whether or not the sweep succeeded, before the status is looked at.
  if (withPll) rf.SetLO1ClockBypass(false);
  if (status == noError) {
    DSPL::iVcoCalibConstant* table = m_constants->GetLo1VcoConstant();
    if (table != nullptr) StoreVcoTable(*table, freqs, settings);
    WriteLo1VcoReport(kLo1VcoReportPath, freqs, settings);
  }
  // The receiver is retuned after a failed sweep too, since the sweep leaves LO1 at its last
  // candidate. The status returned is the sweep's.
  m_hw->SetCenterFreq(kVcoRetuneHz, false, -1.0);
  return status;
}

ReturnStatus cCalibrationBexel::CAL_TGVCO_DeriveTuningTable() {
  VYX_API::RFControlBase& rf = *m_rfControl;
  VYX_API::iLO* tg = rf.GetTGLO();
  // Checked before the generator is touched: a missing chip changes nothing.
  if (tg == nullptr) return errorFailed;
  // The generator has to run for its synthesizer to be swept. It is switched off at the end on
  // success and on failure, even if it was on before.
  if (!rf.GetTGEnable()) m_hw->SetTgEnable(true);

  const VcoSweep sweep{tg, nullptr, true, vcoSweepLimits.tgStartHz, vcoSweepLimits.tgStopHz, kTgVcoNeighbourHz};
  std::vector<double> freqs;
  std::vector<std::uint8_t> settings;
  const ReturnStatus status = SweepVco(sweep, freqs, settings);
  if (status == noError) {
    DSPL::iVcoCalibConstant* table = m_constants->GetTgVcoConstant();
    if (table != nullptr) StoreVcoTable(*table, freqs, settings);
  }
  m_hw->SetTgEnable(false);
  return status;
}

// Count goes in as the buffer's capacity in points and comes out as the number of points written,
// with settings needing three bytes for each. On an error neither is changed. An empty table is no
// error and gives a count of 0.
ReturnStatus cCalibrationBexel::ReadVcoTable(DSPL::iVcoCalibConstant* table, std::int32_t* count,
                                             std::uint8_t* settings) {
  if (count == nullptr || settings == nullptr) return errorParameter;
  if (table == nullptr) return errorFailed;
  const std::int32_t points = table->GetPointCount();
  const std::int32_t rows = table->GetRowCount();
  // The caller's buffer holds *count points; a smaller one than the table
  // needs is refused before anything is written.
  if (points < 0 || *count < points || rows < 3) return errorParameter;
  const auto n = static_cast<std::size_t>(points);
  std::vector<float> block(static_cast<std::size_t>(rows) * n);
  std::vector<double> freqs(n);
  std::int32_t read = points;
  // Works on a copy of the count, so a failed read does not disturb the caller's value. The loop
  // below reverses StoreVcoTable: with 4 points, block[9] returns to settings[5].
  if (const ReturnStatus status = table->GetTable(&read, block.data(), freqs.data())) return status;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t r = 0; r < 3; ++r)
      settings[3 * i + r] = static_cast<std::uint8_t>(static_cast<std::int32_t>(block[r * n + i]));
  *count = points;
  return noError;
}

ReturnStatus cCalibrationBexel::CalLO1Vco_GetTable(std::int32_t* count, std::uint8_t* settings) {
  return ReadVcoTable(m_constants->GetLo1VcoConstant(), count, settings);
}

ReturnStatus cCalibrationBexel::CalTGVco_GetTable(std::int32_t* count, std::uint8_t* settings) {
  return ReadVcoTable(m_constants->GetTgVcoConstant(), count, settings);
}

// Carries the constant's present content to the device, so a derivation has to come first for new
// values to be stored.
ReturnStatus cCalibrationBexel::CalLO1Vco_WriteToDevice() {
  DSPL::iVcoCalibConstant* table = m_constants->GetLo1VcoConstant();
  return table != nullptr ? table->WriteToDevice() : errorFailed;
}

ReturnStatus cCalibrationBexel::CalLO1Vco_ReadFromDevice() {
  DSPL::iVcoCalibConstant* table = m_constants->GetLo1VcoConstant();
  return table != nullptr ? table->ReadFromDevice() : errorFailed;
}

// The generator's counterpart, with the same errorFailed when there is no constant.
ReturnStatus cCalibrationBexel::CalTGVco_WriteToDevice() {
  DSPL::iVcoCalibConstant* table = m_constants->GetTgVcoConstant();
  return table != nullptr ? table->WriteToDevice() : errorFailed;
}

ReturnStatus cCalibrationBexel::CalTGVco_ReadFromDevice() {
  DSPL::iVcoCalibConstant* table = m_constants->GetTgVcoConstant();
  return table != nullptr ? table->ReadFromDevice() : errorFailed;
}

}  // namespace VYXBexel_API
