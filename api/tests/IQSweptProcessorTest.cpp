// The IQ swept processor on data records it is handed as the swept consumer
// makes them: what makes a result fail, the digital source and the channel
// filter (applied when enabled, bypassed when not, from a fresh state for
// every result), the cut to the record length, the copied channel head, the
// time stamps and the acquisition-status word; with the measurement
// configuration's copies, the decimating digital source and the ADC power
// that the processor logs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "api/consumers/AdcPower.h"
#include "api/manager/ReturnStatus.h"
#include "api/swept/DecimatingDigitalSource.h"
#include "api/swept/IQControllerAcquisitionConfig.h"
#include "api/swept/IQMeasurementConfig.h"
#include "api/swept/IQResult.h"
#include "api/swept/IQSweptProcessor.h"
#include "api/swept/SweptAcquisitionData.h"
#include "api/tests/IQSweptTestBench.h"
#include "api/tests/SweptTestFrames.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/support/FakeDataManager.h"
#include "devices/common/ChannelCorrectionFilter.h"
#include "sigcore/dsp/SFIRFilter.h"
#include "sigcore/infra/DSPLException.h"

namespace VYX_API::test {
namespace {

// Synthetic ADC records go through the processor, and the samples that come out are compared with
// a reference worked out by hand in the test. Helpers build seeded samples and taps and wrap them,
// with a measurement configuration, into a completed acquisition; the fixture's Process hands that
// to its processor and keeps the result for the checks. The reference runs the same digital source
// and filter classes, so sample comparisons can demand exact equality. At the 112 MHz ADC rate the
// 10 MHz bandwidth gives a decimation of 8, from which the time-stamp numbers follow. The last two
// tests leave the processor out.
constexpr double kIQSwProcBandwidthHz = 10e6;
constexpr std::uint32_t kIQSwProcRecord = 2048;

// A real tone of amplitude volts at the digital IF + offsetHz, n samples.
DSPL::VecReal32 IQSwProcTone(int n, double offsetHz, double volts, double dc = 0.0) {
  DSPL::VecReal32 x(n);
  for (int i = 0; i < n; ++i) {
    // The IF is a quarter of the ADC rate, so without an offset one cycle takes 112 / 28 = 4
    // samples: dc + volts, dc, dc - volts, dc.
    x[i] = static_cast<float>(dc + volts * std::cos(2.0 * std::numbers::pi * (kSweptIQDigitalIFHz + offsetHz) /
                                                     kSweptIQAdcRateHz * i));
  }
  return x;
}

// Uniform noise of the given peak, n samples.
DSPL::VecReal32 IQSwProcNoise(int n, unsigned seed, float peak = 0.5f) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(-peak, peak);
  DSPL::VecReal32 x(n);
  for (int i = 0; i < n; ++i) x[i] = u(gen);
  return x;
}

// Complex taps around a unit impulse at the centre (an equaliser's shape).
DSPL::VecCplx32 IQSwProcTaps(int n, unsigned seed) {
  // The seed fixes the whole sequence, so two filters built with the same n and seed have
  // identical taps and can differ in their other settings alone.
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(-0.05f, 0.05f);
  DSPL::VecCplx32 taps(n);
  for (int i = 0; i < n; ++i) taps[i] = {u(gen), u(gen)};
  // For an odd n this is the true centre: index 100 of 201 taps, 7 of 15. Those are also the
  // delays that most of the filters here are given.
  taps[(n - 1) / 2].re += 1.0f;
  return taps;
}

// The reference channel's record of an acquisition under config.
std::unique_ptr<SweptAcquisitionData> IQSwProcData(std::unique_ptr<MeasurementConfigBase> config,
                                                   const DSPL::VecReal32& samples,
                                                   std::vector<std::uint16_t> keys = {0}) {
  auto data = std::make_unique<SweptAcquisitionData>();
  // A null config is passed on as it is, which one failure case relies on. Key 0 stands for the
  // reference channel; a record made under key 1 alone leaves the processor without one.
  data->Initialize(std::move(config), keys);
  for (SweptChannelRecord& record : data->channels) {
    record.samples = samples;
    record.statusFlags = 0x0080;
    // The head values agree with each other: time stamp 818000 plus trigger index 1234 is the
    // trigger time stamp 819234. The rest are distinct, so a field copied from the wrong source
    // shows up.
    record.timestamp = 818000;
    record.firstFrameId = 100;
    record.triggerIndex = 1234;
    record.secondTriggerIndex = 77;
    record.ppsIndex = 4000;
    record.triggerTimestamp = 819234;
  }
  data->UpdateComplete();
  return data;
}

// The bench returns a shared configuration, while the acquisition data takes sole ownership, so
// this makes a copy of its own. With no filter given, the bench installs a disabled one, so
// channelFilter is not null unless a test resets it.
std::unique_ptr<IQMeasurementConfig> IQSwProcConfig(const ChannelCorrectionFilter* filter = nullptr,
                                                    double triggerPercent = 0.0) {
  return std::make_unique<IQMeasurementConfig>(
      *SweptIQPointConfig(2.4e9, kIQSwProcBandwidthHz, kIQSwProcRecord, filter, triggerPercent));
}

// The record length here is the one that cuts the output. The measurement configuration keeps 2048
// throughout, so a test can vary the cut without touching the acquisition.
IQControllerAcquisitionConfig IQSwProcList(std::uint32_t recordLength) {
  IQControllerAcquisitionConfig list;
  list.centerFrequencies = {2.4e9};
  list.iqBandwidths = {kIQSwProcBandwidthHz};
  list.recordLength = recordLength;
  return list;
}

// What the processor's steps amount to, written out: the digital source,
// then the filter from a fresh state.
DSPL::VecCplx32 IQSwProcReference(const DSPL::VecReal32& samples, ChannelCorrectionFilter* filter) {
  DecimatingDigitalSource source(kSweptIQDigitalIFHz, kIQSwProcBandwidthHz, kSweptIQAdcRateHz);
  DSPL::VecCplx32 converted;
  source.Apply(converted, samples, true, 0.0);
  // Callers pass null for a disabled filter as well, because the enabled flag is not looked at
  // here.
  if (filter == nullptr) return converted;
  DSPL::VecCplx32 out;
  // An empty pointer carries no earlier samples into the filter; reusing one between calls would
  // carry the history of the previous record along.
  std::unique_ptr<DSPL::SFIRFilter> fresh;
  filter->Apply(out, converted, fresh);
  return out;
}

// The size check comes first because a fatal assertion returns from this helper, which keeps the
// loop from indexing past the shorter vector. It does not end the calling test.
void IQSwProcExpectSame(const DSPL::VecCplx32& got, const DSPL::VecCplx32& want) {
  ASSERT_EQ(got.GetSize(), want.GetSize());
  for (int i = 0; i < got.GetSize(); ++i) {
    ASSERT_EQ(got[i].re, want[i].re) << i;
    ASSERT_EQ(got[i].im, want[i].im) << i;
  }
}

// One processor and one result per test. The log is started in the constructor, before any
// processing, because the failure cases look for the processor's beginning and ending lines in it.
class IQSweptProcessorTest : public ::testing::Test {
 protected:
  IQSweptProcessorTest() { StartLog(LOG_ERROR | LOG_SWEPT_IQ); }

