// The device manager's run path against the emulated instrument with fake
// family objects: the run preparation as one write packet bracketed by the
// frame descriptor, the trigger programming and its detector codes, the IQ
// block plan from the digital source, the LO1 lock check, starting and
// stopping the frame transfer through the exports, the trigger settings, the
// Stop at disconnect, simulation, and the data-stream events.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "api/tests/FrameTestBench.h"
#include "api/tests/ManagerTestBench.h"
#include "api/usb/DataPathStatus.h"
#include "api/usb/UsbDisconnectState.h"
#include "api/usb/cUSBController.h"
#include "platform/instrument/SystemClock.h"
#include "platform/os/EngineeringDir.h"

namespace VYX_API::test {
namespace {

using Pairs = std::vector<std::pair<std::uint16_t, std::uint16_t>>;

constexpr std::uint16_t kRun = cUSBController::CMD_RUN;
constexpr std::uint16_t kStop = cUSBController::CMD_STOP;
// A preparation writes this value to the descriptor register first and the run's own number last,
// so frames taken while the settings change can be told from the frames of a run.
constexpr std::uint16_t kDescriptorChanging = 0xFFFF;
constexpr std::uint16_t kFrameDescriptorRegister = 0x43;

bool IsWritePacket(const std::vector<std::uint16_t>& w) {
  // Word 2 of a packet is its command. A write packet needs more than the four leading words, or
  // it carries no item.
  return w.size() > 4 && (w[2] == cUSBController::CMD_WR_REG || w[2] == cUSBController::CMD_WR_REG_OV);
}

// The (address, data) items of a write packet.
Pairs Items(const std::vector<std::uint16_t>& w) {
  Pairs items;
  // Word 3 is the number of items, and the pairs start at word 4, so three items occupy words 4 to
  // 9. The second condition stops at the end of a packet that is shorter than its count says.
  for (std::size_t i = 0; i < w[3] && 5 + 2 * i < w.size(); ++i) items.emplace_back(w[4 + 2 * i], w[5 + 2 * i]);
  return items;
}

// The write packets sent from packet `from` on.
std::vector<Pairs> WritePackets(ManagerTestBench& bench, std::size_t from = 0) {
  std::vector<Pairs> out;
  for (std::size_t i = from; i < bench.Wire().Count(); ++i) {
    const auto w = bench.Wire().Words(i);
    if (IsWritePacket(w)) out.push_back(Items(w));
  }
  return out;
}

// The value of the last write to address in items, -1 when none.
int LastWrite(const Pairs& items, std::uint16_t address) {
  // The data words have 16 bits and the value is an int, so -1 cannot be mistaken for data. When
  // an address is written twice the later item wins, as it does in the instrument.
  int value = -1;
  for (const auto& [a, d] : items) {
    if (a == address) value = d;
  }
  return value;
}

// The detector code of an IF-power level (dBm) at a gain scaling, limited.
std::uint32_t ExpectedCode(double levelDbm, double scaling, double limit) {
  // At 0 dBm, 1 mW into 50 ohms, the voltage is the square root of 0.05, about 0.2236 V. The gain
  // scaling divides it and 8192 turns it into sample units, about 1831.8. The code is proportional
  // to the square of that, so 20 dB less makes it a hundred times smaller.
  const double volts = std::pow(10.0, levelDbm / 20.0) * std::sqrt(0.05) / scaling * 8192.0;
  const double code = volts * volts * 0.228237044531852;
  // The limit is applied before the conversion, because converting a double outside the 32-bit
  // range has no defined result.
  return static_cast<std::uint32_t>(std::min(code, limit));
}

// Connects before each test. The connect itself tunes, writes registers and runs a priming
// acquisition, so tests note the packet count, descriptor or call counters first and check what
// was added.
class DataManagerRun : public ::testing::Test {
 protected:
  // Without a clock the bench keeps its default timing. The streaming fixture below passes a real
  // clock instead.
  explicit DataManagerRun(std::shared_ptr<EmulatorClock> busClock = nullptr)
      : bench(busClock ? ManagerTestBench("bexel:B0000001", busClock) : ManagerTestBench("bexel:B0000001")) {}
  // A fatal failure in SetUp keeps the test body from running, so the bodies can use the manager
  // without checking it.
  void SetUp() override { ASSERT_EQ(DEVICE_Connect(0), noError); }
  // The manager is looked up at each use, because every connect replaces it and a stored reference
  // would dangle.
  cDataManager& Manager() { return *cDataManager::Current(); }
  RecordingConsumer& IQ() { return *bench.factory->consumers[DeviceLayerFactory::CONSUMER_IQ]; }

