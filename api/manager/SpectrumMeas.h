#pragma once
// The spectrum measurement: plans a trace of the client's span, RBW, VBW and
// trace length around the client's centre frequency on a SteppedSpectrum
// engine, takes one IQ acquisition per step (from the measurement manager's
// thread) and fills up to three traces, each with its own detector and the
// client's vertical unit.  A second engine answers planning enquiries
// (GetSettings) without touching the measuring one.
//
// Threads: the measurement manager's thread calls StartTrace,
// GetAcquisitionParameters, Apply, NextStep and IsTraceComplete; client
// threads call the settings operations, PrepareForNewTrace (through the
// manager's Run), GetTrace and GetSettings.  The settings are kept under their
// own lock (the thread takes a copy at StartTrace), the traces and the trace
// information under another; the measuring engine is re-planned only while
// no trace runs (the measurement manager sees to that).
#include <atomic>
#include <cstdint>
#include <mutex>

#include "api/manager/MeasurementBase.h"
#include "api/manager/ReturnStatus.h"
#include "devices/common/HardwareRecords.h"
#include "meascore/SteppedSpectrum.h"
#include "sigcore/infra/VecInt32.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"

namespace VYX_API {

class DataManagerBase;

class DEVICE_EXPORT SpectrumMeas : public MeasurementBase {
 public:
  static constexpr ReturnStatus kTraceLengthError = 1101;
  static constexpr ReturnStatus kNotEnabled = 1102;
  static constexpr ReturnStatus kSpanBelowRBW = 1103;
  static constexpr ReturnStatus kFreqOutOfRange = 1104;
  static constexpr int kTraces = 3;
  static constexpr int kAcquisitionEntries = 16;
  // The largest actual RBW a plan may have (Hz).
  static constexpr double kMaxActualRBW = 10e6;

  // The client's settings and, from GetSettings, what the plan makes of them
  // (the layout of the 96-byte C record).
  struct Settings {
    alignas(8) double span;               // Hz
    alignas(8) double rbw;                // Hz
    bool enableVBW;
    alignas(8) double vbw;                // Hz
    std::int32_t traceLength;  // points, odd
    std::int32_t window;       // the client's window number
    std::int32_t verticalUnit; // 0 dBm, 1 W, 2 V, 3 A, 4 dBmV
    alignas(8) double actualStartFreq;    // Hz
    alignas(8) double actualStopFreq;     // Hz
    alignas(8) double actualFreqStepSize; // Hz
    alignas(8) double actualRBW;          // Hz
    alignas(8) double actualVBW;          // Hz
    std::int32_t actualNumIQSamples;
  };
  struct Limits {
    alignas(8) double maxSpan;
    alignas(8) double minSpan;
    alignas(8) double maxRBW;
    alignas(8) double minRBW;
    alignas(8) double maxVBW;
    alignas(8) double minVBW;
    std::int32_t maxTraceLength;
    std::int32_t minTraceLength;
  };
  struct TraceSelection {
    bool enabled;
    std::int32_t detector;  // the client's detector number
  };
  struct TraceInfo {
    alignas(8) std::uint64_t timestamp;  // the first step's acquisition, 112 MHz sample clocks
    std::uint16_t acqDataStatus;  // OR of every step's acquisition status
  };
  struct Step {
    double frequency;  // Hz
    double span;       // Hz
    std::int32_t samples;
  };
  struct Plan {
    double centerFreq = 0.0, startFreq = 0.0, stopFreq = 0.0, freqStep = 0.0;  // Hz
    double actualRBW = 0.0, actualVBW = 0.0;                                   // Hz
    std::int64_t samplesPerStep = 0;
    double acqSpan = 0.0, acqSampleRate = 0.0;  // Hz
    std::int32_t numSteps = 0;
    DSPL::VecReal64 stepFreqs, stepSpans;
    DSPL::VecInt32 stepSamples;
    // Each step's first trace point (running sum of the steps' point counts).
    DSPL::VecInt32 stepFirstPoint;
  };

  SpectrumMeas();
  SpectrumMeas(const SpectrumMeas&) = delete;
  SpectrumMeas& operator=(const SpectrumMeas&) = delete;

  // manager: the device manager that runs the acquisitions (borrowed, may be
  // null when nothing drives auto-stepping); clientCenterFreq: the client's
  // centre frequency that the measurement manager holds (borrowed, Hz).
  // The limits and acquisition tables follow the instrument's limits.
  void Init(DataManagerBase* manager, const InstrumentLimits& limits, const double* clientCenterFreq);
  // The defaults: disabled, centre 1 GHz, span 40 MHz, RBW 300 kHz, VBW off
  // (300 kHz), 801 points, window 0, unit 0, trace 0 on (detector 0), traces
  // 1 and 2 off (detectors 1 and 2), settings changed.
  void SetDefaults();

