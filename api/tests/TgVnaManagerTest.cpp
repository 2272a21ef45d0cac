// The tracking generator, the TG sweep and the hardware side of the VNA in
// the device manager, through the C interface (and, where no export exists,
// the manager's own operations): the emulated VYXB03A with its generator
// behind the real RF control, a fake hardware model with a recording
// generator, and the client's VNA calibration records.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "api/exports/VYX_API.h"
#include "api/hardware/RFControlBase.h"
#include "api/hardware/RegisterMapWords.h"
#include "api/hardware/iLO.h"
#include "api/manager/cDataManager.h"
#include "api/swept/SweptAcquisitionConfig.h"
#include "api/swept/VNAAcquisitionList.h"
#include "api/swept/VNACalibration.h"
#include "api/swept/VNACalibrationRegistry.h"
#include "api/tests/Eventually.h"
#include "api/tests/ManagerTestBench.h"
#include "devices/common/cControlRegisters.h"
#include "platform/instrument/InstrumentFirmware.h"

namespace VYX_API::test {
namespace {

// Tests connect an emulated instrument, act through the exports or the manager, and judge the
// outcome by return codes, by what the fake hardware recorded and by the register writes seen on
// the wire. A wire check notes the packet count first, acts, and then decodes only the packets
// sent after that mark. The generator fixture leaves the generator present but switched off, so a
// test that needs it running enables it first. The gate tests instead hook into a disconnect or
// hold a wait open on a second thread. The calibration tests work on records whose handles are the
// records' own addresses, checked against a process-wide registry.
constexpr const char* kTgBus = "bexel:B0000001,model=VYXB03A,tg=1";
// Lock status of the emulated instrument with every synthesizer but the generator locked.
constexpr std::uint16_t kTgUnlocked = InstrumentFirmware::LOCKED_ALL & ~std::uint16_t{0x0008};
constexpr std::uint16_t kPauseRegister = 0x1000 + 195;
constexpr std::uint16_t kLockWaitRegister = InstrumentFirmware::REG_LOCK_WAIT_TIME;
constexpr std::uint16_t kLockTimeoutRegister = InstrumentFirmware::REG_LOCK_TIMEOUT;
constexpr std::uint16_t kLockMaskRegister = InstrumentFirmware::REG_LOCK_WAIT_MASK;

using TgPairs = std::vector<std::pair<std::uint16_t, std::uint16_t>>;

// The (address, data) items of the write packets sent from packet from on.
std::vector<TgPairs> TgWritePackets(ManagerTestBench& bench, std::size_t from) {
  // Word 2 of a packet is the command, word 3 the item count, and address and data pairs follow
  // from word 4. The result has one entry per write packet, in sending order, so callers can tell
  // writes sharing a packet from writes spread over several.
  std::vector<TgPairs> out;
  for (std::size_t i = from; i < bench.Wire().Count(); ++i) {
    const std::vector<std::uint16_t> w = bench.Wire().Words(i);
    // The size check comes first because words 2 and 3 are read right after it. Reads and other
    // commands are dropped, so indexes into the result are not wire packet indexes.
    if (w.size() < 4 || (w[2] != cUSBController::CMD_WR_REG && w[2] != cUSBController::CMD_WR_REG_OV)) continue;
    TgPairs items;
    // The second bound protects against a count larger than the packet. With a count of 2 and only
    // 7 words, k = 0 reads words 4 and 5, while k = 1 would need word 7 and ends the loop.
    for (std::size_t k = 0; k < w[3] && 5 + 2 * k < w.size(); ++k) items.emplace_back(w[4 + 2 * k], w[5 + 2 * k]);
    out.push_back(items);
  }
  return out;
}

// Order and duplicates are kept, so a caller can check a whole series of writes to one register.
// An empty result means the packet never touched that address.
std::vector<std::uint16_t> TgWritesTo(const TgPairs& items, std::uint16_t address) {
  std::vector<std::uint16_t> out;
  for (const auto& [a, d] : items) {
    if (a == address) out.push_back(d);
  }
  return out;
}

// The callback is a plain function pointer and can carry no state, so the count has to be global.
// The fixture sets it back to zero before each test.
std::atomic<int> g_tgEnableCallbacks{0};
void CountTgEnableChange() { g_tgEnableCallbacks.fetch_add(1); }

// A connected VYXB03A with its generator, the real RF control and the fake
// hardware model reporting the generator.
class TgVnaManager : public ::testing::Test {
 protected:
  void SetUp() override {
    // This has to be chosen before the connect, which is when the bench's factory supplies the
    // device objects.
    bench.factory->realRFControl = true;
    ASSERT_EQ(DEVICE_Connect(0), noError);
    // The pointer is borrowed from the factory and belongs to this connection. A test that
    // connects again must fetch it again, as the disconnect test does.
    hw = bench.factory->hw;
    ASSERT_NE(hw, nullptr);
    // Set after the connect, so presence is something the manager must read from the hardware
    // model later on. A test can therefore withdraw the generator simply by clearing the flag.
    hw->hardwareInfo.TgPresent = true;
    g_tgEnableCallbacks = 0;
  }
  // The registration is cleared so that no later test is counted through this one's callback.
  void TearDown() override { SetTgEnableChangeCallback(nullptr); }
  cDataManager& Manager() { return *cDataManager::Current(); }
  void SetLockStatus(std::uint16_t bits) {
    // The bus lock is held until the end of the function, so the status changes while no other
    // holder of that lock is using the bus.
    auto lock = bench.bus->Lock();
    bench.Firmware().SetLockStatus(bits);
  }

