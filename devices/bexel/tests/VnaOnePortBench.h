#pragma once
// The bench of the VNA one-port engine's tests: the calibration bench with the
// stand-in IQ consumer giving one record of a reference window and a
// reflection window (the load's reflection times the generator's tone), the
// sequencer's markers placed about them, and the LO1 PLL recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "api/hardware/iLO.h"
#include "devices/bexel/tests/CalibrationBexelBench.h"
#include "sigcore/infra/VecReal32.h"

namespace VYXBexel_API::test {

// The LO1 PLL's power as the set-up leaves it.
class VnaPowerLO : public VYX_API::iLO {
 public:
  void SetEnabled(bool enabled) override {
    iLO::SetEnabled(enabled);
    changes.push_back(enabled);
  }
  std::vector<bool> changes;
};

inline constexpr std::uint64_t kVnaT0 = 1000000;     // the record's first sample
inline constexpr std::int64_t kVnaRefAt = 200;       // marker 1, samples into the record
inline constexpr std::int64_t kVnaSwitchGap = 3000;  // reference window end to marker 2
// 365,120 samples: the default record of a measurement without extra settling.
inline constexpr std::int32_t kVnaDefaultRecord = 365120;

class VnaOnePortBench : public CalibrationBexelBench {
 protected:
  void SetUp() override {
    CalibrationBexelBench::SetUp();
    cCalibrationBexel::ResetVnaState();
    iq.writeSamples = [](DSPL::VecReal32& out, const std::vector<float>& v) {
      out.Import(v.data(), static_cast<int>(v.size()));
    };
    iq.signal = FakeIQConsumer::Signal::Reflection;
    iq.cwFrequencyHz = 28e6 + 1250.0;  // the digital IF plus the generator's error
    iq.cwLevelDbm = -10.0;
    iq.timestamp = kVnaT0;
    iq.reflectionGain = std::polar(0.4, 0.7);
    hw.freqSettings.DigitalIFFreq = 28e6;
    hw.tgSettings.RequestedFreq = 1e9;
    hw.tgSettings.ActualFreq = 1e9 + 1250.0;
    hw.tgSettings.DerivedFromLO1 = true;
    hw.tgSettings.IntegerBoundaryOffset = 1500.0;
    PlaceWindows(112000);
    rf.lo1Pll = &pll;
  }
  void TearDown() override {
    cCalibrationBexel::ResetVnaState();
    CalibrationBexelBench::TearDown();
  }
  // Markers 0 to 3 for windows of n samples, the switch between the windows.
  void PlaceWindows(std::int64_t n, std::int64_t refAt = kVnaRefAt) {
    const std::int64_t reflAt = refAt + n + kVnaSwitchGap;
    usb.inlineTimestamps = {kVnaT0 + 100, kVnaT0 + static_cast<std::uint64_t>(refAt),
                            kVnaT0 + static_cast<std::uint64_t>(reflAt),
                            kVnaT0 + static_cast<std::uint64_t>(reflAt + n)};
    iq.reflectionStart = refAt + n + kVnaSwitchGap / 2;
  }
  // As after a first measurement at the present generator path.
  static void Settled() {
    cCalibrationBexel::VnaState().firstMeasurement = false;
  }
  ReturnStatus Measure(double* re, double* im, std::int32_t n = 112000) {
    DSPL::VecReal32 window;
    return engine->CAL_VNA_OnePort_MeasureReflectionCoefficient(re, im, n, window);
  }
  // The journal entries from the last "{" that opens the sequencer program
  // (the second of a measurement) to its "}".
  std::vector<std::string> ProgramPacket() {
    const std::vector<std::string> j = rf.Journal();
    const auto close = std::find(j.rbegin(), j.rend(), "}");
    if (close == j.rend()) return {};
    const auto end = close.base();
    auto open = std::find(std::make_reverse_iterator(end), j.rend(), "{");
    if (open == j.rend()) return {};
    return std::vector<std::string>(open.base() - 1, end);
  }
  static bool LogHas(const std::string& text) { return Log().find(text) != std::string::npos; }
  // The swept controller's next results: status, real and imaginary part.
  struct VnaAnswer {
    ReturnStatus status;
    double re, im;
  };
  void VnaResults(const std::vector<VnaAnswer>& answers) {
    for (const VnaAnswer& a : answers) {
      FakeDataManager::VNAResultScript script;
      script.status = a.status;
      script.reflection.re = a.re;
      script.reflection.im = a.im;
      manager.PushVNAResult(script);
    }
  }

  VnaPowerLO pll;
};

}  // namespace VYXBexel_API::test
