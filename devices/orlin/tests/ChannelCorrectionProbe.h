#pragma once
// Test support of the Orlin channel correction: a test-only subclass that
// opens the procedures and the working state, an external correction given
// by a function of frequency, a log fixture, the synthetic calibration
// tables and a tone measurement through the filter paths.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "api/tests/support/FunctionExternalCorrection.h"
#include "devices/common/ChannelCorrectionFilterBase.h"
#include "devices/orlin/ChannelCorrection.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogBlockLayout.h"
#include "hostutil/LogMasks.h"
#include "sigcore/infra/MatReal64.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecReal64.h"

namespace orlin_cc_test {

using DSPL::VecReal64;

class Probe : public VYXOrlin_API::ChannelCorrection {
 public:
  using ChannelCorrection::AdjustChannelResponse;
  using ChannelCorrection::BandEdges;
  using ChannelCorrection::BuildIFChannelResponse;
  using ChannelCorrection::BuildLFChannelResponse;
  using ChannelCorrection::ComputeTraceCorrection;
  using ChannelCorrection::DesignFilterIF;
  using ChannelCorrection::DesignFilterLF;
  using ChannelCorrection::EstimateMinimumPhase;
  using ChannelCorrection::ExtendOutsideBand;
  using ChannelCorrection::IF_EstimateChRespNoLoOffsetCorrection;
  using ChannelCorrection::IFLevelAtOffset;
  using ChannelCorrection::InterpolateFlatness;
  using ChannelCorrection::InterpolateFlatnessLowFreq;
  using ChannelCorrection::PrepareComplexResponseIF;
  using ChannelCorrection::PrepareComplexResponseLF;
  using ChannelCorrection::ShiftAndNormalizeResponse;
  using ChannelCorrection::TapCountIF;
  using ChannelCorrection::TapCountLF;
  using ChannelCorrection::UpdateChannelResponse;
  using ChannelCorrection::UpdateFilter;
  using ChannelCorrection::WorkCounts;

  // GetChannel, then GetLumoTraceCorrection: the first failing status, else 0.
  int RequestFilterAndTrace() {
    std::unique_ptr<VYX_API::ChannelCorrectionFilterBase> holder;
    DSPL::VecReal64 trace;
    if (const int status = GetChannel(holder)) return status;
    return GetLumoTraceCorrection(trace);
  }

  using ChannelCorrection::m_calFreqsRel;
  using ChannelCorrection::m_corrFreqs;
  using ChannelCorrection::m_corrI;
  using ChannelCorrection::m_corrQ;
  using ChannelCorrection::m_extGain;
  using ChannelCorrection::m_extResponse;
  using ChannelCorrection::m_flatnessDb;
  using ChannelCorrection::m_ifLevelCorrectionAtOffsetFreq;
  using ChannelCorrection::m_ifNorm;
  using ChannelCorrection::m_ifNormEnable;
  using ChannelCorrection::m_lfLevelAtCF;
  using ChannelCorrection::m_msmtParams;
  using ChannelCorrection::m_pbLevelFactor;
  using ChannelCorrection::m_playbackTableValid;
  using ChannelCorrection::m_respFreqs;
  using ChannelCorrection::m_respMagsDb;
  using ChannelCorrection::m_respPhase;
  using ChannelCorrection::m_settingIndex;
  using ChannelCorrection::m_taps;
  using ChannelCorrection::m_traceCenterBinFreq;
  using ChannelCorrection::m_traceCorrection;
  using ChannelCorrection::m_traceCount;
  using ChannelCorrection::m_traceStart;
  using ChannelCorrection::m_traceStep;
  using ChannelCorrection::m_workCounts;
};

using FunctionCorrection = VYX_API::test::FunctionExternalCorrection;

// Channel-correction and error lines on, no option set; restored afterwards.
class LogFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    VYX_API::GlobalLogger& log = VYX_API::GLOGGER();
    savedLogMask = log.getCurrentLogMask();
    savedOptionMask = log.getCurrentOptionMask();
    log.setCurrentLogMask(VYX_API::LOG_CHAN_CORR | VYX_API::LOG_ERROR);
    log.setCurrentOptionMask(0);
    log.resetLog();
  }
  void TearDown() override {
    VYX_API::GLOGGER().setCurrentLogMask(savedLogMask);
    VYX_API::GLOGGER().setCurrentOptionMask(savedOptionMask);
  }
  static std::string Log() {
    std::vector<char> buf(VYX_API::LogBlock::kBlockSize);
    VYX_API::GLOGGER().dumpLogData(buf.data(), static_cast<int>(buf.size()));
    return std::string(buf.data());
  }
  static bool Logged(const std::string& text) { return Log().find(text) != std::string::npos; }

  std::uint64_t savedLogMask = 0, savedOptionMask = 0;
};

inline VecReal64 Ramp(int n, double start, double step) {
  VecReal64 v(n);
  for (int i = 0; i < n; ++i) v[i] = start + i * step;
  return v;
}

inline VecReal64 Map(const VecReal64& x, const std::function<double(double)>& f) {
  VecReal64 v(x.GetSize());
  for (int i = 0; i < x.GetSize(); ++i) v[i] = f(x[i]);
  return v;
}