  ManagerTestBench bench{kTgBus};
  FakeHW* hw = nullptr;
};

TEST_F(TgVnaManager, EnableCallsTheCallbackOnceForAChangeOnly) {
  ASSERT_EQ(SetTgEnableChangeCallback(&CountTgEnableChange), noError);
  EXPECT_EQ(TRKGEN_SetEnable(false), noError) << "already off";
  EXPECT_EQ(g_tgEnableCallbacks.load(), 0);
  // Switching off what is already off must not even reach the hardware, which the recorded call
  // list shows.
  EXPECT_EQ(hw->calls.end(), std::find(hw->calls.begin(), hw->calls.end(), "SetTgEnable(0)"));
  EXPECT_EQ(TRKGEN_SetEnable(true), noError);
  EXPECT_EQ(g_tgEnableCallbacks.load(), 1);
  EXPECT_EQ(SetTgEnable(true), noError) << "the older name, state already set";
  EXPECT_EQ(g_tgEnableCallbacks.load(), 1);
  bool on = false;
  ASSERT_EQ(TRKGEN_GetEnable(&on), noError);
  EXPECT_TRUE(on);
}

TEST_F(TgVnaManager, WithoutAGeneratorEnableIs9901AndTheVnaCallsDoNothing) {
  hw->hardwareInfo.TgPresent = false;
  EXPECT_EQ(TRKGEN_SetEnable(true), errorNotSupported);
  bool installed = true;
  ASSERT_EQ(TRKGEN_GetHwInstalled(&installed), noError);
  EXPECT_FALSE(installed);
  // A value of 1 reads back as VNA mode on when a generator is present. Here the getter must still
  // answer 0, and switching the mode off must leave the 1 in place, so neither call acts on the
  // output.
  hw->loRfOutput = 1;
  EXPECT_EQ(GetEnableVnaMode(), 0);
  EXPECT_EQ(SetEnableVnaMode(false), noError);
  EXPECT_EQ(hw->loRfOutput, 1) << "nothing done";
  EXPECT_EQ(SetTGVNASelect(true), noError);
  // Starts as true so that a getter that wrote false would be noticed. The call reports 0 and
  // still leaves the variable alone.
  bool selected = true;
  EXPECT_EQ(GetTGVNASelect(&selected), 0);
  EXPECT_TRUE(selected) << "nothing written";
}

TEST_F(TgVnaManager, SettingsAre3004WhileTheGeneratorIsOffAndForwardedWhenOn) {
  double value = 0.0;
  int path = 0;
  bool flag = false;
  // The same table runs twice, first with the generator off and then on, so both passes cover
  // exactly the same calls. Several getters share one variable, and the frequency getter must stay
  // last because a later check relies on what it left there.
  const std::vector<std::pair<const char*, std::function<ReturnStatus()>>> calls = {
      {"SetOutputLevel", [] { return TRKGEN_SetOutputLevel(-10.0); }},
      {"GetOutputLevel", [&] { return TRKGEN_GetOutputLevel(&value); }},
      {"SetOutputLevelInternal", [] { return SetTgOutputLevelInternal(-10.0); }},
      {"SetBridgeSelect", [] { return TRKGEN_SetBridgeSelect(2); }},
      {"GetBridgeSelect", [&] { return TRKGEN_GetBridgeSelect(&path); }},
      {"SetBridgeEnable", [] { return SetTgBridgeEnable(true); }},
      {"GetBridgeEnable", [&] { return GetTgBridgeEnable(&flag); }},
      {"SetAttenuator", [] { return SetTgAttenuator(10.0); }},
      {"GetAttenuator", [&] { return GetTgAttenuator(&value); }},
      {"GetFreq", [&] { return GetTgFreq(&value); }},
  };
  for (const auto& [name, call] : calls) EXPECT_EQ(call(), errorFailed) << name;
  // The table has already asked for 10 dB, so a value still at 0 proves that the refused setter
  // did not reach the hardware.
  EXPECT_EQ(hw->tgAttenuator, 0.0);

  ASSERT_EQ(TRKGEN_SetEnable(true), noError);
  for (const auto& [name, call] : calls) EXPECT_EQ(call(), noError) << name;
  EXPECT_EQ(hw->tgAttenuator, 10.0);
  EXPECT_EQ(value, hw->tgFreq) << "the last call read the frequency";
  // Set under one export name and read under the other, which shows that both names work on the
  // same setting.
  ASSERT_EQ(TRKGEN_SetOutputLevel(-25.0), noError);
  ASSERT_EQ(GetTgOutputLevel(&value), noError);
  EXPECT_EQ(value, -25.0);
  ASSERT_EQ(GetTgBridgeSelect(&path), noError);
  EXPECT_EQ(path, 2);
  EXPECT_TRUE(hw->tgBridgeEnable);
}

TEST_F(TgVnaManager, SetTgFreqWhileOffSendsNothing) {
  const std::size_t before = bench.Wire().Count();
  EXPECT_EQ(SetTgFreq(2e9), errorFailed);
  // A refused tune must leave no trace on the wire, not even a partial packet, and no tune in the
  // hardware's list.
  EXPECT_EQ(bench.Wire().Count(), before);
  EXPECT_TRUE(hw->tgTunes.empty());
}

TEST_F(TgVnaManager, SetTgFreqSendsTheLockWaitWordsInOnePacket) {
  ASSERT_EQ(TRKGEN_SetEnable(true), noError);
  // Makes the fake's lock check depend on the emulated instrument's answer, so the words really
  // sent on the wire decide the outcome.
  hw->tgLockFromWire = true;
  // Taken after the enable, so packets sent while switching on are not counted.
  const std::size_t first = bench.Wire().Count();
  ASSERT_EQ(SetTgFreq(2e9), noError) << "the emulator answers the generator's lock wait locked";
  EXPECT_EQ(hw->tgTunes, std::vector<double>{2e9});
  EXPECT_EQ(hw->tgLockChecks, 1);

  RFControlBase& rf = *Manager().GetRFControl();
  ASSERT_NE(rf.GetTGLO(), nullptr);
  ASSERT_NE(rf.GetControlRegisters(), nullptr);
  // The expected mask is worked out from the control register map and then pinned to 0x0008, the
  // same bit that is cleared in kTgUnlocked.
  const auto mask = static_cast<std::uint16_t>(rf.GetControlRegisters()->BitFieldMask(RegisterMapWords::kTGLockedField));
  EXPECT_EQ(mask, 0x0008) << "the generator's lock bit";
  int carrying = 0;
  for (const TgPairs& packet : TgWritePackets(bench, first)) {
    // The mask register marks the packet that carries the lock wait. Tuning may send other
    // packets, and those are passed over.
    if (TgWritesTo(packet, kLockMaskRegister).empty()) continue;
    ++carrying;
    // Comparing whole lists also rejects a second write of the same register, not just a wrong
    // value.
    EXPECT_EQ(TgWritesTo(packet, kLockTimeoutRegister), std::vector<std::uint16_t>{20000});
    EXPECT_EQ(TgWritesTo(packet, kLockWaitRegister), std::vector<std::uint16_t>{rf.GetTGLO()->GetLockWaitTime()});
    EXPECT_EQ(TgWritesTo(packet, kLockMaskRegister), std::vector<std::uint16_t>{mask});
    EXPECT_EQ(packet.back().first, kLockMaskRegister) << "the mask starts the wait, so it comes last";
  }
  EXPECT_EQ(carrying, 1);
}

TEST_F(TgVnaManager, AGeneratorThatNeverLocksGives3009AfterFiveRetries) {
  ASSERT_EQ(TRKGEN_SetEnable(true), noError);
  hw->tgLockFromWire = true;
  // Only the generator's bit is cleared, so the failure must come from that bit and not from
  // another synthesizer.
  SetLockStatus(kTgUnlocked);
  const std::size_t first = bench.Wire().Count();
  EXPECT_EQ(SetTgFreq(2e9), 3009);
  EXPECT_EQ(hw->tgTunes.size(), 6u) << "the tune and five re-tunes";
  EXPECT_EQ(hw->tgLockChecks, 6);
  int waits = 0;
  // Each packet adds 1 if it writes the mask and 0 if not. Six tunes must give six waits, so a
  // retry has to send its own lock wait and may not reuse an earlier answer.
  for (const TgPairs& packet : TgWritePackets(bench, first)) waits += !TgWritesTo(packet, kLockMaskRegister).empty();
  EXPECT_EQ(waits, 6);
  EXPECT_TRUE(LogHas("ERROR: cDataManager::WaitForTgLock(2000.000000 MHz) timed out after 5 retries."));
  EXPECT_TRUE(LogHas("ERROR: DataManager::SetTgFreq(2000.000000 MHz) failed to achieve LO lock."));
}

TEST_F(TgVnaManager, GetTgLoLockedFollowsTheGeneratorsLockBit) {
  bool locked = false;
  ASSERT_EQ(GetTgLoLocked(&locked), noError);
  EXPECT_TRUE(locked);
  // The status changes between two reads with no tune in between, so the second answer must come
  // from the instrument and not from a remembered one.
  SetLockStatus(kTgUnlocked);
  ASSERT_EQ(GetTgLoLocked(&locked), noError);
  EXPECT_FALSE(locked);
  EXPECT_EQ(GetTgLoLocked(nullptr), errorParameter);
}

// ------------------------------------------------------------ TG sweep

TEST_F(TgVnaManager, RunTwiceStartsOneSweepThread) {
  // Three points from 1 to 1.002 GHz leave two intervals, which makes the step 1 MHz.
  ASSERT_EQ(SetTgSweepParams(1e9, 1.002e9, 3, 0), noError);
  // Counted before the first run: its thread may tune at once.
  const int before = hw->centreTuneCount.load();
  ASSERT_EQ(TgSweepRun(), noError);
  ASSERT_EQ(TgSweepRun(), noError);
  // Nine tunes are three full sweeps of three points, enough to see the sequence start over.
  ASSERT_TRUE(Eventually([&] { return hw->centreTuneCount.load() >= before + 9; }));
  ASSERT_EQ(TgSweepStop(), noError);
  EXPECT_FALSE(Manager().TgSweepRunning());
  EXPECT_FALSE(Manager().TgSweepThreadHeld()) << "joined";
  // The lists are copied only after the stop has joined the thread, so nothing is appending to
  // them while they are read. Skipping the first entries leaves out tunes made before the run.
  const std::vector<double> tunes(hw->centreTunes.begin() + before, hw->centreTunes.end());
  const std::set<std::thread::id> threads(hw->centreTuneThreads.begin() + before, hw->centreTuneThreads.end());
  EXPECT_EQ(threads.size(), 1u);
  // One thread steps through the points in order, sweep after sweep.
  const double points[] = {1e9, 1.001e9, 1.002e9};
  // The index wraps with the sweep: tune 3 is the first point again and tune 4 is 1.001 GHz. Two
  // threads stepping at once would break this order.
  for (std::size_t i = 0; i < tunes.size(); ++i) EXPECT_DOUBLE_EQ(tunes[i], points[i % 3]) << i;
  const int after = hw->centreTuneCount.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(hw->centreTuneCount.load(), after) << "nothing tunes after the stop";
}

TEST_F(TgVnaManager, DisconnectDuringASweepJoinsTheThread) {
  ASSERT_EQ(SetTgSweepParams(1e9, 2e9, 11, 0), noError);
  ASSERT_EQ(TgSweepRun(), noError);
  // Three of eleven points tuned means the thread is truly at work when the disconnect arrives.
  ASSERT_TRUE(Eventually([&] { return hw->centreTuneCount.load() >= 3; }));
  ASSERT_EQ(Manager().Disconnect(), noError);
  EXPECT_FALSE(Manager().TgSweepRunning());
  EXPECT_FALSE(Manager().TgSweepThreadHeld());
  // And through the export, which deletes the manager with a sweep running.
  ASSERT_EQ(DEVICE_Connect(0), noError);
  // The new connection has its own hardware model, so the fixture's pointer is not used from here
  // on.
  FakeHW* second = bench.factory->hw;
  ASSERT_EQ(TgSweepRun(), noError);
  ASSERT_TRUE(Eventually([&] { return second->centreTuneCount.load() >= 3; }));
  EXPECT_EQ(DEVICE_Disconnect(), noError);
  EXPECT_EQ(cDataManager::Current(), nullptr);
}

TEST_F(TgVnaManager, ALockFailureEndsTheSweepAndANewRunStartsAgain) {
  ASSERT_EQ(SetTgSweepParams(1e9, 1.002e9, 3, 0), noError);
  // With LO1 unlocked the first point already fails, which is why the log names 1000 MHz, the
  // start of the sweep.
  hw->lo1Locked = false;
  ASSERT_EQ(TgSweepRun(), noError);
  ASSERT_TRUE(Eventually([&] { return !Manager().TgSweepRunning(); }));
  EXPECT_TRUE(LogHas("ERROR: DataManager::TgSweepThread LO1 lock failed, freq=1000.000000 MHz."));
  hw->lo1Locked = true;
  const int before = hw->centreTuneCount.load();
  // The failed thread ended by itself and nobody called stop. A new run must still start, so a
  // finished thread may not be mistaken for a running sweep.
  ASSERT_EQ(TgSweepRun(), noError);
  EXPECT_TRUE(Manager().TgSweepRunning());
  EXPECT_TRUE(Eventually([&] { return hw->centreTuneCount.load() >= before + 3; })) << "the new sweep tunes";
  EXPECT_EQ(TgSweepStop(), noError);
}

TEST_F(TgVnaManager, ASweepOfFewerThanTwoPointsIs302) {
  for (int points : {1, 0, -3}) {
    // Setting the parameters accepts a useless point count, and only the run refuses it. No thread
    // may have been started by then.
    ASSERT_EQ(SetTgSweepParams(1e9, 2e9, points, 0), noError);
    EXPECT_EQ(TgSweepRun(), errorParameter) << points;
    EXPECT_FALSE(Manager().TgSweepRunning());
  }
  // Ten points from 2 down to 1 GHz give a negative step of about 111 MHz, so the point count
  // alone is not enough to accept a sweep.
  ASSERT_EQ(SetTgSweepParams(2e9, 1e9, 10, 0), noError);
  EXPECT_EQ(TgSweepRun(), errorParameter) << "a step that does not advance never ends a sweep";
}

// ------------------------------------------------------------ VNA

std::unique_ptr<SweptAcquisitionConfig> TgVnaCapture(std::uint16_t channel) {
  // The returned pointer owns the configuration and hands it over to the acquisition list. Only
  // the channel differs between the captures.
  auto config = std::make_unique<SweptAcquisitionConfig>();
  config->channelKey = channel;
  config->sampleCount = 1000;
  return config;
}

TEST_F(TgVnaManager, AcquireVNADataSendsTheBridgeStepsAndPausesInOnePacket) {
  VNAAcquisitionList list;
  list.acquisitions.push_back(TgVnaCapture(0));
  list.acquisitions.push_back(TgVnaCapture(1));
  list.acquisitions.push_back(TgVnaCapture(7));
  const std::size_t first = bench.Wire().Count();
  ASSERT_EQ(Manager().AcquireVNAData(list, 500, 1000, 4), noError);
  // Three captures give three bridge sequences in list order. The values are 0, 2 and 3, so they
  // are not simply the position in the list.
  EXPECT_EQ(hw->tgBridgeSequences, (std::vector<std::int32_t>{0, 2, 3}));
  const std::vector<TgPairs> packets = TgWritePackets(bench, first);
  // All steps must travel in a single packet, since the pauses only order the writes that the
  // instrument works through together.
  ASSERT_EQ(packets.size(), 1u);
  // The arguments 500 and 1000 give one opening pause and then one for each of the three captures.
  // The last becomes 1000 - 100 = 900.
  EXPECT_EQ(TgWritesTo(packets[0], kPauseRegister), (std::vector<std::uint16_t>{500, 1000, 1000, 900}))
      << "the first pause, one per capture, the last shortened by 100 us";

  VNAAcquisitionList empty;
  EXPECT_EQ(Manager().AcquireVNAData(empty, 500, 1000, 4), errorParameter);
}

TEST_F(TgVnaManager, TuneVNAPointSetsTheSweepPointUnderANewFrameDescriptor) {
  // The connect may already have left descriptors behind, so the checks start from this count.
  const std::size_t descriptors = hw->frameDescriptors.size();
  ASSERT_EQ(Manager().TuneVNAPoint(1.5e9, 2), noError);
  ASSERT_EQ(hw->tgSweepPoints.size(), 1u);
  EXPECT_EQ(hw->tgSweepPoints[0], (std::pair<double, std::int32_t>{1.5e9, 2}));
  // At least two are needed, the marker for the change and the one that replaces it. More in
  // between are allowed.
  ASSERT_GE(hw->frameDescriptors.size(), descriptors + 2);
  EXPECT_EQ(hw->frameDescriptors[descriptors], FrameDescriptorSequencer::kChanging) << "the change in progress first";
  EXPECT_NE(hw->frameDescriptors.back(), FrameDescriptorSequencer::kChanging);
}

TEST_F(TgVnaManager, WithoutResultsTheVnaQueueIsEmptyAnd3004) {
  std::uint16_t flags = 0;
  double requested = 0.0, tg = 0.0;
  DSPL::Cplx64 reflection{};
  EXPECT_EQ(Manager().GetVNAResult(&flags, &requested, &tg, &reflection), errorFailed);
  // Starts at -1 so that a zero must have been written by the call.
  std::int32_t size = -1;
  ASSERT_EQ(Manager().GetVNAQueueSize(&size), noError);
  EXPECT_EQ(size, 0);
}

TEST_F(TgVnaManager, VnaModeAndSelectionWithTheGenerator) {
  // With a generator present the mode follows the LO output in the hardware model, in contrast to
  // the test that removes the generator.
  ASSERT_EQ(SetEnableVnaMode(true), noError);
  EXPECT_EQ(hw->loRfOutput, 1);
  EXPECT_EQ(GetEnableVnaMode(), 1);
  ASSERT_EQ(SetEnableVnaMode(false), noError);
  EXPECT_EQ(GetEnableVnaMode(), 0);
}

TEST_F(TgVnaManager, TheVnaEngineIsLinkedOnBexelCazmir) {
  // The engine reaches the hardware through this back pointer, so it must name this very manager.
  EXPECT_EQ(Manager().GetVNAMeas()->GetManager(), &Manager()) << "platform type 1";
}

TEST(TgVnaManagerLink, TheVnaEngineStaysUnlinkedOnOrlin) {
  ManagerTestBench orlin("orlin:O0000001");
  orlin.factory->realRFControl = true;
  ASSERT_EQ(DEVICE_Connect(0), noError);
  ASSERT_EQ(cDataManager::Current()->GetRFControl()->GetPlatformType(), 0);
  // The engine object still exists on this platform, but its manager pointer stays null. Code
  // using the engine has to allow for that.
  EXPECT_EQ(cDataManager::Current()->GetVNAMeas()->GetManager(), nullptr);
}

TEST_F(TgVnaManager, DestroyingTheRecordACalibrationFillsMakesTheEngineLetGo) {
  ASSERT_EQ(TRKGEN_SetEnable(true), noError);
  // Both calibration frequencies are whole multiples of this 100 kHz resolution: 10,000 and 20,000
  // steps.
  hw->tgFreqResolution = 1e5;
  hw->vnaFreqListEchoes = true;
  VNA_CalibrationHandle cal = nullptr;
  ASSERT_EQ(VNA_CreateCalibration(&cal), noError);
  double freqs[2] = {1e9, 2e9};
  VNA_Settings settings{0, 10e3, 2, freqs, 1};
  VNA_CalKitData kit{};
  kit.kit[1] = 50.0;  // the open's and the short's offset Z0 (ohm)
  kit.kit[8] = 50.0;
  ASSERT_EQ(VNA_InitializeCalibration(cal, &settings, &kit, 1), noError);
  // Initializing left the engine pointing at this record. Destroying the record must clear that
  // pointer too, or the next standard would be measured into freed memory.
  ASSERT_EQ(VNA_DestroyCalibration(&cal), noError);
  EXPECT_EQ(cal, nullptr);
  int context = 0;
  // The same arguments pass the parameter check in ArgumentChecksComeBeforeTheConnection, so the
  // error here can only come from the missing record.
  EXPECT_EQ(VNA_CalibrateStandard(&context, 0), errorParameter) << "no record to measure into";
}

// The gate and the disconnect, against the fake RF control's journal.
TEST(TgVnaManagerGate, WaitForVNADataReadyDuringDisconnectIs303) {
  ManagerTestBench bench(kTgBus);
  ASSERT_EQ(DEVICE_Connect(0), noError);
  std::vector<ReturnStatus> during;
  // The hook runs inside the disconnect, at the moment the RF paths are powered down. That places
  // the wait call in the middle of the teardown without needing a second thread or any timing.
  bench.factory->journal.onEvent = [&](const std::string& event) {
    if (event != "rfcontrol PowerDownRFPaths") return;
    bool ready = true;
    during.push_back(cDataManager::Current()->WaitForVNADataReady(0, &ready));
  };
  ASSERT_EQ(DEVICE_Disconnect(), noError);
  // The hook refers to the local vector, which is destroyed before the bench. Clearing it keeps a
  // late journal event from writing into a dead object.
  bench.factory->journal.onEvent = nullptr;
  // Comparing with a one-element list also shows that the power-down happened exactly once.
  EXPECT_EQ(during, std::vector<ReturnStatus>{errorDataNotReady});
}

TEST(TgVnaManagerGate, WaitForVNADataReadyWhileAnIQWaitHoldsTheGateIs303) {
  ManagerTestBench bench(kTgBus);
  bench.factory->realIQConsumer = true;
  ASSERT_EQ(DEVICE_Connect(0), noError);
  // Triggered with no trigger coming: the IQ wait holds the gate until it times out.
  ASSERT_EQ(TRIG_SetTriggerMode(1), noError);
  ASSERT_EQ(IQBLK_SetIQRecordLength(1024), noError);
  ASSERT_EQ(IQBLK_AcquireIQData(), noError);
  std::atomic<bool> stop{false};
  // The loop starts a new 50 ms wait as soon as one times out, so the gate is held nearly all the
  // time but is free for a moment between waits.
  std::thread waiter([&] {
    bool ready = false;
    while (!stop.load()) IQBLK_WaitForIQDataReady(50, &ready);
  });
  bool ready = true;
  // One try could fall before the thread has started or between two waits, so it polls. EXPECT is
  // used rather than ASSERT because an early return would destroy a thread that is still joinable
  // and end the program.
  EXPECT_TRUE(Eventually([&] { return cDataManager::Current()->WaitForVNADataReady(0, &ready) == errorDataNotReady; }));
  // The flag must be set before the join, or the loop would never finish. The join then lasts no
  // longer than the wait in progress.
  stop.store(true);
  waiter.join();
  EXPECT_EQ(cDataManager::Current()->WaitForVNADataReady(0, &ready), noError) << "the gate is free again";
  EXPECT_FALSE(ready) << "no swept consumer: nothing is ever ready";
}

TEST(TgVnaManagerLimits, VnaRangeOfTheEmulatedVYXB03AWithTheDeviceLibraries) {
  ManagerTestBench bench(kTgBus);
  bench.factory->realRFControl = true;
  // Uses the device libraries' own objects, so the limits come from them and not from a fake.
  bench.factory->defaultBexelObjects = true;
  ASSERT_EQ(DEVICE_Connect(0), noError);
  double minHz = 0.0, maxHz = 0.0;
  ASSERT_EQ(VNA_GetMinMaxFreq(&minHz, &maxHz), noError);
  EXPECT_EQ(minHz, 10e6);
  EXPECT_EQ(maxHz, 7.5e9);
  EXPECT_EQ(VNA_GetMinMaxFreq(nullptr, &maxHz), errorParameter);
}

// ------------------------------------------------------------ calibration records

class VnaCalibrationExports : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(DEVICE_Connect(0), noError); }
  // The handle is the record's address under another type, so it can be looked up even after the
  // record is gone.
  static bool Registered(VNA_CalibrationHandle h) {
    return VNACalibrationRegistry::Process().Contains(reinterpret_cast<VNACalibration*>(h));
  }
  // Gives tests direct access to fields that have no setter export. Nothing is checked, so the
  // handle must be a registered one.
  static VNACalibration& Record(VNA_CalibrationHandle h) { return *reinterpret_cast<VNACalibration*>(h); }
  ManagerTestBench bench{kTgBus};
};