  // --- MeasurementBase ---
  ReturnStatus PrepareForNewTrace() override;
  ReturnStatus EndAutoStep() override;
  void StartTrace() override;
  std::int32_t NextStep() override;
  void GetAcquisitionParameters(MeasurementAcquisition* out) override;
  ReturnStatus Apply(const IQHeader& header, const DSPL::VecCplx32& samples) override;
  bool IsTraceComplete() override { return m_traceComplete.load() != 0; }

  // --- settings (client threads) ---
  // 302 out of limits, 1101 trace length, 1103 RBW above the span, 1104 out of
  // the instrument's range; the previous settings stay then.
  ReturnStatus SetSettings(const Settings& settings);
  // 302 for a null out; else the plan's status (3004 for an exception).
  ReturnStatus GetSettings(Settings* out);
  // n: points written (at most maxPoints and the trace length).  302 for a
  // trace outside 0..2, maxPoints below 1 or a null pointer.
  ReturnStatus GetTrace(int trace, int maxPoints, float* out, int* outPoints);
  void SetEnable(bool enable);
  bool IsEnabled() const;
  // 302 for a trace outside 0..2.
  ReturnStatus SetTraceType(int trace, bool enable, std::int32_t detector);
  ReturnStatus GetTraceType(int trace, bool* enable, std::int32_t* detector) const;
  Limits GetLimits() const { return m_limits; }
  TraceInfo GetTraceInfo() const;
  // True when cf +- span / 2 lies in 0 .. maximum centre + maximum IQ bandwidth / 2.
  bool ValidateFreqRange(double cf, double span) const;

  // The acquisition table entry for a span: the narrowest acquisition span
  // not below it (entry 15 for the narrowest spans).
  int AcquisitionEntry(double span) const;
  double AcquisitionSpan(int entry) const { return m_acqSpans[entry]; }
  double AcquisitionSampleRate(int entry) const { return m_acqSampleRates[entry]; }
  // Plans on the enquiry engine (enquiry) or the measuring one; plan's
  // acquisition span and sample rate must be chosen first.  1104 when the
  // range leaves the instrument's.
  ReturnStatus PlanTrace(bool enquiry, double cf, const Settings& settings, Plan* plan);
  const Plan& CurrentPlan() const { return m_plan; }
  std::int32_t CurrentStep() const { return m_step; }

 private:
  // The auto-step configuration of a plan with more than one step.
  ReturnStatus ConfigureAutoStep(bool enable);
  // Auto-step mode off, when this measurement switched it on.
  void LeaveAutoStep();
  // After auto-step mode went off: the next trace re-plans.
  void MarkAutoStepLeft();
  double ClientCenterFreq() const { return m_clientCenterFreq != nullptr ? *m_clientCenterFreq : m_centerFreq; }

  std::atomic<std::uint8_t> m_traceComplete{0};
  DSPL::VecReal64 m_acqSpans;        // Hz
  DSPL::VecReal64 m_acqSampleRates;  // Hz
  DSPL::SteppedSpectrum m_engine;
  DSPL::SteppedSpectrum m_enquiryEngine;

  DataManagerBase* m_manager = nullptr;
  const double* m_clientCenterFreq = nullptr;

  // Limits.
  double m_minCenterFreq = 9e3;
  double m_maxCenterFreq = 6.2e9;
  double m_maxIQBandwidth = 40e6;
  double m_halfADCRate = 56e6;
  Limits m_limits{};

  // Settings, under m_settingsLock.
  mutable std::mutex m_settingsLock;
  bool m_settingsChanged = true;
  bool m_enabled = false;
  double m_centerFreq = 1e9;  // the planned centre, Hz
  Settings m_settings{};
  TraceSelection m_traces[kTraces]{};

  // The plan (client thread, while no trace runs) and what the thread copied at StartTrace.
  Plan m_plan;
  // The manager's auto-step mode holds this measurement's steps (a plan of
  // several steps switched it on; a plan of one, or EndAutoStep, off again).
  bool m_autoStepOn = false;
  std::int32_t m_step = 0;
  TraceSelection m_activeTraces[kTraces]{};
  std::int32_t m_activeUnit = 0;
  std::int32_t m_activeLength = 0;
  DSPL::VecReal32 m_stepPowers;
  DSPL::VecReal32 m_stepTrace;

  // The traces and their information, under m_traceLock.
  mutable std::mutex m_traceLock;
  DSPL::VecReal32 m_traceData[kTraces];
  TraceInfo m_traceInfo{};
};

}  // namespace VYX_API