  ManagerTestBench bench;
};

TEST_F(DataManagerRun, PreparationTravelsAsOneWritePacketBracketedByTheDescriptor) {
  FakeHW& hw = *bench.factory->hw;
  // The connect's preset tuned already (and its priming acquisition ran): a
  // centre frequency stored for the next run is what the first preparation has to tune.
  const std::size_t connected = bench.Wire().Count();
  // Drops what the connect recorded, so that the tune counts and the descriptor list below cover
  // the three preparations alone.
  hw.calls.clear();
  hw.frameDescriptors.clear();
  ASSERT_EQ(SetCenterFreqInternal(2e9), noError);
  EXPECT_TRUE(hw.calls.empty()) << "stored only";
  // The descriptor has already been counted up by the connect, so expected values are relative:
  // the three preparations use base + 1 to base + 3.
  const std::uint16_t base = Manager().CurrentFrameDescriptor();
  for (std::uint16_t prep = 1; prep <= 3; ++prep) {
    SCOPED_TRACE(prep);
    const std::uint16_t run = static_cast<std::uint16_t>(base + prep);
    const std::size_t from = bench.Wire().Count();
    ASSERT_EQ(DEVICE_PrepareForRun(), noError);
    const auto packets = WritePackets(bench, from);
    // The total number of packets is checked as well as the write packets, so a preparation that
    // also sent a query would fail here.
    ASSERT_EQ(bench.Wire().Count() - from, 1u) << "nothing but the one write packet";
    ASSERT_EQ(packets.size(), 1u);
    const Pairs& items = packets[0];
    // Only the first run writes the trigger settings: later ones find them unchanged.
    ASSERT_GE(items.size(), prep == 1 ? 3u : 2u);
    EXPECT_EQ(items.front(), std::make_pair(kFrameDescriptorRegister, kDescriptorChanging));
    EXPECT_EQ(items.back(), std::make_pair(kFrameDescriptorRegister, run));
    EXPECT_EQ(bench.Firmware().Registers().Read(kFrameDescriptorRegister), run) << "the instrument stamps it now";
    EXPECT_EQ(Manager().SharedState().currentFrameDescriptor.load(), run);
    EXPECT_EQ(Manager().CurrentFrameDescriptor(), run);
  }
  // Only the first preparation had a pending tune, and it checked the lock.
  EXPECT_EQ(std::count(hw.calls.begin(), hw.calls.end(), "SetCenterFreq"), 1);
  EXPECT_EQ(std::count(hw.calls.begin(), hw.calls.end(), "CheckLo1LockStatus"), 1);
  EXPECT_DOUBLE_EQ(hw.freqSettings.CenterFreq, 2e9);
  // The cast keeps the sum within 16 bits, as the descriptor itself is.
  const auto at = [base](int k) { return static_cast<std::uint16_t>(base + k); };
  // The hardware object is told of both values in every preparation: the changing mark first, then
  // the run's number.
  EXPECT_EQ(hw.frameDescriptors, (std::vector<std::uint16_t>{kDescriptorChanging, at(1), kDescriptorChanging, at(2),
                                                             kDescriptorChanging, at(3)}));
  int state = -1;
  EXPECT_EQ(GetRunState(&state), noError);
  EXPECT_EQ(state, 0) << "prepared only: no transfer started";
  // The search begins after the connect, so that commands of its priming acquisition are not
  // counted.
  EXPECT_EQ(bench.FindCommand(kRun, connected), std::string::npos);
}

TEST_F(DataManagerRun, ExternalTriggerDelayIsThePathDelayInSamples) {
  FakeHW& hw = *bench.factory->hw;
  // The three delays differ so that the checks show which one is used where. In samples at 112 MHz
  // they would be 140, 28 and 33.6: the first is the one written to register 0x47, and the second
  // is kept for CorrectedPathDelay.
  hw.pathDelayWithOffset = 1.25e-6;
  hw.pathDelayCorrected = 2.5e-7;
  hw.triggerPathDelay = 3e-7;
  const std::size_t from = bench.Wire().Count();
  ASSERT_EQ(Manager().PrepareForRun(), noError);
  const Pairs items = WritePackets(bench, from).at(0);
  EXPECT_EQ(LastWrite(items, 0x47), 140) << "1.25 us at 112 MHz";
  // (The connect's priming run switched the IF-power computation off already.)
  EXPECT_EQ(bench.Firmware().Registers().Read(0x40) & 0x0020, 0) << "IF-power computation off";
  EXPECT_EQ(LastWrite(items, 0x50), -1) << "no IF-power levels for an external trigger";
  EXPECT_DOUBLE_EQ(Manager().CorrectedPathDelay(), 2.5e-7);
}

TEST(DataManagerRunTrigger, IFPowerThresholdsLieTwoDecibelsOnTheTransitionsSide) {
  struct Case {
    std::int32_t transition;
    double levelDbm;
    double pathGainNormDb;
    double lowDbm, highDbm;
  };
  // The trigger level is one threshold, and the other lies 2 dB away, so that noise around the
  // level does not trigger repeatedly. Transition 0 is handled like 1, with the second threshold
  // below the level.
  const Case cases[] = {
      {1, -20.0, 0.0, -22.0, -20.0},  // below the level
      {2, -20.0, 0.0, -20.0, -18.0},  // 2: above it
      {0, 5.0, 6.0, 3.0, 5.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "transition " << c.transition << " level " << c.levelDbm);
    // Each case gets a new bench. Settings that have not changed are not written again, so
    // registers left from the case before could keep the writes expected below out of the packet.
    ManagerTestBench bench;
    ASSERT_EQ(DEVICE_Connect(0), noError);
    cDataManager& m = *cDataManager::Current();
    bench.factory->calibration->constants.pathGainNormDb = c.pathGainNormDb;
    // This delay would be 112 samples, so the zero found in register 0x47 further down shows that
    // it is not used for this trigger source.
    bench.factory->hw->pathDelayWithOffset = 1e-6;
    ASSERT_EQ(m.SetTriggerSource(cDataManager::TRIGGER_SOURCE_IF_POWER), noError);
    ASSERT_EQ(m.SetTriggerTransition(c.transition), noError);
    m.SetIFPowerTriggerLevel(c.levelDbm);
    const std::size_t from = bench.Wire().Count();
    ASSERT_EQ(m.PrepareForRun(), noError);
    const Pairs items = WritePackets(bench, from).at(0);

    // The gain is an amplitude ratio, hence the division by 20: 0 dB gives 1.0 and 6 dB gives
    // about 1.995.
    const double scaling = std::pow(10.0, c.pathGainNormDb / 20.0);
    EXPECT_DOUBLE_EQ(m.GetSampleGainScalingFactor(false), scaling);
    const std::uint32_t high = ExpectedCode(c.highDbm, scaling, 0x1FFFFFF);
    const std::uint32_t low = ExpectedCode(c.lowDbm, scaling, 0x1FFFFFF);
    // Checks the test's own numbers: if both codes were cut to the limit, the register checks
    // could not tell the two thresholds apart.
    ASSERT_GT(high, low);
    // A code has up to 25 bits and a register 16, so each threshold takes two registers, low half
    // first: 0x50 and 0x51 for the upper threshold, 0x52 and 0x53 for the lower. The largest code,
    // 0x1FFFFFF, splits into 0xFFFF and 0x1FF.
    EXPECT_EQ(LastWrite(items, 0x50), static_cast<int>(high & 0xFFFF));
    EXPECT_EQ(LastWrite(items, 0x51), static_cast<int>(high >> 16));
    EXPECT_EQ(LastWrite(items, 0x52), static_cast<int>(low & 0xFFFF));
    EXPECT_EQ(LastWrite(items, 0x53), static_cast<int>(low >> 16));
    // (The connect's priming run programmed no delay already; a delay left from it would be rewritten.)
    EXPECT_EQ(bench.Firmware().Registers().Read(0x47), 0) << "no delay for an IF-power trigger";
    // This is the bit that the external trigger test reads back from register 0x40 and expects to
    // be clear.
    EXPECT_EQ(LastWrite(items, 0x8040), 0x0020) << "IF-power computation on";
  }
}

TEST(DataManagerRunTrigger, IFPowerTriggerCodeIsLimitedAndTruncated) {
  struct Case {
    double levelDbm, scale;
    std::int32_t limit;
    std::uint32_t code;
  };
  // At -60 dBm and scaling 0.5 the amplitude is 0.002 of the 0 dBm case, the code about 3.06, and
  // truncation leaves 3. At 40 dBm and scaling 0.001 the raw code is near 7.7e15, far beyond 32
  // bits, so the limit has to act before the conversion.
  const Case cases[] = {
      {-20.0, 1.0, 0x1FFFFFF, ExpectedCode(-20.0, 1.0, 0x1FFFFFF)},
      {-60.0, 0.5, 0x1FFFFFF, ExpectedCode(-60.0, 0.5, 0x1FFFFFF)},
      {0.0, 1.0, 0x1FFFFFF, 765836},              // (0.2236 x 8192)^2 x 0.2282, truncated
      {40.0, 1e-3, 0x1FFFFFF, 0x1FFFFFF},         // above the limit: the limit
      {0.0, 0.0, 1000, 1000},                     // no scaling: infinite, the limit
      {-400.0, 1.0, 0x1FFFFFF, 0},                // vanishing level
      {0.0, std::numeric_limits<double>::quiet_NaN(), 1000, 0},
      {10.0, 1.0, 0, 0},                          // a series without a detector limit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.levelDbm << " dBm, scale " << c.scale << ", limit " << c.limit);
    // The function is static and depends on its three arguments alone, so this test needs neither
    // a bench nor a connect.
    EXPECT_EQ(cDataManager::IFPowerTriggerCode(c.levelDbm, c.scale, c.limit), c.code);
  }
}

TEST_F(DataManagerRun, BlockPlanComesFromTheDigitalSourcesAnswers) {
  // The digital source's inverse length map for 40 MHz (one 51-tap stage):
  // 2m + 49 input samples, settling 25; for 5 MHz (three 27-tap stages and
  // the 51-tap stage): 16m + 567, settling 291; for 56 MHz: no decimation.
  struct Case {
    double bandwidth;
    std::int32_t records;
    double position;
    std::uint8_t correctionState;
    std::int32_t filterLength, filterDelay;
    double rate;
    std::int32_t decimation;
    std::int64_t total, preTrigger;
    std::int32_t frames;
  };
  // First row: 2 x 1024 + 49 = 2097 samples, with 49 - 25 = 24 before the record and half of its
  // 2048 samples before the trigger. In the fourth row the correction filter is active and its 64
  // taps lengthen the record: 2 x (1024 + 64) + 49 = 2225 samples, and its delay of 32 raises the
  // lead from 24 to 2 x 32 + 49 - 25 = 88.
  const Case cases[] = {
      {40e6, 1024, 50.0, 0, 0, 0, 56e6, 2, 2097, 24 + 1024, 1},
      {40e6, 1024, 0.0, 0, 0, 0, 56e6, 2, 2097, 24, 1},
      {40e6, 1024, 100.0, 0, 0, 0, 56e6, 2, 2097, 24 + 2048, 1},
      {40e6, 1024, 50.0, 1, 64, 32, 56e6, 2, 2 * 1088 + 49, (2 * 32 + 49) - 25 + 1024, 1},
      {40e6, 1024, 50.0, 0, 64, 32, 56e6, 2, 2097, 24 + 1024, 1},  // correction filter not in use
      {5e6, 100000, 25.0, 0, 0, 0, 7e6, 16, 1600567, 567 - 291 + 400000, 196},
      {56e6, 1000, 50.0, 0, 0, 0, 112e6, 1, 1000, 500, 1},
      {40e6, 0, 50.0, 0, 0, 0, 56e6, 2, 49, 24, 1},
      {40e6, 122670, 50.0, 0, 0, 0, 56e6, 2, 245389, 24 + 122670, 31},
  };
  FakeCalibration& cal = *bench.factory->calibration;
  // The connect's priming acquisition prepared one run already.
  const int updatesAtConnect = cal.correctionStateUpdates;
  const int tablesAtConnect = cal.channelCorrection.correctionTablesSet;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bandwidth << " Hz, " << c.records << " samples, " << c.position << " %");
    ASSERT_EQ(Manager().SetIQBandwidth(c.bandwidth), noError);
    ASSERT_EQ(Manager().SetIQRecordLength(c.records), noError);
    ASSERT_EQ(Manager().SetTriggerPositionPercent(c.position), noError);
    // The correction state is set together with the filter values, because the state decides
    // whether the filter counts. The fourth and fifth rows have the same filter and differ in the
    // state alone.
    cal.correctionState = c.correctionState;
    cal.channelCorrection.filterLength = c.filterLength;
    cal.channelCorrection.filterDelay = c.filterDelay;
    // Noted for each case, because the preparation has to add exactly one soft reset.
    const int softResets = IQ().SoftResets();
    ASSERT_EQ(DEVICE_PrepareForRun(), noError);

