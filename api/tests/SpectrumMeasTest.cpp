// The spectrum measurement driven directly: the acquisition choice for a
// span, a plan of three steps whose auto-step configuration goes to the
// device manager and whose trace completes with the third Apply (the step
// index then wraps), a failing auto-step configuration ending the
// preparation, an exception inside Apply answered 3004, the trace table's
// index checks and the unit conversion of a trace.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "api/manager/IQHeader.h"
#include "api/manager/SpectrumMeas.h"
#include "api/manager/SweptIQClientConfig.h"
#include "api/tests/support/FakeDataManager.h"
#include "sigcore/infra/VecCplx32.h"

namespace VYX_API {
namespace {

// A device manager that keeps the auto-step configurations it is given.
class AutoStepManager : public test::FakeDataManager {
 public:
  // Records the call before answering, so a refused configuration shows up in enables too. The
  // step lists are copied, which lets a test read them without relying on the caller's arrays.
  ReturnStatus SweptIQSetConfig(bool enable, SweptIQClientConfig* config) override {
    calls.emplace_back("SweptIQSetConfig");
    enables.push_back(enable);
    // A call without a configuration leaves the lists of the previous call in place.
    if (config != nullptr) {
      newConfig = config->newConfig;
      freqs.assign(config->frequencies, config->frequencies + config->count);
      spans.assign(config->spans, config->spans + config->count);
    }
    return configStatus;
  }
  // Set to an error by a test to make the configuration fail.
  ReturnStatus configStatus = noError;
  std::vector<bool> enables;
  bool newConfig = false;
  std::vector<double> freqs, spans;
};

// The values are positional and must follow the member order of InstrumentLimits.
InstrumentLimits Limits() { return InstrumentLimits{40e6, 100.0, 6.2e9, 9e3, 112e6, 1.5e9, 40e6, 0.0, 1024, 15.0, 10e6, 6.2e9}; }

// Members not set here stay zero, among them verticalUnit, so traces come out in dBm unless a test
// changes it.
SpectrumMeas::Settings Settings(double span, double rbw, int points = 801) {
  SpectrumMeas::Settings s{};
  s.span = span;
  s.rbw = rbw;
  s.vbw = 300e3;
  s.traceLength = points;
  return s;
}

// A tone of amplitude a at offset f (Hz) from the step centre, n samples at rate.
DSPL::VecCplx32 Tone(int n, double rate, double f, double a) {
  DSPL::VecCplx32 x;
  x.Resize(n);
  for (int i = 0; i < n; ++i) {
    // A complex tone turns in one direction only, so a positive f shows up above the step centre
    // and has no mirror image below it.
    const double ph = 2.0 * M_PI * f * i / rate;
    x[i] = DSPL::Cplx32{static_cast<float>(a * std::cos(ph)), static_cast<float>(a * std::sin(ph))};
  }
  return x;
}

// A span between two entries takes the wider one: 2 MHz gets 2.5 MHz. A span above the widest
// entry gets 40 MHz and has to be covered in steps, and 1 kHz ends at the narrowest, 40 MHz /
// 32768 or about 1221 Hz. In each case the sample rate is 1.4 times the span.
TEST(SpectrumMeas, AcquisitionChoiceIsTheNarrowestEntryNotBelowTheSpan) {
  SpectrumMeas meas;
  struct Case {
    double span, acqSpan, acqRate;
  } cases[] = {
      {40e6, 40e6, 56e6},   {100e6, 40e6, 56e6}, {20e6, 20e6, 28e6},
      {30e6, 40e6, 56e6},   {1e3, 40e6 / 32768.0, 56e6 / 32768.0},
      {2e6, 2.5e6, 3.5e6},
  };
  for (const Case& c : cases) {
    const int entry = meas.AcquisitionEntry(c.span);
    EXPECT_DOUBLE_EQ(meas.AcquisitionSpan(entry), c.acqSpan) << "span " << c.span;
    EXPECT_DOUBLE_EQ(meas.AcquisitionSampleRate(entry), c.acqRate) << "span " << c.span;
  }
}

TEST(SpectrumMeas, ThreeStepPlanConfiguresAutoStepAndCompletesAfterTheThirdApply) {
  AutoStepManager manager;
  // Handed to Init by address and declared before meas, so it outlives the object that was given
  // the pointer.
  double clientCf = 2e9;
  SpectrumMeas meas;
  meas.Init(&manager, Limits(), &clientCf);
  meas.SetEnable(true);
  ASSERT_EQ(meas.SetSettings(Settings(100e6, 300e3)), noError);
  ASSERT_EQ(meas.PrepareForNewTrace(), noError);
  const SpectrumMeas::Plan& plan = meas.CurrentPlan();
  ASSERT_EQ(plan.numSteps, 3) << "100 MHz in steps of at most 40 MHz";
  EXPECT_DOUBLE_EQ(plan.centerFreq, 2e9);
  // Half the span below the client's centre: 2 GHz - 50 MHz.
  EXPECT_DOUBLE_EQ(plan.startFreq, 1.95e9);
  // 801 points enclose 800 intervals, hence 125 kHz per point.
  EXPECT_DOUBLE_EQ(plan.freqStep, 100e6 / 800);

  // Auto-step: the acquisition's bandwidth and record length, then the steps.
  EXPECT_DOUBLE_EQ(manager.iqBandwidth, 40e6);
  EXPECT_EQ(manager.iqRecordLength, plan.samplesPerStep);
  ASSERT_EQ(manager.enables, std::vector<bool>{true});
  EXPECT_TRUE(manager.newConfig);
  ASSERT_EQ(manager.freqs.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_DOUBLE_EQ(manager.freqs[k], plan.stepFreqs[k]);
    EXPECT_DOUBLE_EQ(manager.spans[k], plan.stepSpans[k]);
  }
  EXPECT_LT(manager.freqs[0], 2e9);
  EXPECT_GT(manager.freqs[2], 2e9);
  // Unchanged settings plan nothing again.
  EXPECT_EQ(meas.PrepareForNewTrace(), noError);
  // The count is still one: the second preparation sent no configuration to the manager.
  EXPECT_EQ(manager.enables.size(), 1u);

  meas.StartTrace();
  IQHeader header{};
  for (int k = 0; k < 3; ++k) {
    MeasurementAcquisition p;
    // Asked for anew in each round, because the frequency follows the current step.
    meas.GetAcquisitionParameters(&p);
    EXPECT_EQ(p.numSteps, 3);
    EXPECT_DOUBLE_EQ(p.frequency, plan.stepFreqs[k]);
    header.timestamp = 1000u + static_cast<unsigned>(k);
    // One bit per step, 1, 2 and 4, so that the combined status of 7 below proves that no step was
    // left out.
    header.acqStatus = static_cast<std::uint16_t>(1u << k);
    ASSERT_EQ(meas.Apply(header, Tone(p.samples, p.acqSampleRate, 1e6, 0.1)), noError);
    EXPECT_EQ(meas.IsTraceComplete(), k == 2) << "after Apply of step " << k;
    if (k < 2) {
      // NextStep moves the step index on, so it must come after this step's Apply and before the
      // next request for parameters.
      EXPECT_EQ(meas.NextStep(), k + 1);
    }
  }
  // The call returns the count of 3 while the index itself is already back at 0, ready for another
  // trace.
  EXPECT_EQ(meas.NextStep(), 3) << "the value before the wrap";
  EXPECT_EQ(meas.CurrentStep(), 0);
  const SpectrumMeas::TraceInfo info = meas.GetTraceInfo();
  EXPECT_EQ(info.timestamp, 1000u) << "the first step's";
  EXPECT_EQ(info.acqDataStatus, 7) << "every step's status";

  // The whole trace is filled (no point left at its initial zero).
  std::vector<float> trace(801);
  int points = 0;
  ASSERT_EQ(meas.GetTrace(0, 801, trace.data(), &points), noError);
  ASSERT_EQ(points, 801);
  // The tone of amplitude 0.1 peaks near -10 dBm, so every written point is negative and a zero
  // would betray a gap between steps.
  for (float v : trace) ASSERT_LT(v, 0.0f);

  // Ending auto-step sends the configuration with the switch off.
  EXPECT_EQ(meas.EndAutoStep(), noError);
  EXPECT_EQ(manager.enables, (std::vector<bool>{true, false}));
}

// The manager's status comes back unchanged from PrepareForNewTrace. The failed attempt must not
// count as planned, or the second call with the same settings would skip the work and start a
// trace without its steps configured.
TEST(SpectrumMeas, FailingAutoStepConfigurationEndsThePreparation) {
  AutoStepManager manager;
  manager.configStatus = 1234;
  double clientCf = 2e9;
  SpectrumMeas meas;
  meas.Init(&manager, Limits(), &clientCf);
  // 100 MHz needs several steps; a span that fits one acquisition would not bring the failing
  // configuration into play.
  ASSERT_EQ(meas.SetSettings(Settings(100e6, 300e3)), noError);
  EXPECT_EQ(meas.PrepareForNewTrace(), 1234);
  manager.configStatus = noError;
  EXPECT_EQ(meas.PrepareForNewTrace(), noError) << "still to be planned after the failure";
}

TEST(SpectrumMeas, ExceptionInsideApplyIsAnsweredFailed) {
  double clientCf = 1e9;
  SpectrumMeas meas;
  // The default span of 40 MHz fits one step, and such a plan is prepared without a device
  // manager.
  meas.Init(nullptr, Limits(), &clientCf);
  ASSERT_EQ(meas.PrepareForNewTrace(), noError);
  meas.StartTrace();
  DSPL::VecCplx32 tooShort;
  // Four samples cannot fill a single transform. The exception this raises must end inside Apply
  // and come back as a status.
  tooShort.Resize(4);
  IQHeader header{};
  EXPECT_EQ(meas.Apply(header, tooShort), errorFailed) << "a record shorter than one transform";
  EXPECT_FALSE(meas.IsTraceComplete());
}

TEST(SpectrumMeas, TraceValuesFollowTheVerticalUnit) {
  double clientCf = 1e9;
  const double amplitude = 0.1;
  // Amplitude 0.1 taken as peak volts into 50 ohms is 0.1 mW, or -10 dBm. From there the units
  // give 1e-4 W (1), about 0.0707 V (2), about 0.00141 A (3) and about 36.99 dBmV (4). The linear
  // tolerances match the 0.3 dB of the logarithmic units: about 7 percent in power and 3.5 percent
  // in amplitude, rounded up to 8 and 4.
  const double dBm = 20.0 * std::log10(amplitude) + 10.0;
  struct Case {
    int unit;
    double expected;
    double tolerance;
  } cases[] = {
      {0, dBm, 0.3},
      {1, std::pow(10.0, (dBm - 30.0) / 10.0), 0.08 * std::pow(10.0, (dBm - 30.0) / 10.0)},
      {2, std::pow(10.0, dBm / 20.0) * std::sqrt(0.05), 0.04 * std::pow(10.0, dBm / 20.0) * std::sqrt(0.05)},
      {3, std::pow(10.0, (dBm + 73.0103) / 20.0) / 1e6, 0.04 * std::pow(10.0, (dBm + 73.0103) / 20.0) / 1e6},
      {4, dBm + 46.9897, 0.3},
  };
  for (const Case& c : cases) {
    SpectrumMeas meas;
    meas.Init(nullptr, Limits(), &clientCf);
    SpectrumMeas::Settings s = Settings(40e6, 300e3);
    // Set before SetSettings, since that call hands the settings over.
    s.verticalUnit = c.unit;
    ASSERT_EQ(meas.SetSettings(s), noError);
    ASSERT_EQ(meas.PrepareForNewTrace(), noError);
    meas.StartTrace();
    MeasurementAcquisition p;
    meas.GetAcquisitionParameters(&p);
    // With a single step, one Apply is enough to fill the trace.
    ASSERT_EQ(p.numSteps, 1);
    // 5 MHz above the centre: trace point 500 of 801 over 40 MHz.
    IQHeader header{};
    ASSERT_EQ(meas.Apply(header, Tone(p.samples, p.acqSampleRate, 5e6, amplitude)), noError);
    std::vector<float> trace(801);
    int points = 0;
    ASSERT_EQ(meas.GetTrace(0, 801, trace.data(), &points), noError);
    // Points lie 40 MHz / 800 = 50 kHz apart and the trace starts 20 MHz below the centre, so the
    // tone sits at 25 MHz / 50 kHz = 500.
    EXPECT_NEAR(trace[500], c.expected, c.tolerance) << "unit " << c.unit;
  }
}

// Init is not called here: the argument checks, the trace table and the default settings must work
// without it.
TEST(SpectrumMeas, TraceTableAndTraceReadOutCheckTheirArguments) {
  SpectrumMeas meas;
  bool enabled = true;
  std::int32_t detector = -1;
  // The nearest indexes on either side of the valid range 0 to 2.
  for (int bad : {-1, 3}) {
    EXPECT_EQ(meas.SetTraceType(bad, true, 0), errorParameter);
    EXPECT_EQ(meas.GetTraceType(bad, &enabled, &detector), errorParameter);
  }
  EXPECT_EQ(meas.GetTraceType(0, nullptr, &detector), errorParameter);
  EXPECT_EQ(meas.GetTraceType(0, &enabled, nullptr), errorParameter);
  ASSERT_EQ(meas.SetTraceType(2, true, 3), noError);
  ASSERT_EQ(meas.GetTraceType(2, &enabled, &detector), noError);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(detector, 3);
  float out[4];
  // A marker value: the refused GetTrace calls below must leave it untouched.
  int points = -1;
  // Each call breaks one rule alone: index past the table, zero length, no buffer, no place for
  // the count.
  EXPECT_EQ(meas.GetTrace(3, 4, out, &points), errorParameter);
  EXPECT_EQ(meas.GetTrace(0, 0, out, &points), errorParameter);
  EXPECT_EQ(meas.GetTrace(0, 4, nullptr, &points), errorParameter);
  EXPECT_EQ(meas.GetTrace(0, 4, out, nullptr), errorParameter);
  EXPECT_EQ(points, -1);
  SpectrumMeas::Settings s{};
  EXPECT_EQ(meas.GetSettings(nullptr), errorParameter);
  // Before any SetSettings the defaults are answered together with the derived figures: a 40 MHz
  // span around 1 GHz starts at 980 MHz.
  EXPECT_EQ(meas.GetSettings(&s), noError);
  EXPECT_DOUBLE_EQ(s.span, 40e6);
  EXPECT_DOUBLE_EQ(s.actualStartFreq, 1e9 - 20e6) << "the defaults' centre";
  EXPECT_GT(s.actualNumIQSamples, 0);
  EXPECT_GT(s.actualRBW, 0.0);
}

}  // namespace
}  // namespace VYX_API
