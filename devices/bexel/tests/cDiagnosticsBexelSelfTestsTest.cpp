// The self tests 0 to 10 of the Bexel/Cazmir series over stand-in chips, a
// stand-in sample source and the recording RF control: each passes on a
// healthy set and fails with its line on its fault; the data-path scan's
// edge cases; and what every test puts back, also when it fails midway.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "api/consumers/IQConsumerInterface.h"
#include "api/hardware/RegisterMapWords.h"
#include "api/hardware/iADC.h"
#include "api/hardware/iDAC.h"
#include "api/hardware/iLO.h"
#include "api/hardware/iTempSense.h"
#include "api/manager/ConsumerSharedState.h"
#include "api/tests/support/FakeCalibration.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeRFControl.h"
#include "api/tests/support/FakeUSBController.h"
#include "api/tests/support/RecordingConsumer.h"
#include "devices/bexel/calibration/cDiagnosticsBexel.h"
#include "devices/bexel/hw/cControlRegistersBexel.h"
#include "devices/bexel/tests/CalibTableFixture.h"
#include "sigcore/infra/VecReal32.h"

namespace VYXBexel_API::test {
namespace {

using VYX_API::noError;
using VYX_API::test::FakeCalibration;
using VYX_API::test::FakeDataManager;
using VYX_API::test::FakeHW;
using VYX_API::test::FakeRFControl;
using VYX_API::test::FakeUSBController;
using VYX_API::test::RecordingConsumer;

// The RF control with a test register whose read-back can flip one bit.
class SelfTestRF : public FakeRFControl {
 public:
  // Bits set here are inverted in each read-back. With 0x0010 a written 0x0001 comes back as
  // 0x0011, the pair test 0 has to log; zero leaves the base class's value as it is.
  std::uint32_t flipBits = 0;
  std::uint32_t ReadTestRegister() override { return FakeRFControl::ReadTestRegister() ^ flipBits; }
};

// The IF converter: registers with read-back, the test pattern, and a
// register 4 that can refuse writes.
class SelfTestIFADC : public VYX_API::iADC {
 public:
  // Register 4 starts at 0x35, whose bitwise complement is 0xCA. Test 4 writes that complement,
  // and ExpectPutBack wants 0x35 in the register again afterwards.
  std::map<std::uint8_t, std::uint8_t> registers{{4, 0x35}};
  bool refuseRegister4 = false;
  std::vector<unsigned> patterns;
  std::vector<std::pair<std::uint8_t, std::uint8_t>> writes;
  void WriteRegister(std::uint8_t reg, std::uint8_t value) override {
    // The write is noted before the refusal is looked at, so a refused write still shows in the
    // list although the register keeps its value. The test of the put-back after a refusal relies
    // on this.
    writes.emplace_back(reg, value);
    if (reg == 4 && refuseRegister4) return;
    registers[reg] = value;
  }
  // Indexing the map creates a register nobody has written and returns 0 for it, so a read is
  // never out of range.
  std::uint8_t ReadRegister(std::uint8_t reg) override { return registers[reg]; }
  bool SetTestPattern(unsigned pattern) override {
    patterns.push_back(pattern);
    return true;
  }
  // With no pattern selected yet this gives 0, the same value ExpectPutBack wants after a test, so
  // tests that leave the pattern alone pass that check too.
  unsigned Pattern() const { return patterns.empty() ? 0u : patterns.back(); }
};

// A monitor converter whose channels read what a function gives.
class SelfTestMonitor : public VYX_API::iADC {
 public:
  std::function<double(int)> volts = [](int) { return 0.0; };
  double ReadVoltage(int channel) override { return volts(channel); }
};

// Channel n reads 40.6 + n degrees, so channel 3 gives 43.6. A channel listed in failing returns
// false and leaves the caller's value unwritten.
class SelfTestTempSensor : public VYX_API::iTempSense {
 public:
  std::set<unsigned> failing;
  bool ReadChannelTemperature(unsigned channel, double* degC) override {
    if (failing.count(channel) != 0) return false;
    *degC = 40.6 + channel;
    return true;
  }
};

class SelfTestDAC : public VYX_API::iDAC {
 public:
  // Mid-scale code at the start, and the code ExpectPutBack looks for. The list below keeps the
  // codes in the order they were set, which shows both the step and the return.
  unsigned value = 0x800;
  std::vector<unsigned> set;
  void SetValue(unsigned code, unsigned) override {
    value = code;
    set.push_back(code);
  }
  unsigned GetValue() override { return value; }
};

// A synthesizer that records its tunes and answers the false-lock set-up.
class SelfTestLO : public VYX_API::iLO {
 public:
  // When false, SetupFalseLockTest declines and the lock state stays as it was, so the caller has
  // to make the synthesizer lose lock another way, by switching it off. When true, the lock
  // functions of the fixture report unlocked until EndFalseLockTest.
  bool acceptsFalseLockTest = false;
  int falseLockSetups = 0, falseLockEnds = 0, initializations = 0;
  bool inFalseLockTest = false;
  std::vector<double> tuned;
  void Initialize(VYX_API::CalibrationBase* calibration) override {
    // Counted before the base class does its own work. The false-lock test uses the count to tell
    // that a synthesizer was set up anew after being switched off.
    ++initializations;
    iLO::Initialize(calibration);
  }
  // Both overloads add to one list, so a test sees the tuned frequencies in order whichever of the
  // two the diagnostics call.
  void SetLOFreq(double f, double, bool) override { tuned.push_back(f); }
  void SetLOFreq(double f) override { tuned.push_back(f); }
  // The sweep test finds this same 1500 again in scratch-pad word 204, which proves that the wait
  // time comes from the synthesizer and is not a constant of the diagnostics.
  std::uint16_t GetLockWaitTime() override { return 1500; }
  bool SetupFalseLockTest() override {
    ++falseLockSetups;
    inFalseLockTest = acceptsFalseLockTest;
    return acceptsFalseLockTest;
  }
  void EndFalseLockTest() override {
    ++falseLockEnds;
    inFalseLockTest = false;
  }
};

// The hardware model with the TG enable and lock check.
class SelfTestHW : public FakeHW {
 public:
  using FakeHW::FakeHW;
  bool tgOn = false;
  std::vector<bool> tgEnables;
  std::function<bool(double)> tgLockedAt = [](double) { return true; };
  SelfTestLO* tgLO = nullptr;
  ReturnStatus SetTgEnable(bool on) override {
    tgOn = on;
    tgEnables.push_back(on);
    return noError;
  }
  // The lock is judged at the last tuned frequency only. Without a synthesizer, or before the
  // first tune, the answer is unlocked; the call itself succeeds either way.
  ReturnStatus CheckTgLockStatus(bool* locked, std::int32_t) override {
    *locked = tgLO != nullptr && !tgLO->tuned.empty() && tgLockedAt(tgLO->tuned.back());
    return noError;
  }
};

// Raw converter words of each capture, from a function of the sample count.
class SelfTestSamples : public VYX_API::IQConsumerInterface {
 public:
  std::function<std::vector<std::uint16_t>(std::int32_t)> words;
  // With no function set, the capture is all zeros. A function that is set must return at least
  // count words, because the loop below indexes that many without a check.
  ReturnStatus GetADCSamples(DSPL::VecReal32& out, std::int32_t count, float scale, std::uint64_t*) override {
    const std::vector<std::uint16_t> w = words ? words(count) : std::vector<std::uint16_t>(count, 0);
    out.Resize(count);
    // The word is taken as a signed 16-bit number before scaling: 0xAAA8 becomes -21848 and 0x5554
    // becomes 21844. Going from unsigned straight to float would give 43688 for the first.
    for (std::int32_t i = 0; i < count; ++i) out[i] = scale * static_cast<float>(static_cast<std::int16_t>(w[i]));
    return noError;
  }
};

// Keeps the last state of the descriptor check and passes the call on, so the recording of the
// base class still works. ExpectPutBack needs the state and not the list of calls.
class SelfTestFrames : public RecordingConsumer {
 public:
  using RecordingConsumer::RecordingConsumer;
  bool descriptorCheck = true;
  void SetDescriptorCheck(bool enabled) override {
    descriptorCheck = enabled;
    RecordingConsumer::SetDescriptorCheck(enabled);
  }
};

// Each word is one more than the word before, modulo 65536. Starting at 0xFF00, word 255 is 0xFFFF
// and word 256 is 0x0000, so even a short capture crosses the wrap and a scan that does not allow
// for it would count an error there.
std::vector<std::uint16_t> SelfTestIncrementing(std::int32_t count, std::uint16_t first = 0xFF00) {
  std::vector<std::uint16_t> w(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) w[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(first + i);
  return w;
}

// The members are public because the fault functions in the case table are plain lambdas outside
// the class and reach into the fixture to break one part of it.
class DiagnosticsBexelSelfTests : public VYX_API::test::CalibTableFixture {
 public:
  void SetUp() override {
    CalibTableFixture::SetUp();
    manager.usbController = &usb;
    manager.calibration = &calibration;
    manager.hw = &hw;
    hw.tgLO = &tgLO;
    rf.pcbRevision = 6;
    rf.loArchitecture = 1;
    rf.controlRegisters = &map;
    rf.ifADC = &ifADC;
    rf.monitorADC[0] = &monitor1;
    rf.monitorADC[1] = &monitor2;
    rf.tempSensor = &sensor;
    rf.refOscDAC = &dac;
    rf.lo1 = &lo1;
    rf.lo1ClockSynth = &lo1Clock;
    rf.lo1Pll = &lo1Pll;
    rf.lo2 = &lo2;
    rf.tgLO = &tgLO;
    rf.tgPresent = true;
    // Known starting values for the three switches. ExpectPutBack reads them with a fallback of
    // -1.0, so a value that was lost cannot pass for one that was put back.
    rf.PresetAccessor("SetDataInv", 1.0);
    rf.PresetAccessor("SetLO1SynthEnable", 1.0);
    rf.PresetAccessor("SetLO2Enable", 1.0);
    // Healthy: the supply at 3.3 V, the tune voltage rising 1 mV a code,
    // the synthesizers locked while switched on and not set up to fail.
    monitor1.volts = [](int channel) { return channel == 9 ? 3.3 : 0.0; };
    // The voltage is worked out from the DAC code at the moment of reading. Stepping from 0x800
    // (2048) to 4095 moves 2047 codes, at 1 mV each 2.047 V, the difference in test 6's pass text.
    monitor2.volts = [this](int channel) { return channel == 3 ? dac.value * tuneVoltsPerCode : 0.0; };
    rf.refClkLocked = [] { return true; };
    rf.lo1Locked = [this] { return rf.AccessorValue("SetLO1SynthEnable", 1.0) != 0.0 && !lo1.inFalseLockTest; };
    rf.lo2Locked = [this] { return rf.AccessorValue("SetLO2Enable", 1.0) != 0.0 && !lo2.inFalseLockTest; };
    rf.tgLocked = [this] { return hw.tgOn; };
    // The capture follows the pattern selected in the converter at that moment: pattern 5 gives
    // the two checkerboard words in turn, with 0xAAA8 on even positions, and any other pattern
    // gives the incrementing words.
    samples.words = [this](std::int32_t count) {
      if (ifADC.Pattern() == 5) {
        std::vector<std::uint16_t> w(static_cast<std::size_t>(count));
        for (std::int32_t i = 0; i < count; ++i) w[static_cast<std::size_t>(i)] = i % 2 == 0 ? 0xAAA8 : 0x5554;
        return w;
      }
      return SelfTestIncrementing(count);
    };
    // Built last, since the limit defaults depend on the board revision and LO architecture set
    // above.
    diag = std::make_unique<cDiagnosticsBexel>(manager, rf, samples, frames);
    // Limit 2 is the sweep step. At 100 MHz the TG sweep from 3.7 to 7.5 GHz takes 39 points,
    // where the default step of 1 MHz would take 3801.
    for (const int id : {8, 10}) diag->EST_SetTestLimit(id, 2, 1e8);
  }
  void TearDown() override {
    // The diagnostics go first, while the parts they refer to and the base fixture's set-up are
    // still there.
    diag.reset();
    CalibTableFixture::TearDown();
  }
  // Runs a test: its status and the text of its result.
  std::pair<int, std::string> Run(int testId) {
    // No test answers -1, so a result that was never written stands out in the comparison.
    int result = -1;
    diag->EST_RunTest(testId, &result);
    int status = -1;
    char text[300] = {};
    diag->EST_QueryStatus(testId, &status, text);
    // The status returned by the run and the one stored for later queries must agree. Every call
    // of Run checks this, and the text comes from the stored result.
    EXPECT_EQ(status, result);
    return {result, text};
  }
  // What every test leaves behind.
  void ExpectPutBack(const char* after) {
    SCOPED_TRACE(after);
    const VYX_API::FieldDescriptor field = map.Field(VYX_API::RegisterMapWords::kIncrementingDataField);
    // Only the incrementing-data bits of register 0x41 must be clear; the other bits of that
    // register are not looked at.
    EXPECT_EQ(rf.registers[0x41] & field.Mask(), 0u);
    EXPECT_EQ(ifADC.Pattern(), 0u);
    EXPECT_TRUE(frames.descriptorCheck);
    EXPECT_EQ(rf.AccessorValue("SetDataInv", -1.0), 1.0);
    EXPECT_EQ(dac.value, 0x800u);
    EXPECT_EQ(rf.AccessorValue("SetLO1SynthEnable", -1.0), 1.0);
    EXPECT_EQ(rf.AccessorValue("SetLO2Enable", -1.0), 1.0);
    EXPECT_FALSE(hw.tgOn);
    EXPECT_EQ(ifADC.registers[4], 0x35);
    EXPECT_FALSE(rf.TransactionOpen());
  }

  FakeDataManager manager;
  SelfTestRF rf;
  FakeUSBController usb;
  SelfTestHW hw{manager, &rf};
  SelfTestSamples samples;
  VYX_API::ConsumerSharedState shared;
  SelfTestFrames frames{&shared};
  // Members are built in the order of their declaration. The calibration takes the five parts
  // above by reference and the frames take the shared state, so those have to come first.
  FakeCalibration calibration{manager, rf, hw, usb, samples};
  cControlRegistersBexel map;
  SelfTestIFADC ifADC;
  SelfTestMonitor monitor1, monitor2;
  SelfTestTempSensor sensor;
  SelfTestDAC dac;
  SelfTestLO lo1, lo1Clock, lo1Pll, lo2, tgLO;
  // Read by the monitor function on each call, so a fault can flatten the tuning curve after SetUp
  // has run.
  double tuneVoltsPerCode = 1e-3;
  std::unique_ptr<cDiagnosticsBexel> diag;
};

struct SelfTestCase {
  int id;
  const char* pass;
  const char* fault;
  // Applied after the healthy run on the same fixture and the same diagnostics object, so it must
  // change only what makes its own test fail.
  std::function<void(DiagnosticsBexelSelfTests&)> inject;
  const char* failure;    // the result text on the fault
  const char* errorLine;  // a report line the fault logs (empty: none)
};

// GoogleTest finds this by its name and uses it to print the parameter; otherwise a failing case
// would be shown as raw bytes.
void PrintTo(const SelfTestCase& c, std::ostream* os) { *os << "test " << c.id << ", " << c.fault; }

class DiagnosticsBexelSelfTestFaults : public DiagnosticsBexelSelfTests,
                                       public ::testing::WithParamInterface<SelfTestCase> {};

TEST_P(DiagnosticsBexelSelfTestFaults, PassesHealthyAndFailsWithItsLineOnItsFault) {
  const SelfTestCase& c = GetParam();
  EXPECT_EQ(Run(c.id), std::make_pair(0, std::string(c.pass)));
  ExpectPutBack("healthy");

  SCOPED_TRACE(c.fault);
  c.inject(*this);
  // The log is emptied between the two runs, so the error line found below can only come from the
  // faulty one.
  VYX_API::GLOGGER().resetLog();
  EXPECT_EQ(Run(c.id), std::make_pair(1, std::string(c.failure)));
  if (*c.errorLine != '\0') {
    EXPECT_NE(Log().find(c.errorLine), std::string::npos) << c.errorLine;
  }
  ExpectPutBack("failed");
}

// Both texts are compared whole, so any change of wording or number format shows here. In test 6
// the fault leaves 1 microvolt a code: 2047 codes make 0.002047 V, printed as 0.002 V and below
// the limit of 0.1 V.
const SelfTestCase kSelfTestCases[] = {
      {0, "PASS. 34 successful reads, 0 failures.", "bit 4 of the read-back flipped",
       [](DiagnosticsBexelSelfTests& t) { t.rf.flipBits = 0x0010; }, "FAIL. 0 successful reads, 34 failures.", "Wrote 0x0001, Read 0x0011"},
      {1, "PASS. Vdd = 3.300000.", "supply low", [](DiagnosticsBexelSelfTests& t) { t.monitor1.volts = [](int) { return 3.0; }; },
       "FAIL. Vdd = 3.000000.", ""},
      {2, "PASS. Local Temp = 41 degC.", "remote 3 unreadable", [](DiagnosticsBexelSelfTests& t) { t.sensor.failing = {3}; },
       "FAIL. Failed to read sensor(s).", "Failed to read remote temperature 3"},
      {3, "PASS. 100 frames, no errors.", "no data", [](DiagnosticsBexelSelfTests& t) { t.manager.dataReady = false; },
       "FAIL. 100 frames, no errors.", ""},
      {4, "PASS. Wrote 0xCA, read 0xCA.", "register 4 refuses writes", [](DiagnosticsBexelSelfTests& t) { t.ifADC.refuseRegister4 = true; },
       "FAIL. Wrote 0xCA, read 0x35.", "Reg: 0x4,  Write: 0xca, Read: 0x35   READBACK MISMATCH"},
      {5, "PASS. adcData[0],adcData[1] = 0xAAA8,0x5554", "no data", [](DiagnosticsBexelSelfTests& t) { t.manager.dataReady = false; },
       "FAIL. Timeout waiting for data", ""},
      {6, "PASS. Reference lock: 1, Tune voltage difference: 2.047 V.", "tune voltage barely moves",
       [](DiagnosticsBexelSelfTests& t) { t.tuneVoltsPerCode = 1e-6; }, "FAIL. Reference lock: 1, Tune voltage difference: 0.002 V.", ""},
      {7, "PASS. LO1 Clock POST: Locked to all frequencies.", "the instrument's lock wait times out",
       [](DiagnosticsBexelSelfTests& t) {
         t.rf.lastLockWaitResult = false;
         // The mask returned by the failed wait is what the error line prints as lockRegister.
         t.rf.lastLockWaitMask = 0x400;
       },
       "FAIL. LO1 Clock POST: One or more frequencies failed to lock.",
       "LO1 Clock failed to lock to 98.000 MHz, lockRegister=0x400"},
      {8, "PASS. LO1 POST: Locked between 4620 MHz and 8760 MHz.", "LO1 unlocked at 4720 MHz",
       [](DiagnosticsBexelSelfTests& t) {
         // The first answer locks 4620 MHz. The six unlocked answers after it count together as
         // one failed frequency, 4720 MHz, which is why the text says 1 and not 6.
         t.hw.lo1LockAnswers = {true, false, false, false, false, false, false};
       },
       "FAIL. LO1 POST: Failed 1 times between 4620 MHz and 8760 MHz.", "LO1 POST: Failed to lock LO1 to 4720 MHz"},
      {9, "PASS. LO2 POST: Locked to all frequencies.", "LO2 never locks",
       [](DiagnosticsBexelSelfTests& t) { t.rf.lo2Locked = [] { return false; }; },
       "FAIL. LO2 POST: One or more frequencies failed to lock.", "LO2 POST: Failed to lock LO2 to 1120 MHz"},
      {10, "PASS. TGLO POST: Locked between 3700 MHz and 7500 MHz.", "TG unlocked at 4100 MHz",
       [](DiagnosticsBexelSelfTests& t) { t.hw.tgLockedAt = [](double f) { return f != 4.1e9; }; },
       "FAIL. TGLO POST: Failed 1 times between 3700 MHz and 7500 MHz.", "TGLO POST: Lock Failure at 4100 MHz"},
};

INSTANTIATE_TEST_SUITE_P(Tests0To10, DiagnosticsBexelSelfTestFaults, ::testing::ValuesIn(kSelfTestCases));


// ------------------------------------------------------------ data-path scan

TEST_F(DiagnosticsBexelSelfTests, DataPathScanCountsAndShowsItsErrors) {
  constexpr std::int32_t kFrame = cDiagnosticsBexel::kFrameSamples;
  // Each fault must count once. After the corrupted word 5000 the next word, 0x1289, fits the old
  // sequence and is no second error; after the gap the words run on from the new value. The
  // expected words follow from the start at 0xFF00: 0xFF00 + 5000 wraps to 0x1288.
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint16_t>&)> corrupt;
    const char* result;
    std::vector<std::string> errorLines;
  } cases[] = {
      {"only the last word wrong",
       [](std::vector<std::uint16_t>& w) { w.back() = 0x1234; },
       "FAIL. 100 frames, 1 error(s), 0 on frame boundaries.",
       {"Error.  Frame:  99    Samp#: 8177    Data: 0x7986, [0x1234], END      Expected: [0x7987]    FX3 Frame "
        "buffer (0-11):  3"}},
      {"one corrupted word",
       [](std::vector<std::uint16_t>& w) { w[5000] ^= 0x0100; },
       "FAIL. 100 frames, 1 error(s), 0 on frame boundaries.",
       {"Error.  Frame:   0    Samp#: 5000    Data: 0x1287, [0x1388], 0x1289    Expected: [0x1288]    FX3 Frame "
        "buffer (0-11):  0"}},
      {"a gap at a frame boundary",
       [](std::vector<std::uint16_t>& w) {
         // Every word from frame 2 on is moved up by 5, as if five samples had been lost there:
         // 0x3ee4 becomes 0x3ee9, and from there the steps are 1 again.
         for (std::size_t i = 2 * kFrame; i < w.size(); ++i) w[i] = static_cast<std::uint16_t>(w[i] + 5);
       },
       "FAIL. 100 frames, 1 error(s), 1 on frame boundaries.",
       {"Error.  Frame:   2    Samp#:    0    Data: 0x3ee3, [0x3ee9], 0x3eea    Expected: [0x3ee4]    FX3 Frame "
        "buffer (0-11):  2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    samples.words = [&c](std::int32_t count) {
      std::vector<std::uint16_t> w = SelfTestIncrementing(count);
      // Only the full capture of 100 frames is corrupted. Shorter captures stay whole, and they
      // might not even hold the positions the fault writes to.
      if (count == 100 * kFrame) c.corrupt(w);
      return w;
    };
    VYX_API::GLOGGER().resetLog();
    EXPECT_EQ(Run(3), std::make_pair(1, std::string(c.result)));
    const std::string log = Log();
    std::size_t lines = 0;
    for (std::size_t at = log.find("Error.  Frame:"); at != std::string::npos; at = log.find("Error.  Frame:", at + 1)) {
      ++lines;
    }
    // An exact count, so an extra error line fails the case as surely as a lacking one.
    EXPECT_EQ(lines, c.errorLines.size()) << log;
    for (const std::string& line : c.errorLines) EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    ExpectPutBack(c.what);
  }
  // The field was set for the capture and cleared after it, in the capture-control register.
  const VYX_API::FieldDescriptor field = map.Field(VYX_API::RegisterMapWords::kIncrementingDataField);
  std::vector<unsigned> values;
  for (const auto& w : rf.fieldWrites) {
    if (w.reg == 0x41 && w.field.lsb == field.lsb && w.field.width == 1) values.push_back(w.value);
  }
  // One pair of set and clear for each of the three cases, in order. All three runs fail, so the
  // field is shown to be cleared after a failure as well.
  EXPECT_EQ(values, (std::vector<unsigned>{1, 0, 1, 0, 1, 0}));
  EXPECT_EQ(field.lsb, 13);
}

// ------------------------------------------------------------ edge cases

TEST_F(DiagnosticsBexelSelfTests, ConverterRefusingTheComplementStillGetsItsValueBack) {
  ifADC.refuseRegister4 = true;
  ifADC.registers[4] = 0x35;
  EXPECT_EQ(Run(4).first, 1);
  // Exactly two writes: the complement, which is refused, and then the original value. The second
  // is made although the register never changed.
  ASSERT_EQ(ifADC.writes.size(), 2u);
  EXPECT_EQ(ifADC.writes[0], std::make_pair(std::uint8_t{4}, std::uint8_t{0xCA}));
  EXPECT_EQ(ifADC.writes[1], std::make_pair(std::uint8_t{4}, std::uint8_t{0x35}));
  EXPECT_NE(Log().find("Writing original value: 0x35"), std::string::npos);
  EXPECT_NE(Log().find("Read back original value: 0x35"), std::string::npos);
}

TEST_F(DiagnosticsBexelSelfTests, CapturesThatDoNotArriveFailTheDataTestsAfterStop) {
  manager.dataReady = false;
  for (const int id : {3, 5}) {
    manager.calls.clear();
    EXPECT_EQ(Run(id).first, 1) << id;
    EXPECT_EQ(manager.waitTimeoutMs, 5000);
    // Every run (the flushes included) is stopped, and nothing is read.
    EXPECT_EQ(manager.CallCount("Stop"), manager.CallCount("Run")) << id;
    // Without this, zero runs and zero stops would satisfy the comparison above.
    EXPECT_GE(manager.CallCount("Stop"), 1u);
    ExpectPutBack(id == 3 ? "data path" : "checkerboard");
  }
}

TEST_F(DiagnosticsBexelSelfTests, ArchitectureTwoTunesOneLO2FrequencyAndSkipsTheLO1Clock) {
  rf.loArchitecture = 2;
  // The limits were filled for architecture 1 when the object was built, and the change of
  // architecture does not refill them by itself.
  diag->EST_SetAllDefaultLimits();
  EXPECT_EQ(Run(9), std::make_pair(0, std::string("PASS. LO2 POST: Locked to all frequencies.")));
  EXPECT_EQ(lo2.tuned, std::vector<double>{1.12e9});
  EXPECT_EQ(Run(7),
            std::make_pair(0, std::string("PASS. LO1 Clock POST: Test not applicable for this version of HW.")));
  EXPECT_TRUE(lo1Clock.tuned.empty());

  rf.loArchitecture = 1;
  lo2.tuned.clear();
  EXPECT_EQ(Run(9).first, 0);
  // Architecture 1 goes through its two frequencies twice in turn, so each is reached from the
  // other one.
  EXPECT_EQ(lo2.tuned, (std::vector<double>{1.12e9, 4.48e9, 1.12e9, 4.48e9}));
}

TEST_F(DiagnosticsBexelSelfTests, FalseLockEndsTheSweepWithItsLine) {
  struct Case {
    const char* what;
    bool accepts;  // the synthesizer takes the false-lock set-up
  } cases[] = {{"set up to fail", true}, {"switched off", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both ways of making lock impossible are covered. A synthesizer that accepts the set-up has
    // it ended afterwards; one that declines is switched off and has to be brought back.
    lo1.acceptsFalseLockTest = c.accepts;
    lo2.acceptsFalseLockTest = c.accepts;
    lo1.tuned.clear();
    manager.lo1OnlyFrequencies.clear();
    diag->EST_SetTestLimit(8, 3, 1.0);
    // This replaces the fixture's function, which would report unlocked when the synthesizer is
    // off or set up to fail. A lock reported in that state shows that the lock signal cannot be
    // believed.
    rf.lo1Locked = [] { return true; };  // locks whatever it is set to: a false lock
    rf.lo2Locked = [] { return true; };
    VYX_API::GLOGGER().resetLog();
    EXPECT_EQ(Run(8), std::make_pair(1, std::string("FAIL. LO1 POST: Failed 0 times between 4620 MHz and 8760 MHz.")));
    EXPECT_NE(Log().find("LO1 POST: False lock of LO1 detected. Aborting test..."), std::string::npos);
    EXPECT_TRUE(manager.lo1OnlyFrequencies.empty()) << "the sweep is skipped";
    EXPECT_EQ(Run(9), std::make_pair(1, std::string("FAIL. LO2 POST: One or more frequencies failed to lock.")));
    EXPECT_NE(Log().find("LO2 POST: False lock detected."), std::string::npos);
    // Never cleared in this loop, so it shows for both cases that LO2 was not tuned after the
    // false lock.
    EXPECT_TRUE(lo2.tuned.empty());
    EXPECT_EQ(lo1.falseLockEnds, c.accepts ? 1 : 0);
    EXPECT_EQ(lo1.initializations, c.accepts ? 0 : 1) << "switched on again and set up anew";
    EXPECT_EQ(lo1Pll.initializations, c.accepts ? 0 : 1);
    ExpectPutBack(c.what);
    // The counters add up over the object's life and are zeroed so that the second case can expect
    // exact values too.
    lo1.falseLockEnds = lo1.initializations = lo1Pll.initializations = 0;
  }
}

TEST_F(DiagnosticsBexelSelfTests, SweepTunesWithTheInstrumentsLockWaitInOneTransaction) {
  rf.transactions.clear();
  // With the lower limit at 4.62 GHz and a step of 100 MHz, the points are 4.62, 4.72 and 4.82
  // GHz; the upper limit itself is included.
  diag->EST_SetTestLimit(8, 1, 4.82e9);  // three points
  EXPECT_EQ(Run(8).first, 0);
  EXPECT_EQ(manager.lo1OnlyFrequencies, (std::vector<double>{4.62e9, 4.72e9, 4.82e9}));
  // The lock-wait words after the tune: LO1's wait time, then the LO1 and LO1-clock lock fields.
  const std::uint16_t mask = static_cast<std::uint16_t>(
      map.BitFieldMask(VYX_API::RegisterMapWords::kLO1LockedField) |
      map.BitFieldMask(VYX_API::RegisterMapWords::kLO1ClockLockedField));
  EXPECT_EQ(rf.ScratchPadU16(204), 1500);
  EXPECT_EQ(rf.ScratchPadU16(206), mask);
  // Pins the two lock fields to bits 10 and 1, so a change in the register map shows here even
  // though the comparison above would still hold.
  EXPECT_EQ(mask, 0x0402);

  // The TG: its own field, the 20 ms time-out word, and the generator off afterwards.
  EXPECT_EQ(Run(10).first, 0);
  // The word counts microseconds: 20 ms is 20000.
  EXPECT_EQ(rf.ScratchPadU16(205), 20000);
  EXPECT_EQ(rf.ScratchPadU16(206), map.BitFieldMask(VYX_API::RegisterMapWords::kTGLockedField));
  // From 3700 to 7500 MHz in steps of 100 MHz makes 38 steps and so 39 points, both ends included.
  EXPECT_EQ(tgLO.tuned.size(), 39u);
  EXPECT_EQ(tgLO.tuned.front(), 3.7e9);
  EXPECT_EQ(tgLO.tuned.back(), 7.5e9);
  EXPECT_EQ(hw.tgEnables.back(), false);

  rf.tgPresent = false;
  // Status 2 means not applicable, so a set without the generator neither passes nor fails.
  EXPECT_EQ(Run(10), std::make_pair(2, std::string("TGLO POST: TG not installed.")));
}

TEST_F(DiagnosticsBexelSelfTests, ReferenceTuningByLockOnlyWhenTheRiseIsNotPositive) {
  // Limit 1 is the least rise of the tune voltage. At zero or below there is nothing to measure,
  // and the lock alone decides.
  diag->EST_SetTestLimit(6, 1, 0.0);
  rf.refClkLocked = [] { return false; };
  EXPECT_EQ(Run(6), std::make_pair(1, std::string("FAIL. Reference lock: 0")));
  EXPECT_TRUE(dac.set.empty()) << "the DAC is not stepped";
  rf.refClkLocked = [] { return true; };
  EXPECT_EQ(Run(6), std::make_pair(0, std::string("PASS. Reference lock: 1")));

  // Stepped, the reference unlocked there: a fail, the DAC put back.
  diag->EST_SetTestLimit(6, 1, 0.1);
  // Locked at the starting code and unlocked at any other. The rise of 2.047 V is well above the
  // limit of 0.1 V, so the lost lock alone makes the test fail.
  rf.refClkLocked = [this] { return dac.value == 0x800; };
  EXPECT_EQ(Run(6), std::make_pair(1, std::string("FAIL. Reference lock: 0, Tune voltage difference: 2.047 V.")));
  // The step to the top code and then the return to 0x800, which is made although the test failed.
  EXPECT_EQ(dac.set, (std::vector<unsigned>{4095, 0x800}));
}

}  // namespace
}  // namespace VYXBexel_API::test
