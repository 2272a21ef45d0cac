// The VNA one-port calibration engine of cCalibrationBexel: the reflection
// measurement of one ADC record holding a reference window and a reflection
// window, the measurement of the three standards over a frequency list at a
// source power level, and the factory calibration's table behind the
// CAL_VNA_OnePort_ slots.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

#include "api/consumers/ConsumerAcqInfo.h"
#include "api/consumers/IQConsumerInterface.h"
#include "api/hardware/RFControlBase.h"
#include "api/hardware/iLO.h"
#include "api/manager/DataManagerBase.h"
#include "api/swept/AcquisitionWindow.h"
#include "api/swept/VNARequest.h"
#include "api/usb/cUSBControlBase.h"
#include "devices/bexel/calconst/VNAOnePortCalibConstant.h"
#include "devices/bexel/calibration/cCalibrationBexel.h"
#include "devices/common/HardwareRecords.h"
#include "devices/common/cHW.h"
#include "hostutil/LogMasks.h"
#include "meascore/CWPhasorEstimator.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/VecReal32.h"

namespace VYXBexel_API {

using VYX_API::errorDataNotReady;
using VYX_API::errorFailed;
using VYX_API::errorParameter;
using VYX_API::noError;

namespace {

static_assert(sizeof(cCalibrationBexel::VnaCalKit) == sizeof(double) * VNAOnePortCalibConstant::kCalKitCount,
              "the kit record is the table's fourteen values");

constexpr float kVnaSampleScale = 1.0f / 32767.0f;
constexpr std::uint16_t kVnaOverrangeBit = 0x0001;
constexpr std::uint16_t kVnaUnlockBits = 0x000E;
// The sequencer's markers: 1 opens the reference window, 2 the reflection window.
constexpr std::size_t kVnaReferenceMarker = 1;
constexpr std::size_t kVnaReflectionMarker = 2;

bool VnaLevelValid(int level) { return level >= 0 && level < cCalibrationBexel::kVnaLevels; }
bool VnaStandardValid(int standard) { return standard >= 0 && standard < cCalibrationBexel::kVnaStandards; }

// The process-wide state, from library load to unload.
cCalibrationBexel::VnaOnePortState& VnaProcessState() {
  static cCalibrationBexel::VnaOnePortState state;
  return state;
}

}  // namespace

cCalibrationBexel::VnaOnePortState& cCalibrationBexel::VnaState() { return VnaProcessState(); }

void cCalibrationBexel::ResetVnaState() { VnaProcessState() = VnaOnePortState{}; }

void cCalibrationBexel::InitDefaultCalKit(VnaCalKit* kit) {
  if (kit == nullptr) return;
  *kit = VnaCalKit{};
  kit->shortOffsetDelayPs = 42.063;
  kit->shortOffsetZ0Ohm = 50.0;
  kit->shortOffsetLoss = 0.7;
  kit->openOffsetDelayPs = 37.026;
  kit->openOffsetZ0Ohm = 50.0;
  kit->openOffsetLoss = 0.7;
  kit->openC0 = 99.14;
  kit->openC1 = 353.6;
  kit->openC2 = 62.23;
  kit->openC3 = 0.0;
}

DSPL::Cplx64 cCalibrationBexel::ComplexDivide(const DSPL::Cplx64& num, const DSPL::Cplx64& den) {
  const double norm = den.re * den.re + den.im * den.im;
  DSPL::Cplx64 out;
  out.re = (num.re * den.re + num.im * den.im) / norm;
  out.im = (num.im * den.re - num.re * den.im) / norm;
  return out;
}

VNAOnePortCalibConstant& cCalibrationBexel::VnaTable() const {
  // The container holds the Bexel/Cazmir table behind the interface.
  return *static_cast<VNAOnePortCalibConstant*>(m_constants->GetVNAOnePortConstant());
}

// ------------------------------------------------------------ table slots

ReturnStatus cCalibrationBexel::CAL_VNA_OnePort_InitCalData(int standards, int frequencyCount, const double* freqs,
                                                           void* kit) {
  Log(VYX_API::LOG_MESSAGE, "CAL_VNA_OnePort_InitCalData()");
  Log(VYX_API::LOG_MESSAGE, "NumberStandards: %2d", standards);
  Log(VYX_API::LOG_MESSAGE, "NumberOfFreqs:   %2d", frequencyCount);
  double values[VNAOnePortCalibConstant::kCalKitCount];
  const double* calKit = nullptr;
  if (kit != nullptr) {
    std::memcpy(values, kit, sizeof values);
    calKit = values;
    const VnaCalKit& k = *static_cast<const VnaCalKit*>(kit);
    Log(VYX_API::LOG_MESSAGE, "Cal Kit Parameters");
    Log(VYX_API::LOG_MESSAGE, "   shortOffsetDelay: %.3f", k.shortOffsetDelayPs);
    Log(VYX_API::LOG_MESSAGE, "   shortOffsetZ0:    %.3f", k.shortOffsetZ0Ohm);
    Log(VYX_API::LOG_MESSAGE, "   shortOffsetLoss:  %.3f", k.shortOffsetLoss);
    Log(VYX_API::LOG_MESSAGE, "   shortL0: %.3f", k.shortL0);
    Log(VYX_API::LOG_MESSAGE, "   shortL1: %.3f", k.shortL1);
    Log(VYX_API::LOG_MESSAGE, "   shortL2: %.3f", k.shortL2);
    Log(VYX_API::LOG_MESSAGE, "   shortL3: %.3f", k.shortL3);
    Log(VYX_API::LOG_MESSAGE, "   openOffsetDelay:  %.3f", k.openOffsetDelayPs);
    Log(VYX_API::LOG_MESSAGE, "   openOffsetZ0:     %.3f", k.openOffsetZ0Ohm);
    Log(VYX_API::LOG_MESSAGE, "   openOffsetLoss:   %.3f", k.openOffsetLoss);
    Log(VYX_API::LOG_MESSAGE, "   openC0:  %.3f", k.openC0);
    Log(VYX_API::LOG_MESSAGE, "   openC1:  %.3f", k.openC1);
    Log(VYX_API::LOG_MESSAGE, "   openC2:  %.3f", k.openC2);
    Log(VYX_API::LOG_MESSAGE, "   openC3:  %.3f", k.openC3);
  }
  // The table refuses a null list or kit and counts below 1 (302), which
  // is passed on: a calibration started on nothing is no calibration.
  return VnaTable().InitCalibData(standards, frequencyCount, freqs, calKit);
}

ReturnStatus cCalibrationBexel::CAL_VNA_OnePort_MeasureBand(int level, int standard) {
  if (!VnaLevelValid(level) || !VnaStandardValid(standard)) return errorParameter;
  if (const ReturnStatus status = CAL_VNA_OnePort_SetupBand(level)) return status;
  int count = 0;
  double* freqs = nullptr;
  if (const ReturnStatus status = CAL_VNA_OnePort_GetCalFreqs(&count, &freqs)) return status;
  const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0u;
  // The table's own list is measured, so a copy: the store rewrites nothing
  // of it, but the pointer is the table's.
  const std::vector<double> list(freqs, freqs + n);
  std::vector<double> re(n), im(n), temps(n);
  if (const ReturnStatus status =
          CAL_VNA_OnePort_MeasureListSwept(count, list.data(), re.data(), im.data(), temps.data())) {
    return status;
  }
  return CAL_VNA_OnePort_SetStandardData(level, standard, count, re.data(), im.data(), temps.data());
}

ReturnStatus cCalibrationBexel::CAL_VNA_OnePort_SetStandardData(int level, int standard, int count, void* re,
                                                               void* im, void* temperature) {
  return VnaTable().SetMeasuredData(level, standard, count, static_cast<const double*>(re),
                                    static_cast<const double*>(im), static_cast<const double*>(temperature));
}

ReturnStatus cCalibrationBexel::CAL_VNA_OnePort_GetErrorTerms(int level, DSPL::VecReal64* freqs, DSPL::MatReal64* re,
                                                             DSPL::MatReal64* im, DSPL::MatReal64* temperature) {
  if (!VnaLevelValid(level) || freqs == nullptr || re == nullptr || im == nullptr || temperature == nullptr) {
    return errorParameter;
  }
  return VnaTable().GetMeasuredStandards(level, *freqs, *re, *im, *temperature);
}

ReturnStatus cCalibrationBexel::CAL_VNA_OnePort_GetStandardData(int level, int standard, void* /*ignored*/, void* re,
                                                               void* im, void* temperature) {
  if (!VnaLevelValid(level) || !VnaStandardValid(standard)) return errorParameter;
  if (re == nullptr || im == nullptr || temperature == nullptr) return errorParameter;
  const double* rows[3] = {nullptr, nullptr, nullptr};
  const ReturnStatus status = VnaTable().GetStandardData(level, standard, &rows[0], &rows[1], &rows[2]);
  // The callers receive the table's rows as the slot's plain pointers.
  *static_cast<double**>(re) = const_cast<double*>(rows[0]);
  *static_cast<double**>(im) = const_cast<double*>(rows[1]);
  *static_cast<double**>(temperature) = const_cast<double*>(rows[2]);
  return status;
}

ReturnStatus cCalibrationBexel::CAL_VNA_OnePort_GetCalFreqs(int* count, double** freqs) {
  if (count == nullptr || freqs == nullptr) return errorParameter;
  const double* list = nullptr;
  const ReturnStatus status = VnaTable().GetCalFreqs(count, &list);
  *freqs = const_cast<double*>(list);
  return status;
}

ReturnStatus cCalibrationBexel::CAL_VNA_OnePort_GetStandardArrays(int level, int standard, int* count,
                                                                 double** freqs, double** re, double** im,
                                                                 double** temperature) {
  if (!VnaLevelValid(level) || !VnaStandardValid(standard)) return errorParameter;
  if (count == nullptr || freqs == nullptr || re == nullptr || im == nullptr || temperature == nullptr) {
    return errorParameter;
  }
  const double* p[4] = {nullptr, nullptr, nullptr, nullptr};
  const ReturnStatus status = VnaTable().GetStandardArrays(level, standard, count, &p[0], &p[1], &p[2], &p[3]);
  *freqs = const_cast<double*>(p[0]);
  *re = const_cast<double*>(p[1]);
  *im = const_cast<double*>(p[2]);
  *temperature = const_cast<double*>(p[3]);
  return status;
}

ReturnStatus cCalibrationBexel::CAL_VNA_OnePort_GetCalInfo(void* info, int level) {
  if (info == nullptr || !VnaLevelValid(level)) return errorParameter;
  VNAOnePortCalibConstant::MeasurementSettings settings{};
  VnaTable().GetMeasurementSettings(&settings);
  const VYX_API::TgLevelLimits& record = settings.Band[level];
  VYX_API::VNAHwConfig& out = *static_cast<VYX_API::VNAHwConfig*>(info);
  out.IQBandwidth = settings.Span;
  out.NumSamples = settings.RecordLength;
  out.RxRefLevel = record.RefLevel;
  out.SrcPwrLevelIndBm = record.TgOutputLevel;
  out.AutoRF = record.AutoAttenuation;
  out.RFAtten = record.RFAttenuation;
  out.PA = record.PreampEnable;
  return noError;
}

ReturnStatus cCalibrationBexel::CAL_VNA_OnePort_GetLimit(bool calibrationPoints, int* limit) {
  if (limit == nullptr) return errorParameter;
  *limit = calibrationPoints ? VnaState().calPointLimit : VnaState().userPointLimit;
  return noError;
}

ReturnStatus cCalibrationBexel::CAL_VNA_OnePort_WriteToDevice() { return VnaTable().WriteToDevice(); }

ReturnStatus cCalibrationBexel::CAL_VNA_OnePort_ReadFromDevice() { return VnaTable().ReadFromDevice(); }

ReturnStatus cCalibrationBexel::CAL_VNA_OnePort_SetFrequency(double frequencyHz) {
  return m_manager->SetCenterFreq(frequencyHz, false, -1.0);
}

ReturnStatus cCalibrationBexel::CAL_VNA_OnePort_MeasureDUT(void* re, void* im) {
  if (re == nullptr || im == nullptr) return errorParameter;
  VnaState().settleDelayUs = kVnaDUTSettleUs;
  VNAOnePortCalibConstant::MeasurementSettings settings{};
  VnaTable().GetMeasurementSettings(&settings);
  DSPL::VecReal32 window;
  return CAL_VNA_OnePort_MeasureReflectionCoefficient(static_cast<double*>(re), static_cast<double*>(im),
                                                      settings.RecordLength, window);
}

ReturnStatus cCalibrationBexel::CAL_VNA_OnePort_GetCalibrationInfo(void* kit) {
  if (kit == nullptr) return errorParameter;
  double values[VNAOnePortCalibConstant::kCalKitCount];
  VnaTable().GetCalKit(values);
  std::memcpy(kit, values, sizeof values);
  return noError;
}

ReturnStatus cCalibrationBexel::CAL_VNA_OnePort_IsStandardMeasured(bool* measured, int level) {
  if (measured == nullptr || !VnaLevelValid(level)) return errorParameter;
  *measured = VnaTable().IsBandMeasured(level);
  return noError;
}

// ------------------------------------------------------------ set-up and switches

void cCalibrationBexel::SetVnaLo1Pll() {
  if (m_rfControl->GetLOArchitecture() != 1) return;
  VYX_API::iLO* pll = m_rfControl->GetLO1Pll();
  if (pll == nullptr) return;
  const bool offset = VYX_API::GLOGGER().isSetCurrentOptionMask(VYX_API::OPT_VNA_ENABLE_LO1_OFS);
  pll->SetEnabled(!offset);
}

ReturnStatus cCalibrationBexel::CAL_VNA_OnePort_SetupBand(int level) {
  if (!VnaLevelValid(level)) return errorParameter;
  VNAOnePortCalibConstant::MeasurementSettings settings{};
  VnaTable().GetMeasurementSettings(&settings);
  const VYX_API::TgLevelLimits& record = settings.Band[level];
  m_manager->SetIQRecordLength(settings.RecordLength / 2);
  m_manager->SetIQBandwidth(settings.Span);

  if (const ReturnStatus status = m_manager->SetTgEnable(true)) return status;
  if (const ReturnStatus status = m_manager->SetEnableVnaMode(true)) return status;

  m_rfControl->SetTGCrossover(true);
  m_rfControl->SetTGBridgeSelect(3);
  const VYX_API::HardwareInfo* info = m_hw->GetHardwareInfo();
  if (info != nullptr && info->PcbRevision >= kVnaBridgeVnaSelectFromRevision) m_rfControl->SetTGVNASelect(true);
  m_hw->SetTgOutputLevel(record.TgOutputLevel);
  SetVnaLo1Pll();
  m_rfControl->SetBridgeSwitchSelect(true);
  m_rfControl->SetInputSwitchSelect(false);

  m_manager->SetPreampEnable(record.PreampEnable);
  m_manager->SetAutoAttenuationMode(record.AutoAttenuation);
  m_manager->SetRFAttenuator(record.RFAttenuation);
  m_manager->SetCalibrationMode(false);
  m_manager->SetReferenceLevel(record.RefLevel);
  m_hw->SetNarrowFilterSelect(true);
  return CAL_VNA_OnePort_SetFrequency(kVnaSetupFrequencyHz);
}

ReturnStatus cCalibrationBexel::CAL_VNA_OnePort_SetMeasurementConfiguration(std::int32_t config) {
  switch (config) {
    case kVnaConfigInitial:
      CAL_VNA_OnePort_SetupBand(0);
      return noError;
    case kVnaConfigCrossover:
      m_rfControl->SetTGCrossover(true);
      m_rfControl->SetTGBridgeSelect(1);
      return noError;
    case kVnaConfigReference:
      m_rfControl->SetTGCrossover(false);
      m_rfControl->SetTGBridgeSelect(0);
      return noError;
    case kVnaConfigReflection:
      m_rfControl->SetTGCrossover(false);
      m_rfControl->SetTGBridgeSelect(2);
      m_rfControl->SetTGBridgeEnable(1);
      m_rfControl->SetInputSwitchSelect(false);
      return noError;
    default:
      return errorParameter;
  }
}

ReturnStatus cCalibrationBexel::CAL_VNA_OnePort_GetWindow(DSPL::VecReal32& window, std::int32_t samples) {
  VYX_API::AcquisitionWindow<DSPL::VecReal32> made;
  if (const ReturnStatus status = made.Update(samples, VnaState().windowMode)) return status;
  if (made.type == 0) {
    window.Release();
    return noError;
  }
  window = made.coefficients;
  return noError;
}

// ------------------------------------------------------------ the reflection measurement

void cCalibrationBexel::WriteVnaSequencerProgram(std::int32_t delay0Us, std::int32_t settleUs) {
  // The waits and markers run on the instrument, so both windows and the
  // switch change between them keep the instrument's timing, not the bus's.
  m_rfControl->openTransaction();
  m_rfControl->WriteScratchPadU16(kSequencerWaitWord, static_cast<std::uint16_t>(delay0Us));
  m_rfControl->WriteScratchPadU16(kSequencerMarkerWord, 0);
  m_rfControl->WriteScratchPadU16(kSequencerWaitWord, 0);
  m_rfControl->WriteScratchPadU16(kSequencerMarkerWord, 1);
  m_rfControl->WriteScratchPadU16(kSequencerWaitWord, static_cast<std::uint16_t>(settleUs));
  CAL_VNA_OnePort_SetMeasurementConfiguration(kVnaConfigReflection);
  m_rfControl->WriteScratchPadU16(kSequencerWaitWord, 0);
  m_rfControl->WriteScratchPadU16(kSequencerWaitWord, kVnaSwitchSettleUs);
  m_rfControl->WriteScratchPadU16(kSequencerMarkerWord, 2);
  m_rfControl->WriteScratchPadU16(kSequencerWaitWord, static_cast<std::uint16_t>(settleUs));
  m_rfControl->WriteScratchPadU16(kSequencerMarkerWord, 3);
  m_rfControl->closeTransaction();
}

ReturnStatus cCalibrationBexel::CAL_VNA_OnePort_MeasureReflectionCoefficient(double* re, double* im,
                                                                            std::int32_t samples,
                                                                            DSPL::VecReal32& window) {
  if (re == nullptr || im == nullptr || samples < 1) return errorParameter;
  VnaOnePortState& state = VnaState();
  double fs = 0.0;
  if (const ReturnStatus status = m_manager->GetADCSampleRate(&fs)) return status;
  const VYX_API::FreqSettings* tuning = m_hw->GetHWSettings();
  const VYX_API::TgSettings* tg = m_hw->GetTgSettings();
  if (tuning == nullptr || tg == nullptr) return errorFailed;
  const double targetIF = tuning->DigitalIFFreq + (tg->ActualFreq - tg->RequestedFreq);

  // The generator's path settles for longer after a change of its
  // synthesizer path, and once after the library is loaded.
  const bool lowBand = tg->DerivedFromLO1;
  const std::int32_t highRange = tg->Above6800MHz;
  const bool pathChanged = lowBand != state.previousTgLowBand ||
                           (!lowBand && !state.previousTgLowBand && highRange != state.previousTgHighRange);
  const std::int32_t extraSettleUs = state.firstMeasurement || pathChanged ? kVnaPathChangeSettleUs : 0;
  state.firstMeasurement = false;
  state.previousTgLowBand = lowBand;
  state.previousTgHighRange = highRange;

  // A synthesizer spur near the tone: a narrower IF bandwidth, that is more
  // samples per window.
  std::int32_t n = samples;
  if (!VYX_API::GLOGGER().isSetCurrentOptionMask(VYX_API::OPT_VNA_BYPASS_IBS_AVOIDANCE)) {
    double ifBandwidth = 0.0;
    const double ibsOffset = tg->IntegerBoundaryOffset;
    if (m_hw->GetVNAIFBandwidth(ibsOffset, &ifBandwidth) && ifBandwidth > 0.0) {
      n = static_cast<std::int32_t>(fs / ifBandwidth + 0.5);
      Log(VYX_API::LOG_VNA, "IBS: ReqFreq = %.6f MHz, offsetIBS = %.2f Hz, Nsamples = %d (Default: %d)",
          tg->RequestedFreq / 1e6, ibsOffset, n, samples);
    }
    if (window.GetSize() != n) CAL_VNA_OnePort_GetWindow(window, n);
  }

  DSPL::CWPhasorEstimator estimator;
  try {
    estimator = DSPL::CWPhasorEstimator(n, targetIF, fs);
  } catch (const DSPL::DSPLException&) {
    return errorFailed;
  }

  DSPL::VecReal32 record;
  std::int64_t refIndex = 0;
  std::int64_t reflIndex = 0;
  std::int32_t extraSamples = 0;
  for (std::int32_t attempt = 1;; ++attempt) {
    m_rfControl->openTransaction();
    if (const ReturnStatus status = CAL_VNA_OnePort_SetMeasurementConfiguration(kVnaConfigReference)) {
      m_rfControl->closeTransaction();
      return status;
    }
    const std::int32_t settleUs =
        static_cast<std::uint16_t>(static_cast<std::int64_t>(1e6 * n / kVnaSequencerClockHz + 0.5)) +
        kVnaWindowMarginUs;
    const std::int32_t delay0Us = extraSettleUs + state.settleDelayUs;
    const std::int32_t totalUs = 2 * (settleUs + kVnaWindowOverheadUs) + kVnaRecordOverheadUs + delay0Us;
    std::int32_t total = static_cast<std::int32_t>(totalUs * 1e-6 * kVnaSequencerClockHz + 0.5) + extraSamples;
    if (total % 2 != 0) ++total;
    m_manager->SetIQRecordLength(total / 2);
    if (const ReturnStatus status = m_manager->Run(false)) {
      // The queued reference switches still leave: nothing stays queued
      // behind a failed start.
      m_rfControl->closeTransaction();
      return status;
    }
    WriteVnaSequencerProgram(delay0Us, settleUs);

    std::vector<std::uint64_t> stamps;
    if (const ReturnStatus status = m_usbControl->ReadInlineTimestamps(stamps)) return status;
    bool ready = false;
    if (const ReturnStatus status = m_manager->WaitForIQDataReady(kVnaReadyTimeoutMs, &ready)) {
      Log(VYX_API::LOG_ERROR, "failed VNA acq");
      return status;
    }
    if (!ready) {
      Log(VYX_API::LOG_ERROR, "failed VNA acq - data not ready");
      return errorDataNotReady;
    }
    m_manager->Stop();

    record.Resize(total);
    std::uint64_t acqTimestamp = 0;
    m_iqConsumer->GetADCSamples(record, total, kVnaSampleScale, &acqTimestamp);

    const std::uint64_t refTs = stamps.size() > kVnaReferenceMarker ? stamps[kVnaReferenceMarker] : 0;
    const std::uint64_t reflTs = stamps.size() > kVnaReflectionMarker ? stamps[kVnaReflectionMarker] : 0;
    if (stamps.size() <= kVnaReflectionMarker || refTs < acqTimestamp || reflTs < acqTimestamp) {
      Log(VYX_API::LOG_ERROR, "Improper time placement, VNA acq timestamp: %lld, REFR: %lld, REFL: %lld",
          static_cast<long long>(acqTimestamp), static_cast<long long>(refTs), static_cast<long long>(reflTs));
      return errorFailed;
    }
    refIndex = static_cast<std::int64_t>(refTs - acqTimestamp);
    reflIndex = static_cast<std::int64_t>(reflTs - acqTimestamp);
    const std::int64_t finalIndex = reflIndex + n;
    if (finalIndex < total) {
      VYX_API::ConsumerAcqInfo info{};
      if (const ReturnStatus status = m_iqConsumer->GetAcqInfo(&info)) return status;
      if (info.recordFlags & kVnaOverrangeBit) return kStatusADCOverrange;
      if (info.recordFlags & kVnaUnlockBits) return kStatusOscUnlock;
      // Both windows inside the record the consumer delivered: the
      // instrument's stamps place them, so neither is taken on trust.
      const std::int64_t available = record.GetSize() < total ? record.GetSize() : total;
      if (refIndex + n > available || reflIndex + n > available) {
        Log(VYX_API::LOG_ERROR, "Improper time placement, VNA acq timestamp: %lld, REFR: %lld, REFL: %lld",
            static_cast<long long>(acqTimestamp), static_cast<long long>(refTs), static_cast<long long>(reflTs));
        return errorFailed;
      }
      break;
    }
    const std::int64_t shortfall = finalIndex - total + 1;
    if (attempt == kVnaAcquisitionAttempts) {
      Log(VYX_API::LOG_ERROR,
          "CAL_VNA_OnePort_MeasureReflectionCoefficient(nsamp=%d), finalIndex=%d, TOO FEW SAMPLES, needed %d more "
          "samples -- MAX ATTEMPTED reached (%d)",
          total, static_cast<int>(finalIndex), static_cast<int>(shortfall), kVnaAcquisitionAttempts);
      return errorFailed;
    }
    // The next record reaches 100,000 samples past the window's end.
    extraSamples += static_cast<std::int32_t>(shortfall) + kVnaExtraSamplesMargin;
  }

  // The two windows, weighted alike, and their phasors.
  const bool weighted = state.windowMode != 0 && window.GetSize() == n;
  DSPL::VecReal32 work;
  DSPL::Cplx64 phasors[2];
  const std::int64_t starts[2] = {refIndex, reflIndex};
  try {
    for (int w = 0; w < 2; ++w) {
      work.Import(record.DataPtr() + starts[w], n);
      if (weighted) work.Mul(window);
      phasors[w] = estimator.EstimatePhasor(work);
    }
  } catch (const DSPL::DSPLException&) {
    return errorFailed;
  }
  const DSPL::Cplx64 ratio = ComplexDivide(phasors[1], phasors[0]);
  // The tone advances between the windows' starts; the whole cycles are
  // dropped before the angle is formed, which keeps its precision.
  const double cycles = std::fmod(static_cast<double>(reflIndex - refIndex) * targetIF / fs, 1.0);
  const double phase = 2.0 * std::numbers::pi * cycles;
  const double c = std::cos(phase);
  const double s = -std::sin(phase);
  *re = ratio.re * c - ratio.im * s;
  *im = ratio.re * s + ratio.im * c;
  return noError;
}

// ------------------------------------------------------------ lists and standards

ReturnStatus cCalibrationBexel::CAL_VNA_OnePort_MeasureList(std::int32_t count, const double* freqs, double* re,
                                                           double* im, double* temperature) {
  if (count > 0 && (freqs == nullptr || re == nullptr || im == nullptr || temperature == nullptr)) {
    return errorParameter;
  }
  const std::int32_t n = VnaState().standardSamples;
  DSPL::VecReal32 window;
  CAL_VNA_OnePort_GetWindow(window, n);
  for (std::int32_t i = 0; i < count; ++i) {
    if (const ReturnStatus status = CAL_VNA_OnePort_SetFrequency(freqs[i])) return status;
    if (const ReturnStatus status = CAL_VNA_OnePort_MeasureReflectionCoefficient(&re[i], &im[i], n, window)) {
      return status;
    }
    temperature[i] = m_manager->GetDeviceTemperature();
  }
  return noError;
}

ReturnStatus cCalibrationBexel::CAL_VNA_OnePort_MeasureListSwept(std::int32_t count, const double* freqs,
                                                                double* re, double* im, double* temperature) {
  if (count > 0 && (freqs == nullptr || re == nullptr || im == nullptr || temperature == nullptr)) {
    return errorParameter;
  }
  VnaOnePortState& state = VnaState();
  VYX_API::VNARequest request;
  if (count > 0) request.frequencies.assign(freqs, freqs + count);
  m_manager->VNAStartAcquisitions(request, state.standardSamples, static_cast<std::uint16_t>(state.settleDelayUs),
                                  state.windowMode);
  ReturnStatus result = noError;
  for (std::int32_t i = 0; i < count; ++i) {
    std::uint16_t flags = 0;
    double requestedHz = 0.0;
    double tgHz = 0.0;
    DSPL::Cplx64 reflection{};
    result = m_manager->GetVNAResult(&flags, &requestedHz, &tgHz, &reflection);
    if (result != noError) break;
    re[i] = reflection.re;
    im[i] = reflection.im;
    temperature[i] = m_manager->GetDeviceTemperature();
  }
  m_manager->VNAStopAcquisitions();
  return result;
}

ReturnStatus cCalibrationBexel::CAL_VNA_OnePort_MeasureStandard(std::int32_t level, std::int32_t standard,
                                                               std::int32_t count, const double* freqs) {
  if (!VnaLevelValid(level) || !VnaStandardValid(standard)) return errorParameter;
  if (count < 0 || (count > 0 && freqs == nullptr)) return errorParameter;
  SetVnaLo1Pll();
  const std::size_t n = static_cast<std::size_t>(count);
  std::vector<double> re(n), im(n), temps(n);
  if (const ReturnStatus status = CAL_VNA_OnePort_MeasureList(count, freqs, re.data(), im.data(), temps.data())) {
    return status;
  }
  return CAL_VNA_OnePort_SetStandardData(level, standard, count, re.data(), im.data(), temps.data());
}

ReturnStatus cCalibrationBexel::CAL_VNA_OnePort_SetPowerLevel(double sourceLevelDbm, double referenceLevelDbm) {
  if (std::isnan(sourceLevelDbm) || std::isnan(referenceLevelDbm)) return errorParameter;
  VnaTable().SetBand0Levels(sourceLevelDbm, referenceLevelDbm);
  return CAL_VNA_OnePort_SetupBand(0);
}

ReturnStatus cCalibrationBexel::CAL_VNA_OnePort_GetStandardVectors(std::int32_t level, std::int32_t standard,
                                                                  DSPL::VecReal64& freqs, DSPL::VecReal64& re,
                                                                  DSPL::VecReal64& im,
                                                                  DSPL::VecReal64& temperature) {
  if (!VnaLevelValid(level) || !VnaStandardValid(standard)) return errorParameter;
  return VnaTable().GetStandardVectors(level, standard, freqs, re, im, temperature);
}

}  // namespace VYXBexel_API
