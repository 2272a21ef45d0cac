// Swept IQ (auto-stepping) end to end through the C interface: the device
// libraries' RF control, hardware model, calibration engine and consumers on
// the emulated instrument (real time, the nominal calibration set), whose
// input carries three tones.  A 1 GHz trace of 25 steps shows each tone once,
// at its point and level, over the noise floor; a list of the client's own
// steps gives one block per step with its tone, the header at the step's
// centre; the configurations refused and replaced; the retrievals without a
// result and with a result of another step; the continuous mode's pause and
// resume; the external gain rebuilding the steps' configurations; the plain
// run after the sweep back at the client's centre; a lost consumer reported
// by every retrieval; and the sweep-timing statistics of the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "api/exports/VYX_API.h"
#include "api/manager/cDataManager.h"
#include "api/tests/support/BexelEngine.h"
#include "api/tests/support/IQBlockCapture.h"
#include "api/tests/support/ScopedProgramDataRoot.h"
#include "api/tests/support/StrongestBin.h"
#include "meascore/SteppedSpectrum.h"

namespace VYX_API::test {
namespace {

constexpr const char* kSweptBus =
    "bexel:B0000001,model=VYXB03A,cal=nominal,tone=1700000000:-20dBm,tone=2000000000:-30dBm,"
    "tone=2400000000:-40dBm";
struct SweptTone {
  double hz;
  double dbm;
};
constexpr SweptTone kSweptTones[] = {{1.7e9, -20.0}, {2.0e9, -30.0}, {2.4e9, -40.0}};
constexpr double kSweptToleranceDb = 0.5;
// 40 MHz of IQ bandwidth are sampled at 56 MS/s.
constexpr double kSweptIQRate = 56e6;
constexpr int kSweptRecord = 5600;  // bins of 10 kHz
// Only a bound on a hung sweep: a passing test waits far less.  The
// emulated instrument makes its frames in real time, which a thread-sanitizer
// build on a loaded machine keeps up with only a few times slower.
constexpr int kSweptWaitMs = 60000;

// The trace: 1 GHz around 2 GHz, 801 points (1.25 MHz apart), 300 kHz RBW.
constexpr double kTraceCentre = 2e9;
constexpr double kTraceSpan = 1e9;
constexpr double kTraceRbw = 300e3;
constexpr int kTracePoints = 801;
constexpr double kTracePointHz = kTraceSpan / (kTracePoints - 1);

// The points of a trace farther than this from every tone show the noise floor.
constexpr int kTraceToneReachPoints = 3;

int TracePointOf(double hz) { return static_cast<int>(std::lround((hz - (kTraceCentre - kTraceSpan / 2)) / kTracePointHz)); }

// How much below its level a tone on a trace point reads in the trace: the
// stepped spectrum evaluates every point on a grid of `upsampling` points
// and takes their peak; with an even count no grid point falls on the trace
// point itself, the nearest half a grid step away, where the window's
// response is down.  The window's transform at that offset, from its
// coefficients.
double TraceGridLossDb() {
  DSPL::SteppedSpectrum plan;
  DSPL::VecReal64 freqs, spans;
  DSPL::VecInt32 samples, points;
  double rbw = 0.0, vbw = 0.0;
  plan.Init(freqs, spans, samples, points, rbw, vbw, kTraceSpan, kTraceCentre, kTraceRbw, DSPL::Kaiser, kTracePoints,
            40e6, kSweptIQRate, 0, DSPL::Max, true, 0.0, 0, false);
  int upsampling = 0, stitch = 0;
  plan.GetUpsampleRate(upsampling, stitch);
  if (upsampling % 2 == 1) return 0.0;
  const double offsetHz = kTracePointHz / upsampling / 2.0;
  // The measuring set-up builds the window the enquiry leaves out.
  DSPL::SteppedSpectrum measuring;
  measuring.Init(freqs, spans, samples, points, rbw, vbw, kTraceSpan, kTraceCentre, kTraceRbw, DSPL::Kaiser,
                 kTracePoints, 40e6, kSweptIQRate, 0, DSPL::Max, false, 0.0, 0, false);
  DSPL::VecReal32 window;
  measuring.GetWindowCoefficients(window);
  double re = 0.0, im = 0.0, sum = 0.0;
  for (int n = 0; n < window.GetSize(); ++n) {
    const double turn = 2.0 * 3.14159265358979323846 * offsetHz * n / kSweptIQRate;
    re += window[n] * std::cos(turn);
    im -= window[n] * std::sin(turn);
    sum += window[n];
  }
  return -20.0 * std::log10(std::hypot(re, im) / sum);
}

// One block of the current step as a client reads it.
struct SweptBlock {
  ReturnStatus status = noError;
  ::IQHeader header{};
  std::vector<::Cplx32> samples;
};

class SweptIQExports : public ::testing::Test {
 protected:
  void SetUp() override {
    bench = DeviceLibraryBench(kSweptBus);
    StartLog(LOG_ERROR);
    ASSERT_EQ(DEVICE_Connect(0), noError);
    ASSERT_EQ(IQBLK_SetIQBandwidth(40e6), noError);
    ASSERT_EQ(IQBLK_SetIQRecordLength(kSweptRecord), noError);
  }
  cDataManager& Manager() { return *cDataManager::Current(); }