// Creating through a variable that already holds a registered handle must not leak the old record.
// The user name set on the first one is the marker that shows the second is fresh.
TEST_F(VnaCalibrationExports, CreateTwiceOnOneVariableReplacesTheFirst) {
  VNA_CalibrationHandle cal = nullptr;
  ASSERT_EQ(VNA_CreateCalibration(&cal), noError);
  ASSERT_TRUE(Registered(cal));
  ASSERT_EQ(VNA_Calibration_SetUser(cal, "first"), noError);
  const VNA_CalibrationHandle first = cal;
  ASSERT_EQ(VNA_CreateCalibration(&cal), noError);
  EXPECT_TRUE(Registered(cal));
  EXPECT_TRUE(Record(cal).user.empty()) << "a new record";
  // The first is deleted: gone from the registry, or its storage reused by the new one.
  if (cal != first) {
    EXPECT_FALSE(Registered(first));
  }
  EXPECT_EQ(VNA_CreateCalibration(nullptr), errorParameter);
  ASSERT_EQ(VNA_DestroyCalibration(&cal), noError);
  EXPECT_EQ(cal, nullptr);
}

TEST_F(VnaCalibrationExports, UnknownAndStaleHandlesAre302AndNeverFreed) {
  // This record lives on the stack, so an attempt to delete it through its handle would corrupt
  // memory. Membership in the registry, not a non-null value, is what makes a handle valid.
  VNACalibration outside;  // not the registry's
  auto unknown = reinterpret_cast<VNA_CalibrationHandle>(&outside);
  char text[VNA_CAL_NOTES_MAX_STRLEN + 1] = {};
  EXPECT_EQ(VNA_DestroyCalibration(&unknown), errorParameter);
  EXPECT_EQ(unknown, reinterpret_cast<VNA_CalibrationHandle>(&outside));
  EXPECT_EQ(VNA_Calibration_GetUser(unknown, text), errorParameter);
  ASSERT_EQ(VNA_CreateCalibration(&unknown), noError) << "an unregistered handle is replaced, not destroyed";
  EXPECT_NE(unknown, reinterpret_cast<VNA_CalibrationHandle>(&outside));

  // Keeps the address of a record that the disconnect is about to delete.
  VNA_CalibrationHandle stale = unknown;
  ASSERT_EQ(DEVICE_Disconnect(), noError);
  EXPECT_FALSE(Registered(stale)) << "the records go with the manager";
  EXPECT_EQ(VNA_Calibration_GetUser(stale, text), errorParameter);
  EXPECT_EQ(VNA_Calibration_SetNotes(stale, "x"), errorParameter);
  ASSERT_EQ(DEVICE_Connect(0), noError);
  // Reconnecting does not bring the old records back, so the stale handle is still refused.
  EXPECT_EQ(VNA_DestroyCalibration(&stale), errorParameter);
  EXPECT_EQ(VNA_Calibration_GetUser(nullptr, text), errorParameter);
}

