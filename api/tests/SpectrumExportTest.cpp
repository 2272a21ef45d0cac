// The SPECTRUM_ exports end to end: the device manager with the real IQ block
// consumer, connected to the emulated instrument (on real time) whose RF
// input carries two tones.  A single-step trace peaks at both tones, on their
// trace points and at the level the emulator's amplitude and the gain scaling
// give; the client's IQ settings are reported during and after the trace and
// restored by the next plain run; the settings are validated; the waits, the
// trace table, the limits and the null pointers answer as they should; a
// trace of several steps runs through the manager's auto-stepping (the
// swept consumer in its slot), again after a stop, and gives way to a trace
// of one step; traces in a row
// each complete on a record of their own; a disconnect during a trace ends
// and joins the measurement thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api/consumers/IQConsumer.h"
#include "api/tests/EmulatorTestFigures.h"
#include "api/tests/FrameTestBench.h"
#include "api/tests/ManagerTestBench.h"
#include "api/tests/support/IQBlockCapture.h"
#include "api/tests/support/StrongestBin.h"
#include "platform/instrument/SystemClock.h"

namespace VYX_API::test {
namespace {

constexpr double kCentreHz = 1e9;
constexpr double kSpanHz = 40e6;
constexpr int kPoints = 801;
constexpr double kLowToneHz = 990e6;
constexpr double kHighToneHz = 1005e6;
constexpr double kLowCounts = 8000.0;
constexpr double kHighCounts = 2000.0;

// The level (dBm) of a tone of `counts` ADC counts peak after the gain scaling.
double ExpectedDbm(double counts) {
  const double volts = counts / 32767.0 * std::pow(10.0, kPathGainNormDb / 20.0);
  return 20.0 * std::log10(volts) + 10.0;
}

// The trace point of a frequency.
int PointOf(double hz) { return static_cast<int>(std::lround((hz - (kCentreHz - kSpanHz / 2)) / (kSpanHz / (kPoints - 1)))); }

::SpectrumSettings Settings(double span, double rbw, int points) {
  ::SpectrumSettings s{};
  s.span = span;
  s.rbw = rbw;
  s.vbw = 300e3;
  s.traceLength = points;
  return s;
}

class SpectrumExports : public ::testing::Test {
 protected:
  SpectrumExports()
      : bench("bexel:B0000001,tone=" + std::to_string(static_cast<long long>(kLowToneHz)) + ":8000,tone=" +
                  std::to_string(static_cast<long long>(kHighToneHz)) + ":2000",
              std::make_shared<SystemClock>()) {
    bench.factory->realIQConsumer = true;
    bench.factory->realSweptConsumer = true;
  }
  void SetUp() override {
    ASSERT_EQ(DEVICE_Connect(0), noError);
    bench.factory->calibration->constants.pathGainNormDb = kPathGainNormDb;
    ASSERT_EQ(CONFIG_SetCenterFreq(kCentreHz), noError);
  }
  cDataManager& Manager() { return *cDataManager::Current(); }
  // One trace of the current settings through the C interface, trace 0.
  std::vector<float> Trace() {
    EXPECT_EQ(SPECTRUM_AcquireTrace(), noError);
    bool ready = false;
    EXPECT_EQ(SPECTRUM_WaitForTraceReady(20000, &ready), noError);
    EXPECT_TRUE(ready);
    std::vector<float> trace(kPoints + 4, 1.0f);
    int points = -1;
    EXPECT_EQ(SPECTRUM_GetTrace(0, static_cast<int>(trace.size()), trace.data(), &points), noError);
    EXPECT_EQ(points, kPoints);
    trace.resize(kPoints);
    return trace;
  }