  static ReturnStatus Steps(const std::vector<double>& freqs, const std::vector<double>& spans) {
    const SweptIQConfig config{true, static_cast<int>(freqs.size()), freqs.data(), spans.data()};
    return UseAutoStepping(true, &config);
  }
  // Waits for the step's result and reads its header and samples; the
  // first failing call's status.
  static SweptBlock Take(int record = kSweptRecord) {
    SweptBlock b;
    bool ready = false;
    b.status = IQBLK_WaitForIQDataReady(kSweptWaitMs, &ready);
    if (b.status == noError && !ready) b.status = errorDataNotReady;
    if (b.status == noError) b.status = GetIQHeader(&b.header);
    b.samples.assign(static_cast<std::size_t>(record), ::Cplx32{});
    int length = 0;
    if (b.status == noError) b.status = IQBLK_GetIQDataCplx(b.samples.data(), &length, record);
    b.samples.resize(static_cast<std::size_t>(length));
    return b;
  }
  // The strongest frequency of a block (Hz) and its level.
  static StrongestBin Strongest(const SweptBlock& b) { return FindStrongestBin(b.samples); }
  static double StrongestHz(const SweptBlock& b) {
    return b.header.centerFrequency +
           Strongest(b).OffsetHz(static_cast<int>(b.samples.size()), kSweptIQRate);
  }

  ScopedProgramDataRoot root{"swept-iq-exports"};
  std::unique_ptr<ManagerTestBench> bench;
};

TEST_F(SweptIQExports, WideTraceShowsEachToneOnceAtItsPointAndLevelOverTheNoiseFloor) {
  ASSERT_EQ(CONFIG_SetCenterFreq(kTraceCentre), noError);
  ::SpectrumSettings s{};
  s.span = kTraceSpan;
  s.rbw = kTraceRbw;
  s.vbw = kTraceRbw;
  s.traceLength = kTracePoints;
  ASSERT_EQ(SPECTRUM_SetEnable(true), noError);
  ASSERT_EQ(SPECTRUM_SetSettings(&s), noError);
  const double gridLossDb = TraceGridLossDb();
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "the first trace" : "the next trace");
    ASSERT_EQ(SPECTRUM_AcquireTrace(), noError);
    bool ready = false;
    ASSERT_EQ(SPECTRUM_WaitForTraceReady(20000, &ready), noError);
    ASSERT_TRUE(ready);
    ASSERT_EQ(Manager().Measurement().Spectrum().CurrentPlan().numSteps, 25);
    std::vector<float> trace(kTracePoints);
    int points = 0;
    ASSERT_EQ(SPECTRUM_GetTrace(0, kTracePoints, trace.data(), &points), noError);
    ASSERT_EQ(points, kTracePoints);