TEST_F(VnaCalibrationExports, TextFieldsAreCutToTheirLimits) {
  VNA_CalibrationHandle cal = nullptr;
  ASSERT_EQ(VNA_CreateCalibration(&cal), noError);
  const std::string user(40, 'u');
  ASSERT_EQ(VNA_Calibration_SetUser(cal, user.c_str()), noError);
  char text[2000];
  // The filler makes any byte written beyond the text visible.
  std::fill(std::begin(text), std::end(text), '#');
  ASSERT_EQ(VNA_Calibration_GetUser(cal, text), noError);
  // Of 40 characters 31 remain, and the terminator takes index 31. Index 32 must therefore still
  // hold the filler.
  EXPECT_EQ(std::string(text), user.substr(0, 31));
  EXPECT_EQ(text[32], '#') << "nothing written past the terminator";
  const std::string notes(1500, 'n');
  ASSERT_EQ(VNA_Calibration_SetNotes(cal, notes.c_str()), noError);
  ASSERT_EQ(VNA_Calibration_GetNotes(cal, text), noError);
  // 1,279 characters plus the terminator fill 1,280 bytes, so a caller's buffer for notes has to
  // be at least that large.
  EXPECT_EQ(std::string(text).size(), 1279u);
  // Written straight into the record, past any cut a setter might make, so the getter itself has
  // to limit the text to 99 characters.
  Record(cal).serialNumber = std::string(150, 's');
  ASSERT_EQ(VNA_Calibration_GetSerialNumber(cal, text), noError);
  EXPECT_EQ(std::string(text).size(), 99u);
  EXPECT_EQ(VNA_Calibration_GetNotes(cal, nullptr), errorParameter);
  EXPECT_EQ(VNA_Calibration_SetUser(cal, nullptr), errorParameter);
}