  ManagerTestBench bench;
};

TEST_F(SpectrumExports, TracePeaksAtBothTonesAndTheClientSettingsComeBack) {
  // The client's own IQ settings, which the trace replaces.
  ASSERT_EQ(IQBLK_SetIQBandwidth(10e6), noError);
  ASSERT_EQ(IQBLK_SetIQRecordLength(5000), noError);
  ASSERT_EQ(SPECTRUM_SetEnable(true), noError);
  ::SpectrumSettings s = Settings(kSpanHz, 300e3, kPoints);
  ASSERT_EQ(SPECTRUM_SetSettings(&s), noError);
  ::SpectrumSettings actual{};
  ASSERT_EQ(SPECTRUM_GetSettings(&actual), noError);
  EXPECT_DOUBLE_EQ(actual.actualStartFreq, kCentreHz - kSpanHz / 2);
  EXPECT_DOUBLE_EQ(actual.actualStopFreq, kCentreHz + kSpanHz / 2);
  EXPECT_DOUBLE_EQ(actual.actualFreqStepSize, 50e3);
  EXPECT_NEAR(actual.actualRBW, 300e3, 30e3);

  ASSERT_EQ(SPECTRUM_AcquireTrace(), noError);
  double cf = 0.0, bw = 0.0;
  int records = 0;
  ASSERT_EQ(CONFIG_GetCenterFreq(&cf), noError);
  EXPECT_DOUBLE_EQ(cf, kCentreHz) << "during the trace";
  ASSERT_EQ(IQBLK_GetIQBandwidth(&bw), noError);
  EXPECT_DOUBLE_EQ(bw, 10e6);
  bool ready = false;
  ASSERT_EQ(SPECTRUM_WaitForTraceReady(20000, &ready), noError);
  ASSERT_TRUE(ready);
  std::vector<float> trace(kPoints);
  int points = 0;
  ASSERT_EQ(SPECTRUM_GetTrace(0, kPoints, trace.data(), &points), noError);
  ASSERT_EQ(points, kPoints);

  const auto lowPeak = std::max_element(trace.begin(), trace.begin() + kPoints / 2);
  const auto highPeak = std::max_element(trace.begin() + kPoints / 2, trace.end());
  EXPECT_NEAR(lowPeak - trace.begin(), PointOf(kLowToneHz), 1);
  EXPECT_NEAR(highPeak - trace.begin(), PointOf(kHighToneHz), 1);
  EXPECT_NEAR(*lowPeak, ExpectedDbm(kLowCounts), 0.5);
  EXPECT_NEAR(*highPeak, ExpectedDbm(kHighCounts), 0.5);
  EXPECT_LT(trace[PointOf(kCentreHz)], *highPeak - 40.0f) << "nothing between the tones";
  ::SpectrumTraceInfo info{};
  ASSERT_EQ(SPECTRUM_GetTraceInfo(&info), noError);
  EXPECT_NE(info.timestamp, 0u);

  // After the trace: the instrument runs the trace's bandwidth, the client sees its own.
  double instrumentBw = 0.0;
  ASSERT_EQ(Manager().GetIQBandwidth(&instrumentBw), noError);
  EXPECT_DOUBLE_EQ(instrumentBw, 40e6);
  ASSERT_EQ(CONFIG_GetCenterFreq(&cf), noError);
  EXPECT_DOUBLE_EQ(cf, kCentreHz) << "after the trace";
  ASSERT_EQ(IQBLK_GetIQBandwidth(&bw), noError);
  EXPECT_DOUBLE_EQ(bw, 10e6);
  ASSERT_EQ(IQBLK_GetIQRecordLength(&records), noError);
  EXPECT_EQ(records, 5000);

  // A plain run restores them first.
  ASSERT_EQ(DEVICE_Stop(), noError);
  ASSERT_EQ(SPECTRUM_SetEnable(false), noError);
  ASSERT_EQ(DEVICE_Run(), noError);
  ASSERT_EQ(Manager().GetIQBandwidth(&instrumentBw), noError);
  EXPECT_DOUBLE_EQ(instrumentBw, 10e6);
  EXPECT_EQ(Manager().GetIQRecordLength(), 5000);
  ASSERT_EQ(Manager().GetCenterFreq(&cf), noError);
  EXPECT_DOUBLE_EQ(cf, kCentreHz);
  ASSERT_EQ(IQBLK_WaitForIQDataReady(10000, &ready), noError);
  ASSERT_TRUE(ready);
  ::IQHeader header{};
  ASSERT_EQ(GetIQHeader(&header), noError);
  EXPECT_DOUBLE_EQ(header.iqBandwidth, 10e6) << "the block is the client's";
  std::vector<::Cplx32> block(5000);
  ASSERT_EQ(IQBLK_GetIQDataCplx(block.data(), &records, 5000), noError);
  EXPECT_EQ(records, 5000);
  EXPECT_FALSE(Manager().Measurement().ClientSettingsHeld());
}

TEST_F(SpectrumExports, SettingsAreValidated) {
  struct Case {
    double cf, span, rbw;
    int points;
    bool vbwOn;
    double vbw;
    ReturnStatus expected;
  } cases[] = {
      {kCentreHz, 40e6, 300e3, 801, false, 0.0, noError},
      {kCentreHz, 40e6, 300e3, 64001, false, 0.0, noError},
      {kCentreHz, 40e6, 300e3, 802, false, 0.0, 1101},
      {kCentreHz, 40e6, 300e3, 799, false, 0.0, 1101},
      {kCentreHz, 40e6, 300e3, 64003, false, 0.0, 1101},
      {kCentreHz, 0.5e6, 1e6, 801, false, 0.0, 1103},
      {kCentreHz, 500.0, 100.0, 801, false, 0.0, errorParameter},
      {kCentreHz, 40e6, 5.0, 801, false, 0.0, errorParameter},
      {kCentreHz, 40e6, 300e3, 801, true, 0.5, errorParameter},
      {kCentreHz, 40e6, 300e3, 801, true, 100e3, noError},
      {10e3, 40e3, 1e3, 801, false, 0.0, 1104},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(CONFIG_SetCenterFreq(c.cf), noError);
    StartLog(LOG_ERROR);
    ::SpectrumSettings s = Settings(c.span, c.rbw, c.points);
    s.enableVBW = c.vbwOn;
    s.vbw = c.vbw;
    EXPECT_EQ(SPECTRUM_SetSettings(&s), c.expected) << "span " << c.span << " rbw " << c.rbw << " points " << c.points;
    if (c.expected == 1104) {
      EXPECT_TRUE(LogHas("SpectrumMeas::ValidateFreqRange  FAILED  cf: 10000.000000,  span 40000.000000,"));
    }
  }
  // A refused setting leaves the last accepted one.
  ::SpectrumSettings s{};
  ASSERT_EQ(CONFIG_SetCenterFreq(kCentreHz), noError);
  ASSERT_EQ(SPECTRUM_GetSettings(&s), noError);
  EXPECT_TRUE(s.enableVBW);
  EXPECT_DOUBLE_EQ(s.vbw, 100e3);
  EXPECT_EQ(SPECTRUM_SetSettings(nullptr), errorParameter);
  EXPECT_EQ(SPECTRUM_GetSettings(nullptr), errorParameter);
}

TEST_F(SpectrumExports, WaitsTraceTableLimitsAndNullPointers) {
  bool ready = true;
  EXPECT_EQ(SPECTRUM_WaitForTraceReady(0, &ready), 1102) << "disabled";
  EXPECT_FALSE(ready);
  ready = true;
  EXPECT_EQ(SPECTRUM_WaitForDataReady(1000, &ready), 1102);
  EXPECT_FALSE(ready);
  ASSERT_EQ(SPECTRUM_SetEnable(true), noError);
  bool enabled = false;
  ASSERT_EQ(SPECTRUM_GetEnable(&enabled), noError);
  EXPECT_TRUE(enabled);
  ready = true;
  EXPECT_EQ(SPECTRUM_WaitForTraceReady(0, &ready), noError) << "no trace: at once";
  EXPECT_FALSE(ready);
  EXPECT_EQ(SPECTRUM_WaitForTraceReady(0, nullptr), errorParameter);

  ASSERT_EQ(SPECTRUM_SetTraceType(1, true, 3), noError);
  ASSERT_EQ(SPECTRUM_SetDefault(), noError);
  int detector = -1;
  enabled = true;
  ASSERT_EQ(SPECTRUM_GetTraceType(1, &enabled, &detector), noError);
  EXPECT_FALSE(enabled);
  EXPECT_EQ(detector, 1);
  ASSERT_EQ(SPECTRUM_GetTraceType(0, &enabled, &detector), noError);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(detector, 0);
  for (int bad : {-1, 3}) {
    EXPECT_EQ(SPECTRUM_SetTraceType(bad, true, 0), errorParameter);
    EXPECT_EQ(SPECTRUM_GetTraceType(bad, &enabled, &detector), errorParameter);
    float out[4];
    int points = 0;
    EXPECT_EQ(SPECTRUM_GetTrace(bad, 4, out, &points), errorParameter);
  }
  EXPECT_EQ(SPECTRUM_GetTraceType(0, nullptr, &detector), errorParameter);
  EXPECT_EQ(SPECTRUM_GetEnable(nullptr), errorParameter);
  EXPECT_EQ(SPECTRUM_GetTraceInfo(nullptr), errorParameter);

  EXPECT_EQ(SPECTRUM_GetLimits(nullptr), errorParameter);
  ::SpectrumLimits limits{};
  ASSERT_EQ(SPECTRUM_GetLimits(&limits), noError);
  EXPECT_DOUBLE_EQ(limits.maxSpan, 6.2e9);
  EXPECT_DOUBLE_EQ(limits.minSpan, 1000.0);
  EXPECT_DOUBLE_EQ(limits.maxRBW, 10e6);
  EXPECT_DOUBLE_EQ(limits.minRBW, 10.0);
  EXPECT_DOUBLE_EQ(limits.maxVBW, 10e6);
  EXPECT_DOUBLE_EQ(limits.minVBW, 1.0);
  EXPECT_EQ(limits.maxTraceLength, 64001);
  EXPECT_EQ(limits.minTraceLength, 801);
}

TEST_F(SpectrumExports, WithoutAConnectionEveryExportAnswers101) {
  ASSERT_EQ(DEVICE_Disconnect(), noError);
  bool flag = true;
  int n = 0;
  ::SpectrumLimits limits{};
  EXPECT_EQ(SPECTRUM_SetEnable(true), errorNotConnected);
  EXPECT_EQ(SPECTRUM_AcquireTrace(), errorNotConnected);
  EXPECT_EQ(SPECTRUM_WaitForTraceReady(0, &flag), errorNotConnected);
  EXPECT_EQ(SPECTRUM_GetLimits(&limits), errorNotConnected);
  EXPECT_EQ(SPECTRUM_GetTraceType(0, &flag, &n), errorNotConnected);
}

TEST_F(SpectrumExports, TraceOfSeveralStepsRunsThroughAutoSteppingAndGivesWayToOneStepOrABlock) {
  ASSERT_EQ(SPECTRUM_SetEnable(true), noError);
  // 120 MHz: five steps of 40 MHz acquisitions.
  ::SpectrumSettings s = Settings(120e6, 300e3, kPoints);
  ASSERT_EQ(SPECTRUM_SetSettings(&s), noError);
  const auto point = [](double hz) { return static_cast<int>(std::lround((hz - (kCentreHz - 60e6)) / 150e3)); };
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "the first trace of several steps" : "again, after a stop that left auto-stepping");
    const std::vector<float> wide = Trace();
    ASSERT_EQ(Manager().Measurement().Spectrum().CurrentPlan().numSteps, 5);
    for (const auto& [hz, counts] : {std::pair{kLowToneHz, kLowCounts}, std::pair{kHighToneHz, kHighCounts}}) {
      const auto peak = std::max_element(wide.begin() + point(hz) - 2, wide.begin() + point(hz) + 3);
      EXPECT_NEAR(peak - wide.begin(), point(hz), 1) << hz;
      EXPECT_NEAR(*peak, ExpectedDbm(counts), 0.6) << hz;
    }
    ASSERT_EQ(DEVICE_Stop(), noError);
    EXPECT_EQ(Manager().SweptIQConfig(), nullptr) << "the stop of the measurement ends its auto-stepping";
  }
  // A trace of one step right after one of several runs on its own acquisitions, not the steps'.
  ASSERT_EQ(Trace().size(), static_cast<std::size_t>(kPoints));
  ASSERT_NE(Manager().SweptIQConfig(), nullptr);
  ::SpectrumSettings one = Settings(kSpanHz, 300e3, kPoints);
  ASSERT_EQ(SPECTRUM_SetSettings(&one), noError);
  const std::vector<float> trace = Trace();
  EXPECT_EQ(Manager().SweptIQConfig(), nullptr);
  EXPECT_NEAR(trace[PointOf(kLowToneHz)], ExpectedDbm(kLowCounts), 0.5);
  EXPECT_NEAR(trace[PointOf(kHighToneHz)], ExpectedDbm(kHighCounts), 0.5);
  // So is a plain block after one.
  ASSERT_EQ(SPECTRUM_SetSettings(&s), noError);
  ASSERT_EQ(Trace().size(), static_cast<std::size_t>(kPoints));
  ASSERT_NE(Manager().SweptIQConfig(), nullptr);
  ASSERT_EQ(SPECTRUM_SetEnable(false), noError);
  const int record = 4000;
  const std::vector<::Cplx32> block = AcquireIQBlock(record);
  EXPECT_EQ(Manager().SweptIQConfig(), nullptr);
  double rate = 0.0;
  ASSERT_EQ(IQBLK_GetIQSampleRate(&rate), noError);
  const StrongestBin strongest = FindStrongestBin(block);
  EXPECT_NEAR(kCentreHz + strongest.OffsetHz(record, rate), kLowToneHz, rate / record);
}

