// The factory calibration procedures of the table families: the LF path
// gain, the three RF step attenuators, the tracking generator's flatness and
// level controls, the LO1 output levels and the LO1 VCO frequency overrides.
// Factory software drives them point by point; the engine sets the
// instrument up for each point, keeps the device manager in calibration mode
// from a family's start to its store, and hands the measurements to the
// tables.
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "api/hardware/RFControlBase.h"
#include "api/hardware/RegisterMapWords.h"
#include "api/hardware/iDAC.h"
#include "api/hardware/iLO.h"
#include "api/manager/DataManagerBase.h"
#include "devices/bexel/calconst/CalibrationConstantsBexel.h"
#include "devices/bexel/calibration/cCalibrationBexel.h"
#include "devices/common/cHW.h"
#include "hostutil/LogMasks.h"

namespace VYXBexel_API {

namespace {

using VYX_API::errorParameter;
using VYX_API::noError;

// The scratch-pad words of the LO1 level tune's transaction: the
// instrument's pause (us) before the tune, then the lock wait's time and mask.
constexpr unsigned kLo1LevelPauseWord = 195;
constexpr unsigned kLo1LevelPauseUs = 10;
constexpr unsigned kLo1LevelLockWaitTimeWord = 204;
constexpr unsigned kLo1LevelLockWaitMaskWord = 206;
constexpr double kLo1LevelMHz = 1e6;

// The point set-up of an RF attenuator table: the record copied first, the
// index checked before anything is set, the point's switches from the
// table's information (the preamplifier state passed in is the record's),
// then the common set-up on the RF path.  rfAttenDb gives the point's RF
// attenuation from the record.
template <class Table, class RFAtten>
ReturnStatus SetupAttenuatorPoint(cCalibrationBexel& engine, Table& table, std::int32_t index, RFAtten rfAttenDb) {
  // Value-initialised, so a field the table does not fill reads as zero or off and not as whatever
  // was on the stack.
  typename Table::HWSettings record{};
  table.GetHWSettings(&record);
  // The check has to come before the last statement: the 1 dB table's rfAttenDb uses the index to
  // read an array in the record, so a bad index would read outside it. It also ends the call
  // before the instrument is touched.
  if (!table.IsIndexValid(index)) return errorParameter;
  bool mfc10dB = false, atten20dB = false, meAmp = false;
  // In and out: GetTableInfo receives the record's state and may change it, and the set-up below
  // uses what it left here, not record.Preamp. The record stores its switches as numbers, hence
  // the comparison with zero.
  bool preamp = record.Preamp != 0;
  if (const ReturnStatus status = table.GetTableInfo(index, &mfc10dB, &atten20dB, &preamp, &meAmp)) return status;
  // Span, sample count, IF gain and IF attenuation are the same for the whole table and come from
  // the record; the four switches belong to the point. The closing false is the argument that
  // CalLFPathGain_SetupHw passes as true to force the LF path.
  return engine.SetupHwForCalibration(record.Span, record.SampleCount, mfc10dB, atten20dB, preamp, meAmp,
                                      rfAttenDb(record, index), record.IFVGAGain, record.IFAttenuation, false);
}

}  // namespace

// ------------------------------------------------------------ LF path gain

ReturnStatus cCalibrationBexel::CalLFPathGain_InitCalibData(std::int32_t type, bool preamp, std::int32_t rows,
                                                            std::int32_t cols, const double* freqs) {
  // Calibration mode goes on before the table looks at the arguments and stays on whatever it
  // answers. CalLFPathGain_WriteToDevice is the call that ends it, so a caller that gives up after
  // this point still has the mode switched on.
  m_manager->SetCalibrationMode(true);
  return m_constants->GetLFPathGainCalibConstant().InitCalibData(type, preamp, rows, cols, freqs);
}

// Here the table resolves type and index into a record that already holds the point's own switches
// and step attenuation, so no GetTableInfo call follows as it does for the RF attenuators. The
// middle-engine amplifier argument, meAmp there, is fixed to false.
ReturnStatus cCalibrationBexel::CalLFPathGain_SetupHw(std::int32_t type, std::int32_t index) {
  LFPathGainCalibConstant::HWSettings record{};
  m_constants->GetLFPathGainCalibConstant().GetHWSettings(&record, type, index);
  // The LF path's gain is measured through its own step attenuator with the
  // IF stage fixed, whatever path the tuning would choose.
  return SetupHwForCalibration(record.Span, record.SampleCount, record.MFCAtten10dB != 0, record.Pad20dB != 0,
                               record.Preamp != 0, false, record.StepAtten_dB, kLFPathGainIFGainDb,
                               kLFPathGainIFAttenDb, true);
}

ReturnStatus cCalibrationBexel::CalLFPathGain_GetSettingValue(std::int32_t type, std::int32_t index, float* value) {
  return m_constants->GetLFPathGainCalibConstant().GetSettingValue(type, index, value);
}

// Hands one row of measured gains, with their temperatures, to the table. Storing is a separate
// step, CalLFPathGain_WriteToDevice, so the rows can be delivered one after another before a
// single store; the LO1 level families do both in one call.
ReturnStatus cCalibrationBexel::CalLFPathGain_SetCalibData(std::int32_t type, std::int32_t row, std::int32_t count,
                                                           const float* gains, const double* temps) {
  return m_constants->GetLFPathGainCalibConstant().SetCalibData(type, row, count, gains, temps);
}

// The table sets the caller's pointers directly. The engine allocates nothing and makes no copy of
// its own, so there is nothing here that would keep the arrays alive beyond what the table
// provides.
ReturnStatus cCalibrationBexel::CalLFPathGain_GetCalibData(std::int32_t type, std::int32_t row, std::int32_t* count,
                                                           float** gains, double** freqs, double** temps) {
  return m_constants->GetLFPathGainCalibConstant().GetCalibData(type, row, count, gains, freqs, temps);
}

ReturnStatus cCalibrationBexel::CalLFPathGain_WriteToDevice() {
  // The mode is ended before the store and not after it, so the manager is out of calibration mode
  // even when WriteToDevice returns an error. A repeated store simply switches it off again.
  m_manager->SetCalibrationMode(false);
  return m_constants->GetLFPathGainCalibConstant().WriteToDevice();
}

// Reading back does not touch calibration mode: called between the family's start and its store,
// it leaves the mode on.
ReturnStatus cCalibrationBexel::CalLFPathGain_ReadFromDevice() {
  return m_constants->GetLFPathGainCalibConstant().ReadFromDevice();
}

// ------------------------------------------------------------ RF 1 dB step attenuator

ReturnStatus cCalibrationBexel::CalRFSPRF1dBAtten_SetupHw(std::int32_t index) {
  RFPathRF1dBAttenCalibConstant& table = m_constants->GetRFPathRF1dBAttenCalibConstant();
  // This table has a nominal attenuation for each point: index 3 sets up NominalRFAttenuation[3].
  // The lambda runs only after SetupAttenuatorPoint has accepted the index, which is what makes
  // the unchecked array access valid.
  return SetupAttenuatorPoint(*this, table, index, [](const RFPathRF1dBAttenCalibConstant::HWSettings& r,
                                                      std::int32_t i) { return r.NominalRFAttenuation[i]; });
}

ReturnStatus cCalibrationBexel::CalRFSPRF1dBAtten_GetSettingValue(std::int32_t index, float* value) {
  return m_constants->GetRFPathRF1dBAttenCalibConstant().GetSettingValue(index, value);
}

ReturnStatus cCalibrationBexel::CalRFSPRF1dBAtten_InitCalibData(bool preamp, std::int32_t n, const double* freqs) {
  // Same bracket as for the LF path: the mode goes on here, before the table checks anything, and
  // goes off in CalRFSPRF1dBAtten_WriteToDevice. The manager has one mode for all the families, so
  // storing one family also ends the mode that another has started.
  m_manager->SetCalibrationMode(true);
  return m_constants->GetRFPathRF1dBAttenCalibConstant().InitCalibData(preamp, n, freqs);
}

ReturnStatus cCalibrationBexel::CalRFSPRF1dBAtten_SetCalibData(std::int32_t index, std::int32_t count,
                                                               const float* gains, const double* temps) {
  // The table takes an unsigned index here, while the point set-up checks a signed one. A negative
  // index therefore arrives as a very large number, -1 as 4294967295, and not as a negative value.
  return m_constants->GetRFPathRF1dBAttenCalibConstant().SetCalibData(static_cast<std::uint32_t>(index), count, gains,
                                                                      temps);
}

ReturnStatus cCalibrationBexel::CalRFSPRF1dBAtten_GetCalibData(std::int32_t index, std::int32_t* count, float** gains,
                                                               double** freqs, double** temps) {
  return m_constants->GetRFPathRF1dBAttenCalibConstant().GetCalibData(static_cast<std::uint32_t>(index), count, gains,
                                                                      freqs, temps);
}

ReturnStatus cCalibrationBexel::CalRFSPRF1dBAtten_WriteToDevice() {
  // Ended first, so that a failed store still leaves the manager in its normal mode.
  m_manager->SetCalibrationMode(false);
  return m_constants->GetRFPathRF1dBAttenCalibConstant().WriteToDevice();
}

ReturnStatus cCalibrationBexel::CalRFSPRF1dBAtten_ReadFromDevice() {
  return m_constants->GetRFPathRF1dBAttenCalibConstant().ReadFromDevice();
}

// ------------------------------------------------------------ RF 20 dB attenuator

ReturnStatus cCalibrationBexel::CalRFSPRF20dBAtten_SetupHw(std::int32_t index) {
  RFPathRF20dBAttenCalibConstant& table = m_constants->GetRFPathRF20dBAttenCalibConstant();
  // The 20 dB table measures its points at one fixed RF attenuation, so the lambda ignores the
  // index. What differs from point to point are the switches that SetupAttenuatorPoint fetches
  // with GetTableInfo.
  return SetupAttenuatorPoint(*this, table, index,
                              [](const RFPathRF20dBAttenCalibConstant::HWSettings& r, std::int32_t) {
                                return r.RFAttenuation;
                              });
}

ReturnStatus cCalibrationBexel::CalRFSPRF20dBAtten_GetSettingValue(std::int32_t index, float* value) {
  return m_constants->GetRFPathRF20dBAttenCalibConstant().GetSettingValue(index, value);
}

ReturnStatus cCalibrationBexel::CalRFSPRF20dBAtten_InitCalibData(bool preamp, std::int32_t n, const double* freqs) {
  // Must precede the point set-ups of this family; CalRFSPRF20dBAtten_WriteToDevice is its
  // counterpart.
  m_manager->SetCalibrationMode(true);
  return m_constants->GetRFPathRF20dBAttenCalibConstant().InitCalibData(preamp, n, freqs);
}

ReturnStatus cCalibrationBexel::CalRFSPRF20dBAtten_SetCalibData(std::int32_t index, std::int32_t count,
                                                                const float* gains, const double* temps) {
  return m_constants->GetRFPathRF20dBAttenCalibConstant().SetCalibData(static_cast<std::uint32_t>(index), count,
                                                                       gains, temps);
}

ReturnStatus cCalibrationBexel::CalRFSPRF20dBAtten_GetCalibData(std::int32_t index, std::int32_t* count, float** gains,
                                                                double** freqs, double** temps) {
  return m_constants->GetRFPathRF20dBAttenCalibConstant().GetCalibData(static_cast<std::uint32_t>(index), count,
                                                                       gains, freqs, temps);
}

ReturnStatus cCalibrationBexel::CalRFSPRF20dBAtten_WriteToDevice() {
  m_manager->SetCalibrationMode(false);
  return m_constants->GetRFPathRF20dBAttenCalibConstant().WriteToDevice();
}

ReturnStatus cCalibrationBexel::CalRFSPRF20dBAtten_ReadFromDevice() {
  return m_constants->GetRFPathRF20dBAttenCalibConstant().ReadFromDevice();
}

// ------------------------------------------------------------ RF 10 dB attenuator (MFC module)

ReturnStatus cCalibrationBexel::CalRFSPRF10dBAtten_SetupHw(std::int32_t index) {
  RFPathRF10dBAttenCalibConstant& table = m_constants->GetRFPathRF10dBAttenCalibConstant();
  // Like the 20 dB table, one RF attenuation serves every point. The switch under calibration,
  // mfc10dB, comes from GetTableInfo, so the index matters only there.
  return SetupAttenuatorPoint(*this, table, index,
                              [](const RFPathRF10dBAttenCalibConstant::HWSettings& r, std::int32_t) {
                                return r.RFAttenuation;
                              });
}

ReturnStatus cCalibrationBexel::CalRFSPRF10dBAtten_GetSettingValue(std::int32_t index, float* value) {
  return m_constants->GetRFPathRF10dBAttenCalibConstant().GetSettingValue(index, value);
}

ReturnStatus cCalibrationBexel::CalRFSPRF10dBAtten_InitCalibData(bool preamp, std::int32_t n, const double* freqs) {
  m_manager->SetCalibrationMode(true);
  return m_constants->GetRFPathRF10dBAttenCalibConstant().InitCalibData(preamp, n, freqs);
}

ReturnStatus cCalibrationBexel::CalRFSPRF10dBAtten_SetCalibData(std::int32_t index, std::int32_t count,
                                                                const float* gains, const double* temps) {
  return m_constants->GetRFPathRF10dBAttenCalibConstant().SetCalibData(static_cast<std::uint32_t>(index), count,
                                                                       gains, temps);
}

ReturnStatus cCalibrationBexel::CalRFSPRF10dBAtten_GetCalibData(std::int32_t index, std::int32_t* count, float** gains,
                                                                double** freqs, double** temps) {
  return m_constants->GetRFPathRF10dBAttenCalibConstant().GetCalibData(static_cast<std::uint32_t>(index), count,
                                                                       gains, freqs, temps);
}

ReturnStatus cCalibrationBexel::CalRFSPRF10dBAtten_WriteToDevice() {
  // Leaves calibration mode whether or not the store below succeeds.
  m_manager->SetCalibrationMode(false);
  return m_constants->GetRFPathRF10dBAttenCalibConstant().WriteToDevice();
}

ReturnStatus cCalibrationBexel::CalRFSPRF10dBAtten_ReadFromDevice() {
  return m_constants->GetRFPathRF10dBAttenCalibConstant().ReadFromDevice();
}

// ------------------------------------------------------------ tracking-generator flatness

ReturnStatus cCalibrationBexel::CalTGFlatness_InitCalibData(std::int32_t n, const double* freqs) {
  m_manager->SetCalibrationMode(true);
  return m_constants->GetTGFlatnessCalibConstant().InitCalibData(n, freqs);
}

// Takes no index: one receiver set-up serves the whole flatness table, and the frequency is not
// set here. The generator's enable, attenuator, bridge path and level DAC are then put to fixed
// values, so every call undoes what CalTG_SetLevelDAC set before it.
ReturnStatus cCalibrationBexel::CalTGFlatness_SetupHw() {
  TGFlatnessCalibConstant::HWSettings record{};
  m_constants->GetTGFlatnessCalibConstant().GetHWSettings(&record);
  const ReturnStatus status =
      SetupHwForCalibration(record.Span, record.SampleCount, record.MFC10dBAtten != 0, record.Atten20dB != 0,
                            record.Preamp != 0, record.MEAmp != 0, record.RFAttenuation, record.IFVGAGain,
                            record.IFAttenuation, false);
  // The generator is left in the state the flatness points are measured in
  // even when the receiver's set-up failed: its status tells the caller.
  bool on = false;
  // The flag starts as false, so if the manager leaves it unwritten the generator is switched on.
  // A generator that is already on is not enabled a second time.
  m_manager->GetTgEnable(&on);
  if (!on) m_manager->SetTgEnable(true);
  m_manager->SetTgAttenuator(kTgFlatnessAttenuatorDb);
  m_manager->SetTgBridgeSelect(kTgFlatnessBridgePath);
  // The level DAC is optional: without one its step is skipped and the returned status stays that
  // of the receiver's set-up.
  if (VYX_API::iDAC* levelDac = m_rfControl->GetAuxDAC1()) levelDac->SetValue(kTgFlatnessLevelDacCode, kTgLevelDacMode);
  return status;
}

// Counterpart of CalTGFlatness_SetCalibData: both move the complete flatness table, with
// frequencies, power, the two DAC columns and the reference power. The similarly named
// CalTGFlatness_GetCalibData reads something else, a single column of integers.
ReturnStatus cCalibrationBexel::CalTGFlatness_GetTable(std::int32_t* count, double** freqs, std::int32_t** pwr,
                                                       std::int32_t** dac1, std::int32_t** dac2, float* refPower) {
  return m_constants->GetTGFlatnessCalibConstant().GetTable(count, freqs, pwr, dac1, dac2, refPower);
}

ReturnStatus cCalibrationBexel::CalTGFlatness_SetCalibData(std::int32_t count, const double* freqs,
                                                           const std::int32_t* pwr, const std::int32_t* dac1,
                                                           const std::int32_t* dac2, float refPower) {
  return m_constants->GetTGFlatnessCalibConstant().SetCalibData(count, freqs, pwr, dac1, dac2, refPower);
}

// Reads the one power table chosen by type. It pairs with CalTGFlatness_SetPowerTable and not with
// CalTGFlatness_SetCalibData, despite the names.
ReturnStatus cCalibrationBexel::CalTGFlatness_GetCalibData(std::int32_t type, std::int32_t* count,
                                                           std::int32_t** values) {
  return m_constants->GetTGFlatnessCalibConstant().GetPowerTable(type, count, values);
}

ReturnStatus cCalibrationBexel::CalTGFlatness_SetPowerTable(std::int32_t type, std::int32_t count,
                                                            const std::int32_t* values) {
  return m_constants->GetTGFlatnessCalibConstant().SetPowerTable(type, count, values);
}

ReturnStatus cCalibrationBexel::CalTGFlatness_WriteToDevice() {
  m_manager->SetCalibrationMode(false);
  return m_constants->GetTGFlatnessCalibConstant().WriteToDevice();
}

ReturnStatus cCalibrationBexel::CalTGFlatness_ReadFromDevice() {
  return m_constants->GetTGFlatnessCalibConstant().ReadFromDevice();
}

// Drives the same DAC, in the same mode, as CalTGFlatness_SetupHw, which loads its own fixed code;
// a code set here therefore has to come after that set-up to last. An instrument without the DAC
// answers noError and nothing is written.
ReturnStatus cCalibrationBexel::CalTG_SetLevelDAC(std::uint16_t code) {
  if (VYX_API::iDAC* levelDac = m_rfControl->GetAuxDAC1()) levelDac->SetValue(code, kTgLevelDacMode);
  return noError;
}

ReturnStatus cCalibrationBexel::CalTG_SetLOOutputPower(std::int32_t level) {
  // The level is handed to the synthesizer as it is, without a range check here. When there is no
  // tracking-generator LO the call does nothing and still reports noError, so success does not
  // prove that a level was set.
  if (VYX_API::iLO* tg = m_rfControl->GetTGLO()) tg->SetOutputPower(static_cast<double>(level));
  return noError;
}

ReturnStatus cCalibrationBexel::CalTG_SetAttenuator(std::int32_t dB) {
  // Goes straight to the hardware model, whereas CalTGFlatness_SetupHw sets the attenuator through
  // the device manager. Unlike the two setters above, it returns the status of the write.
  return m_hw->SetTgAttenuator(static_cast<double>(dB));
}

// ------------------------------------------------------------ LO1 output levels

ReturnStatus cCalibrationBexel::CalLO1Level_ReplaceLowBandEntries() {
  return m_constants->GetLo1OutputPowerCalibConstant().ReplaceLowBandEntries();
}

// Puts the level under calibration into the table as an override, then tunes LO1 until it locks,
// at most kLo1LevelTries times. The first lock returns noError; if none comes the answer is
// kStatusOscUnlock, and the override is not withdrawn here, so later tunes still meet it.
ReturnStatus cCalibrationBexel::CalLO1Level_SetOutputPower(double freq, std::int32_t powerCode,
                                                           std::int32_t outIsel) {
  // No synthesizer is tuned to a frequency that is not a number.
  if (!std::isfinite(freq)) return errorParameter;
  // The LO1 driver asks the table on every tune: the override makes the
  // tunes below (and every one after them) use the level under calibration.
  m_constants->GetLo1OutputPowerCalibConstant().SetManufacturingOutputLevel(freq, powerCode, outIsel);
  VYX_API::RFControlBase& rf = *m_rfControl;
  // May be null. The tune itself goes through m_hw, so this pointer serves only to look up the
  // lock wait time.
  VYX_API::iLO* lo1 = rf.GetLO1();
  // The instrument's lock wait requires the sticky loss-of-lock positions of
  // both LOs (bits 5 and 6) to stay clear.
  const std::uint16_t lockMask =
      static_cast<std::uint16_t>(RegisterFieldMask(VYX_API::RegisterMapWords::kLO1LockedStickyField) |
                                 RegisterFieldMask(VYX_API::RegisterMapWords::kLO2LockedStickyField));
  // For the log texts only: 4.2e9 is printed as 4200.00 MHz. The table and the tune get the
  // unscaled frequency.
  const double mhz = freq / kLo1LevelMHz;
  // Each attempt sends the complete transaction again, reference enable and lock wait included, so
  // a retry is a fresh tune and not just a longer wait.
  for (std::int32_t attempt = 0; attempt < kLo1LevelTries; ++attempt) {
    rf.openTransaction();
    // A synthesizer cannot lock without its reference, so it is enabled ahead of the tune in every
    // attempt.
    rf.SetDisableRefToLO1(false);
    rf.WriteScratchPadU16(kLo1LevelPauseWord, kLo1LevelPauseUs);
    // The queue is emptied before the tune and committed straight after it, so that what gets
    // committed is this tune and no leftovers of an earlier one. The pause word is written before
    // this bracket and the lock-wait words after it, matching the order pause, tune, wait.
    rf.ClearScratchPadQueue();
    // LO1 alone: the hardware model's second argument is a centre frequency,
    // not a reference; the reference clock is the one its reference-clock
    // selection chooses for a 100 MHz centre.
    m_hw->SetLO1Freq(freq, kLo1LevelCentreHz, false);
    rf.CommitScratchPadQueue();
    // Without an LO1 object the wait time is written as 0 and not left out, so the word does not
    // keep the value of an earlier transaction.
    rf.WriteScratchPadU16(kLo1LevelLockWaitTimeWord, lo1 != nullptr ? lo1->GetLockWaitTime() : 0u);
    // With the two sticky positions at bits 5 and 6 the mask is 0x20 | 0x40 = 0x60.
    rf.WriteScratchPadU16(kLo1LevelLockWaitMaskWord, lockMask);
    rf.closeTransaction();

    // The transaction is closed before the lock is asked for, so the check applies to this
    // attempt's tune. The call fills the flag first, and the flag is then combined with the
    // status: a check that fails counts as unlocked even if it had set the flag to true.
    bool locked = false;
    locked = m_hw->CheckLo1LockStatus(&locked, kLo1LevelLockTimeoutUs) == noError && locked;
    // Reports every failed attempt and any lock that needed a retry; a lock at the first try is
    // left to the quieter detail message below. If attempt 0 fails and attempt 1 locks, the log
    // shows "unlocked", then "locked", then the summary with retries=1.
    if (!locked || attempt > 0) {
      Log(VYX_API::LOG_LOLOCK | VYX_API::LOG_LO_DETAIL,
          "CalLO1Level_SetOutputPower - LO1 freq = %1.2f MHz, Power %d dBm  outIsel %d, %s", mhz, powerCode, outIsel,
          locked ? "locked" : "unlocked");
    }
    if (!locked) continue;
    if (attempt == 0) {
      Log(VYX_API::LOG_LO_DETAIL,
          "CalLO1Level_SetOutputPower - LO1 freq = %1.2f MHz, Power %d dBm, outIsel %d, locked first try", mhz,
          powerCode, outIsel);
    } else {
      Log(VYX_API::LOG_LOLOCK | VYX_API::LOG_LO_DETAIL,
          "CalLO1Level_SetOutputPower - LO1 freq = %1.2f MHz, Power %d dBm, outIsel %d, locked (retries=%d)", mhz,
          powerCode, outIsel, attempt);
    }
    return noError;
  }
  // Reached only when no attempt locked. The first try is not a retry, so the count printed is one
  // less than the number of attempts.
  Log(VYX_API::LOG_ERROR,
      "ERROR: CalLO1Level_SetOutputPower, LO1=%1.2f MHz, Power %d dBm  outIsel %d timed out after %d retries.", mhz,
      powerCode, outIsel, kLo1LevelTries - 1);
  return kStatusOscUnlock;
}

namespace {

// The entries into the table, and only once it took them, into the
// instrument flash.
template <class Table>
ReturnStatus StoreLo1Levels(Table& table, std::int32_t n, const double* freqs, const std::int32_t* powerCodes,
                            const std::int32_t* currentSel) {
  // A refused set of entries ends here with the table's own error, and WriteToDevice is not
  // called.
  if (const ReturnStatus status = table.SetCalibData(n, freqs, powerCodes, currentSel)) return status;
  return table.WriteToDevice();
}

}  // namespace

ReturnStatus cCalibrationBexel::CalLO1Level_SetCalibData(std::int32_t n, const double* freqs,
                                                         const std::int32_t* powerCodes,
                                                         const std::int32_t* currentSel) {
  // One call both fills the table and stores it. The LO1 levels have no separate start or store,
  // and this path does not switch the manager's calibration mode on or off.
  return StoreLo1Levels(m_constants->GetLo1OutputPowerCalibConstant(), n, freqs, powerCodes, currentSel);
}

ReturnStatus cCalibrationBexel::CalLO1Level_GetCalibData(std::int32_t* n, double** freqs, std::int32_t** powerCodes,
                                                         std::int32_t** currentSel) {
  return m_constants->GetLo1OutputPowerCalibConstant().GetCalibData(n, freqs, powerCodes, currentSel);
}

// Answers for a single frequency, where CalLO1Level_GetCalibData hands out the whole lists.
ReturnStatus cCalibrationBexel::CalLO1Level_GetOutputLevel(double freq, std::int32_t* powerCode,
                                                           std::int32_t* currentSel) {
  return m_constants->GetLo1OutputPowerCalibConstant().GetOutputLevel(freq, powerCode, currentSel);
}

ReturnStatus cCalibrationBexel::CalLO1MFCLevel_SetOutputPower(double freq, std::int32_t powerCode,
                                                              std::int32_t currentSel) {
  // Infinity and NaN are turned away before the override is set, so a bad frequency leaves the
  // earlier override in place.
  if (!std::isfinite(freq)) return errorParameter;
  // The module's LO1 path is levelled at its next tune; nothing is tuned here.
  m_constants->GetLo1MFCOutputPowerCalibConstant().SetManufacturingOutputLevel(freq, powerCode, currentSel);
  // Says only that the override was handed over. No lock is checked, unlike in
  // CalLO1Level_SetOutputPower, so the caller learns nothing here about whether LO1 runs at this
  // level.
  return noError;
}

ReturnStatus cCalibrationBexel::CalLO1MFCLevel_SetCalibData(std::int32_t n, const double* freqs,
                                                            const std::int32_t* powerCodes,
                                                            const std::int32_t* currentSel) {
  // The same fill-then-store order as for LO1 itself, applied to the module's own table; the two
  // sets of levels are kept apart.
  return StoreLo1Levels(m_constants->GetLo1MFCOutputPowerCalibConstant(), n, freqs, powerCodes, currentSel);
}

ReturnStatus cCalibrationBexel::CalLO1MFCLevel_GetCalibData(std::int32_t* n, double** freqs,
                                                            std::int32_t** powerCodes, std::int32_t** currentSel) {
  return m_constants->GetLo1MFCOutputPowerCalibConstant().GetCalibData(n, freqs, powerCodes, currentSel);
}

ReturnStatus cCalibrationBexel::CalLO1MFCLevel_GetOutputLevel(double freq, std::int32_t* powerCode,
                                                              std::int32_t* currentSel) {
  return m_constants->GetLo1MFCOutputPowerCalibConstant().GetOutputLevel(freq, powerCode, currentSel);
}

// ------------------------------------------------------------ LO1 VCO frequency overrides

ReturnStatus cCalibrationBexel::CalLO1VcoFreqOverride_ImportCSV(std::string path) {
  // The path arrives by value and is moved on, which saves a second copy of the string. The table
  // does the import itself, and its status is the result.
  return m_constants->GetLo1VcoFreqOverrideCalibConstant().ImportCSV(std::move(path));
}

ReturnStatus cCalibrationBexel::CalLO1VcoFreqOverride_ExportCSV(std::string path) {
  return m_constants->GetLo1VcoFreqOverrideCalibConstant().ExportCSV(std::move(path));
}

ReturnStatus cCalibrationBexel::CalLO1VcoFreqOverride_GetCount(std::int32_t* count) {
  // Checked here because the engine writes through the pointer itself; the other getters of this
  // group of families pass their pointers on to the table.
  if (count == nullptr) return errorParameter;
  *count = m_constants->GetLo1VcoFreqOverrideCalibConstant().GetCount();
  return noError;
}

// Delivers one override at a time, all four values by pointer; CalLO1VcoFreqOverride_GetCount
// tells a caller how many entries there are to ask for.
ReturnStatus cCalibrationBexel::CalLO1VcoFreqOverride_GetEntry(std::int32_t index, double* core, double* ref,
                                                               double* range, std::int32_t* offset) {
  return m_constants->GetLo1VcoFreqOverrideCalibConstant().GetEntry(index, core, ref, range, offset);
}

}  // namespace VYXBexel_API