  // Replaces the result first, so that nothing from an earlier call can pass for output of this
  // one. A test that needs values already in the result has to call ProcessResult itself.
  ReturnStatus Process(SweptAcquisitionData& data, std::uint32_t recordLength = kIQSwProcRecord) {
    result = IQResult();
    return processor.ProcessResult(IQSwProcList(recordLength), data, result);
  }

  // Declared before the processor, which is constructed with a reference to it and is destroyed
  // first.
  FakeDataManager manager;
  IQSweptProcessor processor{manager};
  IQResult result;
  // Enough ADC samples for the record, as the preparation asks for them.
  const int samples = static_cast<int>(
      DecimatingDigitalSource(kSweptIQDigitalIFHz, kIQSwProcBandwidthHz, kSweptIQAdcRateHz)
          .GetRequiredOrigDataLen(kIQSwProcRecord + 2 * 100));
};

// ---- what makes a result fail ----

struct IQSwProcFailureCase {
  const char* name;
  // A plain function pointer keeps the case copyable, which the move-only acquisition data would
  // not be. The data is built when the test runs, with the sample count that only the fixture
  // knows.
  std::unique_ptr<SweptAcquisitionData> (*data)(int samples);
  // The two log flags tell how far the processor gets: no line at all without a configuration, the
  // beginning alone for a foreign type, and both lines when a later step fails.
  bool logsBeginning;
  bool logsEnd;
};

// GoogleTest finds this overload by the argument's type and prints the name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const IQSwProcFailureCase& c, std::ostream* os) { *os << c.name; }

class IQSwProcFailure : public IQSweptProcessorTest, public ::testing::WithParamInterface<IQSwProcFailureCase> {};

TEST_P(IQSwProcFailure, ResultFailsWith3004) {
  const IQSwProcFailureCase& c = GetParam();
  std::unique_ptr<SweptAcquisitionData> data = c.data(samples);
  EXPECT_EQ(Process(*data), errorFailed);
  EXPECT_EQ(result.samples.GetSize(), 0);
  // Comparing with the flag checks absence as well as presence: a line that appears where the case
  // expects none fails too.
  EXPECT_EQ(LogHas("IQSweptProcessor::ProcessResult beginning for result at 2400.000000MHz"), c.logsBeginning);
  EXPECT_EQ(LogHas("IQSweptProcessor::ProcessResult ending for result at 2400.000000MHz"), c.logsEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IQSwProcFailure,
    ::testing::Values(
        IQSwProcFailureCase{"NoConfiguration",
                            [](int n) { return IQSwProcData(nullptr, IQSwProcNoise(n, 1)); }, false, false},
        IQSwProcFailureCase{"ForeignConfiguration",
                            [](int n) {
                              // A configuration of another type at the same 2.4 GHz, so the
                              // beginning line reads the same although the IQ fields are not
                              // there.
                              return IQSwProcData(std::make_unique<TestMeasurementConfig>(2.4e9), IQSwProcNoise(n, 1));
                            },
                            true, false},
        IQSwProcFailureCase{"NoReferenceChannel",
                            [](int n) { return IQSwProcData(IQSwProcConfig(), IQSwProcNoise(n, 1), {1}); }, true, true},
        IQSwProcFailureCase{"NoFilter",
                            [](int n) {
                              auto config = IQSwProcConfig();
                              // The helper has put a disabled filter in, which would be valid and
                              // merely bypassed; removing it is what turns the point into a
                              // failure.
                              config->channelFilter.reset();
                              return IQSwProcData(std::move(config), IQSwProcNoise(n, 1));
                            },
                            true, true},
        IQSwProcFailureCase{"BandwidthTheSourceRefuses",
                            [](int n) {
                              auto config = IQSwProcConfig();
                              // DecimatingDigitalSource throws a DSPLException for a zero
                              // bandwidth, as the last test shows. Here the processor must turn
                              // that into errorFailed and still log its ending line.
                              config->iqBandwidth = 0.0;
                              return IQSwProcData(std::move(config), IQSwProcNoise(n, 1));
                            },
                            true, true},
        IQSwProcFailureCase{"RecordShorterThanTheSourceNeeds",
                            [](int) { return IQSwProcData(IQSwProcConfig(), IQSwProcNoise(20, 1)); }, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the digital source and the channel filter ----

TEST_F(IQSweptProcessorTest, EnabledFilterIsAppliedAfterTheSourceAndADisabledOneBypassed) {
  const DSPL::VecReal32 input = IQSwProcNoise(samples, 2);
  // The disabled filter further down gets the same delay, gain and tap seed, so the flag is the
  // only difference between the two runs.
  ChannelCorrectionFilter enabled(true, 100, 0.5f, IQSwProcTaps(201, 3));
  auto data = IQSwProcData(IQSwProcConfig(&enabled), input);
  // Record length 0 turns the cut off, so the comparison covers the whole output, including its
  // length.
  ASSERT_EQ(Process(*data, 0), noError);
  IQSwProcExpectSame(result.samples, IQSwProcReference(input, &enabled));

  // A disabled filter is not applied at all: no delay dropped, no gain.
  ChannelCorrectionFilter disabled(false, 100, 0.5f, IQSwProcTaps(201, 3));
  data = IQSwProcData(IQSwProcConfig(&disabled), input);
  ASSERT_EQ(Process(*data, 0), noError);
  IQSwProcExpectSame(result.samples, IQSwProcReference(input, nullptr));
}

TEST_F(IQSweptProcessorTest, EveryResultIsFilteredFromAFreshStateAndTheHeldStateOfThePartGivesTheSame) {
  // Two points in a row through one processor; the second is compared with
  // a fresh filter state and with one state held across both points.
  struct Row {
    // A filter of 201 taps reaches back 200 samples, so leftover history can alter only the first
    // 200 outputs. With delay 100 those are expected to be trimmed away; with delay 0 they stay in
    // the output and the difference must show.
    int delay;
    bool heldMatches;  // the previous point's samples fall into what the trim drops
  } rows[] = {{100, true}, {0, false}};
  for (const Row& r : rows) {
    ChannelCorrectionFilter first(true, r.delay, 1.0f, IQSwProcTaps(201, 4));
    ChannelCorrectionFilter second(true, r.delay, 1.0f, IQSwProcTaps(201, 5));
    const DSPL::VecReal32 a = IQSwProcNoise(samples, 6);
    const DSPL::VecReal32 b = IQSwProcNoise(samples, 7);
    // A processor of its own for each row, so the only history it could carry into the second
    // point is that of the first.
    IQSweptProcessor local(manager);
    IQResult out;
    auto data = IQSwProcData(IQSwProcConfig(&first), a);
    ASSERT_EQ(local.ProcessResult(IQSwProcList(0), *data, out), noError);
    data = IQSwProcData(IQSwProcConfig(&second), b);
    out = IQResult();
    ASSERT_EQ(local.ProcessResult(IQSwProcList(0), *data, out), noError);
    // The second point must equal a run that never saw the first. Different taps and samples for
    // the two points make any carry-over visible.
    IQSwProcExpectSame(out.samples, IQSwProcReference(b, &second));

    DecimatingDigitalSource source(kSweptIQDigitalIFHz, kIQSwProcBandwidthHz, kSweptIQAdcRateHz);
    DSPL::VecCplx32 ca, cb, held;
    source.Apply(ca, a, true, 0.0);
    source.Apply(cb, b, true, 0.0);
    // Starts empty, is handed to the first filter and then to the second without a reset, which is
    // exactly what the processor must not do.
    std::unique_ptr<DSPL::SFIRFilter> state;
    first.Apply(held, ca, state);
    second.Apply(held, cb, state);
    ASSERT_EQ(held.GetSize(), out.samples.GetSize());
    double worst = 0.0;
    for (int i = 0; i < held.GetSize(); ++i) {
      worst = std::max(worst, std::hypot(static_cast<double>(held[i].re - out.samples[i].re),
                                         static_cast<double>(held[i].im - out.samples[i].im)));
    }
    // Within the single-precision rounding of the fast convolution, or not.
    EXPECT_EQ(worst < 1e-5, r.heldMatches) << "delay " << r.delay << ": largest difference " << worst;
  }
}

struct IQSwProcLengthCase {
  const char* name;
  std::uint32_t recordLength;
  // False covers two cases: length 0, which means no cut, and a length beyond the output, which
  // must neither pad nor fail.
  bool cut;  // to the record length, else every sample the processing gave
};

void PrintTo(const IQSwProcLengthCase& c, std::ostream* os) { *os << c.name; }

class IQSwProcLength : public IQSweptProcessorTest, public ::testing::WithParamInterface<IQSwProcLengthCase> {};

TEST_P(IQSwProcLength, OutputIsCutToANonZeroRecordLength) {
  const IQSwProcLengthCase& c = GetParam();
  // More ADC samples than the record needs: the processing gives more.
  const DSPL::VecReal32 input = IQSwProcNoise(samples + 4000, 8);
  ChannelCorrectionFilter filter(true, 100, 1.0f, IQSwProcTaps(201, 9));
  const DSPL::VecCplx32 whole = IQSwProcReference(input, &filter);
  // Guards the set-up: if the processing gave no more than 2048 samples, the RecordLength case
  // would pass without any cut being made.
  ASSERT_GT(whole.GetSize(), static_cast<int>(kIQSwProcRecord));
  auto data = IQSwProcData(IQSwProcConfig(&filter), input);
  ASSERT_EQ(Process(*data, c.recordLength), noError);
  const int expected = c.cut ? static_cast<int>(c.recordLength) : whole.GetSize();
  ASSERT_EQ(result.samples.GetSize(), expected);
  // First, middle and last sample, for example 0, 50 and 99 for a length of 100. They match the
  // same indices of the uncut output, so the cut has to drop samples from the end.
  for (int i : {0, expected / 2, expected - 1}) {
    EXPECT_EQ(result.samples[i].re, whole[i].re) << i;
    EXPECT_EQ(result.samples[i].im, whole[i].im) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, IQSwProcLength,
                         ::testing::Values(IQSwProcLengthCase{"ZeroKeepsEverySample", 0, false},
                                           IQSwProcLengthCase{"RecordLength", kIQSwProcRecord, true},
                                           IQSwProcLengthCase{"Shorter", 100, true},
                                           IQSwProcLengthCase{"LongerThanTheOutput", 1000000, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the channel head, time stamps and status word ----

TEST_F(IQSweptProcessorTest, ResultCarriesTheChannelHeadTheTimeStampsAndTheStatusWord) {
  // Flag bits 0 and 1 give status 0x1 and 0x2, bits 2 to 4 all give 0x4, and bit 5 gives 0x8. Bits
  // 6 to 10, the 0x07C0 row, give nothing, and 0x003F sets all four status bits.
  struct Row {
    std::uint16_t flags;      // of the channel record
    std::uint32_t status;     // the acquisition-status word
    double position;          // trigger position, percent
    // The position's share of 2048 output samples, rounded to nearest: 10 % is 204.8 and gives
    // 205, 90 % is 1843.2 and gives 1843.
    std::uint64_t triggerSample;
  } rows[] = {{0x0000, 0x0, 0.0, 0},     {0x0001, 0x1, 10.0, 205},  {0x0002, 0x2, 25.0, 512},
              {0x0004, 0x4, 50.0, 1024}, {0x0008, 0x4, 33.3, 682},  {0x0010, 0x4, 90.0, 1843},
              {0x0020, 0x8, 100.0, 2048}, {0x003F, 0xF, 12.5, 256}, {0x07C0, 0x0, 75.0, 1536}};
  const DSPL::VecReal32 input = IQSwProcNoise(samples, 10);
  for (const Row& r : rows) {
    auto config = IQSwProcConfig(nullptr, r.position);
    // Read before the configuration is moved into the data, after which the pointer is empty.
    const double decimation = config->decimation;
    auto data = IQSwProcData(std::move(config), input);
    data->channels[0].statusFlags = r.flags;
    result = IQResult();
    result.statusFlags = 0x0100;  // what the step found before
    // Called directly, since Process would clear the 0x0100 set above. The processor has to add
    // the channel's flags to statusFlags but keep channelStatusFlags to the channel's own.
    ASSERT_EQ(processor.ProcessResult(IQSwProcList(kIQSwProcRecord), *data, result), noError);
    EXPECT_EQ(result.channelStatusFlags, r.flags);
    EXPECT_EQ(result.statusFlags, r.flags | 0x0100);
    EXPECT_EQ(result.acquisitionStatus, r.status) << std::hex << r.flags;
    EXPECT_EQ(result.triggerTimestamp, 819234u);
    EXPECT_EQ(result.triggerSample, r.triggerSample) << r.position;
    // The lead is counted in ADC samples and rounded once, after the decimation. At 10 % it is
    // 2048 x 0.1 x 8 = 1638.4, so 1638 and a first time stamp of 817596; multiplying the rounded
    // 205 by 8 would give 1640.
    const auto lead = static_cast<std::uint64_t>(std::llround(kIQSwProcRecord * r.position / 100.0 * decimation));
    EXPECT_EQ(result.firstSampleTimestamp, 819234u - lead) << r.position;
  }
  // These fields do not depend on the row, so checking the result of the last one is enough.
  EXPECT_EQ(result.centerFrequency, 2.4e9);
  EXPECT_EQ(result.acquisitionFrequency, 2.4e9);
  EXPECT_EQ(result.iqBandwidth, kIQSwProcBandwidthHz);
  EXPECT_EQ(result.timestamp, 818000u);
  EXPECT_EQ(result.firstFrameId, 100u);
  EXPECT_EQ(result.triggerIndex, 1234);
  EXPECT_EQ(result.secondTriggerIndex, 77);
  EXPECT_EQ(result.ppsIndex, 4000);
  EXPECT_EQ(result.Frequency(), 2.4e9);
}

TEST_F(IQSweptProcessorTest, FirstSampleTimeStampWrapsAsTheInstrumentCounterDoes) {
  auto config = IQSwProcConfig(nullptr, 50.0);
  const double decimation = config->decimation;
  auto data = IQSwProcData(std::move(config), IQSwProcNoise(samples, 11));
  data->channels[0].triggerTimestamp = 100;  // shortly after the counter wrapped
  ASSERT_EQ(Process(*data), noError);
  const auto lead = static_cast<std::uint64_t>(std::llround(kIQSwProcRecord / 2 * decimation));
  // Half the record is 1024 x 8 = 8192 ADC samples, more than the 100 counted since the wrap.
  // Unsigned subtraction is defined to wrap, giving 2^64 - 8092, so an earlier sample has the
  // larger time stamp.
  EXPECT_EQ(result.firstSampleTimestamp, std::uint64_t{100} - lead);
  EXPECT_GT(result.firstSampleTimestamp, result.triggerTimestamp);
}

// ---- the ADC power the processor logs ----

TEST_F(IQSweptProcessorTest, AdcPowerOfTheRecordIsLoggedWithTheMeanRemoved) {
  struct Row {
    double volts;  // tone amplitude
    double dc;
  } rows[] = {{0.1, 0.0}, {0.1, 0.3}, {0.5, -0.2}, {0.01, 0.05}};
  for (const Row& r : rows) {
    // Whole cycles of the tone, so the mean is the offset alone.
    const DSPL::VecReal32 x = IQSwProcTone(11200, 0.0, r.volts, r.dc);
    // Mean square of a sine into 50 ohms, in dBm: 0.1 V gives 0.01 / 2 / 50 = 0.1 mW, or -10 dBm.
    // If the 0.3 V offset were left in, the second row would read about +2.8 dBm.
    const double oracle = 10.0 * std::log10(r.volts * r.volts / 2.0 / 50.0) + 30.0;
    EXPECT_NEAR(AdcPowerDbm(x), oracle, 0.01) << r.volts << " V, " << r.dc << " V offset";
  }
  // Restarts the log with the power bit, which the fixture's constructor does not name.
  StartLog(LOG_IQ_ADC_POWER);
  const DSPL::VecReal32 x = IQSwProcTone(samples, 1e6, 0.1, 0.3);
  auto data = IQSwProcData(IQSwProcConfig(), x);
  ASSERT_EQ(Process(*data), noError);
  char line[128];
  // The expected text comes from the same function on the same samples, so the tone need not fill
  // whole cycles here. All six decimals must match.
  std::snprintf(line, sizeof line, "IQSweptProcessor::ProcessResult() ADC Power at 2400.000000 MHz: %f dBm",
                static_cast<double>(AdcPowerDbm(x)));
  EXPECT_TRUE(LogHas(line)) << LogText();
}

// ---- the configuration's copies and the digital source of a point ----

TEST(IQMeasurementConfigCopies, CloneAndAssignmentCopyEveryFieldAndCloneTheFilter) {
  ChannelCorrectionFilter filter(true, 7, 0.25f, IQSwProcTaps(15, 12));
  auto original = std::make_unique<IQMeasurementConfig>(*SweptIQPointConfig(3e9, 5e6, 1000, &filter, 40.0));
  // Moved away from frequency, which the bench sets to the same value, so a copy that mixes up the
  // two fields is caught. The settings below are ones the bench does not fill in.
  original->acquisitionFrequency = 3.001e9;
  original->referenceLevel = -30.0;
  original->rfAttenuation = 12.0;
  original->preamplifier = true;
  original->alignmentTick = 123456789;
  // Captures original by reference, so the same checks still work after it has been reset; the
  // filter comparison then falls back to null.
  const auto check = [&](const IQMeasurementConfig& c) {
    EXPECT_EQ(c.frequency, 3e9);
    EXPECT_EQ(c.sampleRate, kSweptIQAdcRateHz);
    EXPECT_EQ(c.acquisitionFrequency, 3.001e9);
    EXPECT_EQ(c.digitalIFFrequency, kSweptIQDigitalIFHz);
    EXPECT_EQ(c.iqBandwidth, 5e6);
    EXPECT_EQ(c.referenceLevel, -30.0);
    EXPECT_EQ(c.recordLength, 1000u);
    EXPECT_EQ(c.decimation, 16.0);
    EXPECT_EQ(c.triggerPosition, 40.0);
    EXPECT_EQ(c.rfAttenuation, 12.0);
    EXPECT_TRUE(c.preamplifier);
    EXPECT_EQ(c.alignmentTick, 123456789u);
    ASSERT_NE(c.channelFilter, nullptr);
    EXPECT_NE(c.channelFilter.get(), original ? original->channelFilter.get() : nullptr) << "a filter of its own";
    const auto* f = dynamic_cast<const ChannelCorrectionFilter*>(c.channelFilter.get());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetTaps().GetSize(), 15);
    // Tap 7 is the centre of the 15, the one with the unit impulse added.
    EXPECT_EQ(f->GetTaps()[7].re, filter.GetTaps()[7].re);
    EXPECT_EQ(f->GetGain(), 0.25f);
    EXPECT_EQ(c.channelFilter->GetDelay(), 7);
  };
  std::unique_ptr<MeasurementConfigBase> clone = original->Clone();
  const auto* cloned = dynamic_cast<const IQMeasurementConfig*>(clone.get());
  ASSERT_NE(cloned, nullptr);
  check(*cloned);
  IQMeasurementConfig assigned;
  assigned = *original;
  check(assigned);
  // The copies outlive the original and its filter.
  original.reset();
  // A copy that merely shared the original's filter would be left with a dangling pointer here.
  check(*cloned);
  check(assigned);
  const IQMeasurementConfig& same = assigned;
  // Self-assignment: an operator that released its own filter before cloning the source's would
  // lose it at this point.
  assigned = same;
  check(assigned);
}

TEST(IQSweptDigitalSource, DecimationIsTheAdcRateOverTheOutputRate) {
  struct Row {
    double bandwidthHz;
    double decimation;
    double rateHz;
  } rows[] = {{40e6, 2, 56e6}, {20e6, 4, 28e6}, {10e6, 8, 14e6}, {1e6, 64, 1.75e6}, {100e3, 512, 218750}};
  for (const Row& r : rows) {
    const DecimatingDigitalSource source(kSweptIQDigitalIFHz, r.bandwidthHz, kSweptIQAdcRateHz);
    EXPECT_EQ(source.GetDecimation(), r.decimation) << r.bandwidthHz;
    EXPECT_EQ(source.GetSampFreq(), r.rateHz) << r.bandwidthHz;
    // Planned as the IQ block path plans it.
    DSPL::DigitalSource plain;
    // The plain source gets twice the bandwidth as its span and no offset. Equal sample needs and
    // pre-charge times show that the decimating source adds no demands of its own.
    plain.SetSource(kSweptIQDigitalIFHz, 2.0 * r.bandwidthHz, kSweptIQAdcRateHz);
    plain.SetParameters(0.0, r.bandwidthHz);
    EXPECT_EQ(source.GetRequiredOrigDataLen(4096), plain.GetRequiredOrigDataLen(4096)) << r.bandwidthHz;
    EXPECT_EQ(source.GetPreChargeTime(), plain.GetPreChargeTime()) << r.bandwidthHz;
  }
  EXPECT_THROW(DecimatingDigitalSource(kSweptIQDigitalIFHz, 0.0, kSweptIQAdcRateHz), DSPL::DSPLException);
  // NaN needs its own check because every ordered comparison with it is false, so a test such as
  // "not above zero" written as <= 0 would let it through.
  EXPECT_THROW(DecimatingDigitalSource(kSweptIQDigitalIFHz, std::nan(""), kSweptIQAdcRateHz), DSPL::DSPLException);
}

}  // namespace
}  // namespace VYX_API::test