    const cDataManager::IQBlockPlan& plan = Manager().BlockPlan();
    EXPECT_DOUBLE_EQ(plan.sampleRate, c.rate);
    EXPECT_DOUBLE_EQ(Manager().IQSampleRate(), c.rate);
    EXPECT_EQ(plan.decimation, c.decimation);
    EXPECT_EQ(plan.recordLength, c.records);
    EXPECT_EQ(plan.totalSamples, c.total);
    EXPECT_EQ(plan.preTriggerSamples, c.preTrigger);
    EXPECT_EQ(plan.blockFrames, c.frames);
    EXPECT_EQ(IQ().GetBlockFrames(), c.frames) << "the IQ block consumer collects the planned frames";
    EXPECT_EQ(IQ().SoftResets(), softResets + 1) << "and empties its buffers for the new block";
    // The channel correction has to be computed for the rate and bandwidth of this very plan,
    // since its filter works on the decimated samples.
    EXPECT_DOUBLE_EQ(cal.channelCorrection.sampleRate, c.rate);
    EXPECT_DOUBLE_EQ(cal.channelCorrection.bandwidth, c.bandwidth);
  }
  // The correction is refreshed once per preparation, also in the rows where no correction filter
  // is in use.
  EXPECT_EQ(cal.correctionStateUpdates - updatesAtConnect, static_cast<int>(std::size(cases)));
  EXPECT_EQ(cal.channelCorrection.correctionTablesSet - tablesAtConnect, static_cast<int>(std::size(cases)));
}