    std::vector<bool> nearTone(kTracePoints, false);
    for (const SweptTone& tone : kSweptTones) {
      const int at = TracePointOf(tone.hz);
      const auto peak = std::max_element(trace.begin() + at - kTraceToneReachPoints,
                                         trace.begin() + at + kTraceToneReachPoints + 1);
      EXPECT_NEAR(peak - trace.begin(), at, 1) << tone.hz;
      EXPECT_NEAR(*peak, tone.dbm - gridLossDb, kSweptToleranceDb) << tone.hz;
      for (int k = at - kTraceToneReachPoints; k <= at + kTraceToneReachPoints; ++k) nearTone[k] = true;
    }
    // Elsewhere the noise floor: no image, no second copy of a tone.
    std::vector<float> floor;
    for (int k = 0; k < kTracePoints; ++k) {
      if (!nearTone[k]) floor.push_back(trace[k]);
    }
    std::sort(floor.begin(), floor.end());
    const float median = floor[floor.size() / 2];
    EXPECT_LT(median, -70.0f);
    // The noise's peaks stay some 6 to 7 dB above its median.
    EXPECT_LT(floor.back(), median + 12.0f) << "the strongest point away from the tones";
  }
}

TEST_F(SweptIQExports, ClientsListGivesOneBlockPerStepWithItsToneAtTheStepsCentre) {
  ASSERT_EQ(CONFIG_SetCenterFreq(1.5e9), noError);
  ASSERT_EQ(Steps({1.71e9, 2.39e9}, {40e6, 40e6}), noError);
  ASSERT_EQ(DEVICE_Run(), noError);
  const SweptTone expected[] = {kSweptTones[0], kSweptTones[2]};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE("block " + std::to_string(k));
    const SweptBlock b = Take();
    ASSERT_EQ(b.status, noError);
    ASSERT_EQ(b.samples.size(), static_cast<std::size_t>(kSweptRecord));
    EXPECT_EQ(b.header.centerFrequency, k % 2 == 0 ? 1.71e9 : 2.39e9);
    EXPECT_EQ(b.header.iqBandwidth, 40e6);
    EXPECT_NEAR(StrongestHz(b), expected[k % 2].hz, 1.0);
    EXPECT_NEAR(Strongest(b).Dbm(), expected[k % 2].dbm, kSweptToleranceDb);
    ::IQBlkAcqInfo info{};
    ASSERT_EQ(IQBLK_GetIQAcqInfo(&info), noError);
    EXPECT_EQ(info.acqStatus, 0u);
    EXPECT_LE(info.sample0Timestamp, info.triggerTimestamp);
    // Released: the next step's block comes.
    ASSERT_EQ(IQBLK_FinishedIQData(), noError);
    EXPECT_EQ(Manager().SweptIQConfig()->index, (k + 1) % 2);
    ASSERT_EQ(DEVICE_Run(), noError);
  }
  // The client's own settings throughout.
  double cf = 0.0, bw = 0.0;
  ASSERT_EQ(CONFIG_GetCenterFreq(&cf), noError);
  EXPECT_EQ(cf, 1.5e9);
  ASSERT_EQ(IQBLK_GetIQBandwidth(&bw), noError);
  EXPECT_EQ(bw, 40e6);
  ASSERT_EQ(DEVICE_Stop(), noError);
}

