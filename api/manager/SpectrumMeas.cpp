/*
 * Builds a spectrum trace from one or more IQ acquisitions, each covering a part of the span. The
 * setters store values and raise m_settingsChanged, which tells PrepareForNewTrace to rebuild the
 * plan and the manager's auto-step configuration. A trace needs PrepareForNewTrace and StartTrace
 * first, then for each step GetAcquisitionParameters, Apply and NextStep in that order, since they
 * share m_step. m_settingsLock guards the settings and m_traceLock the trace data and its info;
 * the two are never held together.
 */
#include "api/manager/SpectrumMeas.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include "api/manager/DataManagerBase.h"
#include "api/manager/IQHeader.h"
#include "api/manager/MeasurementException.h"
#include "api/manager/SweptIQClientConfig.h"
#include "api/usb/UsbLog.h"
#include "sigcore/dsp/DetectorType.h"
#include "sigcore/dsp/WindowType.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/math/UnitConversion.h"

namespace VYX_API {

namespace {

constexpr double kMinSpan = 1000.0;
constexpr std::int32_t kMaxTraceLength = 64001;
constexpr std::int32_t kMinTraceLength = 801;

// The client's window number as the engine's window.
DSPL::WindowType EngineWindow(std::int32_t window) {
  switch (window) {
    case 1: return DSPL::Mil6dB;
    case 2: return DSPL::BlackmanHarris;
    case 3: return DSPL::Rectangle;
    case 4: return DSPL::FlatTop;
    case 5: return DSPL::Hann;
    // Number 0, the default setting, and unlisted numbers both end up here, so an unknown window
    // is not an error.
    default: return DSPL::Kaiser;
  }
}

// The client's detector number as the engine's detector.
DSPL::DetectorType EngineDetector(std::int32_t detector) {
  switch (detector) {
    case 1: return DSPL::Min;
    case 2: return DSPL::RMS;
    case 3: return DSPL::Sample;
    // Detector numbers are not range-checked when they are set; 0 and unlisted values select Max
    // here.
    default: return DSPL::Max;
  }
}

// Trace values in dBm into the client's vertical unit, in place.
void ConvertUnit(DSPL::VecReal32& values, std::int32_t unit) {
  using DSPL::UnitConversion;
  switch (unit) {
    case 1: UnitConversion::dBm2Watt(values, values); break;
    case 2: UnitConversion::dBm2Volt(values, values); break;
    case 3:
      UnitConversion::dBm2uA(values, values);
      // The engine's result is scaled down by a million, from microamperes to amperes.
      for (int i = 0; i < values.GetSize(); ++i) values[i] /= 1e6f;
      break;
    case 4: UnitConversion::dBm2dBmV(values, values); break;
    default: break;
  }
}

}  // namespace

SpectrumMeas::SpectrumMeas() {
  InstrumentLimits limits{};
  limits.MaxIQBandwidth = 40e6;
  limits.MinCenterFreq = 9e3;
  limits.MaxCenterFreq = 6.2e9;
  limits.ADCSampleRate = 112e6;
  // Gives the object usable limits before a manager exists, so settings can be checked and
  // enquired. Init is meant to be called again with the real instrument's values.
  Init(nullptr, limits, nullptr);
  SetDefaults();
}

void SpectrumMeas::Init(DataManagerBase* manager, const InstrumentLimits& limits, const double* clientCenterFreq) {
  m_manager = manager;
  // The pointer is kept, not the value, so later changes of the client's frequency are seen; the
  // pointed-to variable must outlive its use here.
  m_clientCenterFreq = clientCenterFreq;
  m_minCenterFreq = limits.MinCenterFreq;
  m_maxCenterFreq = limits.MaxCenterFreq;
  m_maxIQBandwidth = limits.MaxIQBandwidth;
  m_halfADCRate = limits.ADCSampleRate / 2.0;
  m_acqSpans.Resize(kAcquisitionEntries);
  m_acqSampleRates.Resize(kAcquisitionEntries);
  for (int k = 0; k < kAcquisitionEntries; ++k) {
    // Each entry halves the bandwidth and sample rate of the one before. With 40 MHz and a 112 MHz
    // ADC the pairs are 40/56, 20/28, 10/14 and so on, so the ratio of rate to span stays
    // constant.
    const double scale = std::ldexp(1.0, -k);
    m_acqSpans[k] = m_maxIQBandwidth * scale;
    m_acqSampleRates[k] = m_halfADCRate * scale;
  }
  // Filled by position, so the order must match the declaration of Limits.
  m_limits = Limits{m_maxCenterFreq, kMinSpan, 10e6, 10.0, 10e6, 1.0, kMaxTraceLength, kMinTraceLength};
}

void SpectrumMeas::SetDefaults() {
  std::lock_guard<std::mutex> lock(m_settingsLock);
  m_enabled = false;
  m_centerFreq = 1e9;
  m_settings = Settings{};
  m_settings.span = 40e6;
  m_settings.rbw = 300e3;
  m_settings.enableVBW = false;
  m_settings.vbw = 300e3;
  m_settings.traceLength = 801;
  m_settings.window = 0;
  m_settings.verticalUnit = 0;
  m_traces[0] = {true, 0};
  m_traces[1] = {false, 1};
  m_traces[2] = {false, 2};
  // Forces the next trace to plan, even when the defaults equal the settings already in use.
  m_settingsChanged = true;
}

// ------------------------------------------------------------ settings

bool SpectrumMeas::ValidateFreqRange(double cf, double span) const {
  const double start = cf - span / 2.0;
  const double stop = cf + span / 2.0;
  // The stop frequency may pass the highest centre frequency by half an IQ bandwidth, which an
  // acquisition tuned there still covers. With 6.2 GHz and 40 MHz the limit is 6.22 GHz.
  const double limit = m_maxCenterFreq + m_maxIQBandwidth / 2.0;
  // Written as a test for success, so a NaN frequency or span is refused.
  if (start >= 0.0 && stop <= limit) return true;
  VYX_USB_LOG(LOG_ERROR,
              "SpectrumMeas::ValidateFreqRange  FAILED  cf: %f,  span %f,  startfreq: %f, stopfreq: %f,   limit: %f", cf,
              span, start, stop, limit);
  return false;
}

ReturnStatus SpectrumMeas::SetSettings(const Settings& s) {
  // The negated form also refuses NaN, which would pass a plain test for below or above.
  // Everything is checked before the lock is taken, so a refused call leaves the stored settings
  // untouched.
  if (!(s.span >= m_limits.minSpan && s.span <= m_limits.maxSpan)) return errorParameter;
  if (!(s.rbw >= m_limits.minRBW && s.rbw <= m_limits.maxRBW)) return errorParameter;
  if (s.enableVBW && !(s.vbw >= m_limits.minVBW && s.vbw <= m_limits.maxVBW)) return errorParameter;
  // Kept while the VBW filter is off, and read back: a number even then.
  if (!std::isfinite(s.vbw)) return errorParameter;
  // An odd length puts a point exactly on the centre frequency: with 801 points, index 400 has 400
  // intervals on either side.
  if (s.traceLength < m_limits.minTraceLength || s.traceLength > m_limits.maxTraceLength || s.traceLength % 2 == 0) {
    return kTraceLengthError;
  }
  // One acquisition spans at most the IQ bandwidth, so the resolution bandwidth must fit within
  // the smaller of that and the span.
  if (s.rbw > std::min(s.span, m_maxIQBandwidth)) return kSpanBelowRBW;
  if (!ValidateFreqRange(ClientCenterFreq(), s.span)) return kFreqOutOfRange;
  std::lock_guard<std::mutex> lock(m_settingsLock);
  // Copied field by field: the actual values in s are results that GetSettings computes, and are
  // ignored on input.
  m_settings.span = s.span;
  m_settings.rbw = s.rbw;
  m_settings.enableVBW = s.enableVBW;
  m_settings.vbw = s.vbw;
  m_settings.traceLength = s.traceLength;
  m_settings.window = s.window;
  m_settings.verticalUnit = s.verticalUnit;
  m_settingsChanged = true;
  return noError;
}

void SpectrumMeas::SetEnable(bool enable) {
  std::lock_guard<std::mutex> lock(m_settingsLock);
  m_enabled = enable;
  m_settingsChanged = true;
}

bool SpectrumMeas::IsEnabled() const {
  std::lock_guard<std::mutex> lock(m_settingsLock);
  return m_enabled;
}

ReturnStatus SpectrumMeas::SetTraceType(int trace, bool enable, std::int32_t detector) {
  if (trace < 0 || trace >= kTraces) return errorParameter;
  std::lock_guard<std::mutex> lock(m_settingsLock);
  m_traces[trace] = {enable, detector};
  m_settingsChanged = true;
  return noError;
}

ReturnStatus SpectrumMeas::GetTraceType(int trace, bool* enable, std::int32_t* detector) const {
  if (trace < 0 || trace >= kTraces || enable == nullptr || detector == nullptr) return errorParameter;
  std::lock_guard<std::mutex> lock(m_settingsLock);
  *enable = m_traces[trace].enabled;
  *detector = m_traces[trace].detector;
  return noError;
}

SpectrumMeas::TraceInfo SpectrumMeas::GetTraceInfo() const {
  std::lock_guard<std::mutex> lock(m_traceLock);
  return m_traceInfo;
}

// Finds the narrowest acquisition span that still covers the requested one, relying on the table's
// descending order. For 15 MHz with a 40 MHz maximum, 10 MHz at index 2 is too small, so index 1
// (20 MHz) is returned. A span wider than the whole table gives index 0 and is measured in several
// steps; a very small one gives the last entry.
int SpectrumMeas::AcquisitionEntry(double span) const {
  for (int k = 1; k < kAcquisitionEntries; ++k) {
    if (m_acqSpans[k] < span) return k - 1;
  }
  return kAcquisitionEntries - 1;
}

// ------------------------------------------------------------ plan

ReturnStatus SpectrumMeas::PlanTrace(bool enquiry, double cf, const Settings& s, Plan* plan) {
  const DSPL::WindowType window = EngineWindow(s.window);
  if (!ValidateFreqRange(cf, s.span)) return kFreqOutOfRange;
  DSPL::SteppedSpectrum& engine = enquiry ? m_enquiryEngine : m_engine;
  DSPL::VecInt32 stepPoints;
  double rbw = s.rbw;
  const double vbw = s.enableVBW ? s.vbw : 0.0;
  // The engine may settle on a wider bandwidth than requested. While the result exceeds the
  // maximum, the request is reduced by the same ratio and planned again: a result 1.25 times too
  // wide divides rbw by 1.25.
  for (;;) {
    engine.Init(plan->stepFreqs, plan->stepSpans, plan->stepSamples, stepPoints, plan->actualRBW, plan->actualVBW,
                s.span, cf, rbw, window, s.traceLength, plan->acqSpan, plan->acqSampleRate, 0, DSPL::Max, enquiry, vbw,
                0, false);
    if (!(plan->actualRBW > kMaxActualRBW)) break;
    rbw /= plan->actualRBW / kMaxActualRBW;
  }
  if (!enquiry) engine.SetUnit(DSPL::PowerUnitIndBm);

  const int steps = plan->stepFreqs.GetSize();
  plan->centerFreq = cf;
  plan->startFreq = cf - s.span / 2.0;
  plan->stopFreq = cf + s.span / 2.0;
  // There is one interval fewer than there are points: 40 MHz over 801 points gives 50 kHz.
  plan->freqStep = s.span / (s.traceLength - 1);
  plan->samplesPerStep = steps > 0 ? plan->stepSamples[0] : 0;
  plan->numSteps = steps;
  plan->stepFirstPoint.Resize(steps);
  std::int32_t first = 0;
  for (int k = 0; k < steps; ++k) {
    // A running sum gives each step its place in the joined trace: steps of 401 and 400 points
    // start at 0 and 401.
    plan->stepFirstPoint[k] = first;
    first += stepPoints[k];
  }
  return noError;
}

ReturnStatus SpectrumMeas::ConfigureAutoStep(bool enable) {
  if (m_manager == nullptr) return errorNotImplemented;
  std::vector<double> freqs(static_cast<std::size_t>(m_plan.numSteps));
  std::vector<double> spans(freqs.size());
  for (int k = 0; k < m_plan.numSteps; ++k) {
    freqs[static_cast<std::size_t>(k)] = m_plan.stepFreqs[k];
    spans[static_cast<std::size_t>(k)] = m_plan.stepSpans[k];
  }
  // Bandwidth and record length apply to all steps, so they are set before the step list is handed
  // over; a failure of either returns without touching the auto-step state.
  ReturnStatus status = m_manager->SetIQBandwidth(m_plan.acqSpan);
  if (status != noError) return status;
  status = m_manager->SetIQRecordLength(static_cast<std::int32_t>(m_plan.samplesPerStep));
  if (status != noError) return status;
  SweptIQClientConfig config;
  config.newConfig = true;
  config.count = m_plan.numSteps;
  // The configuration only points into the local vectors, which end with this call.
  config.frequencies = freqs.data();
  config.spans = spans.data();
  status = m_manager->SweptIQSetConfig(enable, &config);
  if (status == noError) m_autoStepOn = enable;
  if (!enable) MarkAutoStepLeft();
  return status;
}

void SpectrumMeas::LeaveAutoStep() {
  // Does nothing unless auto-stepping was switched on from here, so it can be called freely for
  // single-step plans.
  if (!m_autoStepOn || m_manager == nullptr) return;
  m_manager->SweptIQSetConfig(false, nullptr);
  m_autoStepOn = false;
  MarkAutoStepLeft();
}

void SpectrumMeas::MarkAutoStepLeft() {
  // The next trace plans afresh, so that a plan of several steps gives the
  // manager its steps again.
  std::lock_guard<std::mutex> lock(m_settingsLock);
  // Takes m_settingsLock, which is not recursive, so no caller may hold it.
  m_settingsChanged = true;
}

ReturnStatus SpectrumMeas::PrepareForNewTrace() {
  Settings settings;
  {
    std::lock_guard<std::mutex> lock(m_settingsLock);
    const double cf = ClientCenterFreq();
    // The client's centre frequency is kept outside these settings, so a change to it is noticed
    // only by this comparison.
    if (m_centerFreq != cf) {
      m_centerFreq = cf;
      m_settingsChanged = true;
    }
    // With nothing changed, the existing plan and the manager's configuration are used again.
    if (!m_settingsChanged) return noError;
    // Planning works on a copy, because it can call MarkAutoStepLeft, which needs the lock
    // released here.
    settings = m_settings;
  }
  const int entry = AcquisitionEntry(settings.span);
  m_plan.acqSpan = m_acqSpans[entry];
  m_plan.acqSampleRate = m_acqSampleRates[entry];
  ReturnStatus status = errorFailed;
  try {
    status = PlanTrace(false, m_centerFreq, settings, &m_plan);
    // A plan of several steps needs the auto-step configuration to tune them:
    // without it every step would be measured at one frequency.  A plan of
    // one step after them must not run on their configuration.
    if (status == noError && m_plan.numSteps > 1) status = ConfigureAutoStep(true);
    if (status == noError && m_plan.numSteps <= 1) LeaveAutoStep();
  } catch (...) {
    LogMeasurementException("VYX_API::SpectrumMeas::PrepareForNewTrace", __FILE__, __LINE__);
    status = errorFailed;
  }
  if (status == noError) {
    // Cleared only after success, so a failed plan is tried again at the next trace. It also comes
    // after LeaveAutoStep, which raises the flag itself and would otherwise force another plan.
    std::lock_guard<std::mutex> lock(m_settingsLock);
    m_settingsChanged = false;
  }
  return status;
}

// Reports success whatever the manager answers.
ReturnStatus SpectrumMeas::EndAutoStep() {
  if (m_plan.numSteps > 1 && m_autoStepOn) {
    ConfigureAutoStep(false);
  } else {
    LeaveAutoStep();
  }
  return noError;
}

// ------------------------------------------------------------ trace

void SpectrumMeas::StartTrace() {
  {
    std::lock_guard<std::mutex> lock(m_settingsLock);
    // The running trace uses this snapshot, so changing a detector, unit or length midway affects
    // only a later trace.
    for (int t = 0; t < kTraces; ++t) m_activeTraces[t] = m_traces[t];
    m_activeUnit = m_settings.verticalUnit;
    m_activeLength = m_settings.traceLength;
  }
  {
    std::lock_guard<std::mutex> lock(m_traceLock);
    for (DSPL::VecReal32& trace : m_traceData) trace.Resize(m_activeLength);
  }
  m_traceComplete.exchange(0);
  m_step = 0;
  if (m_plan.numSteps >= 2 && m_manager != nullptr) {
    std::int32_t mode = -1;
    // A plan of several steps relies on swept mode; when the manager reports mode 0, its current
    // run is stopped first.
    if (m_manager->GetSweptIQMode(&mode) == noError && mode == 0) m_manager->Stop();
  }
}

std::int32_t SpectrumMeas::NextStep() {
  // Returns the count before wrapping, so a result equal to the number of steps marks the end of
  // the trace. With three steps the calls return 1, 2 and 3 while m_step becomes 1, 2 and 0.
  const std::int32_t next = m_step + 1;
  m_step = next >= m_plan.numSteps ? 0 : next;
  return next;
}

void SpectrumMeas::GetAcquisitionParameters(MeasurementAcquisition* out) {
  if (out == nullptr) return;
  // A new plan can have fewer steps than the last, so a stale index restarts at the first step.
  // With no plan at all, the step values are reported as 0.
  if (m_step < 0 || m_step >= m_plan.numSteps) m_step = 0;
  const bool planned = m_plan.numSteps > 0;
  out->frequency = planned ? m_plan.stepFreqs[m_step] : 0.0;
  out->span = planned ? m_plan.stepSpans[m_step] : 0.0;
  out->numSteps = m_plan.numSteps;
  out->acqSpan = m_plan.acqSpan;
  out->acqSampleRate = m_plan.acqSampleRate;
  out->samples = planned ? m_plan.stepSamples[m_step] : 0;
}

ReturnStatus SpectrumMeas::Apply(const IQHeader& header, const DSPL::VecCplx32& samples) {
  try {
    const int k = m_step;
    if (k < 0 || k >= m_plan.numSteps) return errorFailed;
    // The step's powers are computed once and shared by all traces; only the detector pass below
    // is repeated for each enabled trace.
    m_engine.Apply1(m_stepPowers, samples, k, DSPL::Max);
    std::lock_guard<std::mutex> lock(m_traceLock);
    if (k == 0) {
      // The trace carries the time stamp of its first step, while the status bits of all steps are
      // combined, so a problem in any one of them shows in the result.
      m_traceInfo.timestamp = header.timestamp;
      m_traceInfo.acqDataStatus = 0;
    }
    m_traceInfo.acqDataStatus = static_cast<std::uint16_t>(m_traceInfo.acqDataStatus | header.acqStatus);
    const int first = m_plan.stepFirstPoint[k];
    for (int t = 0; t < kTraces; ++t) {
      if (!m_activeTraces[t].enabled) continue;
      m_engine.Apply2(m_stepTrace, m_stepPowers, k, EngineDetector(m_activeTraces[t].detector));
      // Converting in place is fine here, because Apply2 writes m_stepTrace afresh for the next
      // trace.
      ConvertUnit(m_stepTrace, m_activeUnit);
      DSPL::VecReal32& trace = m_traceData[t];
      // A step may carry one provisional point past its share: the next step writes it again.
      const int n = std::max(0, std::min(m_stepTrace.GetSize(), trace.GetSize() - first));
      std::copy(m_stepTrace.GetPtr(0), m_stepTrace.GetPtr(0) + n, trace.GetPtr(first));
    }
    // Raised only when the last step's points are stored, with m_traceLock still held.
    if (k == m_plan.numSteps - 1) m_traceComplete.exchange(1);
    return noError;
  } catch (...) {
    LogMeasurementException("VYX_API::SpectrumMeas::Apply", __FILE__, __LINE__);
    return errorFailed;
  }
}

ReturnStatus SpectrumMeas::GetTrace(int trace, int maxPoints, float* out, int* outPoints) {
  if (trace < 0 || trace >= kTraces || maxPoints <= 0 || out == nullptr || outPoints == nullptr) {
    return errorParameter;
  }
  try {
    std::lock_guard<std::mutex> lock(m_traceLock);
    const DSPL::VecReal32& data = m_traceData[trace];
    // Copies no more than the caller's room: of 801 stored points, a limit of 500 gives 500 and a
    // limit of 1000 gives 801.
    const int n = std::min(maxPoints, data.GetSize());
    if (n > 0) std::copy(data.GetPtr(0), data.GetPtr(0) + n, out);
    *outPoints = n;
    return noError;
  } catch (...) {
    LogMeasurementException("VYX_API::SpectrumMeas::GetTrace", __FILE__, __LINE__);
    return errorFailed;
  }
}

ReturnStatus SpectrumMeas::GetSettings(Settings* out) {
  if (out == nullptr) return errorParameter;
  try {
    Settings settings;
    {
      std::lock_guard<std::mutex> lock(m_settingsLock);
      settings = m_settings;
    }
    // The actual values come from a throwaway plan, so asking for the settings alters neither
    // m_plan nor the manager's configuration.
    Plan scratch;
    const int entry = AcquisitionEntry(settings.span);
    scratch.acqSpan = m_acqSpans[entry];
    scratch.acqSampleRate = m_acqSampleRates[entry];
    const ReturnStatus status = PlanTrace(true, ClientCenterFreq(), settings, &scratch);
    *out = settings;
    out->actualStartFreq = scratch.startFreq;
    out->actualStopFreq = scratch.stopFreq;
    out->actualFreqStepSize = scratch.freqStep;
    out->actualRBW = scratch.actualRBW;
    out->actualVBW = scratch.actualVBW;
    out->actualNumIQSamples = static_cast<std::int32_t>(scratch.samplesPerStep);
    // The stored settings are written out even when planning refuses the frequency range; the
    // status tells the caller.
    return status;
  } catch (...) {
    LogMeasurementException("VYX_API::SpectrumMeas::GetSettings", __FILE__, __LINE__);
    return errorFailed;
  }
}

}  // namespace VYX_API