TEST_F(DataManagerRun, PlansThatCannotBeMadeAreRefused) {
  const std::size_t connected = bench.Wire().Count();
  ASSERT_EQ(DEVICE_PrepareForRun(), noError);
  // A copy, not a reference, because the manager's plan could change under the comparison below.
  const cDataManager::IQBlockPlan before = Manager().BlockPlan();
  struct Case {
    double bandwidth;
    std::int32_t records;
    ReturnStatus status;
  };
  // In the last row the record length itself fits into 32 bits, but decimation by 2 makes it 2 x
  // 1100000000 + 49 = 2200000049 samples, above the largest signed 32-bit value, 2147483647.
  const Case cases[] = {
      {0.0, 1024, errorFailed},          // no cascade for a zero bandwidth
      {-5.0, 1024, errorFailed},
      {40e6, -1, errorParameter},        // a negative record length
      {40e6, 1100000000, errorParameter},  // more ADC samples than the consumer can count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bandwidth << " Hz, " << c.records << " samples");
    // The setters' answers are not checked here: what matters is that the run refuses the
    // combination when it makes the plan.
    Manager().SetIQBandwidth(c.bandwidth);
    Manager().SetIQRecordLength(c.records);
    EXPECT_EQ(Manager().Run(false), c.status);
    EXPECT_EQ(Manager().BlockPlan().blockFrames, before.blockFrames) << "the previous plan stays";
    EXPECT_EQ(IQ().GetBlockFrames(), before.blockFrames);
  }
  EXPECT_EQ(bench.FindCommand(kRun, connected), std::string::npos) << "no transfer for a refused plan";
}