TEST_F(VnaCalibrationExports, TypeTextAndFrequencyInfo) {
  VNA_CalibrationHandle cal = nullptr;
  ASSERT_EQ(VNA_CreateCalibration(&cal), noError);
  // The initial text shows that an unknown type really writes an empty string and does not leave
  // the buffer alone.
  char text[100] = "x";
  const std::vector<std::pair<int, std::string>> types = {{0, "Full"}, {1, "Custom"}, {2, ""}, {-1, ""}};
  for (const auto& [type, expected] : types) {
    Record(cal).calType = type;
    ASSERT_EQ(VNA_Calibration_GetType(cal, text), noError);
    EXPECT_EQ(std::string(text), expected) << type;
  }
  double start = -1.0, stop = -1.0;
  int count = -1;
  ASSERT_EQ(VNA_Calibration_GetFrequencyInfo(cal, &start, &stop, &count), noError);
  // An empty frequency list must be handled without reading a first or last element. Zeros are
  // reported instead.
  EXPECT_EQ(start, 0.0);
  EXPECT_EQ(stop, 0.0);
  EXPECT_EQ(count, 0);
  Record(cal).body.freqs.Resize(3);
  Record(cal).body.freqs[0] = 1e9;
  Record(cal).body.freqs[1] = 1.5e9;
  Record(cal).body.freqs[2] = 2e9;
  Record(cal).numPoints = 3;
  ASSERT_EQ(VNA_Calibration_GetFrequencyInfo(cal, &start, &stop, &count), noError);
  EXPECT_EQ(start, 1e9);
  EXPECT_EQ(stop, 2e9);
  // With three frequencies stored and numPoints at 3 the reported count is 2, so callers must not
  // take it for the number of frequencies.
  EXPECT_EQ(count, 2);
  EXPECT_EQ(VNA_Calibration_GetFrequencyInfo(cal, &start, nullptr, &count), errorParameter);
}