TEST_F(SweptIQExports, ConfigurationsAreRefusedReplacedAndSwitchedOff) {
  ASSERT_EQ(Steps({1.71e9, 2.39e9}, {40e6, 40e6}), noError);
  const std::vector<double> kept = Manager().SweptIQConfig()->frequencies;
  // Lists that cannot be meant leave the configuration as it was.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Refused {
    const char* name;
    std::vector<double> freqs, spans;
    bool nullLists;
  } const refused[] = {
      {"a frequency that is not a number", {1.7e9, nan}, {40e6, 40e6}, false},
      {"an infinite span", {1.7e9}, {std::numeric_limits<double>::infinity()}, false},
      {"a span of 0", {1.7e9}, {0.0}, false},
      {"no lists", {1.7e9}, {40e6}, true},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.name);
    const SweptIQConfig config{true, static_cast<int>(r.freqs.size()), r.nullLists ? nullptr : r.freqs.data(),
                               r.nullLists ? nullptr : r.spans.data()};
    EXPECT_EQ(UseAutoStepping(true, &config), errorParameter);
    ASSERT_NE(Manager().SweptIQConfig(), nullptr);
    EXPECT_EQ(Manager().SweptIQConfig()->frequencies, kept);
  }
  // The old form takes the record length anew and nothing else.
  ASSERT_EQ(IQBLK_SetIQRecordLength(1000), noError);
  const double other = 3e9;
  const SweptIQConfig old{false, 1, &other, &other};
  ASSERT_EQ(UseAutoStepping(true, &old), noError);
  EXPECT_EQ(Manager().SweptIQConfig()->frequencies, kept);
  EXPECT_EQ(Manager().SweptIQConfig()->recordLength, 1000);
  // No steps: refused, and auto-stepping is off.
  const SweptIQConfig none{true, 0, &other, &other};
  EXPECT_EQ(UseAutoStepping(true, &none), errorParameter);
  EXPECT_EQ(Manager().SweptIQConfig(), nullptr);
  // A null record switches it off, as false does.
  ASSERT_EQ(Steps({1.71e9}, {40e6}), noError);
  EXPECT_EQ(UseAutoStepping(true, nullptr), noError);
  EXPECT_EQ(Manager().SweptIQConfig(), nullptr);
  ASSERT_EQ(Steps({1.71e9}, {40e6}), noError);
  EXPECT_EQ(UseAutoStepping(false, &none), noError);
  EXPECT_EQ(Manager().SweptIQConfig(), nullptr);
  // The mode reads back; a null out is refused.
  int mode = -1;
  ASSERT_EQ(GetSweptIQMode(&mode), noError);
  EXPECT_EQ(mode, 0);
  ASSERT_EQ(SetSweptIQMode(1), noError);
  ASSERT_EQ(GetSweptIQMode(&mode), noError);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(GetSweptIQMode(nullptr), errorParameter);
}

TEST_F(SweptIQExports, RetrievalsWithoutAResultSayWhy) {
  ASSERT_EQ(Steps({1.71e9, 2.39e9}, {40e6, 40e6}), noError);
  // Before the run no sweep is active: a failure, not a block that never comes.
  bool ready = true;
  EXPECT_EQ(IQBLK_WaitForIQDataReady(0, &ready), IQSweptController::kNotActive);
  EXPECT_FALSE(ready);
  // Running, but no frame comes: nothing is ready and every read says so.
  bench->Instrument().StallData(true);
  ASSERT_EQ(DEVICE_Run(), noError);
  EXPECT_EQ(IQBLK_WaitForIQDataReady(0, &ready), noError);
  EXPECT_FALSE(ready);
  EXPECT_EQ(Manager().SweptIQGetResult(0), errorFailed);
  std::int32_t queued = -1;
  ASSERT_EQ(Manager().GetSweptIQQueueSize(&queued), noError);
  EXPECT_EQ(queued, 0);
  ::IQBlkAcqInfo info{1, 2, 3, 4};
  EXPECT_EQ(IQBLK_GetIQAcqInfo(&info), errorFailed);
  EXPECT_EQ(info.sample0Timestamp, 0u);
  EXPECT_EQ(info.triggerSampleIndex, 0u);
  EXPECT_EQ(info.triggerTimestamp, 0u);
  EXPECT_EQ(info.acqStatus, 303u);
  ::IQHeader header{};
  EXPECT_EQ(GetIQHeader(&header), errorFailed);
  std::vector<::Cplx32> samples(16);
  int length = -1;
  EXPECT_EQ(IQBLK_GetIQDataCplx(samples.data(), &length, 16), errorFailed);
  EXPECT_EQ(length, 0);
  // Nothing was handed out: the step stays.
  ASSERT_EQ(IQBLK_FinishedIQData(), noError);
  EXPECT_EQ(Manager().SweptIQConfig()->index, 0);
  bench->Instrument().StallData(false);
  ASSERT_EQ(IQBLK_WaitForIQDataReady(kSweptWaitMs, &ready), noError);
  ASSERT_TRUE(ready);
  ASSERT_EQ(Manager().GetSweptIQQueueSize(&queued), noError);
  EXPECT_GE(queued, 1) << "the result waits in the queue";
  const SweptBlock b = Take();
  ASSERT_EQ(b.status, noError);
  EXPECT_EQ(b.header.centerFrequency, 1.71e9);
  EXPECT_NEAR(StrongestHz(b), kSweptTones[0].hz, 1.0);
  ASSERT_EQ(DEVICE_Stop(), noError);
}