TEST(DataManagerRunLock, PendingTuneIsCheckedForLockAndRetunedUpToFiveTimes) {
  struct Case {
    std::vector<bool> answers;  // then unlocked
    ReturnStatus status;
    int tunes;
  };
  // The first tune is followed by at most five more, so an LO1 that never locks is tuned six
  // times. With the answers false, false, true the third tune succeeds and the retries stop there.
  const Case cases[] = {
      {{true}, noError, 1},
      {{false, false, true}, noError, 3},
      {{}, cDataManager::kLo1NotLocked, 6},
  };
  const std::string failures = vyx::os::engineeringFilePath("c:\\temp\\_pelterra\\tuneFailures.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.answers.size() << " answers");
    // A file left by an earlier case or an earlier run would be read as this case's result.
    std::remove(failures.c_str());
    ManagerTestBench bench;
    ASSERT_EQ(DEVICE_Connect(0), noError);
    // The option for the failure file is turned on after the connect, so the connect itself runs
    // without it.
    GLOGGER().setCurrentOptionMask(OPT_DEBUG_FILES);
    cDataManager& m = *cDataManager::Current();
    FakeHW& hw = *bench.factory->hw;
    // The connect's preset tuned already; this centre frequency waits for the run.
    ASSERT_EQ(m.SetCenterFreqInternal(2e9), noError);
    hw.calls.clear();
    const std::uint16_t base = m.CurrentFrameDescriptor();
    // The answers are given after the connect, whose own tuning would otherwise use them up. Once
    // the list is used up, lo1Locked decides, and it says unlocked.
    hw.lo1LockAnswers = c.answers;
    hw.lo1Locked = false;
    ASSERT_EQ(m.SetIQRecordLength(4096), noError);
    EXPECT_EQ(m.PrepareForRun(), c.status);
    EXPECT_EQ(std::count(hw.calls.begin(), hw.calls.end(), "SetCenterFreq"), c.tunes);
    // The first tune belongs to the preparation's own descriptor and every further tune takes a
    // new one: one tune ends at base + 1, six end at base + 6.
    EXPECT_EQ(m.CurrentFrameDescriptor(), base + c.tunes) << "each re-tune under a new descriptor";
    EXPECT_EQ(m.BlockPlan().recordLength, 4096) << "the plan is made whether or not LO1 locks";

    // Without a pending tune the next preparation checks nothing.
    hw.calls.clear();
    // The pending tune is gone even when LO1 never locked, so this preparation succeeds without
    // checking the lock again. The lock failure is reported once, by the preparation that tuned.
    EXPECT_EQ(m.PrepareForRun(), noError);
    EXPECT_EQ(std::count(hw.calls.begin(), hw.calls.end(), "CheckLo1LockStatus"), 0);

    std::ifstream file(failures);
    std::string first, second;
    if (c.status == noError) {
      EXPECT_FALSE(std::getline(file, first)) << "no tuning failure written";
      // The checks below are for the case that never locks, the one case that writes the file.
      continue;
    }
    ASSERT_TRUE(std::getline(file, first));
    // Two lines are written for one failure: the wait reports its used-up retries first, then the
    // run adds the frequency that did not lock.
    ASSERT_TRUE(std::getline(file, second));
    EXPECT_NE(first.find(" ERROR: DataManager::WaitForLo1Lock timed out after 5 retries."), std::string::npos)
        << first;
    EXPECT_NE(second.find(" ERROR: DataManager::Run LO1 ( 2000000000 Hz ) failed to lock after 5 retries."),
              std::string::npos)
        << second;
  }
  std::remove(failures.c_str());
}