TEST_F(VnaCalibrationExports, CalKitRecordGoesInAndOutWhole) {
  VNA_CalibrationHandle cal = nullptr;
  ASSERT_EQ(VNA_CreateCalibration(&cal), noError);
  VNA_CalKitData kit{};
  // Each of the 14 values is different, from 0.5 to 13.5, so swapped or shifted entries would
  // show.
  for (int i = 0; i < 14; ++i) kit.kit[i] = i + 0.5;
  kit.opaqueValue[7] = 0xA5;
  // Marks the last byte of the block, which a copy that stops short would lose.
  kit.opaqueBlock[1023] = 0x5A;
  ASSERT_EQ(VNA_Calibration_SetCalKitData(cal, &kit), noError);
  VNA_CalKitData back{};
  ASSERT_EQ(VNA_Calibration_GetCalKitData(cal, &back), noError);
  EXPECT_EQ(std::memcmp(&kit, &back, sizeof kit), 0);
}

TEST_F(VnaCalibrationExports, ArgumentChecksComeBeforeTheConnection) {
  VNA_CalibrationHandle cal = nullptr;
  ASSERT_EQ(VNA_CreateCalibration(&cal), noError);
  VNA_Settings settings{};
  VNA_CalKitData kit{};
  // The last argument is rejected at 0 and at 4, on either side of the accepted 1 used elsewhere.
  EXPECT_EQ(VNA_InitializeCalibration(cal, &settings, &kit, 0), errorParameter);
  EXPECT_EQ(VNA_InitializeCalibration(cal, &settings, &kit, 4), errorParameter);
  EXPECT_EQ(VNA_InitializeCalibration(cal, nullptr, &kit, 1), errorParameter);
  ASSERT_EQ(DEVICE_Disconnect(), noError);
  int context = 0;
  // Without a connection a bad standard number must still give the parameter error. Only arguments
  // that pass get as far as the connection error.
  EXPECT_EQ(VNA_CalibrateStandard(&context, 3), errorParameter);
  EXPECT_EQ(VNA_CalibrateStandard(nullptr, 0), errorParameter);
  EXPECT_EQ(VNA_CalibrateStandard(&context, 0), errorNotConnected) << "then the connection check";
  EXPECT_EQ(VNA_InitializeMeasurement(nullptr, nullptr, nullptr), errorParameter);
  double limit = 0.0;
  EXPECT_EQ(VNA_GetCalDeltaTempLimit(&limit), errorNotConnected);
}