TEST_F(SweptIQExports, AResultOfAnotherStepReadsAsNaNAndTheNextStepTakesIt) {
  // The second step's bandwidth is one no digital source can plan: its
  // acquisitions fail, and the first step's results come for it.
  ASSERT_EQ(Steps({1.71e9, 2.39e9}, {40e6, 1.0}), noError);
  ASSERT_EQ(DEVICE_Run(), noError);
  SweptBlock b = Take();
  ASSERT_EQ(b.status, noError);
  ASSERT_EQ(b.header.centerFrequency, 1.71e9);
  ASSERT_EQ(IQBLK_FinishedIQData(), noError);
  ASSERT_EQ(DEVICE_Run(), noError);

  bool ready = false;
  ASSERT_EQ(IQBLK_WaitForIQDataReady(kSweptWaitMs, &ready), noError);
  ASSERT_TRUE(ready);
  ::IQHeader header{};
  header.acqStatus = 7;
  ASSERT_EQ(GetIQHeader(&header), noError);
  EXPECT_EQ(header.centerFrequency, 2.39e9) << "the step's own centre";
  EXPECT_EQ(header.iqBandwidth, 0.0);
  EXPECT_EQ(header.acqStatus, 0);
  EXPECT_EQ(header.timestamp, 0u);
  EXPECT_EQ(header.frameID, 0u);
  ::IQBlkAcqInfo info{1, 2, 3, 4};
  ASSERT_EQ(IQBLK_GetIQAcqInfo(&info), noError);
  EXPECT_EQ(info.sample0Timestamp, 1u) << "left as it was";
  EXPECT_EQ(info.acqStatus, 4u);
  // Not handed out yet: finishing keeps the step.
  ASSERT_EQ(IQBLK_FinishedIQData(), noError);
  EXPECT_EQ(Manager().SweptIQConfig()->index, 1);
  std::vector<::Cplx32> samples(kSweptRecord, ::Cplx32{1.0f, 1.0f});
  int length = 0;
  ASSERT_EQ(IQBLK_GetIQDataCplx(samples.data(), &length, kSweptRecord), noError);
  ASSERT_EQ(length, kSweptRecord);
  EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](const ::Cplx32& x) {
    return std::isnan(x.i) && std::isnan(x.q);
  }));
  // After the last step the index is back at the first, which takes the result it was dealt.
  ASSERT_EQ(IQBLK_FinishedIQData(), noError);
  EXPECT_EQ(Manager().SweptIQConfig()->index, 0);
  ASSERT_NE(Manager().SweptIQHeldResult(), nullptr);
  ASSERT_EQ(GetIQHeader(&header), noError);
  EXPECT_EQ(header.centerFrequency, 1.71e9);
  EXPECT_EQ(header.iqBandwidth, 40e6);
  ASSERT_EQ(DEVICE_Stop(), noError);
}