TEST_F(DataManagerRun, TriggerSettersProgramRFControlInsideATransaction) {
  cDataManager& m = Manager();
  FakeSeriesRFControl& rf = *bench.factory->rfControl;
  EXPECT_EQ(m.SetTriggerMode(1), noError);
  EXPECT_EQ(m.SetTriggerMode(1), noError);
  EXPECT_EQ(m.SetTriggerSource(1), noError);
  EXPECT_EQ(m.SetTriggerSource(1), noError);
  EXPECT_EQ(m.SetTriggerTransition(2), noError);
  EXPECT_EQ(m.SetTriggerSource(cDataManager::TRIGGER_SOURCE_TIME), noError);
  EXPECT_EQ(m.SetTriggerMode(0), noError);
  // Seven calls give six entries. The repeated mode and source add none, while choosing source 1
  // also writes the stored transition, 1. Choosing the time source writes transition 0 and no
  // source, which is why the stored transition is checked separately below.
  const std::vector<std::string> expected = {
      "SetTriggerMode(1) in transaction",       "SetTriggerSource(1) in transaction",
      "SetTriggerTransition(1) in transaction", "SetTriggerTransition(2) in transaction",
      "SetTriggerTransition(0) in transaction", "SetTriggerMode(0) in transaction",
  };
  EXPECT_EQ(rf.triggerCalls, expected) << "unchanged settings write nothing";
  EXPECT_EQ(m.GetTriggerSource(), cDataManager::TRIGGER_SOURCE_TIME);
  EXPECT_EQ(m.GetTriggerTransition(), 2) << "the time source leaves the stored transition";
  // A transaction left open would hold back or mix up later register writes, so the last setter
  // must have closed its own.
  EXPECT_FALSE(rf.TransactionOpen());
}

TEST_F(DataManagerRun, TriggerPositionOutsideTheRecordIsIgnored) {
  cDataManager& m = Manager();
  EXPECT_DOUBLE_EQ(m.GetTriggerPositionPercent(), 50.0);
  // Both ends of the range are accepted. The last value, 12.5, is the one that the refused values
  // below must leave in place.
  for (const double p : {0.0, 100.0, 12.5}) {
    EXPECT_EQ(m.SetTriggerPositionPercent(p), noError);
    EXPECT_DOUBLE_EQ(m.GetTriggerPositionPercent(), p);
  }
  // Refusal is silent: the setter answers noError and keeps the old position. NaN is tested on its
  // own because it compares false with everything, so a check for "below 0 or above 100" would let
  // it pass.
  for (const double p : {100.5, -0.01, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(m.SetTriggerPositionPercent(p), noError);
    EXPECT_DOUBLE_EQ(m.GetTriggerPositionPercent(), 12.5) << p;
  }
}

TEST_F(DataManagerRun, TriggerTimeIsKeptAndHandedToTheProducer) {
  cDataManager& m = Manager();
  EXPECT_EQ(m.SetTriggerTime(1700000000, 250, 1000000), noError) << "the manager's reference time converts it";
  std::int64_t seconds = 0;
  std::uint64_t nanoseconds = 0, repeat = 0;
  EXPECT_EQ(m.GetTriggerTime(&seconds, &nanoseconds, &repeat), noError);
  EXPECT_EQ(seconds, 1700000000);
  EXPECT_EQ(nanoseconds, 250u);
  EXPECT_EQ(repeat, 1000000u);
  // The outputs are optional; with null for all three the call does nothing and still succeeds.
  EXPECT_EQ(m.GetTriggerTime(nullptr, nullptr, nullptr), noError);
}

TEST_F(DataManagerRun, DisconnectStopsTheInstrumentBeforeThePowerDown) {
  // The marks in the journal count packets on the wire. With the wire emptied, a mark above 0 at
  // the power-down means that a packet of the disconnect itself went first.
  bench.Wire().Clear();
  const std::size_t journalBefore = bench.factory->journal.entries.size();
  ASSERT_EQ(DEVICE_Disconnect(), noError);
  ASSERT_GE(bench.Wire().Count(), 1u);
  EXPECT_EQ(bench.Commands().front(), kStop);
  const FakeJournal& journal = bench.factory->journal;
  ASSERT_GT(journal.entries.size(), journalBefore);
  EXPECT_EQ(journal.entries[journalBefore].event, "rfcontrol PowerDownRFPaths");
  EXPECT_GT(journal.entries[journalBefore].mark, 0u) << "the Stop was sent before the power-down";
  EXPECT_EQ(bench.Firmware().Running(), false);
}

TEST(DataManagerRunDisconnect, MinimalConnectSendsNoStop) {
  ManagerTestBench bench;
  GLOGGER().setCurrentOptionMask(OPT_MINIMAL_CONNECT);
  ASSERT_EQ(DEVICE_Connect(0), noError);
  // Counted after the connect, so that the search covers the packets of the disconnect alone.
  const std::size_t sent = bench.Wire().Count();
  ASSERT_EQ(DEVICE_Disconnect(), noError);
  EXPECT_EQ(bench.FindCommand(kStop, sent), std::string::npos);
}

TEST_F(DataManagerRun, FailedRunOrStopCommandIsATransferError) {
  const std::size_t connected = bench.Wire().Count();
  // Makes the emulated instrument answer the Run command with a failing status, after the
  // preparation before it has gone through.
  bench.Instrument().ForceStatus(kRun, 7, 0, 1);
  EXPECT_EQ(DEVICE_Run(), cDataManager::kTransferError);
  bool running = true;
  EXPECT_EQ(DEVICE_GetEnable(&running), noError);
  // A refused Run must not leave the manager marked as running. DEVICE_Stop depends on that state:
  // it sends no command when nothing runs, as the search below confirms.
  EXPECT_FALSE(running);
  EXPECT_EQ(DEVICE_Stop(), noError) << "nothing to stop";
  EXPECT_EQ(bench.FindCommand(kStop, connected), std::string::npos);
}

// The bus on real time: frames flow while the instrument runs.
class DataManagerStream : public DataManagerRun {
 protected:
  DataManagerStream() : DataManagerRun(std::make_shared<SystemClock>()) {}
  // TearDown runs before the fixture's members are destroyed, so the stream is stopped while the
  // bench it reads from still exists. A test that has already disconnected loses nothing, as the
  // export then has no manager to act on.
  void TearDown() override { DEVICE_Disconnect(); }
};

TEST_F(DataManagerStream, RunAndStopThroughTheExportsDeliverFramesOfTheCurrentDescriptor) {
  // Descriptors count on from those of the connect's preset.
  const std::uint16_t base = Manager().CurrentFrameDescriptor();
  // Two runs, so that the second has frames of the first to be told apart from its own.
  for (std::uint16_t run = base + 1; run <= base + 2; ++run) {
    SCOPED_TRACE(run);
    const std::size_t from = bench.Wire().Count();
    // The number of frames that the consumer already had, where the search for this run's first
    // frame starts.
    const std::size_t had = IQ().Count();
    ASSERT_EQ(DEVICE_Run(), noError);
    bool running = false;
    ASSERT_EQ(DEVICE_GetEnable(&running), noError);
    EXPECT_TRUE(running);
    int state = 0;
    ASSERT_EQ(GetRunState(&state), noError);
    EXPECT_EQ(state, 1);

    // Between the run's start and the Run command, one write packet: the
    // preparation under the new descriptor.
    const std::size_t runCommand = bench.FindCommand(kRun, from);
    ASSERT_NE(runCommand, std::string::npos);
    std::vector<Pairs> packets;
    for (std::size_t i = from; i < runCommand; ++i) {
      const auto w = bench.Wire().Words(i);
      if (IsWritePacket(w)) packets.push_back(Items(w));
    }
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].front(), std::make_pair(kFrameDescriptorRegister, kDescriptorChanging));
    EXPECT_EQ(packets[0].back(), std::make_pair(kFrameDescriptorRegister, run));

    // Counts the frames by descriptor instead of taking the consumer's total, because frames of an
    // earlier run can still arrive first.
    const auto ofThisRun = [&] {
      const auto f = IQ().Footers();
      return std::count_if(f.begin(), f.end(), [&](const FrameFooter& x) { return x.descriptor == run; });
    };
    ASSERT_TRUE(Eventually([&] { return ofThisRun() >= 32; })) << "frames reach the IQ block consumer";
    ASSERT_EQ(DEVICE_Stop(), noError);
    ASSERT_EQ(DEVICE_GetEnable(&running), noError);
    EXPECT_FALSE(running);
    ASSERT_EQ(GetRunState(&state), noError);
    EXPECT_EQ(state, 0);
    EXPECT_NE(bench.FindCommand(kStop, runCommand), std::string::npos);

    // Reads that completed before the last Stop (up to 64 groups, of the
    // previous run or of the connect's priming acquisition) still come first,
    // and the IQ block consumer drops them by their descriptor; then only
    // frames of this run.  None was taken while the settings changed.
    const auto footers = IQ().Footers();
    std::size_t k = had;
    while (k < footers.size() && footers[k].descriptor != run) ++k;
    // Without this check the loop below would pass with nothing to compare, had no frame of this
    // run been recorded.
    ASSERT_LT(k, footers.size());
    for (; k < footers.size(); ++k) {
      ASSERT_EQ(footers[k].descriptor, run) << "frame " << k << " carries the run's descriptor";
    }
  }
  // The other consumers were registered (the producer reset them at its
  // start) but, wanting no frames, received none.
  for (int slot = 1; slot < DeviceLayerFactory::CONSUMER_COUNT; ++slot) {
    RecordingConsumer& c = *bench.factory->consumers[slot];
    // The reset shows that the producer knew the consumer, so the zero frames below are due to its
    // not wanting any and not to a missing registration.
    EXPECT_GE(c.Resets(), 1) << slot;
    EXPECT_EQ(c.Count(), 0u) << slot;
  }
}

