#include "api/swept/VNAMeas.h"

#include <cmath>
#include <limits>
#include <memory>
#include <system_error>

#include "api/hardware/RFControlBase.h"
#include "api/hardware/iLO.h"
#include "api/manager/DataManagerBase.h"
#include "api/manager/DebugPlots.h"
#include "api/swept/VNAFrequencyList.h"
#include "api/swept/VNARequest.h"
#include "api/usb/UsbLog.h"
#include "devices/common/CalibrationBase.h"
#include "devices/common/cHW.h"
#include "sigcore/utils/MatlabAccess.h"

namespace VYX_API {

namespace {

const char* VnaMeasBoolText(bool value) { return value ? "true" : "false"; }

DSPL::VecReal64 VnaMeasFullRangeList(double minHz, double maxHz) {
  const int count = 1 + static_cast<int>((maxHz - minHz) / VNAMeas::kFullRangeStepHz);
  DSPL::VecReal64 freqs;
  freqs.Resize(count);
  for (int i = 0; i < count; ++i) freqs[i] = minHz + i * VNAMeas::kFullRangeStepHz;
  return freqs;
}

}  // namespace

VNAMeas::VNAMeas(DSPL::MatlabServerConnector& matlab)
    : m_matlab(matlab), m_stampSource([] { return VNACalibrationStamp::Now(); }) {}

VNAMeas::~VNAMeas() { JoinMeasurementThread(); }

void VNAMeas::LinkManager(DataManagerBase* manager) {
  m_manager = manager;
  cHW* hw = manager != nullptr ? manager->GetHW() : nullptr;
  m_measCal.hw = hw;
  m_calInProgress.hw = hw;
}

ReturnStatus VNAMeas::GetHwConfig(const VNASweepRequest& req, VNAHwConfig& out) {
  if (m_manager == nullptr) return errorNotSupported;
  double adcRateHz = 0.0;
  ReturnStatus status = m_manager->GetADCSampleRate(&adcRateHz);
  if (status != noError) return status;
  if (!(req.IFBandwidth > 0.0)) return errorParameter;
  const double samples = std::trunc(adcRateHz / req.IFBandwidth);
  if (!(samples >= 0.0 && samples <= std::numeric_limits<std::int32_t>::max())) return errorParameter;
  out.NumSamples = static_cast<std::int32_t>(samples);
  out.IQBandwidth = kIQBandwidthHz;
  cHW* hw = m_manager->GetHW();
  if (hw == nullptr) return errorNotConnected;
  TgLevelLimits limits{};
  status = hw->GetTgLevelLimits(req.SrcPowerLevelId, &limits);
  if (status != noError) return status;
  out.RxRefLevel = limits.RefLevel;
  out.SrcPwrLevelIndBm = limits.TgOutputLevel;
  out.AutoRF = limits.AutoAttenuation;
  out.RFAtten = limits.RFAttenuation;
  out.PA = limits.PreampEnable;
  return noError;
}

void VNAMeas::SetNarrowFilterSelect(bool on) {
  VYX_USB_LOG(LOG_SETTINGS | LOG_TRACE, "-cDataManager::SetNarrowFilterSelect(%d)", on ? 1 : 0);
  if (cHW* hw = m_manager->GetHW()) hw->SetNarrowFilterSelect(on);
}

void VNAMeas::SetLo1PllForVna(bool enable) {
  RFControlBase* rf = m_manager->GetRFControl();
  if (rf == nullptr || rf->GetLOArchitecture() != 1) return;
  // The PLL's frequency offset is kept off while the bridge measures, unless
  // the engineering switch keeps it allowed.
  if (iLO* pll = rf->GetLO1Pll()) pll->SetFreqOffsetDisable(enable);
}

ReturnStatus VNAMeas::SetHwConfiguration(const VNAHwConfig& cfg) {
  if (m_manager == nullptr) return errorNotSupported;
  DataManagerBase& m = *m_manager;
  RFControlBase* rf = m.GetRFControl();
  if (rf == nullptr) return errorNotConnected;
  ReturnStatus status = m.SetTgEnable(true);
  if (status != noError) return status;
  if ((status = m.SetEnableVnaMode(true)) != noError) return status;
  rf->SetTGCrossover(true);
  if ((status = m.SetTgBridgeSelect(kVnaBridgePath)) != noError) return status;
  rf->SetTGVNASelect(true);
  if ((status = m.SetTgOutputLevel(cfg.SrcPwrLevelIndBm)) != noError) return status;
  SetLo1PllForVna(!VYX_USB_OPTION(OPT_VNA_ENABLE_LO1_OFS));
  rf->SetBridgeSwitchSelect(true);
  rf->SetInputSwitchSelect(false);
  if ((status = m.SetPreampEnable(cfg.PA)) != noError) return status;
  if ((status = m.SetAutoAttenuationMode(cfg.AutoRF)) != noError) return status;
  if ((status = m.SetRFAttenuator(cfg.RFAtten)) != noError) return status;
  m.SetCalibrationMode(false);
  if ((status = m.SetReferenceLevel(cfg.RxRefLevel)) != noError) return status;
  SetNarrowFilterSelect(true);
  VYX_USB_LOG(LOG_VNA,
              "VNAMeas::SetHwConfiguration() SrcPwrLevelIndBm(%.2f), RxRefLevel(%.2f), AutoRF(%s), RFAtten(%.2f), "
              "PA(%s)",
              cfg.SrcPwrLevelIndBm, cfg.RxRefLevel, VnaMeasBoolText(cfg.AutoRF), cfg.RFAtten,
              VnaMeasBoolText(cfg.PA));
  return noError;
}

void VNAMeas::RestoreHwConfiguration() {
  if (m_manager == nullptr) return;
  DataManagerBase& m = *m_manager;
  bool tgOn = false;
  if (m.GetTgEnable(&tgOn) == noError && tgOn) m.SetTgBridgeSelect(kVnaBridgePath);
  m.SetTgEnable(false);
  m.SetEnableVnaMode(false);
  if (RFControlBase* rf = m.GetRFControl()) {
    rf->SetTGCrossover(false);
    rf->SetTGVNASelect(false);
    rf->SetInputSwitchSelect(true);
  }
  SetNarrowFilterSelect(false);
  SetLo1PllForVna(false);
}

ReturnStatus VNAMeas::InitCalibration(VNACalibration* cal, int numStandards, VNASweepRequest& req,
                                      const VNACalKitData& kit) {
  ReturnStatus status = StopMeasurement();
  if (status != noError) return status;
  if (cal == nullptr || numStandards < 1 || numStandards > 3) return errorParameter;
  if (m_manager == nullptr) return errorNotSupported;
  const bool fullRange = req.CalType == 0;
  if (!fullRange && req.NumPoints < 1) return errorParameter;
  VYX_USB_LOG(LOG_VNA, "Calibration:");
  if ((status = AlignFrequencyList(*m_manager, req)) != noError) return status;

  m_calRecord = cal;
  cal->ResetForCalibration(req.CalType, numStandards, m_stampSource());
  cal->srcPowerLevelId = req.SrcPowerLevelId;
  if ((status = GetHwConfig(req, cal->body.hwConfig)) != noError) return status;
  const VNAHwConfig hwConfig = cal->body.hwConfig;
  if ((status = SetHwConfiguration(hwConfig)) != noError) return status;
  m_calHwConfig = cal->body.hwConfig;
  cal->body.calKit = kit;

  if (fullRange) {
    double minHz = 0.0, maxHz = 0.0;
    if ((status = m_manager->GetVNAMinMaxFreq(&minHz, &maxHz)) != noError) return status;
    if (!(std::isfinite(minHz) && std::isfinite(maxHz) && maxHz >= minHz)) return errorParameter;
    cal->body.freqs = VnaMeasFullRangeList(minHz, maxHz);
  } else {
    cal->numPoints = req.NumPoints;
    cal->body.freqs.Resize(req.NumPoints);
    for (int i = 0; i < req.NumPoints; ++i) cal->body.freqs[i] = req.Freqs[i];
  }
  cal->body.standards.clear();
  for (int i = 0; i < numStandards; ++i) cal->body.standards.push_back(i);
  cal->body.temperature = m_manager->GetDeviceTemperature();
  cal->body.temperatureValid = true;

  m_calInProgress.hw = m_manager->GetHW();
  // A list the hardware cannot make or a kit its model refuses leaves
  // nothing to measure against: the client hears of it here.
  return m_calInProgress.StartCalibration(cal->body);
}

ReturnStatus VNAMeas::CalibrateStandard(int standard) {
  if (OnWorker()) return kStopFromWorker;
  if (m_manager == nullptr) return errorNotSupported;
  if (m_calRecord == nullptr || standard < 0 ||
      static_cast<std::size_t>(standard) >= m_calInProgress.body.standards.size() ||
      standard >= m_calRecord->numStandards)
    return errorParameter;
  StopWorker();
  SetHwConfiguration(m_calHwConfig);
  m_standardIndex = standard;
  StartWorker(&VNAMeas::MeasurerRefCoeff);
  return noError;
}

ReturnStatus VNAMeas::CancelCalibration() {
  StopMeasurement();
  return noError;
}

ReturnStatus VNAMeas::StopMeasurement() {
  VYX_USB_LOG(LOG_VNA_DETAIL, "VNAMeas::StopMeasurement()");
  if (OnWorker()) {
    VYX_USB_LOG(LOG_ERROR, "VNAMeas::StopMeasurement() refused: called from the measurement worker");
    return kStopFromWorker;
  }
  StopWorker();
  if (m_manager != nullptr) m_manager->VNAStopAcquisitions();
  RestoreHwConfiguration();
  VYX_USB_LOG(LOG_VNA_DETAIL, "VNAMeas::StopMeasurment() Measurement stopped");
  return noError;
}

void VNAMeas::JoinMeasurementThread() {
  if (OnWorker()) return;
  StopWorker();
}

bool VNAMeas::FactoryCalibrationExists(int srcPowerLevelId) {
  if (m_manager == nullptr) return false;
  CalibrationBase* calibration = m_manager->GetCalibration();
  if (calibration == nullptr) return false;
  bool present = false;
  return calibration->CAL_VNA_OnePort_IsStandardMeasured(&present, srcPowerLevelId) == noError && present;
}

void VNAMeas::StopWorker() {
  m_stop.store(true);
  if (!m_worker.joinable()) return;
  // The swept controller's result query waits for results while a sweep
  // runs; stopping the acquisitions ends that wait so that the worker sees
  // the stop.
  if (m_workerBusy.load() && m_manager != nullptr) m_manager->VNAStopAcquisitions();
  m_worker.join();
}

void VNAMeas::StartWorker(void (VNAMeas::*body)()) {
  if (m_worker.joinable()) m_worker.join();
  m_stop.store(false);
  m_workerBusy.store(true);
  try {
    m_worker = std::thread([this, body] {
      (this->*body)();
      m_workerBusy.store(false);
    });
  } catch (...) {
    m_workerBusy.store(false);
    throw;
  }
}

void VNAMeas::MeasurerRefCoeff() {
  const DSPL::VecReal64 freqs = m_calInProgress.body.freqs;
  const int n = freqs.GetSize();
  const std::int32_t numSamples = m_calInProgress.body.hwConfig.NumSamples;
  DSPL::VecReal64 re, im;
  re.Resize(n);
  im.Resize(n);
  re.SetZero();
  im.SetZero();
  bool everyPointValid = true;
  if (m_manager != nullptr) {
    VNARequest request;
    for (int i = 0; i < n; ++i) request.frequencies.push_back(freqs[i]);
    m_manager->VNAStartAcquisitions(request, numSamples, 0, 0);
    std::uint16_t accumulated = 0;
    for (int i = 0; i < n && !m_stop.load(); ++i) {
      const float percent = 100.0f * static_cast<float>(i + 1) / static_cast<float>(n);
      std::uint16_t status = 0;
      double reqFreq = 0.0, tgFreq = 0.0;
      DSPL::Cplx64 raw{};
      bool failed = m_manager->GetVNAResult(&status, &reqFreq, &tgFreq, &raw) != noError;
      if (!failed && reqFreq != freqs[i]) {
        VYX_USB_LOG(LOG_ERROR,
                    "VNAMeas::MeasurerRefCoeff(): Result Frequency of %1.6f MHz does not match requested frequency "
                    "of %1.6f MHz",
                    reqFreq / 1e6, freqs[i] / 1e6);
        failed = true;
      }
      accumulated |= status;
      if (failed) {
        // A point without its own result is never stored as if measured:
        // the sweep is dropped below and the client measures it again.
        accumulated |= kNoResultBit;
        everyPointValid = false;
        re[i] = std::numeric_limits<double>::quiet_NaN();
        im[i] = std::numeric_limits<double>::quiet_NaN();
      } else {
        re[i] = raw.re;
        im[i] = raw.im;
      }
      if (m_calibrationStatusCallback != nullptr) m_calibrationStatusCallback(0, accumulated, percent);
    }
    m_manager->VNAStopAcquisitions();
  }
  if (VYX_USB_OPTION(OPT_VNA_MATLAB)) PlotCalibration(freqs, re, im);
  if (m_stop.load() || m_manager == nullptr) return;
  if (!everyPointValid) {
    VYX_USB_LOG(LOG_ERROR, "VNAMeas::MeasurerRefCoeff(): standard %d not stored: a point had no valid result",
                m_standardIndex);
    return;
  }
  const double temperature = m_manager->GetDeviceTemperature();
  if (m_calInProgress.SetStandardData(m_standardIndex, n, n > 0 ? re.GetPtr(0) : nullptr,
                                      n > 0 ? im.GetPtr(0) : nullptr, temperature) != noError) {
    VYX_USB_LOG(LOG_ERROR, "VNAMeas::MeasurerRefCoeff(): standard %d refused by the calibration", m_standardIndex);
    return;
  }
  if (m_calRecord != nullptr) m_calRecord->body = m_calInProgress.body;
  if (m_calibrationCompleteCallback != nullptr) m_calibrationCompleteCallback();
}

void VNAMeas::PlotCalibration(const DSPL::VecReal64& freqs, const DSPL::VecReal64& re, const DSPL::VecReal64& im) {
  std::unique_ptr<DSPL::MLAccess> matlab = OpenDebugPlots(m_matlab, m_matlabFailureLogged, "VNAMeas: no MATLAB plots");
  if (!matlab) return;
  matlab->Send("freqHz", freqs);
  matlab->Send("rcRe", re);
  matlab->Send("rcIm", im);
  matlab->Say("figure(%d)", m_standardIndex + 1);
  matlab->Say("rc = rcRe + 1i*rcIm;");
  matlab->Say("subplot(2,1,1); plot(freqHz/1e6, 20*log10(abs(rc))); grid on;");
  matlab->Say("title('CAL, RC Response: Magnitude');");
  matlab->Say("subplot(2,1,2); plot(freqHz/1e6, angle(rc)*180/pi); grid on;");
  matlab->Say("title('CAL, RC Response: Phase');");
}

}  // namespace VYX_API