TEST_F(SweptIQExports, ContinuousModeStopPausesTheSweepAndRunResumesIt) {
  ASSERT_EQ(SetSweptIQMode(1), noError);
  ASSERT_EQ(Steps({1.71e9, 2.39e9}, {40e6, 40e6}), noError);
  ASSERT_EQ(DEVICE_Run(), noError);
  SweptBlock b = Take();
  ASSERT_EQ(b.status, noError);
  ASSERT_EQ(IQBLK_FinishedIQData(), noError);
  StartLog(LOG_ERROR | LOG_TRACE | LOG_VNA_DETAIL);
  ASSERT_EQ(DEVICE_Stop(), noError);
  EXPECT_TRUE(LogHas("SweptConsumer::PauseConsumer: Acquisitions paused."));
  bool running = false;
  ASSERT_EQ(DEVICE_GetEnable(&running), noError);
  EXPECT_TRUE(running) << "the frames go on";
  ASSERT_EQ(DEVICE_Run(), noError);
  EXPECT_FALSE(LogHas("-cDataManager::PrepareForRun")) << "nothing to prepare";
  EXPECT_TRUE(LogHas("SweptConsumer::ResumeConsumer(): Acquisitions resumed."));
  for (int k = 1; k < 3; ++k) {
    b = Take();
    ASSERT_EQ(b.status, noError) << k;
    EXPECT_EQ(b.header.centerFrequency, k % 2 == 0 ? 1.71e9 : 2.39e9);
    EXPECT_NEAR(StrongestHz(b), k % 2 == 0 ? kSweptTones[0].hz : kSweptTones[2].hz, 1.0);
    ASSERT_EQ(IQBLK_FinishedIQData(), noError);
  }
  // In the default mode a stop ends the sweep and its transfer.
  ASSERT_EQ(SetSweptIQMode(0), noError);
  ASSERT_EQ(Steps({1.71e9}, {40e6}), noError);
  ASSERT_EQ(DEVICE_Run(), noError);
  ASSERT_EQ(Take().status, noError);
  ASSERT_EQ(DEVICE_Stop(), noError);
  ASSERT_EQ(DEVICE_GetEnable(&running), noError);
  EXPECT_FALSE(running);
}

TEST_F(SweptIQExports, ExternalGainRebuildsTheStepsConfigurations) {
  ASSERT_EQ(Steps({1.71e9}, {40e6}), noError);
  ASSERT_EQ(DEVICE_Run(), noError);
  const SweptBlock before = Take();
  ASSERT_EQ(before.status, noError);
  ASSERT_EQ(IQBLK_FinishedIQData(), noError);
  ASSERT_EQ(DEVICE_Stop(), noError);
  // The steps' channel filters carry the gain: the next step's is built anew.
  ASSERT_EQ(SetExternalGainIndB(10.0), noError);
  ASSERT_EQ(DEVICE_Run(), noError);
  const SweptBlock after = Take();
  ASSERT_EQ(after.status, noError);
  EXPECT_NEAR(std::fabs(Strongest(after).Dbm() - Strongest(before).Dbm()), 10.0, kSweptToleranceDb);
  ASSERT_EQ(DEVICE_Stop(), noError);
}

TEST_F(SweptIQExports, OnlyTheForcedChangeBuildsAnUnchangedStepsConfigurationAgain) {
  ASSERT_EQ(Steps({1.71e9}, {40e6}), noError);
  ASSERT_EQ(DEVICE_Run(), noError);
  ASSERT_EQ(Take().status, noError);
  ASSERT_EQ(IQBLK_FinishedIQData(), noError);
  ASSERT_EQ(DEVICE_Stop(), noError);
  for (const bool forced : {false, true}) {
    SCOPED_TRACE(forced ? "forced" : "as the settings say");
    // The sweep starts again on the step's kept configuration: built anew only when forced.
    StartLog(LOG_ERROR | LOG_CHAN_CORR_TIME);
    GLOGGER().setCurrentOptionMask(forced ? OPT_FORCE_MSMT_CONFIG_CHANGE : 0);
    ASSERT_EQ(DEVICE_Run(), noError);
    ASSERT_EQ(Take().status, noError);
    ASSERT_EQ(IQBLK_FinishedIQData(), noError);
    ASSERT_EQ(DEVICE_Stop(), noError);
    EXPECT_EQ(LogHas("Computing Channel Filter"), forced);
  }
  GLOGGER().setCurrentOptionMask(0);
}