// The count is atomic because the hook can be called from a streaming thread while the test reads
// it.
std::atomic<int> g_resetEvents{0};
bool CountResetEvent() {
  g_resetEvents.fetch_add(1);
  // With this answer the failed transfer is taken for a reset event instead of being reported as a
  // transfer that did not start.
  return true;
}

TEST_F(DataManagerStream, ResetHookReachesTheProducerUntilCleared) {
  const DataTransferEventCallbacks callbacks{&CountResetEvent};
  // The case with the cleared hook comes first and shows the plain error; the second differs only
  // in leaving the hook set.
  for (const bool keepHook : {false, true}) {
    SCOPED_TRACE(keepHook ? "hook set" : "hook cleared");
    g_resetEvents.store(0);
    // Each round needs its own connect, because the round ends with a disconnect that deletes the
    // manager.
    ASSERT_EQ(DEVICE_Connect(0), noError);
    ASSERT_EQ(SetDataTransferEventCallbacks(&callbacks), noError);
    if (!keepHook) {
      ASSERT_EQ(ClearDataTransferEventCallbacks(), noError);
    }
    ASSERT_EQ(DEVICE_Run(), noError);
    // Waits for a flowing stream first, so that the refusal below hits a re-queued read and not
    // the start of the transfer.
    ASSERT_TRUE(Eventually([&] { return IQ().Count() >= 16; }));
    // Lets the bus refuse the next attempt to start a data read, once.
    bench.Instrument().FailNextDataBegins(1);
    ASSERT_TRUE(Eventually([&] { return IQ().GetStatusCode() != 0; }));
    if (keepHook) {
      // The client took the refused re-queue for a reset event: it is not
      // reported as such (the reads the refusal aborted end the stream).
      EXPECT_EQ(g_resetEvents.load(), 1);
      EXPECT_NE(IQ().GetStatusCode(), DataPathStatus::TRANSFER_NOT_STARTED);
    } else {
      EXPECT_EQ(g_resetEvents.load(), 0);
      EXPECT_EQ(IQ().GetStatusCode(), DataPathStatus::TRANSFER_NOT_STARTED);
    }
    EXPECT_EQ(DEVICE_Disconnect(), noError);
  }
  // There is no manager any more, and the connection check answers before the null argument is
  // looked at.
  EXPECT_EQ(SetDataTransferEventCallbacks(nullptr), errorNotConnected);
}