TEST_F(VnaCalibrationExports, LimitsAndFactoryCalibrationWithoutItsFile) {
  double limit = 0.0;
  ASSERT_EQ(VNA_GetCalDeltaTempLimit(&limit), noError);
  EXPECT_EQ(limit, 5.0);
  char text[100] = {};
  EXPECT_EQ(VNA_FactoryCalibration_GetDateTime(0, text), errorParameter);
  EXPECT_EQ(VNA_FactoryCalibration_GetDateTime(0, nullptr), errorParameter);
  bool exists = true;
  ASSERT_EQ(VNA_FactoryCalibration_Exists(0, &exists), noError);
  EXPECT_FALSE(exists);
  EXPECT_EQ(VNA_FactoryCalibration_Exists(0, nullptr), errorParameter);
}

TEST_F(VnaCalibrationExports, ReadingAMissingFileGivesItsFailureAndNoHandle) {
  // Any non-null value that is no registered handle will do. The failed read must overwrite it
  // with null and must not try to delete it.
  VNA_CalibrationHandle cal = reinterpret_cast<VNA_CalibrationHandle>(this);
  EXPECT_EQ(VNA_ReadCalibration(&cal, "/nonexistent/dir/cal.bin"), VNACalibration::kOpeningFile);
  EXPECT_EQ(cal, nullptr);
}