TEST_F(SweptIQExports, PlainRunAfterTheSweepTunesBackToTheClientsCentre) {
  ASSERT_EQ(CONFIG_SetCenterFreq(2e9), noError);
  ASSERT_EQ(Steps({1.71e9, 2.39e9}, {40e6, 40e6}), noError);
  ASSERT_EQ(DEVICE_Run(), noError);
  ASSERT_EQ(Take().status, noError);
  ASSERT_EQ(UseAutoStepping(false, nullptr), noError);
  const std::vector<::Cplx32> block = AcquireIQBlock(kSweptRecord);
  const StrongestBin strongest = FindStrongestBin(block);
  EXPECT_NEAR(2e9 + strongest.OffsetHz(kSweptRecord, kSweptIQRate), kSweptTones[1].hz, 1.0);
  EXPECT_NEAR(strongest.Dbm(), kSweptTones[1].dbm, kSweptToleranceDb);
}

TEST_F(SweptIQExports, ALostConsumerIsTheAnswerOfEveryRetrieval) {
  ASSERT_EQ(Steps({1.71e9, 2.39e9}, {40e6, 40e6}), noError);
  ASSERT_EQ(DEVICE_Run(), noError);
  ASSERT_EQ(Take().status, noError);
  ASSERT_EQ(IQBLK_FinishedIQData(), noError);
  // As the producer reports a lost instrument.
  constexpr ReturnStatus kLost = 3101;
  bench->factory->sweptConsumer->SetStatusCode(kLost);
  bool ready = true;
  EXPECT_EQ(IQBLK_WaitForIQDataReady(0, &ready), kLost);
  EXPECT_FALSE(ready);
  ::IQHeader header{};
  EXPECT_EQ(GetIQHeader(&header), kLost);
  ::IQBlkAcqInfo info{};
  EXPECT_EQ(IQBLK_GetIQAcqInfo(&info), kLost);
  std::vector<::Cplx32> samples(16);
  int length = -1;
  EXPECT_EQ(IQBLK_GetIQDataCplx(samples.data(), &length, 16), kLost);
  EXPECT_EQ(length, 0);
  bench->factory->sweptConsumer->SetStatusCode(noError);
  ASSERT_EQ(DEVICE_Stop(), noError);
}

TEST_F(SweptIQExports, SweepTimingStatisticsTimeEverySweepLikeTheOneBefore) {
  StartLog(LOG_ERROR | LOG_SWEEP_TIME);
  ASSERT_EQ(Steps({1.71e9, 1.75e9, 1.79e9}, {40e6, 40e6, 40e6}), noError);
  ASSERT_EQ(DEVICE_Run(), noError);
  // The first sweep's end starts the count; the second, as long, is timed.
  for (int k = 0; k < 7; ++k) {
    ASSERT_EQ(Take().status, noError) << k;
    ASSERT_EQ(IQBLK_FinishedIQData(), noError);
    ASSERT_EQ(DEVICE_Run(), noError);
  }
  ASSERT_EQ(DEVICE_Stop(), noError);
  // Three steps 40 MHz apart over 80 MHz, the one sweep timed so far in the average.
  const std::string log = LogText();
  const std::size_t line = log.find("    3 steps, 40.00 MHz,");
  ASSERT_NE(line, std::string::npos) << log;
  const std::string timed = log.substr(line, log.find('\n', line) - line);
  EXPECT_NE(timed.find("ms/step,  0.1 GHz,"), std::string::npos) << timed;
  EXPECT_NE(timed.find(" avg 1]"), std::string::npos) << timed;
}

}  // namespace
}  // namespace VYX_API::test