TEST_F(DataManagerStream, EventsAndGnssTextComeFromTheProducer) {
  ASSERT_EQ(DEVICE_Run(), noError);
  ASSERT_TRUE(Eventually([&] { return IQ().Count() >= 16; }));
  Producer& producer = *Manager().USBController()->GetProducer();
  // Asks the producer for a trigger directly, so the test does not depend on a trigger in the
  // emulated signal.
  producer.ForceTrigger();
  bool occurred = false;
  std::uint64_t stamp = 0;
  ASSERT_TRUE(Eventually([&] {
    // Every call clears the event it reports, so the polling has to end with the first call that
    // sees it. The outer variables keep that call's answer for the check of the time stamp.
    EXPECT_EQ(DEVICE_GetEventStatus(1, &occurred, &stamp), noError);
    return occurred;
  })) << "event 1 is the trigger slot";
  EXPECT_GT(stamp, 0u);
  EXPECT_EQ(DEVICE_GetEventStatus(1, &occurred, &stamp), noError);
  EXPECT_FALSE(occurred) << "read and cleared";
  EXPECT_EQ(DEVICE_GetEventStatus(3, &occurred, &stamp), noError);
  EXPECT_FALSE(occurred) << "event 3 (the event-1 slot) is never filled";

  // Starts at an impossible length, so that a call which writes nothing fails the range check
  // below.
  int length = -1;
  char* text = nullptr;
  ASSERT_EQ(DEVICE_GetGnssRxMessageDataFromDataStream(&length, &text), noError);
  ASSERT_NE(text, nullptr);
  ASSERT_GE(length, 0);
  ASSERT_LE(length, 4000);
  // The terminator is not counted in the length, so the buffer has to hold one character more than
  // the length says.
  EXPECT_EQ(text[length], '\0');
  EXPECT_EQ(DEVICE_GetGnssRxMessageDataFromDataStream(nullptr, &text), errorParameter);
}

TEST(DataManagerRunSimulation, RunStateFollowsTheProducerWithoutFrames) {
  ManagerTestBench bench;
  ASSERT_EQ(SetSimMode(), noError);
  cDataManager& m = *cDataManager::Current();
  bool running = true;
  ASSERT_EQ(DEVICE_GetEnable(&running), noError);
  EXPECT_FALSE(running);
  ASSERT_EQ(DEVICE_Run(), noError);
  ASSERT_EQ(DEVICE_GetEnable(&running), noError);
  EXPECT_TRUE(running);
  // The first run of a new manager carries descriptor 1. A live manager has already counted
  // further, because its connect prepares runs of its own.
  EXPECT_EQ(m.SharedState().currentFrameDescriptor.load(), 1) << "published without hardware";
  // The block plan is made in simulation too, so the consumer has its frame count although no
  // frames arrive.
  EXPECT_EQ(m.BlockPlan().blockFrames, 1);
  EXPECT_DOUBLE_EQ(m.GetSampleGainScalingFactor(false), 1.0);
  EXPECT_DOUBLE_EQ(m.USBController()->GetSampleScaling(), 1.0);
  for (int slot = 0; slot < DeviceLayerFactory::CONSUMER_COUNT; ++slot) {
    // With the check on, a consumer would compare simulated frames with a descriptor that they
    // never carried and drop them.
    EXPECT_FALSE(bench.factory->consumers[slot]->DescriptorCheck()) << "simulation stamps no descriptors";
  }
  ASSERT_EQ(DEVICE_Stop(), noError);
  ASSERT_EQ(DEVICE_GetEnable(&running), noError);
  EXPECT_FALSE(running);
  EXPECT_EQ(DEVICE_Disconnect(), noError);
}

}  // namespace
}  // namespace VYX_API::test