inline double V(double db) { return std::pow(10.0, db / 20.0); }
inline double Db20(double ratio) { return 20.0 * std::log10(ratio); }

// ---- the IF path of the examples ---------------------------------------------------------
// IF table: +-30 MHz around 1.8 GHz in 50 kHz steps (1,201 points), with a
// recorded offset of 100 kHz.  The sample rate makes the 1,001-tap design
// grid fall on multiples of 50 kHz, so that tones on it meet knots of the
// response grid.
inline constexpr double kIFCentreHz = 1.8e9;
inline constexpr double kIFStepHz = 50e3;
inline constexpr double kIFTableOffsetHz = 100e3;
inline constexpr double kIFSampleRateHz = 50.05e6;
inline constexpr double kIFBandwidthHz = 40e6;
inline constexpr double kTunedCentreHz = 2.4e9;
inline constexpr double kIFOffsetHz = 250e3;  // requested minus tuned centre

inline double IFCal(double g) { return 2.0 * g / 40e6 + 0.3 * std::sin(g / 3e6) + 0.1 * (g / 1e7) * (g / 1e7); }
inline VecReal64 IFGrid() { return Ramp(1201, -30e6, kIFStepHz); }
inline VecReal64 IFTableFreqs() { return Map(IFGrid(), [](double g) { return g + kIFCentreHz; }); }

// External correction: 1.5 dB at 1 GHz, rising 2 dB per 100 MHz.
inline double SlopedExternalDb(double f) { return 1.5 + 2e-8 * (f - 1e9); }

// An IF-path object at the example tuning (LO1 on the table's side, row 0).
inline void LoadIF(VYXOrlin_API::ChannelCorrection& c, double bandwidth = kIFBandwidthHz) {
  c.SetChannelResponse(VYXOrlin_API::ChannelCorrection::kPathIF, IFTableFreqs(), Map(IFGrid(), IFCal), kIFCentreHz,
                       kIFTableOffsetHz, true);
  c.SetIFOffsetFreq(kIFOffsetHz);
  c.ReservedNoOp(1);
  c.SetCenterFreq(kTunedCentreHz);
  c.SetPreampSetting(0);
  c.SetSampleRateAndBandwidth(kIFSampleRateHz, bandwidth);
  c.SetCorrectionEnable(true);
}

// ---- the LF path of the examples ----------------------------------------------------------
// LF table: 1, 5 and 10 kHz, then 28 kHz to about 10 MHz in 14 kHz steps;
// the sample rate puts the design grid on multiples of 14 kHz.
inline constexpr double kLFStepHz = 14e3;
inline constexpr double kLFSampleRateHz = 14.014e6;
inline constexpr double kLFBandwidthHz = 5e6;
inline constexpr double kLFCentreHz = 2.8e6;

inline double LFCal(double f) { return 0.5 * std::sin(f / 1e6) + 0.2 * f / 1e7; }
inline VecReal64 LFTableFreqs() {
  VecReal64 f(3 + 713);
  f[0] = 1e3;
  f[1] = 5e3;
  f[2] = 10e3;
  for (int i = 0; i < 713; ++i) f[3 + i] = 28e3 + i * kLFStepHz;
  return f;
}

inline void LoadLF(VYXOrlin_API::ChannelCorrection& c, double bandwidth = kLFBandwidthHz) {
  const VecReal64 f = LFTableFreqs();
  c.SetChannelResponse(VYXOrlin_API::ChannelCorrection::kPathLF, f, Map(f, LFCal), 0.0, 0.0, true);
  c.SetIFOffsetFreq(0.0);
  c.ReservedNoOp(1);
  c.SetCenterFreq(kLFCentreHz);
  c.SetSampleRateAndBandwidth(kLFSampleRateHz, bandwidth);
  c.SetCorrectionEnable(true);
}

// ---- tones ----------------------------------------------------------------------------------
// A unit tone at the normalised frequency cycles / n (per sample).
inline DSPL::VecCplx32 Tone(int samples, double cycles, int n) {
  DSPL::VecCplx32 v(samples);
  for (int i = 0; i < samples; ++i) {
    const double phi = 2.0 * std::numbers::pi * cycles * i / n;
    v[i] = DSPL::Cplx32{static_cast<float>(std::cos(phi)), static_cast<float>(std::sin(phi))};
  }
  return v;
}

// Amplitude of the tone of that frequency in a block (projection).
inline double ToneAmplitude(const DSPL::VecCplx32& y, double cycles, int n) {
  std::complex<double> sum = 0.0;
  for (int i = 0; i < y.GetSize(); ++i) {
    sum += std::complex<double>(y[i].re, y[i].im) * std::polar(1.0, -2.0 * std::numbers::pi * cycles * i / n);
  }
  return std::abs(sum) / y.GetSize();
}

// Response of centred taps (time 0 at the middle) at frequency f.
inline std::complex<double> TapResponse(const DSPL::VecCplx64& taps, double f, double sampleRate) {
  const int h = (taps.GetSize() - 1) / 2;
  std::complex<double> sum = 0.0;
  for (int n = 0; n < taps.GetSize(); ++n) {
    sum += std::complex<double>(taps[n].re, taps[n].im) *
           std::polar(1.0, -2.0 * std::numbers::pi * f * (n - h) / sampleRate);
  }
  return sum;
}

}  // namespace orlin_cc_test