TEST_F(SpectrumExports, TracesInARowEachCompleteWithTheirOwnRecord) {
  ASSERT_EQ(SPECTRUM_SetEnable(true), noError);
  ::SpectrumSettings s = Settings(kSpanHz, 300e3, kPoints);
  ASSERT_EQ(SPECTRUM_SetSettings(&s), noError);
  // A second run while the first trace may still be in progress: it waits
  // for that trace, and its own completes after it.
  ASSERT_EQ(SPECTRUM_AcquireTrace(), noError);
  std::uint64_t last = 0;
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE("trace " + std::to_string(k));
    const std::vector<float> trace = Trace();
    EXPECT_NEAR(trace[PointOf(kLowToneHz)], ExpectedDbm(kLowCounts), 0.5);
    EXPECT_NEAR(trace[PointOf(kHighToneHz)], ExpectedDbm(kHighCounts), 0.5);
    ::SpectrumTraceInfo info{};
    ASSERT_EQ(SPECTRUM_GetTraceInfo(&info), noError);
    EXPECT_GT(info.timestamp, last) << "a record of its own, not the one before";
    last = info.timestamp;
  }
}

TEST_F(SpectrumExports, DisconnectDuringATraceStopsAndJoinsTheThread) {
  // Triggered with no trigger coming: the trace waits for its data until stopped.
  ASSERT_EQ(TRIG_SetTriggerMode(1), noError);
  ASSERT_EQ(SPECTRUM_SetEnable(true), noError);
  ASSERT_EQ(SPECTRUM_AcquireTrace(), noError);
  MeasurementManager& measurement = Manager().Measurement();
  ASSERT_TRUE(measurement.ThreadRunning());
  bool ready = true;
  EXPECT_EQ(SPECTRUM_WaitForTraceReady(300, &ready), noError);
  EXPECT_FALSE(ready) << "still waiting for its trigger";
  EXPECT_EQ(Manager().Disconnect(), noError);
  EXPECT_FALSE(measurement.ThreadRunning()) << "joined";
  // Ended (by the exit flag or the busy manager's 303), never complete.
  measurement.WaitForTraceReady(0, &ready);
  EXPECT_FALSE(ready);
}

TEST_F(SpectrumExports, StopEndsATraceInProgress) {
  ASSERT_EQ(TRIG_SetTriggerMode(1), noError);
  ASSERT_EQ(SPECTRUM_SetEnable(true), noError);
  ASSERT_EQ(SPECTRUM_AcquireTrace(), noError);
  EXPECT_EQ(DEVICE_Stop(), noError);
  bool ready = true;
  EXPECT_EQ(SPECTRUM_WaitForTraceReady(0, &ready), noError);
  EXPECT_FALSE(ready) << "stopped, not complete";
  // Free run again: the next trace completes.
  ASSERT_EQ(TRIG_SetTriggerMode(0), noError);
  const std::vector<float> trace = Trace();
  EXPECT_NEAR(trace[PointOf(kLowToneHz)], ExpectedDbm(kLowCounts), 0.5);
}

}  // namespace
}  // namespace VYX_API::test
