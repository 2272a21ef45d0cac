/*
 * Keeps the calibration tables of one instrument as members, hands them out by interface, list
 * index or block number, and turns them into one path gain figure for the current settings. Load
 * resets the tables and fills them from the instrument's blocks, optionally from debug files. The
 * two status texts then report from the loaded flags and version words which that pass leaves
 * behind. GetPathGainNorm snapshots the hardware settings, takes the LF or the RF sum of the table
 * gains and lets a configured total replace it. Without a Load beforehand the sums work on
 * whatever the tables were constructed with.
 */
#include "devices/orlin/calibration/CalibrationConstantsOrlin.h"

#include <cstdio>
#include <cstring>

#include "api/hardware/ConfigFileBase.h"
#include "api/manager/DataManagerBase.h"
#include "devices/common/FrequencyUnits.h"
#include "devices/orlin/cHWOrlin.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"

namespace VYXOrlin_API {

namespace {

using VYX_API::GLOGGER;

// Appends the terminated text `line` to the terminated text in a buffer of
// size bytes, as much of it as fits; the buffer stays terminated.
void AppendBounded(char* text, std::int32_t size, const char* line) {
  // The size must be positive, since a negative one would turn into a huge capacity in this cast;
  // the caller below returns early for such sizes.
  const std::size_t capacity = static_cast<std::size_t>(size);
  const std::size_t used = strnlen(text, capacity);
  // Covers a full buffer and also one without a terminator, where strnlen answers the capacity
  // itself; both are left as they are.
  if (used + 1 >= capacity) return;
  // One byte is held back for the terminator. With size 8, text "abc" and line "defghi", used is
  // 3, room is 4, "defg" is copied and the terminator lands at index 7.
  const std::size_t room = capacity - 1 - used;
  const std::size_t n = strnlen(line, room);
  std::memcpy(text + used, line, n);
  text[used + n] = '\0';
}

// The hardware model as the tables take it (null for another model).
cHWOrlin* OrlinModelOf(VYX_API::cHW& hardware) { return dynamic_cast<cHWOrlin*>(&hardware); }

// The block read with the optional fallback to the table's debug file, which
// then goes into the instrument as well.
void ReadWithFallback(CalibConstantBase& table, bool fallBackToDebugFiles) {
  if (table.ReadFromDevice() == VYX_API::noError || !fallBackToDebugFiles) return;
  // The write happens only after the file has parsed, so a missing or rejected file never replaces
  // the instrument's block. The write's own status is dropped; a successful one also marks the
  // table loaded.
  if (table.LoadDebugFile() == VYX_API::noError) table.WriteToDevice();
}

}  // namespace

// The tables receive m_hw while they are being constructed, so the class has to declare m_hw ahead
// of them. For a hardware object of another model m_hw is null, and so is the pointer the tables
// get. The tables keep the address of usb without owning it, so the controller must outlive this
// object.
CalibrationConstantsOrlin::CalibrationConstantsOrlin(VYX_API::DataManagerBase& manager, VYX_API::cHW& hardware,
                                                     VYX_API::cUSBControlBase& usb)
    : CalibrationBaseConstants(manager),
      m_hw(OrlinModelOf(hardware)),
      m_rfPathGain(m_hw, &usb),
      m_ifVGA(m_hw, &usb),
      m_refOsc(m_hw, &usb),
      m_rfAtten(m_hw, &usb),
      m_ifChanResp(m_hw, &usb),
      m_lfPathGain(m_hw, &usb),
      m_gainNorm(m_hw, &usb),
      m_ifChanRespNorm(m_hw, &usb) {}

CalibrationConstantsOrlin::~CalibrationConstantsOrlin() = default;

// ---- getters

DSPL::iRFPathGainCalibConstant* CalibrationConstantsOrlin::GetRFPathGainConstant() { return &m_rfPathGain; }
// As with the other getters, the pointer leads to a member: it stays valid as long as this object
// lives and must not be deleted.
DSPL::iRFPathIFVGACalibConstant* CalibrationConstantsOrlin::GetRFPathIFVGAConstant() { return &m_ifVGA; }
DSPL::iRefOscCalibConstant* CalibrationConstantsOrlin::GetRefOscConstant() { return &m_refOsc; }
DSPL::iRFPathRFAttenCalibConstant* CalibrationConstantsOrlin::GetRFPathRFAttenConstant() { return &m_rfAtten; }
DSPL::iIFChanRespCalibConstant* CalibrationConstantsOrlin::GetIFChanRespConstant() { return &m_ifChanResp; }
DSPL::iLFPathGainCalibConstant* CalibrationConstantsOrlin::GetLFPathGainConstant() { return &m_lfPathGain; }
DSPL::iRFPathGainNormCalibConstant* CalibrationConstantsOrlin::GetRFPathGainNormConstant() { return &m_gainNorm; }
DSPL::iIFChanRespNormCalibConstant* CalibrationConstantsOrlin::GetIFChanRespNormConstant() {
  return &m_ifChanRespNorm;
}

// The order here is the order of the entries in both status texts, and it is not the block order:
// index 1 is the RF attenuator table, which is block 4. The gain normalisation table is left out,
// so loops over this list pass it by. An index outside the list gives null.
CalibConstantBase* CalibrationConstantsOrlin::ListedTable(std::int32_t index) {
  CalibConstantBase* const listed[kListedTables] = {&m_refOsc,     &m_rfAtten,    &m_ifVGA,         &m_rfPathGain,
                                                    &m_ifChanResp, &m_lfPathGain, &m_ifChanRespNorm};
  return index >= 0 && index < kListedTables ? listed[index] : nullptr;
}

// The position in the array is the block number less one, so the order must follow the block
// numbers: block 4 picks entry 3, the RF attenuator table. Unlike the list above it includes block
// 7. Numbers such as 0 or 9 give null.
CalibConstantBase* CalibrationConstantsOrlin::TableOfBlock(std::int32_t block) {
  CalibConstantBase* const byBlock[] = {&m_refOsc,  &m_lfPathGain, &m_ifVGA,    &m_rfAtten,
                                        &m_rfPathGain, &m_ifChanResp, &m_gainNorm, &m_ifChanRespNorm};
  return block >= 1 && block <= 8 ? byBlock[block - 1] : nullptr;
}

// ---- loading

void CalibrationConstantsOrlin::Load(bool fallBackToDebugFiles) {
  // A table's reset keeps its loaded flag and may leave it in a reset shape
  // (the LF path gain matrix 1 x 1, the IF response points freed): a second
  // Load whose read fails must not report such a table loaded.  Block 7 is
  // not read here, so its flag and data stay.
  for (std::int32_t i = 0; i < kListedTables; ++i) ListedTable(i)->SetLoaded(false);
  // The resets come ahead of the reads, so a table whose block cannot be read does not go on using
  // the data of an earlier Load.
  m_refOsc.Reset();
  m_rfAtten.Reset();
  m_ifVGA.Reset();
  m_rfPathGain.Reset();
  m_ifChanResp.Reset();
  m_lfPathGain.Reset();
  m_gainNorm.Reset();
  m_ifChanRespNorm.ClearAltFreqPlan();
  CalibConstantBase* const read[] = {&m_refOsc,     &m_rfAtten,   &m_ifVGA,
                                     &m_rfPathGain, &m_ifChanResp, &m_lfPathGain};
  for (CalibConstantBase* table : read) ReadWithFallback(*table, fallBackToDebugFiles);
  double calTemperature = 0.0;
  // This has to follow the loop, because the temperature comes from the reference oscillator table
  // just read. If that table cannot supply one, the normalisation table's temperature is not
  // touched here.
  if (m_refOsc.GetCalibrationTemperature(&calTemperature) == VYX_API::noError) {
    m_gainNorm.SetCalibrationTemperature(calTemperature);
  }
  ReadWithFallback(m_ifChanRespNorm, fallBackToDebugFiles);
}

// ---- the two status texts

ReturnStatus CalibrationConstantsOrlin::GetCalibConstantFilesErrorString(char* text, std::int32_t size) {
  // A missing buffer counts as nothing to fill, not as an error.
  if (text == nullptr || size <= 0) return VYX_API::noError;
  // Terminating the buffer first gives AppendBounded a valid text to extend and makes the
  // simulation mode answer an empty one.
  text[0] = '\0';
  if (m_manager->GetSimMode()) return VYX_API::noError;
  for (std::int32_t i = 0; i < kListedTables; ++i) {
    CalibConstantBase* table = ListedTable(i);
    // The RF path gain table is named even when loaded if its band plan does not match.
    const bool mismatch = table == &m_rfPathGain && m_rfPathGainBandPlanMismatch;
    if (table->IsLoaded() && !mismatch) continue;
    // In a short buffer the last name may be cut and its newline lost; the status is still
    // noError.
    AppendBounded(text, size, table->GetName());
    AppendBounded(text, size, "\n");
  }
  return VYX_API::noError;
}

ReturnStatus CalibrationConstantsOrlin::GetCalibConstantFilesVersion(char** names, char** versions,
                                                                     std::int32_t* count) {
  // Both arrays need room for kListedTables pointers. A null entry is skipped, while count still
  // reports the full number.
  if (names == nullptr || versions == nullptr || count == nullptr) return VYX_API::errorParameter;
  for (std::int32_t i = 0; i < kListedTables; ++i) {
    CalibConstantBase* table = ListedTable(i);
    if (names[i] != nullptr) std::snprintf(names[i], kVersionNameSize, "%s", table->GetName());
    if (versions[i] == nullptr) continue;
    const std::int32_t stored = table->GetStoredVersion();
    const std::int32_t format = table->GetFormatVersion();
    // A stored 5 against a format of 3 prints "5 (INVALID, EXPECTED <= 3)"; an older 2 prints
    // plainly, and a table that has parsed nothing yet shows -1.
    if (stored > format) {
      std::snprintf(versions[i], kVersionTextSize, "%d (INVALID, EXPECTED <= %d)", static_cast<int>(stored),
                    static_cast<int>(format));
    } else {
      std::snprintf(versions[i], kVersionTextSize, "%d", static_cast<int>(stored));
    }
  }
  *count = kListedTables;
  return VYX_API::noError;
}

// ---- total path gain

double CalibrationConstantsOrlin::GetPathGainNorm() {
  if (m_hw == nullptr) return 0.0;
  const VYX_API::FreqSettings* freqLive = m_hw->GetHWSettings();
  const VYX_API::GainSettings* gainLive = m_hw->GetGainSettings();
  if (freqLive == nullptr || gainLive == nullptr) return 0.0;
  // Working on copies keeps the sum and its log line on the same values, even if the live records
  // change afterwards.
  const VYX_API::FreqSettings freq = *freqLive;
  const VYX_API::GainSettings gain = *gainLive;
  VYX_API::HwConfigSettings config{};
  VYX_API::ConfigFileBase* file = m_hw->GetConfigFile();
  const VYX_API::HwConfigSettings* overrides = file != nullptr ? file->GetSettings(&config) : nullptr;

  double total = freq.LFPath ? LFPathGain(freq, gain) : RFPathGain(freq, gain, overrides);
  // The forced total is taken as given, without the sign change the computed sums get. The
  // computation above still runs, so its log line shows the table values that were overridden.
  if (overrides != nullptr && overrides->TotalPathGainSet) {
    total = overrides->TotalPathGain;
    VYX_API::GlobalLogger& log = GLOGGER();
    if (log.isSetCurrentLogMask(VYX_API::LOG_APPLY_CAL)) {
      log.logMessage(VYX_API::LOG_APPLY_CAL, "force totalPathGain %1.2f", total);
    }
  }
  return total;
}

double CalibrationConstantsOrlin::LFPathGain(const VYX_API::FreqSettings& freq, const VYX_API::GainSettings& gain) {
  // The LF VGA's gain sits in Reserved2 (the record's LFVGASetting is a byte).
  const double setting = gain.Reserved2;
  const double vgaGain = m_lfPathGain.GetVGAGain_dB(setting);
  const double lfPathGain = m_lfPathGain.InterpolateGain(setting, freq.CenterFreq);
  // The result is the correction that cancels the path's gain, hence the minus: a VGA gain of 12
  // dB and a path gain of -3.5 dB give -8.5 dB.
  const double total = -(lfPathGain + vgaGain);
  VYX_API::GlobalLogger& log = GLOGGER();
  if (log.isSetCurrentLogMask(VYX_API::LOG_APPLY_CAL)) {
    log.logMessage(VYX_API::LOG_APPLY_CAL, "LF %1.6f MHz, vgaGain: %1.2f  lfPathGain: %1.2f   totalPathGain: %1.2f",
                   freq.CenterFreq / VYX_API::kMHz, vgaGain, lfPathGain, total);
  }
  return total;
}

double CalibrationConstantsOrlin::RFPathGain(const VYX_API::FreqSettings& freq, const VYX_API::GainSettings& gain,
                                             const VYX_API::HwConfigSettings* config) {
  // The 20 dB input attenuator sits in RF20dBAttenSetting, the 0.5 dB-step
  // RF attenuator in RF1dBAttenSetting.
  const bool inputAtten = gain.RF20dBAttenSetting;
  // Only the normalisation lookup needs this index; the gain lookup takes the three switches
  // themselves.
  const std::int32_t combination = m_rfPathGain.GetCombination(inputAtten, gain.PreampEnable, gain.MEAmpEnable);
  const double rfPathGain =
      m_rfPathGain.GetGainForSettings_dB(inputAtten, gain.PreampEnable, gain.MEAmpEnable, freq.CenterFreq);
  const double rfAttenGain = m_rfAtten.GetAttenGain_dB(gain.RF1dBAttenSetting, freq.CenterFreq);
  const double ifVGAGain = m_ifVGA.GetGainCorrection_dB(gain.IFVGASetting);
  double rfPathGainNorm = m_gainNorm.GetTemperatureCorrection(freq.CenterFreq, combination);
  // The correction is dropped only when the configuration explicitly turns it off; a setting that
  // is absent leaves it in force.
  if (config != nullptr && config->ApplyGainNormSet && !config->ApplyGainNorm) rfPathGainNorm = 0.0;
  // Same sign rule as on the LF path: 30, -10, 2 and 0.5 dB add up to 22.5, so the total is -22.5
  // dB.
  const double total = -(rfPathGain + rfAttenGain + ifVGAGain + rfPathGainNorm);
  VYX_API::GlobalLogger& log = GLOGGER();
  if (log.isSetCurrentLogMask(VYX_API::LOG_APPLY_CAL)) {
    log.logMessage(VYX_API::LOG_APPLY_CAL,
                   "RF %1.6f MHz, ifVGAGain: %1.2f  rfAttenGain: %1.2f   rfPathGain: %1.2f, rfPathGainNorm: %1.2f, "
                   "totalPathGain: %1.2f",
                   freq.CenterFreq / VYX_API::kMHz, ifVGAGain, rfAttenGain, rfPathGain, rfPathGainNorm, total);
  }
  return total;
}

}  // namespace VYXOrlin_API