TEST_F(VnaCalibrationExports, WriteAndReadBackThroughAFile) {
  VNA_CalibrationHandle cal = nullptr;
  ASSERT_EQ(VNA_CreateCalibration(&cal), noError);
  ASSERT_EQ(VNA_Calibration_SetUser(cal, "bench"), noError);
  // A file holds at least one standard over at least one frequency.
  VNACalibration& record = Record(cal);
  record.srcPowerLevelId = 1;
  record.body.freqs.Resize(2);
  record.body.freqs[0] = 1e9;
  record.body.freqs[1] = 2e9;
  const double re[] = {0.9, 0.8};
  const double im[] = {0.1, -0.1};
  // One row by two columns matches the single standard and the two frequencies. The sizes have to
  // agree for the record to be written and read back.
  record.body.measRe.Import(re, 1, 2);
  record.body.measIm.Import(im, 1, 2);
  record.body.standards = {0};
  const std::string path = ::testing::TempDir() + "tgvna_cal.bin";
  ASSERT_EQ(VNA_WriteCalibration(cal, path.c_str()), noError);
  // Reading makes a second registered record and leaves the first untouched, so the values checked
  // below come from the file.
  VNA_CalibrationHandle back = nullptr;
  ASSERT_EQ(VNA_ReadCalibration(&back, path.c_str()), noError);
  ASSERT_TRUE(Registered(back));
  char text[100] = {};
  ASSERT_EQ(VNA_Calibration_GetUser(back, text), noError);
  EXPECT_EQ(std::string(text), "bench");
  int level = -1;
  ASSERT_EQ(VNA_Calibration_GetSourcePowerLevel(back, &level), noError);
  EXPECT_EQ(level, 1);
}

}  // namespace
}  // namespace VYX_API::test
