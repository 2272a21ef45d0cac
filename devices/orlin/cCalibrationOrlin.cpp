/*
 * Holds the Orlin calibration data and turns it into the channel correction that fits the current
 * tuning. At connect, LoadNormalizationCache loads the tables and fills the four path corrections
 * and the two IF drift references from them. Before a run, UpdateCorrectionState picks one
 * correction from the hardware settings, or the playback one in single-correction mode, and gives
 * it frequencies, gain combination, drift object and band columns. The tables must be loaded
 * before that, because an absent table leaves its correction empty. The selected correction is a
 * borrowed pointer into the owned set, shared by the selection, update and query methods.
 */
#include "devices/orlin/cCalibrationOrlin.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "api/consumers/IQRecordTimeLimit.h"
#include "api/hardware/ConfigFileBase.h"
#include "api/hardware/RFControlBase.h"
#include "api/hardware/iGain.h"
#include "api/hardware/iTempSense.h"
#include "api/manager/DataManagerBase.h"
#include "devices/common/HardwareRecords.h"
#include "devices/common/cHW.h"
#include "sigcore/infra/MatReal64.h"
#include "sigcore/math/MathUtils.h"

namespace VYXOrlin_API {

using VYX_API::errorParameter;
using VYX_API::noError;

namespace {

// The engine the calibration self test reaches without a handle.
std::atomic<cCalibrationOrlin*> g_selfTestEngine{nullptr};

// The ADC sample rate the longest capture is checked against (Hz).
constexpr double kOrlinAdcSampleRateHz = 112e6;

// A table's new[] arrays, released when the reader is done with them.
template <class T>
using OwnedArray = std::unique_ptr<T[]>;

// A negative count gives an empty vector, and with a count of zero or less the pointer is never
// read, so null is allowed then.
DSPL::VecReal64 ToVec64(const double* values, std::int32_t count) {
  DSPL::VecReal64 out(count > 0 ? count : 0);
  for (std::int32_t i = 0; i < count; ++i) out[i] = values[i];
  return out;
}

// Widens the tables' single-precision values, because the corrections take double vectors.
DSPL::VecReal64 ToVec64(const float* values, std::int32_t count) {
  DSPL::VecReal64 out(count > 0 ? count : 0);
  for (std::int32_t i = 0; i < count; ++i) out[i] = values[i];
  return out;
}

// The index of the first grid frequency at or above hz (the count for none).
std::int32_t GridIndexAtOrAbove(const double* grid, std::int32_t count, double hz) {
  // The scan needs an ascending grid. With 10, 20, 30 a search for 20 gives 1, and a search for 35
  // gives 3, which is one past the last valid index.
  std::int32_t i = 0;
  while (i < count && grid[i] < hz) ++i;
  return i;
}

}  // namespace

cCalibrationOrlin::cCalibrationOrlin(VYX_API::DataManagerBase& manager, VYX_API::RFControlBase& rfControl,
                                     VYX_API::cHW& hw, VYX_API::cUSBControlBase& usbControl,
                                     VYX_API::IQConsumerInterface& iqConsumer)
    : cCalibrationOrlin(manager, rfControl, hw, usbControl, iqConsumer,
                        [](std::int32_t) { return new ChannelCorrection(); }) {}

cCalibrationOrlin::cCalibrationOrlin(VYX_API::DataManagerBase& manager, VYX_API::RFControlBase& rfControl,
                                     VYX_API::cHW& hw, VYX_API::cUSBControlBase& usbControl,
                                     VYX_API::IQConsumerInterface& iqConsumer, const CorrectionMaker& makeCorrection)
    : CalibrationBase(manager, rfControl, hw, usbControl, iqConsumer) {
  // Set just before the hand-over and not after it, so that a throw from inside
  // SetCalibrationConstants is also undone.
  bool handedToHW = false;
  try {
    m_constants = new CalibrationConstantsOrlin(manager, hw, usbControl);
    handedToHW = true;
    m_hw->SetCalibrationConstants(m_constants);
    for (std::int32_t k = 0; k < kChannelCorrectionCount; ++k) m_channelCorrections[k] = makeCorrection(k);
    m_playbackChannelCorrection = makeCorrection(kPlaybackCorrectionIndex);
    m_ifNormCorrections = new IFNormCorrection[kIFNormCorrectionCount];
  } catch (...) {
    // The hardware model outlives this object: it must not keep a container
    // that is about to go.
    if (handedToHW) {
      // A second exception during the clean-up is swallowed here, so that ReleaseOwned still runs
      // and the caller gets the first one.
      try {
        m_hw->SetCalibrationConstants(nullptr);
      } catch (...) {
      }
    }
    // The destructor does not run for an object whose constructor threw, so the parts built so far
    // are freed here. Members not reached yet are still null, and deleting null does nothing.
    ReleaseOwned();
    throw;
  }
  // Published as the last step, so the self test cannot pick up a half-built engine. A later
  // engine replaces an earlier one.
  g_selfTestEngine.store(this);
}

cCalibrationOrlin::~cCalibrationOrlin() {
  // A self test after a reconnect must not reach a freed engine.
  cCalibrationOrlin* self = this;
  // Clears the pointer only if it still names this object. If engine B was built before engine A
  // is destroyed, the exchange fails and B stays reachable.
  g_selfTestEngine.compare_exchange_strong(self, nullptr);
  ReleaseOwned();
}

cCalibrationOrlin* cCalibrationOrlin::SelfTestInstance() { return g_selfTestEngine.load(); }

// Also serves the failed constructor, so it must cope with a partly filled set. The pointers are
// nulled after the delete, which makes a second call do nothing.
void cCalibrationOrlin::ReleaseOwned() {
  delete m_constants;
  m_constants = nullptr;
  for (ChannelCorrection*& correction : m_channelCorrections) {
    delete correction;
    correction = nullptr;
  }
  delete m_playbackChannelCorrection;
  m_playbackChannelCorrection = nullptr;
  delete[] m_ifNormCorrections;
  m_ifNormCorrections = nullptr;
  // Not deleted, because it points to one of the corrections freed above.
  m_currentChannelCorrection = nullptr;
}

// ------------------------------------------------------------ tables at connect

void cCalibrationOrlin::LoadNormalizationCache() {
  // Must come first: both loaders below only read what the constants container already holds.
  m_constants->Load(false);
  // Each correction is set up on its own: a missing table leaves only its
  // own corrections empty.
  for (std::int32_t k = 0; k < kChannelCorrectionCount; ++k) LoadChannelCorrection(k);
  LoadIFNormReferences();
}

// Fills correction k from its tables and always ends in SetChannelResponse. When a table is
// disabled or cannot be read, the vectors stay empty and the correction receives an empty
// response.
ReturnStatus cCalibrationOrlin::LoadChannelCorrection(std::int32_t k) {
  if (k < 0 || k >= kChannelCorrectionCount) return errorParameter;
  ChannelCorrection& correction = *m_channelCorrections[k];
  if (k == kCorrectionIF1High || k == kCorrectionIF1Low) {
    DSPL::VecReal64 freqs, levels;
    double ifCentre = kDefaultIFResponseCentreHz;
    double offset = 0.0;
    bool loHighSide = false;
    DSPL::iIFChanRespCalibConstant& response = *m_constants->GetIFChanRespConstant();
    if (response.GetEnable()) {
      correction.SetCorrectionEnable(true);
      double start = 0.0, step = 0.0;
      std::int32_t count = 0;
      float* values = nullptr;
      if (response.GetCalibDataForPath(k == kCorrectionIF1Low, &ifCentre, &start, &step, &count, &values, &offset,
                                       &loHighSide) == noError) {
        const OwnedArray<float> owned(values);
        levels = ToVec64(values, count);
        freqs.Resize(count);
        // Rebuilds the grid from start and step, since the table stores no frequency list here.
        // Start 100, step 5 and count 3 give 100, 105, 110. Multiplying by i avoids the rounding
        // error that repeated adding would build up.
        for (std::int32_t i = 0; i < count; ++i) freqs[i] = start + i * step;
      }
    }
    DSPL::VecReal64 flatnessFreqs;
    DSPL::MatReal64 flatness;
    RFPathGainCalibConstant& gain = m_constants->GetRFPathGainCalibConstant();
    if (gain.IsLoaded()) {
      for (std::int32_t c = 0; c < RFPathGainCalibConstant::kGainVectors; ++c) {
        std::int32_t count = 0;
        float* gains = nullptr;
        double* gridFreqs = nullptr;
        // The gain vectors share one frequency grid, so it is requested only with the first. If
        // the first read fails, the flatness stays empty; a later failure ends the loop and keeps
        // the rows already copied.
        if (gain.GetCalibData(c, &count, &gains, c == 0 ? &gridFreqs : nullptr) != noError) break;
        const OwnedArray<float> ownedGains(gains);
        const OwnedArray<double> ownedFreqs(gridFreqs);
        if (c == 0) {
          flatnessFreqs = ToVec64(gridFreqs, count);
          // The first vector fixes the matrix size: one row per gain vector, one column per grid
          // frequency.
          flatness.Resize(RFPathGainCalibConstant::kGainVectors, count);
        }
        // Guards against a vector longer than the first: with 200 columns and 210 gains, only 200
        // are copied.
        const std::int32_t n = std::min(count, flatness.GetCols());
        for (std::int32_t i = 0; i < n; ++i) flatness[c][i] = gains[i];
      }
    }
    return correction.SetChannelResponse(ChannelCorrection::kPathIF, freqs, levels, ifCentre, offset, loHighSide,
                                         flatnessFreqs, flatness);
  }
  DSPL::VecReal64 freqs, levels;
  DSPL::iLFPathGainCalibConstant* lf = m_constants->GetLFPathGainConstant();
  if (lf != nullptr && lf->GetEnable()) {
    correction.SetCorrectionEnable(true);
    std::int32_t count = 0;
    float* gains = nullptr;
    double* gridFreqs = nullptr;
    // Row 1 holds the high-gain range, row 0 the low-gain one.
    if (lf->GetPathCalibDataForRange(k == kCorrectionLFLowGain, &count, &gains, &gridFreqs) == noError) {
      const OwnedArray<float> ownedGains(gains);
      const OwnedArray<double> ownedFreqs(gridFreqs);
      freqs = ToVec64(gridFreqs, count);
      levels = ToVec64(gains, count);
    }
  }
  // The LF response has no centre, offset or flatness data to pass on, unlike the IF branch above.
  return correction.SetChannelResponse(ChannelCorrection::kPathLF, freqs, levels, 0.0, 0.0, true);
}

void cCalibrationOrlin::LoadIFNormReferences() {
  IFChanRespNormCalibConstant& norm = m_constants->GetIFChanRespNormCalibConstant();
  if (!norm.IsLoaded()) {
    const DSPL::VecReal64 none;
    // Empty vectors remove an older reference, so a reconnect without this table does not measure
    // drift against stale data.
    for (std::int32_t i = 0; i < kIFNormCorrectionCount; ++i)
      m_ifNormCorrections[i].SetReference(none, none, 0.0, 0.0, false);
    return;
  }
  for (std::int32_t row = 0; row < IFChanRespNormCalibConstant::kRows; ++row) {
    std::int32_t count = 0;
    double* freqs = nullptr;
    float* values = nullptr;
    double centre = 0.0, start = 0.0, step = 0.0, offset = 0.0;
    bool loHighSide = false;
    std::int32_t second = 0;
    if (norm.GetCalibDataFull(row, &count, &freqs, &values, &centre, &start, &step, &offset, &loHighSide, &second) !=
        noError) {
      // Rows handled before the failure keep their new references; the remaining ones are not
      // touched.
      return;
    }
    const OwnedArray<double> ownedFreqs(freqs);
    const OwnedArray<float> ownedValues(values);
    // The reference belongs to the first IF its centre is measured on, the
    // one the alignment's measurement at that centre lands on.
    VYX_API::FreqSettings settings{};
    // Asks the hardware's tuning plan which first IF serves this centre. If the plan refuses the
    // frequency, the table's own flag decides: nonzero selects 0 (IF1 low), zero selects 1 (IF1
    // high).
    const std::int32_t firstIF =
        m_hw->GetCenterFreqSettings(centre, &settings) == noError ? settings.Reserved : (second != 0 ? 0 : 1);
    if (IFNormOf(firstIF).SetReference(ToVec64(freqs, count), ToVec64(values, count), centre, offset, loHighSide) !=
        noError) {
      return;
    }
  }
}

IFNormCorrection& cCalibrationOrlin::IFNormOf(std::int32_t firstIFPath) {
  // Each value other than 1 maps to IF1 low, so the index cannot leave the two-element array.
  return m_ifNormCorrections[firstIFPath == 1 ? kIFNormIF1High : kIFNormIF1Low];
}

// ------------------------------------------------------------ correction per tuning

void cCalibrationOrlin::SelectChannelCorrection() {
  const VYX_API::FreqSettings settings = *m_hw->GetHWSettings();
  if (settings.LFPath) {
    // Without an LF gain stage the low-gain correction is used.
    VYX_API::iGain* lfGain = m_rfControl->GetLFGain();
    const bool high = lfGain != nullptr && lfGain->GetHighGainMode();
    m_currentChannelCorrection = m_channelCorrections[high ? kCorrectionLFHighGain : kCorrectionLFLowGain];
    return;
  }
  m_currentChannelCorrection = m_channelCorrections[settings.Reserved == 1 ? kCorrectionIF1High : kCorrectionIF1Low];
}

// Selects the correction, reads its switches, configures it and applies the configuration file's
// overrides. When the correction is disabled it returns early with noError and leaves the
// frequencies and band columns as they were.
ReturnStatus cCalibrationOrlin::UpdateCorrectionState(std::uint8_t* correctionEnabled) {
  const VYX_API::FreqSettings settings = *m_hw->GetHWSettings();
  const std::int32_t combination = GetPreampSetting();

  if (m_useSingleCorrection) {
    m_currentChannelCorrection = m_playbackChannelCorrection;
    // Must precede the reading of the flags below: an override in an earlier call may have
    // switched this correction off.
    m_currentChannelCorrection->SetCorrectionEnable(true);
  } else {
    SelectChannelCorrection();
  }
  ChannelCorrection* current = m_currentChannelCorrection;
  bool enabled = false;
  bool phase = false;
  if (current != nullptr) {
    enabled = current->GetCorrectionEnable();
    phase = current->GetPhaseCorrectionEnable();
  }
  // Reported here for the early return, and written again further down because an override can
  // still turn it off.
  if (correctionEnabled != nullptr) *correctionEnabled = enabled ? 1 : 0;
  if (!enabled) return noError;

  if (m_useSingleCorrection) {
    const VYX_API::PlaybackCorrectionTable& record = m_playbackCorrection;
    m_playbackChannelCorrection->SetPlaybackChannelResponse(
        record.rfCorrection ? ChannelCorrection::kPathLF : ChannelCorrection::kPathIF, record.frequencyTable,
        record.amplitudeTable, record.phaseTable);
  }
  // The offset is positive when the wanted centre lies above the tuned one: a CenterFreq of 1000.0
  // MHz with a TunedCenterFreq of 999.5 MHz gives +0.5 MHz.
  current->SetIFOffsetFreq(settings.CenterFreq - settings.TunedCenterFreq);
  current->ReservedNoOp(settings.LO1HighSide ? 1 : 0);
  current->SetCenterFreq(settings.TunedCenterFreq);
  current->SetPreampSetting(combination);
  // Only the address is passed, so a drift measured by a later alignment is seen without setting
  // it again.
  current->SetIFNormCorrection(&IFNormOf(settings.Reserved));

  if (VYX_API::ConfigFileBase* config = m_hw->GetConfigFile()) {
    VYX_API::HwConfigSettings overrides{};
    config->GetSettings(&overrides);
    // An override can only switch off. It counts when its Set flag is true and its value false; a
    // value of true leaves the correction's own state unchanged.
    if (overrides.ApplyIFCRAlignSet && !overrides.ApplyIFCRAlign) phase = false;
    if (overrides.ApplyChanCorrCalibSet && !overrides.ApplyChanCorrCalib) enabled = false;
  }
  current->SetCorrectionEnable(enabled);
  current->SetPhaseCorrectionEnable(phase);
  if (correctionEnabled != nullptr) *correctionEnabled = enabled ? 1 : 0;

  if (!m_constants->GetRFPathGainCalibConstant().IsLoaded()) return noError;
  return SetBandColumns(*current, settings.CenterFreq);
}

ReturnStatus cCalibrationOrlin::SetBandColumns(ChannelCorrection& correction, double centreHz) {
  RFPathGainCalibConstant& gain = m_constants->GetRFPathGainCalibConstant();
  double start = 0.0, end = 0.0;
  gain.FindBand(centreHz, &start, &end);
  std::int32_t count = 0;
  float* gains = nullptr;
  double* freqs = nullptr;
  // Takes the grid from vector 0, as LoadChannelCorrection does, so the indices match the columns
  // of the flatness matrix. The gains are not used but still have to be freed.
  if (const ReturnStatus status = gain.GetCalibData(0, &count, &gains, &freqs)) return status;
  const OwnedArray<float> ownedGains(gains);
  const OwnedArray<double> ownedFreqs(freqs);
  // The band's end frequency is excluded. On a grid of 100, 200, 300, 400 a band from 200 to 400
  // gives columns 1 to 2, and 400 belongs to the next band.
  correction.SetFlatnessColumns(GridIndexAtOrAbove(freqs, count, start), GridIndexAtOrAbove(freqs, count, end) - 1);
  return noError;
}

// Derived from the gain settings at the time of the call, so it has to be asked again after the
// attenuator or an amplifier changes.
std::int32_t cCalibrationOrlin::GetPreampSetting() {
  const VYX_API::GainSettings& gain = *m_hw->GetGainSettings();
  return m_constants->GetRFPathGainCalibConstant().GetCombination(gain.RF20dBAttenSetting, gain.PreampEnable,
                                                                  gain.MEAmpEnable);
}

// ------------------------------------------------------------ slots of the engine's structure

VYX_API::CalibrationBaseConstants* cCalibrationOrlin::GetCalibrationConstants() { return m_constants; }

// Returns the number of path corrections, 4, and not a status. The playback correction is not
// included.
ReturnStatus cCalibrationOrlin::UpdateAllChannelCorrections() {
  for (std::int32_t i = 0; i < m_channelCorrectionCount; ++i) m_channelCorrections[i]->Invalidate();
  return m_channelCorrectionCount;
}

ReturnStatus cCalibrationOrlin::SetAllChannelCorrectionsExternalGain(double gainDb) {
  for (std::int32_t i = 0; i < m_channelCorrectionCount; ++i) m_channelCorrections[i]->SetExternalGainDb(gainDb);
  return m_channelCorrectionCount;
}

// Null until a correction has been selected. The engine keeps ownership, and the next selection
// may change which one is current.
VYX_API::ChannelCorrectionBase* cCalibrationOrlin::GetChannelCorrection() { return m_currentChannelCorrection; }

// What this switches is the flatness correction of the four path corrections; the playback
// correction keeps its setting.
void cCalibrationOrlin::SetLoRfOutputAll(bool flag) {
  for (std::int32_t i = 0; i < m_channelCorrectionCount; ++i) m_channelCorrections[i]->SetFlatnessCorrectionEnable(flag);
}

bool cCalibrationOrlin::GetUseSingleCorrection() { return m_useSingleCorrection != 0; }

// Takes effect at the next UpdateCorrectionState, which then uses the playback correction whatever
// the tuning.
void cCalibrationOrlin::SetUseSingleCorrection(bool on) { m_useSingleCorrection = on ? 1 : 0; }

// Hands out the live table: what the caller writes into it reaches the playback correction at the
// next UpdateCorrectionState in single-correction mode.
VYX_API::PlaybackCorrectionTable* cCalibrationOrlin::GetPlaybackCorrectionTable() { return &m_playbackCorrection; }

ReturnStatus cCalibrationOrlin::GetAdcPeakPowerCorrected(float*) { return VYX_API::errorNotSupported; }

ReturnStatus cCalibrationOrlin::SetAdcCaptureLength(std::int32_t samples) {
  // One complex sample needs two ADC samples, so a shorter capture would give a record length of
  // zero.
  if (samples < 2) return errorParameter;
  const int length = DSPL::MathUtils::GetPowerOfTwoInteger_GTorEQ(samples);
  // The IQ block consumer holds at most its longest record; a capture beyond
  // it could never be delivered.
  const double seconds = m_recordTimeLimit ? m_recordTimeLimit() : VYX_API::IQRecordTimeLimit::kDefaultSeconds;
  // With the default of 2.25 s the limit is 252,000,000 samples. The largest length that passes is
  // 134,217,728; one sample more rounds up to 268,435,456 and is refused.
  const double longestSamples = seconds * kOrlinAdcSampleRateHz;
  if (length <= 0 || static_cast<double>(length) > longestSamples) return errorParameter;
  m_adcCaptureLength = length;
  // The record length counts complex samples, two real ADC samples each.
  return m_manager->SetIQRecordLength(m_adcCaptureLength / 2);
}

ReturnStatus cCalibrationOrlin::SetCalibrationPathMode(std::int32_t mode) {
  // Checked before the hardware model is touched, so a refused mode leaves the signal path as it
  // was.
  if (mode < 1 || mode > 3) return errorParameter;
  m_hw->SetSignalPathMode(mode);
  return noError;
}

ReturnStatus cCalibrationOrlin::Get_CAL_Warmup(bool*) { return noError; }

ReturnStatus cCalibrationOrlin::Set_CAL_Warmup(bool) { return noError; }

ReturnStatus cCalibrationOrlin::GetAlignTempLimitUpper(double* degC) {
  if (degC == nullptr) return errorParameter;
  *degC = kAlignTempLimitDegC;
  return noError;
}

ReturnStatus cCalibrationOrlin::GetAlignTempLimitLower(double* degC) {
  // Gives the same constant as the upper limit, so the lower limit is +3.0 and not -3.0.
  if (degC == nullptr) return errorParameter;
  *degC = kAlignTempLimitDegC;
  return noError;
}

ReturnStatus cCalibrationOrlin::GetMinutesForFirstAlignment(std::int32_t* minutes) {
  if (minutes == nullptr) return errorParameter;
  *minutes = kMinutesForFirstAlignment;
  return noError;
}

ReturnStatus cCalibrationOrlin::GetMinutesForOtherAlignment(std::int32_t* minutes) {
  if (minutes == nullptr) return errorParameter;
  *minutes = kMinutesForOtherAlignment;
  return noError;
}

// Reads the sensor at each call and keeps no earlier value; 0.0 stands for a missing sensor.
double cCalibrationOrlin::SensorTemperature() const {
  VYX_API::iTempSense* sensor = m_rfControl->GetTempSensor();
  return sensor != nullptr ? sensor->ReadTemperature() : 0.0;
}

}  // namespace VYXOrlin_API
