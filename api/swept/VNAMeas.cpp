/*
 * Runs reflection sweeps for calibration and for measurement, both on one worker thread that is
 * replaced for each new run. InitCalibration prepares a working calibration, and CalibrateStandard
 * then measures one standard at a time into it and copies the result to the client's record.
 * InitMeas fixes the list, chooses and loads a calibration and builds the correction and the
 * distance transform; RunMeasurement then sweeps until stopped and hands corrected points to
 * callbacks. Calls that set up or start work join the worker before they change what it reads, and
 * are refused on the worker itself, since a thread cannot join itself.
 */
#include "api/swept/VNAMeas.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "api/hardware/RFControlBase.h"
#include "api/hardware/iLO.h"
#include "api/manager/DataManagerBase.h"
#include "api/manager/DebugPlots.h"
#include "api/swept/VNAFrequencyList.h"
#include "api/swept/VNARequest.h"
#include "api/usb/UsbLog.h"
#include "devices/common/CalibrationBase.h"
#include "devices/common/cHW.h"
#include "platform/os/Clock.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/utils/MatlabAccess.h"

namespace VYX_API {

namespace {

constexpr double kVnaMeasNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kVnaMeasSpeedOfLight = 299792458.0;  // m/s
// The result query's answer while the acquisitions do not run.
constexpr ReturnStatus kVnaMeasNotActive = 3014;
// Results go out in chunks of at least this many points while the result
// queue is empty, and one by one this close to the end of the list.
constexpr int kVnaMeasChunkPoints = 5;
constexpr int kVnaMeasNearEndPoints = 5;
// A client callback longer than this is logged (us).
constexpr double kVnaMeasSlowCallbackUs = 30000.0;
// The debug plots' magnitude (dB) and phase (degrees) subplots of "rc".
constexpr const char* kVnaMeasMagnitudePlot = "subplot(2,1,1); plot(freqHz/1e6, 20*log10(abs(rc))); grid on;";
constexpr const char* kVnaMeasPhasePlot = "subplot(2,1,2); plot(freqHz/1e6, angle(rc)*180/pi); grid on;";

const char* VnaMeasBoolText(bool value) { return value ? "true" : "false"; }

const char* VnaMeasCalTypeText(std::int32_t type) {
  switch (type) {
    case 0:
      return "UnCal";
    case 1:
      return "Factory";
    case 2:
      return "User";
    default:
      return "unknown";
  }
}

// Points rise from minHz in whole steps, so the last one may lie below maxHz: a range of 2.5 steps
// gives 1 + 2 = 3 points. The quotient must fit an int, which InitCalibration checks before it
// calls this.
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

// The worker uses this object's members, and destroying a std::thread that is still joinable ends
// the process, so the thread is joined first.
VNAMeas::~VNAMeas() { JoinMeasurementThread(); }

// A null manager clears the hardware pointer of both calibrations as well; the calls that set up
// or start work then end with an error.
void VNAMeas::LinkManager(DataManagerBase* manager) {
  m_manager = manager;
  cHW* hw = manager != nullptr ? manager->GetHW() : nullptr;
  m_measCal.hw = hw;
  m_calInProgress.hw = hw;
}

// The samples per point are the ADC rate divided by the IF bandwidth, truncated: a rate of 1e6 and
// a bandwidth of 3e3 give 333. Levels, attenuation and preamplifier come from the hardware's
// limits for the requested power level id. On a late error the first fields of out are already
// written.
ReturnStatus VNAMeas::GetHwConfig(const VNASweepRequest& req, VNAHwConfig& out) {
  if (m_manager == nullptr) return errorNotSupported;
  double adcRateHz = 0.0;
  ReturnStatus status = m_manager->GetADCSampleRate(&adcRateHz);
  if (status != noError) return status;
  // The negated test refuses a NaN along with zero and negative bandwidths before the value is
  // used as a divisor.
  if (!(req.IFBandwidth > 0.0)) return errorParameter;
  const double samples = std::trunc(adcRateHz / req.IFBandwidth);
  // Converting a double that does not fit the integer type is undefined, so the range is tested
  // before the cast. A very small bandwidth can exceed it, and a NaN from the division fails here
  // too.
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

// The argument goes straight to the PLL's offset-disable flag, so true keeps the offset off.
// Without RF control, with another LO architecture or without a PLL nothing happens.
void VNAMeas::SetLo1PllForVna(bool enable) {
  RFControlBase* rf = m_manager->GetRFControl();
  if (rf == nullptr || rf->GetLOArchitecture() != 1) return;
  // The PLL's frequency offset is kept off while the bridge measures, unless
  // the engineering switch keeps it allowed.
  if (iLO* pll = rf->GetLO1Pll()) pll->SetFreqOffsetDisable(enable);
}

// Switches the instrument to reflection measuring and returns at the first step that reports an
// error. Steps already made are not undone here; RestoreHwConfiguration puts the mode switches
// back, but makes no call of its own to reset the output level, preamplifier, attenuation or
// reference level.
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
  // With the engineering option set this passes false, so the offset stays allowed during the
  // sweep.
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

// Also runs when no sweep was ever set up, because StopMeasurement calls it each time. The
// statuses are ignored on purpose of completeness: one refused step must not keep the remaining
// ones from being carried out.
void VNAMeas::RestoreHwConfiguration() {
  if (m_manager == nullptr) return;
  DataManagerBase& m = *m_manager;
  bool tgOn = false;
  // Has to come before the generator is switched off on the next line, after which the condition
  // would no longer hold.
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

// Fills the client's record with the hardware settings, the kit and the final frequency list, then
// starts the working calibration from it. The engine keeps a pointer to the record, which must
// therefore stay alive until ReleaseCalibration or the next InitCalibration drops it. After a late
// error the record has already been reset, but no standard can be measured into it.
ReturnStatus VNAMeas::InitCalibration(VNACalibration* cal, int numStandards, VNASweepRequest& req,
                                      const VNACalKitData& kit) {
  ReturnStatus status = StopMeasurement();
  if (status != noError) return status;
  if (cal == nullptr || numStandards < 1 || numStandards > 3) return errorParameter;
  if (m_manager == nullptr) return errorNotSupported;
  // Until this calibration is fully set up no standard may be measured
  // (into it, with an earlier calibration's list).
  m_calRecord = nullptr;
  // Type 0 covers the whole VNA range in fixed steps. A list sent with it is still aligned, but
  // its points are not used, so only the other types need at least one.
  const bool fullRange = req.CalType == 0;
  if (!fullRange && req.NumPoints < 1) return errorParameter;
  VYX_USB_LOG(LOG_VNA, "Calibration:");
  if ((status = AlignFrequencyList(*m_manager, req)) != noError) return status;

  cal->ResetForCalibration(req.CalType, numStandards, m_stampSource());
  cal->srcPowerLevelId = req.SrcPowerLevelId;
  // Needs the IF bandwidth and power level of the request; the result is kept in the record and
  // also in m_calHwConfig, from which CalibrateStandard repeats the set-up.
  if ((status = GetHwConfig(req, cal->body.hwConfig)) != noError) return status;
  const VNAHwConfig hwConfig = cal->body.hwConfig;
  if ((status = SetHwConfiguration(hwConfig)) != noError) return status;
  m_calHwConfig = cal->body.hwConfig;
  cal->body.calKit = kit;

  if (fullRange) {
    double minHz = 0.0, maxHz = 0.0;
    if ((status = m_manager->GetVNAMinMaxFreq(&minHz, &maxHz)) != noError) return status;
    // Guards the integer cast and the allocation in VnaMeasFullRangeList: an infinite, reversed or
    // very wide range must not reach them.
    if (!(std::isfinite(minHz) && std::isfinite(maxHz) && maxHz >= minHz &&
          (maxHz - minHz) / kFullRangeStepHz < kMaxFullRangeSteps))
      return errorParameter;
    cal->body.freqs = VnaMeasFullRangeList(minHz, maxHz);
  } else {
    cal->numPoints = req.NumPoints;
    cal->body.freqs.Resize(req.NumPoints);
    for (int i = 0; i < req.NumPoints; ++i) cal->body.freqs[i] = req.Freqs[i];
  }
  // The standards are numbered from zero, so three of them are 0, 1 and 2; CalibrateStandard
  // checks its argument against this list.
  cal->body.standards.clear();
  for (int i = 0; i < numStandards; ++i) cal->body.standards.push_back(i);
  cal->body.temperature = m_manager->GetDeviceTemperature();
  cal->body.temperatureValid = true;

  m_calInProgress.hw = m_manager->GetHW();
  // A list the hardware cannot make or a kit its model refuses leaves
  // nothing to measure against: the client hears of it here.
  if ((status = m_calInProgress.StartCalibration(cal->body)) != noError) return status;
  // Set as the last step, because a non-null pointer is what lets CalibrateStandard go ahead.
  m_calRecord = cal;
  return noError;
}

// Starts the sweep of one standard and returns without waiting for it. Progress and completion
// reach the client through the callbacks that MeasurerRefCoeff calls on the worker.
ReturnStatus VNAMeas::CalibrateStandard(int standard) {
  if (OnWorker()) return kStopFromWorker;
  if (m_manager == nullptr) return errorNotSupported;
  if (m_calRecord == nullptr || standard < 0 ||
      static_cast<std::size_t>(standard) >= m_calInProgress.body.standards.size() ||
      standard >= m_calRecord->numStandards)
    return errorParameter;
  // The worker reads the standard index and the working calibration, so it has to be joined before
  // they change. A sweep still in progress is dropped, not stored.
  StopWorker();
  // Repeated for each standard, since a StopMeasurement between two standards takes the instrument
  // out of VNA mode.
  SetHwConfiguration(m_calHwConfig);
  m_standardIndex = standard;
  StartWorker(&VNAMeas::MeasurerRefCoeff);
  return noError;
}

// Answers noError even when StopMeasurement refuses because the call came from the worker. The
// calibration itself stays set up, so its standards can still be measured afterwards.
ReturnStatus VNAMeas::CancelCalibration() {
  StopMeasurement();
  return noError;
}

// The worker is joined before the acquisitions end and the switches go back, so that it never
// queries an instrument that is being reconfigured. With no worker running, the other two steps
// are still carried out.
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

// Ends the worker but, unlike StopMeasurement, leaves the hardware in its present mode. On the
// worker itself it returns at once, because waiting there would never end.
void VNAMeas::JoinMeasurementThread() {
  if (OnWorker()) return;
  StopWorker();
}

// Lets the client destroy its record. MeasurerRefCoeff writes into the record at the end of a
// sweep, so the worker must be gone before the pointer is dropped. For null or for a record that
// is not the current one, running work is left alone.
ReturnStatus VNAMeas::ReleaseCalibration(const VNACalibration* cal) {
  if (cal == nullptr || cal != m_calRecord) return noError;
  if (OnWorker()) return kStopFromWorker;
  StopWorker();
  m_calRecord = nullptr;
  return noError;
}

// A failed query counts as not present, so the caller falls back to measuring without calibration.
bool VNAMeas::FactoryCalibrationExists(int srcPowerLevelId) {
  if (m_manager == nullptr) return false;
  CalibrationBase* calibration = m_manager->GetCalibration();
  if (calibration == nullptr) return false;
  bool present = false;
  return calibration->CAL_VNA_OnePort_IsStandardMeasured(&present, srcPowerLevelId) == noError && present;
}

// Must not run on the worker; the callers test OnWorker first. The stop flag stays set after the
// join and is cleared by the next StartWorker.
void VNAMeas::StopWorker() {
  {
    // The flag changes under the lock that the idle wait in MeasurementThread uses. Without it the
    // signal could fall between that thread's test of the flag and its going to sleep, and the
    // full pause would pass before the stop was seen.
    std::lock_guard<std::mutex> lock(m_stopLock);
    m_stop.store(true);
  }
  m_stopSignal.notify_all();
  if (!m_worker.joinable()) return;
  // The swept controller's result query waits for results while a sweep
  // runs; stopping the acquisitions ends that wait so that the worker sees
  // the stop.
  if (m_workerBusy.load() && m_manager != nullptr) m_manager->VNAStopAcquisitions();
  m_worker.join();
}

// The old thread is joined before the flag is cleared; in the other order a thread still running
// would miss its stop and go on.
void VNAMeas::StartWorker(void (VNAMeas::*body)()) {
  if (m_worker.joinable()) m_worker.join();
  m_stop.store(false);
  // Set before the thread exists, so that a StopWorker right after the start already ends the
  // acquisitions. If the thread cannot be created, the handler below takes it back.
  m_workerBusy.store(true);
  try {
    m_worker = std::thread([this, body] {
      // Stored by the thread itself before the body runs, so that OnWorker already recognises
      // calls made from the first callback.
      m_workerId.store(std::this_thread::get_id());
      (this->*body)();
      m_workerId.store(std::thread::id());
      m_workerBusy.store(false);
    });
  } catch (...) {
    m_workerBusy.store(false);
    throw;
  }
}

// Sweeps the list once for the standard in m_standardIndex, all or nothing: a stop, a point
// without its own result or a refusal by the calibration leaves the stored data as it was, and the
// completion callback is not called.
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
      // Counts the point now being fetched as done: the fourth of 200 reports 2 percent, and the
      // last one reports 100.
      const float percent = 100.0f * static_cast<float>(i + 1) / static_cast<float>(n);
      std::uint16_t status = 0;
      double reqFreq = 0.0, tgFreq = 0.0;
      DSPL::Cplx64 raw{};
      bool failed = m_manager->GetVNAResult(&status, &reqFreq, &tgFreq, &raw) != noError;
      // An exact comparison is enough, because the request carried these same doubles and the
      // result is expected to name its requested frequency unchanged.
      if (!failed && reqFreq != freqs[i]) {
        VYX_USB_LOG(LOG_ERROR,
                    "VNAMeas::MeasurerRefCoeff(): Result Frequency of %1.6f MHz does not match requested frequency "
                    "of %1.6f MHz",
                    reqFreq / 1e6, freqs[i] / 1e6);
        failed = true;
      }
      // The bits gather over the sweep, so each progress call shows every problem met so far and
      // not just that of the current point.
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
      // Loaded once into a local, so that a callback removed by another thread cannot turn null
      // between the test and the call.
      if (const auto callback = m_calibrationStatusCallback.load()) callback(0, accumulated, percent);
    }
    m_manager->VNAStopAcquisitions();
  }
  // Drawn before the checks below, so a sweep that is then dropped can still be looked at.
  if (VYX_USB_OPTION(OPT_VNA_MATLAB)) PlotStandard(m_standardIndex + 1, nullptr, freqs, re, im);
  // After a stop the points not reached still hold the zeros from the start and must not pass for
  // measured values.
  if (m_stop.load() || m_manager == nullptr) return;
  if (!everyPointValid) {
    VYX_USB_LOG(LOG_ERROR, "VNAMeas::MeasurerRefCoeff(): standard %d not stored: a point had no valid result",
                m_standardIndex);
    return;
  }
  const double temperature = m_manager->GetDeviceTemperature();
  // An empty list has no first element to point to, hence the null pointers.
  if (m_calInProgress.SetStandardData(m_standardIndex, n, n > 0 ? re.GetPtr(0) : nullptr,
                                      n > 0 ? im.GetPtr(0) : nullptr, temperature) != noError) {
    VYX_USB_LOG(LOG_ERROR, "VNAMeas::MeasurerRefCoeff(): standard %d refused by the calibration", m_standardIndex);
    return;
  }
  // The whole body is copied, so the client's record holds this standard together with those
  // measured before it. The copy comes before the completion callback, in which the client may
  // already read the record.
  if (m_calRecord != nullptr) m_calRecord->body = m_calInProgress.body;
  if (const auto callback = m_calibrationCompleteCallback.load()) callback();
}

// The real and imaginary parts are sent separately and joined into rc on the MATLAB side, because
// both plot commands work on that variable. A null name gives titles without the kind of standard,
// as used while calibrating.
void VNAMeas::PlotStandard(int figure, const char* name, const DSPL::VecReal64& freqs, const DSPL::VecReal64& re,
                           const DSPL::VecReal64& im) {
  std::unique_ptr<DSPL::MLAccess> matlab = OpenDebugPlots(m_matlab, m_matlabFailureLogged, "VNAMeas: no MATLAB plots");
  if (!matlab) return;
  matlab->Send("freqHz", freqs);
  matlab->Send("rcRe", re);
  matlab->Send("rcIm", im);
  matlab->Say("figure(%d)", figure);
  matlab->Say("rc = rcRe + 1i*rcIm;");
  matlab->Say("%s", kVnaMeasMagnitudePlot);
  if (name != nullptr) {
    matlab->Say("title('%s CAL, RC Response: Magnitude');", name);
  } else {
    matlab->Say("title('CAL, RC Response: Magnitude');");
  }
  matlab->Say("%s", kVnaMeasPhasePlot);
  if (name != nullptr) {
    matlab->Say("title('%s CAL, RC Response: Phase');", name);
  } else {
    matlab->Say("title('CAL, RC Response: Phase');");
  }
}

// Each row of the matrices is one standard and each column one frequency.
void VNAMeas::PlotMeasCalStandards() {
  static const char* const kNames[3] = {"open", "short", "load"};
  const DSPL::VecReal64& freqs = m_measCal.body.freqs;
  const int n = freqs.GetSize();
  for (int row = 0; row < 3; ++row) {
    // A row that is missing or does not fit the frequency list is passed over. With no calibration
    // loaded the matrices are empty and nothing is drawn.
    if (row >= m_measCal.body.measRe.GetRows() || row >= m_measCal.body.measIm.GetRows() ||
        m_measCal.body.measRe.GetCols() != n || m_measCal.body.measIm.GetCols() != n)
      continue;
    DSPL::VecReal64 re, im;
    re.Resize(n);
    im.Resize(n);
    for (int k = 0; k < n; ++k) {
      re[k] = m_measCal.body.measRe[row][k];
      im[k] = m_measCal.body.measIm[row][k];
    }
    PlotStandard(row + 1, kNames[row], freqs, re, im);
  }
}

// Uses figures 4 and 5, because the standards take 1 to 3.
void VNAMeas::PlotSweep(bool sweepError, const DSPL::VecReal64& distances, const DSPL::VecReal64& magnitudes) {
  std::unique_ptr<DSPL::MLAccess> matlab = OpenDebugPlots(m_matlab, m_matlabFailureLogged, "VNAMeas: no MATLAB plots");
  if (!matlab) return;
  matlab->Send("freqHz", m_reqFreqs);
  matlab->Send("rc", m_rc);
  matlab->Say("figure(4)");
  matlab->Say("%s", kVnaMeasMagnitudePlot);
  matlab->Say("title('DUT, RC Response: Magnitude');");
  matlab->Say("%s", kVnaMeasPhasePlot);
  matlab->Say("title('DUT, RC Response: Phase');");
  if (!m_dtfEnabled) return;
  // After a faulty sweep the magnitudes are all NaN, so figure 5 gets a warning title in place of
  // a curve.
  if (sweepError) {
    matlab->Say("figure(5)");
    matlab->Say("title('DUT, Distance To Fault: WARNING: Current sweep had error(s)');");
    return;
  }
  matlab->Send("distInMeter", distances);
  matlab->Send("absRcInDD", magnitudes);
  matlab->Say("figure(5)");
  matlab->Say("plot(distInMeter, 20*log10(absRcInDD)); grid on;");
  matlab->Say("title('DUT, Distance To Fault');");
}

// Run by InitMeas before it loads anything, so that a measurement ending up without calibration
// does not keep the data of the previous one. The hardware pointer of the calibration stays.
void VNAMeas::ResetMeasCalData() {
  m_measCal.body.Clear();
  m_measCal.measured.clear();
  m_correction.Reset();
}

// The order of the steps matters. The list must be final before it is copied, the calibration must
// be chosen before it is loaded, and the correction is tied to the measurement list only after
// loading. req is changed in place by the alignment, and info receives what was really chosen,
// which can differ from what the client asked for.
ReturnStatus VNAMeas::InitMeas(VNAMeasurementInfo& info, VNASweepRequest& req, VNACalibration* userCal) {
  VYX_USB_LOG(LOG_VNA, "Entering InitMeas:");
  ReturnStatus status = StopMeasurement();
  if (status != noError) return status;
  if (m_manager == nullptr) return errorNotSupported;
  if (req.NumPoints <= 0 || req.Freqs == nullptr) return errorParameter;
  // From here on the engine's lists and calibration change: a measurement
  // may only run once they are all consistent again.
  m_initialised = false;
  if ((status = ValidateFrequencyRange(*m_manager, req)) != noError) return status;
  if ((status = AlignFrequencyList(*m_manager, req)) != noError) return status;
  if (req.NumPoints <= 0) return errorParameter;

  ResetMeasCalData();
  const int n = req.NumPoints;
  m_ifBandwidthHz = req.IFBandwidth;
  m_srcPowerLevelId = req.SrcPowerLevelId;
  m_fStartHz = req.Freqs[0];
  m_fStopHz = req.Freqs[n - 1];
  m_reqFreqs.Resize(n);
  for (int i = 0; i < n; ++i) m_reqFreqs[i] = req.Freqs[i];
  m_rc.Resize(n);
  m_rcRe.Resize(n);
  m_rcIm.Resize(n);
  m_resultFreqs = m_reqFreqs;
  // NaN marks points without a result; a zero would read as a perfect match with no reflection.
  for (int i = 0; i < n; ++i) {
    m_rc[i] = {kVnaMeasNaN, kVnaMeasNaN};
    m_rcRe[i] = kVnaMeasNaN;
    m_rcIm[i] = kVnaMeasNaN;
  }
  m_dtfEnabled = true;

  VYX_USB_LOG(LOG_VNA, "VNAMeas::InitMeas:: MSMT: ReqCal: Type(%s)", userCal != nullptr ? "User" : "Factory");
  VYX_USB_LOG(LOG_VNA, "VNAMeas::InitMeas:: MSMT: SrcPowerLevelId(%d),MSMT Fstart(%1.6f MHz), MSMT Fstop(%1.6f MHz)",
              m_srcPowerLevelId, m_fStartHz / 1e6, m_fStopHz / 1e6);
  VYX_USB_LOG(LOG_VNA, "VNAMeas::InitMeas:: MSMT DTF (%s): Vp = %.2f, CLPer100MeterAt1GHz = %.2f, winType(%d)",
              VnaMeasBoolText(m_dtfEnabled), info.Vp, info.CLPer100MeterAt1GHz, info.winType);

  m_requestedCalMode = userCal != nullptr ? kCalUser : kCalFactory;
  // The engineering option wins over both kinds of calibration, even when the client passed one.
  if (VYX_USB_OPTION(OPT_VNA_UNCAL_MSMT)) m_requestedCalMode = kCalNone;

  if ((status = GetHwConfig(req, m_measHwConfig)) != noError) return status;
  m_numSamples = m_measHwConfig.NumSamples;
  const VNAHwConfig hwConfig = m_measHwConfig;
  if ((status = SetHwConfiguration(hwConfig)) != noError) return status;

  // May lower m_requestedCalMode, and LoadMeasCalibration may lower it again. The calls below
  // therefore read the member each time and do not go by whether userCal is null.
  DetermineMsmtCalibrationStatus(req, userCal);
  if ((status = LoadMeasCalibration(m_requestedCalMode, m_srcPowerLevelId, userCal)) != noError) return status;
  if ((status = SetupCorrection(m_requestedCalMode)) != noError) return status;

  m_Vp = info.Vp;
  m_CLPer100MeterAt1GHz = info.CLPer100MeterAt1GHz;
  m_winType = info.winType;
  info.CalStatus = m_calType;
  info.Interp = m_interpolated;
  m_tempAtInit = m_manager->GetDeviceTemperature();
  info.IsCalOutOfTemp = OutOfCalTemperature(m_tempAtInit);
  info.Temperature = m_tempAtInit;
  info.FStart = m_fStartHz;
  info.FStop = m_fStopHz;

  // Uses the aligned list, so the distances reported here belong to the frequencies that are swept
  // and not to the ones first requested.
  m_dtf.Setup(m_Vp, m_CLPer100MeterAt1GHz, m_winType, m_reqFreqs);
  info.MinDistance = m_dtf.GetMinDistance();
  info.MaxDistance = m_dtf.GetMaxDistance();

  VYX_USB_LOG(LOG_VNA, "VNAMeas::InitMeas:: MSMT: CalStatus: Type(%s), Interp:(%s), IsCalOutOfTemp(%s)",
              VnaMeasCalTypeText(m_calType), VnaMeasBoolText(m_interpolated), VnaMeasBoolText(info.IsCalOutOfTemp));
  m_initialised = true;
  if (VYX_USB_OPTION(OPT_PLOT_VNA_RESULTS)) PlotMeasCalStandards();
  return noError;
}

// Compares in both directions, warmer and colder; a difference equal to the limit is still inside.
// Without a calibration there is nothing to be out of range, so the answer is false.
bool VNAMeas::OutOfCalTemperature(double temperature) const {
  return m_calType != kCalNone && std::fabs(temperature - m_measCal.body.temperature) > kCalDeltaTempLimit;
}

// Decides which calibration the measurement can really use and whether its points have to be
// interpolated. It sets m_requestedCalMode, which governs the loading, and m_calType, which is
// reported to the client; the two must agree.
void VNAMeas::DetermineMsmtCalibrationStatus(const VNASweepRequest& req, const VNACalibration* userCal) {
  const bool factoryExists = FactoryCalibrationExists(m_srcPowerLevelId);
  // Only a user calibration can be interpolated: the factory calibration
  // and none report false.
  m_interpolated = false;
  // The next best choice: the factory calibration if this power level has one, otherwise none.
  const auto fallBack = [&] {
    if (factoryExists) {
      m_requestedCalMode = kCalFactory;
      m_calType = kCalFactory;
    } else {
      m_requestedCalMode = kCalNone;
      m_calType = kCalNone;
    }
  };
  if (m_requestedCalMode == kCalFactory) {
    fallBack();
    return;
  }
  if (m_requestedCalMode != kCalUser || userCal == nullptr) {
    m_requestedCalMode = kCalNone;
    m_calType = kCalNone;
    return;
  }
  const DSPL::VecReal64& calFreqs = userCal->body.freqs;
  const int calCount = calFreqs.GetSize();
  const double calStart = calCount > 0 ? calFreqs[0] : 0.0;
  const double calStop = calCount > 0 ? calFreqs[calCount - 1] : 0.0;
  VYX_USB_LOG(LOG_VNA,
              "VNAMeas::DetermineMsmtCalibrationStatus:: CAL: SrcPowerLevelId(%d), CAL Fstart(%1.6f MHz), CAL "
              "Fstop(%1.6f MHz)",
              userCal->srcPowerLevelId, calStart / 1e6, calStop / 1e6);
  // The calibration must be made at the same power level and enclose the measurement. One from 100
  // to 500 MHz serves a sweep from 100 to 400 MHz, but not one from 50 to 400 MHz, which falls
  // back.
  const bool applies = calCount > 0 && userCal->srcPowerLevelId == m_srcPowerLevelId && m_fStartHz >= calStart &&
                       calStop >= m_fStopHz;
  if (!applies) {
    fallBack();
    return;
  }
  m_calType = kCalUser;
  DSPL::VecReal64 list;
  cHW* hw = m_manager->GetHW();
  // Without hardware the list stays empty, the counts differ and the calibration is reported as
  // interpolated.
  if (hw != nullptr) hw->GetVNAFreqList(req.NumPoints, req.Freqs, list);
  const double resolution = hw != nullptr ? hw->GetTgFreqResolution() : 0.0;
  // The ends must be equal exactly, while each point may differ by up to one grid step. A
  // calibration of 201 points used for a sweep of 101 over the same span already fails on the
  // count.
  bool same = calCount == list.GetSize() && m_fStartHz == calStart && m_fStopHz == calStop;
  for (int i = 0; same && i < calCount; ++i) same = std::fabs(calFreqs[i] - list[i]) <= resolution;
  m_interpolated = !same;
}

// Fills m_measCal for the given mode and starts the correction from it. For a user calibration the
// body is copied, so the client's record is not needed once this returns. Mode none leaves
// everything as ResetMeasCalData left it.
ReturnStatus VNAMeas::LoadMeasCalibration(std::int32_t mode, std::int32_t srcPowerLevelId,
                                          const VNACalibration* userCal) {
  ReturnStatus status = noError;
  if (mode == kCalUser) {
    if (userCal != nullptr) {
      m_measCal.body = userCal->body;
      m_measCal.lastTemperature = userCal->body.temperature;
      if ((status = m_measCal.ComputeCalKitStandards(m_measCal.body.calKit, m_measCal.body.freqs)) != noError)
        return status;
    }
  } else if (mode == kCalFactory) {
    if ((status = SetMeasCalibDataToFactoryCal(srcPowerLevelId)) != noError) return status;
    if (m_measCal.body.freqs.GetSize() == 0) {
      // The level was never measured: nothing to correct with.
      m_requestedCalMode = kCalNone;
      m_calType = kCalNone;
      return noError;
    }
  } else {
    return noError;
  }
  // A band edge error is passed over here, because SetupCorrection runs the same step again and
  // returns it.
  return InitCorrection(false);
}

// Combines the raw readings of the standards, the open and short models and the band edges into
// the correction. The models must have been computed for the loaded frequencies before this.
ReturnStatus VNAMeas::InitCorrection(bool edgesErrorReturned) {
  cHW* hw = m_manager->GetHW();
  if (hw == nullptr) return errorNotConnected;
  DSPL::MatReal64 bandEdges;
  const ReturnStatus edges = hw->GetVNAFreqBandRange(bandEdges, m_measCal.body.freqs);
  if (edgesErrorReturned && edges != noError) return edges;
  try {
    m_correction.Init(m_measCal.body.freqs, m_measCal.body.measRe, m_measCal.body.measIm, bandEdges,
                      m_measCal.openModel, m_measCal.shortModel);
  } catch (const DSPL::DSPLException& e) {
    VYX_USB_LOG(LOG_ERROR, "VNAMeas::InitCorrection() Calibration refused: %s (%d)", e.GetMessage(),
                e.GetErrorCode());
    // Drops whatever the failed start left behind, and turns the exception into a status for the
    // caller.
    m_correction.Reset();
    return errorParameter;
  }
  return noError;
}

ReturnStatus VNAMeas::SetupCorrection(std::int32_t mode) {
  if (mode == kCalFactory || mode == kCalUser) {
    const ReturnStatus status = InitCorrection(true);
    if (status != noError) return status;
  }
  // Done without a calibration too, since RunMeasurement and MeasurementThread take their sweep
  // list from the correction object.
  try {
    m_correction.SetMeasurementFrequencies(m_reqFreqs);
  } catch (const DSPL::DSPLException& e) {
    VYX_USB_LOG(LOG_ERROR, "VNAMeas::SetupCorrection() Measurement list refused: %s (%d)", e.GetMessage(),
                e.GetErrorCode());
    return errorParameter;
  }
  return noError;
}

// Reads the stored calibration of a power level into m_measCal. A level that was never measured is
// no error: m_measCal then stays empty, and LoadMeasCalibration recognises this by the frequency
// count of zero.
ReturnStatus VNAMeas::SetMeasCalibDataToFactoryCal(std::int32_t srcPowerLevelId) {
  if (m_manager == nullptr) return errorNotSupported;
  CalibrationBase* calibration = m_manager->GetCalibration();
  if (calibration == nullptr) return errorNotSupported;
  bool present = false;
  ReturnStatus status = calibration->CAL_VNA_OnePort_IsStandardMeasured(&present, srcPowerLevelId);
  if (status != noError) return status;
  if (!present) return noError;

  // Everything is gathered in a local body first, so an error in one of the reads leaves m_measCal
  // untouched.
  VNACalBody body;
  DSPL::MatReal64 temperatures;
  status = calibration->CAL_VNA_OnePort_GetErrorTerms(srcPowerLevelId, &body.freqs, &body.measRe, &body.measIm,
                                                      &temperatures);
  if (status != noError) return status;
  if (temperatures.GetRows() < 1 || temperatures.GetCols() < 1) return errorParameter;
  // The first stored temperature stands for the whole calibration in the later drift check.
  body.temperature = temperatures[0][0];
  body.temperatureValid = true;
  for (int row = 0; row < body.measRe.GetRows() && row < 3; ++row) body.standards.push_back(row);
  if ((status = calibration->CAL_VNA_OnePort_GetCalibrationInfo(&body.calKit.CalKitInfo)) != noError) return status;
  status = calibration->CAL_VNA_OnePort_GetCalInfo(&body.hwConfig, srcPowerLevelId);
  VYX_USB_LOG(LOG_VNA,
              "VNAMeas::SetMeasCalibDataToFactoryCal() SrcPwrLevel(%.2f), RxRefLevel(%.2f), AutoRF(%s), "
              "RFAtten(%.2f), PA(%s)",
              body.hwConfig.SrcPwrLevelIndBm, body.hwConfig.RxRefLevel, VnaMeasBoolText(body.hwConfig.AutoRF),
              body.hwConfig.RFAtten, VnaMeasBoolText(body.hwConfig.PA));
  if (status != noError) return status;
  // Some stored kits hold the short's offset impedance and loss the other
  // way round; the impedance is the one near the reference.
  auto& kit = body.calKit.CalKitInfo;
  // With a reference of 50 ohms, a stored impedance of 0 and a loss of 50 differ from it by 50, so
  // the two values change places.
  if (std::fabs(kit.shortOffsetZ0Ohm - m_z0Ref) > 1e-5) std::swap(kit.shortOffsetZ0Ohm, kit.shortOffsetLoss);
  m_measCal.body = body;
  m_measCal.measured.assign(body.standards.size(), true);
  m_measCal.lastTemperature = body.temperature;
  // Comes last because the models depend on the kit after the exchange above and on the loaded
  // frequencies.
  return m_measCal.ComputeCalKitStandards(m_measCal.body.calKit, m_measCal.body.freqs);
}

// Starts the endless sweeping and returns the status of the acquisition start. The worker is
// started even when that status is an error, so StopMeasurement is still needed to end it.
ReturnStatus VNAMeas::RunMeasurement() {
  if (OnWorker()) return kStopFromWorker;
  if (!m_initialised) return errorFailed;
  if (m_manager == nullptr) return errorNotSupported;
  VYX_USB_LOG(LOG_VNA_DETAIL, "VNAMeas::RunMeasurement()");
  // Joined before the hardware is set up again, so that a sweep from an earlier call does not take
  // results meant for this one.
  StopWorker();
  // A stop in between left VNA mode.
  const VNAHwConfig hwConfig = m_measHwConfig;
  ReturnStatus result = SetHwConfiguration(hwConfig);
  if (result != noError) return result;
  VNARequest request;
  const DSPL::VecReal64& freqs = m_correction.GetMeasFreq();
  for (int i = 0; i < freqs.GetSize(); ++i) request.frequencies.push_back(freqs[i]);
  result = m_manager->VNAStartAcquisitions(request, m_numSamples, 0, 0);
  StartWorker(&VNAMeas::MeasurementThread);
  return result;
}

// Repeats the sweep until a stop. Each pass fetches and corrects the points in list order and
// hands them out in chunks, then reads the temperature, sends the distance curve and reports
// completion. A stop leaves the pass at once, without the distance and completion callbacks.
void VNAMeas::MeasurementThread() {
  const DSPL::VecReal64 freqs = m_correction.GetMeasFreq();
  // The result arrays were sized with the same list.
  const int count = std::min(freqs.GetSize(), m_rc.GetSize());
  VYX_USB_LOG(LOG_VNA_DETAIL, "VNAMeas::MeasurementThread started");
  DSPL::VecReal64 distances, magnitudes;
  while (!m_stop.load()) {
    // Index of the first point of this sweep that has not been handed to the client yet;
    // SendMeasurementResult moves it on.
    int sent = 0;
    bool sweepError = false;
    bool notActive = false;
    int resultsTaken = 0;
    ReturnStatus code = noError;
    // A result that came for a later point than the one wanted (read
    // ahead): kept for the point it belongs to.
    bool pending = false;
    std::uint16_t pendingStatus = 0;
    double pendingFreq = 0.0, pendingReported = 0.0;
    DSPL::Cplx64 pendingRaw{};
    for (int i = 0; i < count; ++i) {
      if (m_stop.load()) break;
      // Without a receiver no results are fetched at all. The count of results then stays zero and
      // the thread pauses at the end of the pass.
      if (m_measurementFrequencyCallback.load() == nullptr) continue;
      VYX_USB_LOG(LOG_VNA_DETAIL, "VNAMeas::MeasurementThread() : Looking for result for frequency %1.6f MHz",
                  freqs[i] / 1e6);
      std::uint16_t status = 0;
      double resultFreq = 0.0, reported = freqs[i];
      DSPL::Cplx64 raw{};
      bool have = false;
      // Say 100, 110, 120 are wanted and the result for 120 arrives first. It is kept, 100 and 110
      // are marked as missing without another query, and at 120 the kept result is used. Querying
      // again in between would run ahead of the list.
      if (pending && pendingFreq <= freqs[i]) {
        pending = false;
        if (pendingFreq == freqs[i]) {
          status = pendingStatus;
          reported = pendingReported;
          raw = pendingRaw;
          have = true;
          code = noError;
        }
      }
      if (!have && !pending) {
        code = m_manager->GetVNAResult(&status, &resultFreq, &reported, &raw);
        ++resultsTaken;
        if (code == noError && resultFreq != freqs[i]) {
          VYX_USB_LOG(LOG_ERROR,
                      "VNAMeas::MeasurerRefCoeff(): Result Frequency of %1.6f MHz does not match requested frequency "
                      "of %1.6f MHz",
                      resultFreq / 1e6, freqs[i] / 1e6);
          code = errorDataNotReady;
          // Only a result from further along the list is worth keeping. One for a lower frequency
          // is dropped, and the wanted point is marked as missing.
          if (resultFreq > freqs[i]) {
            VYX_USB_LOG(LOG_ERROR,
                        "VNAMeas::MeasurementThread(): Result requested Frequency of %1.6f MHz is greater than "
                        "requested frequency of %1.6f MHz",
                        resultFreq / 1e6, freqs[i] / 1e6);
            pending = true;
            pendingStatus = status;
            pendingFreq = resultFreq;
            pendingReported = reported;
            pendingRaw = raw;
            // These bits belong to the kept result and must not be charged to the present point.
            status = 0;
          }
        }
        if (code == noError) {
          have = true;
        } else if (code == kVnaMeasNotActive) {
          // The rest of this pass is given up, but the steps after the loop still run, so the
          // client hears of a faulty sweep.
          sweepError = true;
          notActive = true;
          break;
        }
      }
      DSPL::Cplx64 value{kVnaMeasNaN, kVnaMeasNaN};
      if (have) {
        value = raw;
        if (m_calType != kCalNone) {
          // An exception leaving the thread function would end the process. The index i is valid
          // for the correction because freqs is its own measurement list.
          try {
            m_correction.ApplyCorrection(value, i, raw);
          } catch (const DSPL::DSPLException&) {
            status |= kNoResultBit;  // no corrected value for this point
          }
        }
        if ((status & kInvalidPointMask) == 0) {
          VYX_USB_LOG(LOG_VNA_DETAIL,
                      "VNAMeas::MeasurementThread() : Sending result for frequency %1.6f MHz (requested %1.6f MHz)",
                      reported / 1e6, freqs[i] / 1e6);
        }
      } else if ((status & kInvalidPointMask) == 0) {
        status |= kNoResultBit;
      }
      // Failures of every kind meet here: the client receives NaN at the requested frequency, and
      // one such point makes the whole sweep unusable for the distance curve.
      if ((status & kInvalidPointMask) != 0) {
        value = {kVnaMeasNaN, kVnaMeasNaN};
        reported = freqs[i];
        sweepError = true;
        VYX_USB_LOG(LOG_ERROR, "VNAMeas::MeasurementThread(): VNAStatus bit field %d for requested frequency %1.6f MHz",
                    status, freqs[i] / 1e6);
      }
      // Stored before the call below, which passes pointers into these arrays.
      m_resultFreqs[i] = reported;
      m_rc[i] = value;
      m_rcRe[i] = value.re;
      m_rcIm[i] = value.im;
      SendMeasurementResult(sent, i, count, status);
    }
    if (m_stop.load()) break;

    m_tempAtSweepEnd = m_manager->GetDeviceTemperature();
    const bool outOfTemp = OutOfCalTemperature(m_tempAtSweepEnd);
    if (m_dtfEnabled) SendDistanceResult(sweepError, count, distances, magnitudes);
    if (const auto callback = m_measurementCompleteCallback.load()) {
      VYX_USB_LOG(LOG_VNA_DETAIL, "_MeasurementCompleteCallback - sweep complete");
      // The client gets true when the temperature is still within the limit of the calibration.
      callback(!outOfTemp);
    } else {
      VYX_USB_LOG(LOG_ERROR, "_MeasurementCompleteCallback - null ptr");
    }
    if (VYX_USB_OPTION(OPT_VNA_MATLAB)) PlotSweep(sweepError, distances, magnitudes);
    if (notActive || resultsTaken == 0) {
      // Nothing comes from the controller: wait for it (or a stop) as long
      // as one result would be waited for, instead of repeating empty
      // sweeps at once.
      std::unique_lock<std::mutex> lock(m_stopLock);
      // The condition lets the wait end at once if the stop was set before it began, and ignores
      // wake-ups without a cause.
      m_stopSignal.wait_for(lock, m_idleSweepPause, [this] { return m_stop.load(); });
    }
  }
  VYX_USB_LOG(LOG_VNA_DETAIL, "VNAMeas::MeasurmentThread ending");
}

// Sends one distance curve per sweep and leaves it in the two vectors for PlotSweep. After a
// faulty sweep the distance axis is still sent, with NaN magnitudes.
void VNAMeas::SendDistanceResult(bool sweepError, int count, DSPL::VecReal64& distances,
                                 DSPL::VecReal64& magnitudes) {
  if (count <= 0) return;
  if (sweepError) {
    // The longest distance is Vp x c / 2 divided by the frequency step. For 201 points over 100
    // MHz the step is 0.5 MHz, which at Vp = 1 gives about 299.8 m, and point 100 lies at half of
    // that. A single point or a step that is not positive gives zero distances.
    const double step = count > 1 ? (m_resultFreqs[count - 1] - m_resultFreqs[0]) / (count - 1) : 0.0;
    const double maxDist = step > 0.0 ? m_Vp * kVnaMeasSpeedOfLight * 0.5 / step : 0.0;
    distances.Resize(count);
    magnitudes.Resize(count);
    for (int k = 0; k < count; ++k) {
      distances[k] = count > 1 ? maxDist * k / (count - 1) : 0.0;
      magnitudes[k] = kVnaMeasNaN;
    }
    if (const auto callback = m_measurementDistanceCallback.load()) {
      // The callback sees copies that live only until this function returns, so the client has to
      // take over what it wants to keep.
      std::vector<double> d(distances.GetPtr(0), distances.GetPtr(0) + count);
      std::vector<double> nan1(static_cast<std::size_t>(count), kVnaMeasNaN), nan2 = nan1;
      callback(0, count, d.data(), nan1.data(), nan2.data());
    }
    return;
  }
  // Computed before the callback is looked up, because the plot needs the curve even when no
  // client listens.
  if (m_dtf.Compute(m_reqFreqs, m_rc, distances, magnitudes) != noError) return;
  const auto callback = m_measurementDistanceCallback.load();
  if (callback == nullptr) return;
  const int n = distances.GetSize();
  if (n <= 0) return;
  std::vector<double> d(distances.GetPtr(0), distances.GetPtr(0) + n);
  std::vector<double> m(magnitudes.GetPtr(0), magnitudes.GetPtr(0) + n);
  std::vector<double> zeros(static_cast<std::size_t>(n), 0.0);
  callback(0, n, d.data(), m.data(), zeros.data());
}

// Hands out the stored points from sent up to i once enough have gathered. The status is that of
// point i alone; an earlier bad point in the same chunk shows by its NaN values.
void VNAMeas::SendMeasurementResult(int& sent, int i, int count, std::uint16_t status) {
  const int last = std::min(i, count - 1);
  const int pendingPoints = last - sent + 1;
  // With 20 points and an empty queue, chunks leave at index 4 and 9. Index 14 is five from the
  // end and sends 10 to 14, and 15 to 19 then go singly.
  const bool nearEnd = (count - 1 - last) <= kVnaMeasNearEndPoints;
  std::int32_t queue = 0;
  m_manager->GetVNAQueueSize(&queue);
  // While results are still queued the points are held back and the chunk grows, so that a slow
  // client callback does not delay fetching them.
  if (!((pendingPoints >= kVnaMeasChunkPoints && queue == 0) || nearEnd)) return;
  if (pendingPoints <= 0) return;
  if (pendingPoints > 2 * kVnaMeasChunkPoints) {
    VYX_USB_LOG(LOG_VNA, "VNAMeas::SendMeasurementResult() : Sending %d results instead of the minimum amount of %d",
                pendingPoints, kVnaMeasChunkPoints);
  }
  const auto callback = m_measurementFrequencyCallback.load();
  // Leaves sent unchanged, so the points remain due for the next call in this sweep.
  if (callback == nullptr) return;
  const float percent = 100.0f * static_cast<float>(last + 1) / static_cast<float>(count);
  const std::uint64_t startNs = vyx::os::steadyNowNs();
  callback(0, status, percent, pendingPoints, m_resultFreqs.GetPtr(sent), m_rcRe.GetPtr(sent),
                                 m_rcIm.GetPtr(sent));
  const double tookUs = static_cast<double>(vyx::os::steadyNowNs() - startNs) / 1e3;
  if (tookUs > kVnaMeasSlowCallbackUs) {
    VYX_USB_LOG(LOG_VNA, "VNAMeas::SendMeasurementResult() : Callback took %1.0f msec", tookUs / 1e3);
  }
  // Moved on only after delivery, so the next chunk begins right behind this one.
  sent += pendingPoints;
}

}  // namespace VYX_API
