// The Bexel/Cazmir product object on the recording RF control: the golden
// sequences of the power-on defaults (board revisions, module types), the
// module power-ons, the safe state, the lock queries with their sticky flags,
// LO2 and the preamplifier, and the field forwards through the series map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "api/hardware/iADC.h"
#include "api/hardware/iLO.h"
#include "api/hardware/iTempSense.h"
#include "api/tests/support/FakeRFControl.h"
#include "devices/bexel/tests/JournalRFControl.h"
#include "devices/bexel/hw/RFControlBexel.h"
#include "devices/bexel/hw/cControlRegistersBexel.h"
#include "devices/common/RFControlProduct.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogBlockLayout.h"
#include "hostutil/LogMasks.h"

namespace {

using VYX_API::RFControlProduct;
using VYX_API::test::FakeRFControl;
using VYXBexel_API::test::Hex;
using VYXBexel_API::test::JournalRFControl;
using VYXBexel_API::RFControlBexel;

// Counts SetOutputMode calls. Initialisation calls it without leaving an entry in the journal, so
// this count is the only evidence the tests have of it.
class OutputModeADC : public VYX_API::iADC {
 public:
  void SetOutputMode() override { ++outputModeCalls; }
  int outputModeCalls = 0;
};

// Stands in for LO1, the LO1 clock synthesizer and LO2 alike. The lock queries treat a nonzero
// wait time as a request to test the sticky flags as well, so waitUs picks the branch, and a test
// may change it between two queries.
class WaitingLO : public VYX_API::iLO {
 public:
  explicit WaitingLO(std::uint16_t wait) : waitUs(wait) {}
  std::uint16_t GetLockWaitTime() override { return waitUs; }
  // Counts the call and still runs the base version, so the reprogramming that follows an LO2
  // enable can be asserted; it has no journal entry of its own.
  void Initialize(VYX_API::CalibrationBase* calibration) override {
    ++initializeCalls;
    iLO::Initialize(calibration);
  }
  std::uint16_t waitUs;
  int initializeCalls = 0;
};

// The notices the library showed while f ran: its message lines on standard
// error (the library keeps its own copy of the message hook).
template <class F>
std::vector<std::string> Notices(F f) {
  ::testing::internal::CaptureStderr();
  // f has to finish its output before it returns, because the capture ends right after it. It must
  // not capture standard error itself: googletest allows one such capture at a time, so calls to
  // Notices cannot be nested.
  f();
  std::istringstream err(::testing::internal::GetCapturedStderr());
  std::vector<std::string> lines;
  for (std::string line; std::getline(err, line);) {
    // A match at position 0 is a prefix test. Other text on standard error is dropped, so an empty
    // result means that no notice was shown, not that nothing was printed.
    if (line.rfind("Error: ", 0) == 0) lines.push_back(line);
  }
  return lines;
}

// Each test gets a fresh fixture. The product keeps working on rf, so rf is declared before it:
// members are built in declaration order and destroyed in reverse, and rf therefore exists for the
// whole life of the product.
class BexelProduct : public ::testing::Test {
 protected:
  // The product has already been constructed when this runs, so it must look up the map, the ADC
  // and the architecture through rf at call time. Tests rely on that when they swap these values
  // later. Architecture 1 is the default because it is the one whose LO1 clock lock is evaluated.
  void SetUp() override {
    rf.controlRegisters = &map;
    rf.ifADC = &adc;
    rf.loArchitecture = 1;
  }

  VYXBexel_API::cControlRegistersBexel map;
  JournalRFControl rf;
  OutputModeADC adc;
  // Reached only through the base, as RF control reaches it.
  std::unique_ptr<RFControlProduct> product = std::make_unique<RFControlBexel>(rf);
};

// The part every board shares before the board-specific steps.
const std::vector<std::string> kInitHead = {
    "{", "SetInputSwitchSelect 1", "SetBridgeSwitchSelect 1", "SetPRBSEnable 0", "SetNrmSourceEnable 0",
    "SetPreampEnable 0", "SetPreampSelect 0"};

// Joins the parts in order without a separator. kInitHead opens the sequence with "{" but nothing
// here closes it; callers pass "}" as the last part, which lets them place module steps between
// the common tail and the closing brace.
std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Builds the steps that follow the board-specific ones. The journals are compared whole, so the
// position of an optional step matters as much as its presence: the LO2 enable goes before the
// lock enables, the revision 7 step at the very end.
std::vector<std::string> InitTail(bool lo2, bool revision7) {
  std::vector<std::string> tail = {"SetIFAmpEnable 1", "SetIFAmp3Enable 1", "SetNarrowIFFilterInputSelectNarrow 0",
                                   "SetNarrowIFFilterOutputSelectWide 1"};
  // Of the revisions tried, 2 is the one that runs without this step; 3, 6 and 7 have it.
  if (lo2) tail.push_back("SetLO2Enable 1");
  for (const char* s : {"SetLO2LockEn 1", "SetLO1LockEn 1", "SetRefClkLockEn 1", "SetTGLockEn 0",
                        "SetLO1ClockLockEn 1", "SetHighIFEnable 1", "SetLowIFEnable 0",
                        "SetLO2HighFreqPowerEnable 1", "SetLO2LowFreqPowerEnable 0", "SetLO1SynthEnable 1",
                        "P 50000", "W 0x4032 0x20", "SetMFCHighBandPath 0", "SetInternalReferenceOut 0"}) {
    tail.push_back(s);
  }
  if (revision7) tail.push_back("SetNarrowTGLoopBWFilterEnable 0");
  return tail;
}

// Ends the power-on of both module kinds. It also follows a power-on that a supply fault cut
// short, so it is kept apart from the sequences that may stop early.
const std::vector<std::string> kModuleStartup = {"W 0x28 0x8000", "W 0x28 0x1280"};

// The order is part of the expectation. The supply faults are evaluated after the first line,
// 1059, and its 50000 pause, before 1060 is switched. The closing "S 230 1" is reached only when
// the whole sequence ran, so a faulted module is not recorded as powered.
const std::vector<std::string> k18GHzPowerOn = {
    "SetMFC10dBEnable 1,0", "W 0x280A 0x0", "W 0x2822 0x1F", "W 0x2820 0x0", "W 0x2828 0x0", "W 0x2826 0x0",
    "W 0x2824 0x0",         "L 1059 1",     "P 50000",       "L 1060 1",     "P 50000",      "L 1058 1",
    "P 100000",             "L 1006 1",     "L 1001 1",      "L 1002 1",     "P 1000",       "L 1005 1",
    "P 50000",              "L 1004 1",     "S 230 1"};

// The revisions sit around the points where the sequence changes: 2 against 3 for the LO2 enable,
// 3 against 6 for the amplifier steps, 6 against 7 for the TG filter step. One product object runs
// them all, which also shows that nothing from an earlier revision carries over.
TEST_F(BexelProduct, InitializeProductOnBoardRevisions) {
  struct Case {
    std::uint8_t revision;
    std::vector<std::string> expected;
  };
  const std::vector<std::string> oldBoard = {"SetMEAmpEnable 0", "SetMEAmpSelect 1"};
  const std::vector<std::string> newBoard = {"SetTGCrossover 0", "SetMEAmpEnable 1", "SetHBAmpEnable 1"};
  const Case cases[] = {
      {3, Concat({kInitHead, oldBoard, InitTail(true, false), {"}"}})},
      {6, Concat({kInitHead, newBoard, InitTail(true, false), {"}"}})},
      {7, Concat({kInitHead, newBoard, InitTail(true, true), {"}"}})},
      {2, Concat({kInitHead, oldBoard, InitTail(false, false), {"}"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.revision));
    rf.ClearJournal();
    rf.pcbRevision = c.revision;
    EXPECT_TRUE(Notices([&] { product->InitializeProduct(); }).empty()) << "FX3 12 and FPGA 3.120 are new enough";
    EXPECT_EQ(rf.Journal(), c.expected);
    // The first call on each revision must already report it, so the product cannot keep the value
    // from an earlier initialisation.
    EXPECT_EQ(static_cast<RFControlBexel*>(product.get())->BoardRevision(), c.revision);
  }
  // ClearJournal resets neither this count nor the transaction list, so both add up over the four
  // cases.
  EXPECT_EQ(adc.outputModeCalls, 4) << "the IF ADC is put into its output mode every time";
  EXPECT_EQ(rf.transactions.size(), 4u) << "one transaction per initialisation";
}

// Module steps belong inside the same transaction: they come after the common tail and before the
// closing brace. The tail already holds "SetMFCHighBandPath 0", and a fitted module makes that
// step appear a second time.
TEST_F(BexelProduct, InitializeProductWithTheModules) {
  rf.pcbRevision = 6;
  rf.mfcPresent = true;
  rf.mfc18GHzModule = true;
  product->InitializeProduct();
  const std::vector<std::string> newBoard = {"SetTGCrossover 0", "SetMEAmpEnable 1", "SetHBAmpEnable 1"};
  EXPECT_EQ(rf.Journal(), Concat({kInitHead, newBoard, InitTail(true, false), {"SetMFCHighBandPath 0"},
                                  k18GHzPowerOn, kModuleStartup, {"}"}}));

  rf.ClearJournal();
  rf.mfc18GHzModule = false;
  // The word that marks the module as powered goes back to 0, because the 10 dB relay step
  // expected below is left out while it reads 1, as the next test shows.
  rf.WriteScratchPadU16(RFControlBexel::kModulePoweredWord, 0);
  // Cleared once more so that the set-up write to the scratch pad cannot count as part of the
  // sequence under test.
  rf.ClearJournal();
  product->InitializeProduct();
  const std::vector<std::string> otherModule = {"SetMFCHighBandPath 0", "SetMFCPowerSuppliesEnable 1",
                                                "SetMFC20dBThruPreampPath 1", "SetMFC10dBEnable 1,0", "S 230 1"};
  EXPECT_EQ(rf.Journal(), Concat({kInitHead, newBoard, InitTail(true, false), otherModule, kModuleStartup, {"}"}}));
}

// With the powered word at 1, the expected steps run straight from the 20 dB path to "S 230 1". In
// the previous test, where the word was 0, "SetMFC10dBEnable 1,0" stood between them.
TEST_F(BexelProduct, ModulePowerOnLeavesThe10dBRelayAloneOncePowered) {
  rf.pcbRevision = 6;
  rf.mfcPresent = true;
  rf.WriteScratchPadU16(RFControlBexel::kModulePoweredWord, 1);
  rf.ClearJournal();
  product->InitializeProduct();
  const std::vector<std::string> journal = rf.Journal();
  const std::vector<std::string> expected = {"SetMFCPowerSuppliesEnable 1", "SetMFC20dBThruPreampPath 1", "S 230 1",
                                             "W 0x28 0x8000"};
  auto at = std::find(journal.begin(), journal.end(), expected[0]);
  // Has to stop the test on a failed search, since the next statement advances the iterator by
  // four entries.
  ASSERT_NE(at, journal.end());
  EXPECT_EQ(std::vector<std::string>(at, at + 4), expected);
  // Searches the whole journal, not just the four entries above, so a relay step issued earlier or
  // later would fail too.
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "SetMFC10dBEnable 1,0"), 0);
}

// Raises one fault line at a time, because either of them alone must end the power-on at the same
// point.
TEST_F(BexelProduct, EighteenGHzPowerOnStopsAtASupplyFault) {
  for (unsigned faultLine : {RFControlBexel::kLoSupplyFaultLine, RFControlBexel::kRfSupplyFaultLine}) {
    SCOPED_TRACE(faultLine);
    rf.pcbRevision = 6;
    rf.mfcPresent = true;
    rf.mfc18GHzModule = true;
    // Drops the fault of the previous pass. Otherwise the second pass would run with both lines at
    // 1 and the log text, which prints both states, would not match.
    rf.controlLines.clear();
    rf.controlLines[faultLine] = 1;
    rf.ClearJournal();
    VYX_API::GlobalLogger& logger = VYX_API::GLOGGER();
    // The logger is shared by the whole process. Without the reset, the search could find a line
    // that an earlier pass or test had logged.
    logger.resetLog();
    logger.setCurrentLogMask(VYX_API::LOG_ERROR);
    product->InitializeProduct();
    const std::vector<std::string> journal = rf.Journal();
    auto at = std::find(journal.begin(), journal.end(), "L 1059 1");
    ASSERT_NE(at, journal.end());
    // Comparing up to the end of the journal proves that the sequence stops: an extra supply line
    // or an "S 230 1" anywhere after the fault would make the vectors differ.
    EXPECT_EQ(std::vector<std::string>(at, journal.end()),
              (std::vector<std::string>{"L 1059 1", "P 50000", "W 0x28 0x8000", "W 0x28 0x1280", "}"}))
        << "no further supply comes on and word 230 stays unwritten";
    const std::string expectedLine = faultLine == RFControlBexel::kLoSupplyFaultLine
                                         ? "18GHz board power-on error, -3.3VLO_BAD: 1,  -3.3VRF_BAD: 0"
                                         : "18GHz board power-on error, -3.3VLO_BAD: 0,  -3.3VRF_BAD: 1";
    // The dump is read as a C string, so the search covers the text up to the first zero byte; the
    // vector starts out filled with zeros.
    std::vector<char> log(VYX_API::LogBlock::kBlockSize);
    logger.dumpLogData(log.data(), static_cast<int>(log.size()));
    EXPECT_NE(std::string(log.data()).find(expectedLine), std::string::npos) << expectedLine;
  }
}

// Covers the two version checks one after the other. The count of transactions proves that an old
// FX3 version produces a message and nothing more.
TEST_F(BexelProduct, VersionNoticesDoNotStopTheInitialisation) {
  rf.queriedFX3Version = 11;
  EXPECT_EQ(Notices([&] { product->InitializeProduct(); }),
            (std::vector<std::string>{"Error: Incorrect USB/FX3 connection, or bad FX3 version"}));
  EXPECT_EQ(rf.transactions.size(), 1u) << "the defaults are still written";

  // Back to an accepted FX3 version, so that a notice counted in the loop can only come from the
  // FPGA check.
  rf.queriedFX3Version = 12;
  rf.WriteScratchPadU16(RFControlBexel::kFpgaCheckWord, 1);
  struct Fpga {
    unsigned major, minor;
    bool notice;
  };
  // The major number decides first and the minor only on a tie: 2.200 is too old although 200
  // exceeds 120, and 4.0 passes although 0 is below it. 3.119 and 3.120 sit on either side of the
  // limit.
  for (const Fpga f : {Fpga{3, 119, true}, Fpga{2, 200, true}, Fpga{3, 120, false}, Fpga{4, 0, false}}) {
    SCOPED_TRACE(std::to_string(f.major) + "." + std::to_string(f.minor));
    rf.fpgaMajor = f.major;
    rf.fpgaMinor = f.minor;
    const std::vector<std::string> messages = Notices([&] { product->InitializeProduct(); });
    EXPECT_EQ(messages.size(), f.notice ? 1u : 0u);
    if (f.notice) {
      EXPECT_EQ(messages[0], "Error: Proper VYXBexel/Cazmir operation requires upgrade to FPGA version 3.120 or later");
    }
  }
  // Version 1.0 is far below the limit, so silence here can only come from the cleared check word.
  rf.WriteScratchPadU16(RFControlBexel::kFpgaCheckWord, 0);
  rf.fpgaMinor = 0;
  rf.fpgaMajor = 1;
  EXPECT_TRUE(Notices([&] { product->InitializeProduct(); }).empty()) << "the FPGA check runs only where word 246 asks for it";
}

// The sequence is fixed except for one step in the middle, the LO2 switch-off, which an option bit
// of the global logger suppresses.
TEST_F(BexelProduct, SafeState) {
  // Writing 1 to 0x30[1] turns the normalisation source off. That field is active low:
  // SetNrmSourceEnable(true) writes 0 to it in SwitchesAndTheirBoardRules.
  const std::vector<std::string> head = {"Set28VoltPowerEnable 0", "F 0x31[2] 0", "SetHBAmpEnable 0",
                                         "SetPreampEnable 0",      "F 0x30[1] 1", "Set20dBAttenEnable 0",
                                         "SetLFPathEnable 0"};
  // The same field write that SetLO2Enable(false) produces, kept separate because it is the one
  // entry the bypass option removes.
  const std::vector<std::string> lo2Off = {"F 0x32[3] 0"};
  const std::vector<std::string> tail = {"SetHighIFEnable 0",       "SetLowIFEnable 0",  "W 0x8032 0x20",
                                         "SetLO2LowFreqPowerEnable 0", "SetIFAmp3Enable 0", "SetLO2HighFreqPowerEnable 0",
                                         "SetIFAmpEnable 0",        "SetTGEnable 0"};
  VYX_API::GlobalLogger& logger = VYX_API::GLOGGER();
  // The options live in the shared logger, so they are saved here and put back at the end; later
  // tests would otherwise run with the bypass set. The bit is cleared explicitly first, whatever
  // state it was in.
  const std::uint64_t options = logger.getCurrentOptionMask();
  logger.setCurrentOptionMask(options & ~VYX_API::OPT_BYPASS_LO2_POWERDOWN);
  product->SetRFSafeState();
  EXPECT_EQ(rf.Journal(), Concat({head, lo2Off, tail}));
  rf.ClearJournal();
  logger.setCurrentOptionMask(options | VYX_API::OPT_BYPASS_LO2_POWERDOWN);
  product->SetRFSafeState();
  EXPECT_EQ(rf.Journal(), Concat({head, tail})) << "LO2 stays enabled";
  logger.setCurrentOptionMask(options);
}

// One query of LO1Locked: the two optional checks, the wait time of LO1 and the lock status word
// that the query reads from register 0x16.
struct RFControlLockCase {
  const char* name;
  int architecture;
  bool checkTg;
  bool checkLo1Clock;
  std::uint16_t waitUs;
  std::uint32_t status;
  bool locked;
};

// A query passes when the required lock bits are set and, with a nonzero wait, the matching sticky
// flags are clear. 0x0407 passes, 0x0427 adds the LO1 sticky flag 0x20 and fails, and 0x0467
// passes again with wait 0. Optional checks bring their own pair: 0x08 and 0x80 for the TG, 0x0400
// and 0x0800 for the LO1 clock. Architecture 2 needs 0x10 and 0x04, so 0x0014 is enough.
TEST_F(BexelProduct, LO1LockedTestsTheLockBitsAndTheStickyFlags) {
  const RFControlLockCase cases[] = {
      {"locked", 1, false, false, 10, 0x0407, true},
      {"LO2 unlocked", 1, false, false, 10, 0x0403, false},
      {"LO1 sticky set", 1, false, false, 10, 0x0427, false},
      {"LO2 sticky set", 1, false, false, 10, 0x0447, false},
      {"wait 0 skips the sticky check", 1, false, false, 0, 0x0467, true},
      {"LO1 clock asked and unlocked", 1, false, true, 10, 0x0007, false},
      {"LO1 clock asked and locked", 1, false, true, 10, 0x0407, true},
      {"LO1 clock sticky", 1, false, true, 10, 0x0C07, false},
      {"LO1 clock sticky not asked", 1, false, false, 10, 0x0C07, true},
      {"TG asked and unlocked", 1, true, false, 10, 0x0007, false},
      {"TG asked and locked", 1, true, false, 10, 0x000F, true},
      {"TG sticky", 1, true, false, 10, 0x008F, false},
      {"architecture 2 ignores the LO1 clock", 2, false, true, 10, 0x0014, true},
      {"architecture 2 needs the LO1 VCO lock", 2, false, false, 10, 0x0006, false},
      {"architecture 2 LO2 unlocked", 2, false, false, 10, 0x0010, false},
      {"architecture 0 ignores the LO1 clock", 0, false, true, 10, 0x0006, true},
  };
  for (const RFControlLockCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Lives for one pass only, so rf.lo1 is set anew in each pass and cleared after the loop,
    // before the next query.
    WaitingLO lo1(c.waitUs);
    rf.lo1 = &lo1;
    rf.loArchitecture = c.architecture;
    rf.registers[0x16] = c.status;
    EXPECT_EQ(product->LO1Locked(c.checkTg, c.checkLo1Clock), c.locked);
  }
  rf.lo1 = nullptr;
  rf.loArchitecture = 1;
  // Both sticky flags are set. With a wait of 10 this status would be refused, so the pass shows
  // that an absent LO1 is treated like a wait of 0.
  rf.registers[0x16] = 0x0467;
  EXPECT_TRUE(product->LO1Locked(false, false)) << "no LO1 object: no lock wait, no sticky check";
}

TEST_F(BexelProduct, LO1ClockAndLO2Locked) {
  WaitingLO clock(10);
  WaitingLO lo2(10);
  rf.lo1ClockSynth = &clock;
  rf.lo2 = &lo2;
  rf.registers[0x16] = 0;
  rf.loArchitecture = 2;
  EXPECT_TRUE(product->LO1ClockLocked()) << "only architecture 1 has an LO1 clock synthesizer";
  rf.loArchitecture = 1;
  EXPECT_FALSE(product->LO1ClockLocked());
  rf.registers[0x16] = 0x0400;
  EXPECT_TRUE(product->LO1ClockLocked());
  rf.registers[0x16] = 0x0C00;
  EXPECT_FALSE(product->LO1ClockLocked());
  // The status stays at 0x0C00, the value just refused. Changing the wait on the same object flips
  // the answer, so the wait time has to be read at every query.
  clock.waitUs = 0;
  EXPECT_TRUE(product->LO1ClockLocked()) << "wait 0 skips the sticky check";

  rf.registers[0x16] = 0x0000;
  EXPECT_FALSE(product->LO2Locked());
  rf.registers[0x16] = 0x0004;
  EXPECT_TRUE(product->LO2Locked());
  rf.registers[0x16] = 0x0044;
  EXPECT_FALSE(product->LO2Locked());
  // Again the status is unchanged: 0x0044 was refused while LO2 had a wait of 10 and is accepted
  // without the object.
  rf.lo2 = nullptr;
  EXPECT_TRUE(product->LO2Locked()) << "no LO2 object counts as a wait time of 0";

  rf.registers[0x16] = 0x0010;
  EXPECT_TRUE(product->LO1VcoLocked());
  // Every bit except 0x10 is set, so no other lock bit may influence this answer.
  rf.registers[0x16] = 0xFFEF;
  EXPECT_FALSE(product->LO1VcoLocked());
}

// Enabling writes the field, then "S 195 20000", and runs Initialize on the LO2 object once.
// Disabling clears the field and nothing else, which is why the call count stays at 1.
TEST_F(BexelProduct, LO2EnableReprogramsTheSynthesizer) {
  WaitingLO lo2(0);
  rf.lo2 = &lo2;
  product->SetLO2Enable(true);
  EXPECT_EQ(rf.Journal(), (std::vector<std::string>{"F 0x32[3] 1", "S 195 20000"}));
  EXPECT_EQ(lo2.initializeCalls, 1);
  EXPECT_TRUE(product->GetLO2Enable());
  rf.ClearJournal();
  product->SetLO2Enable(false);
  EXPECT_EQ(rf.Journal(), (std::vector<std::string>{"F 0x32[3] 0"}));
  EXPECT_EQ(lo2.initializeCalls, 1);
  EXPECT_FALSE(product->GetLO2Enable());
  rf.lo2 = nullptr;
  rf.ClearJournal();
  product->SetLO2Enable(true);
  EXPECT_EQ(rf.Journal(), (std::vector<std::string>{"F 0x32[3] 1", "S 195 20000"})) << "no LO2 object: skipped";
}

// The field 0x30[4] is written in every case. A fitted module adds a second write to bit 3 of its
// own register, 0x280A for the 18 GHz module and 0x2810 otherwise, carrying the same value.
TEST_F(BexelProduct, PreampFollowsTheModule) {
  product->SetPreampEnable(true);
  EXPECT_EQ(rf.Journal(), (std::vector<std::string>{"F 0x30[4] 1"}));
  rf.ClearJournal();
  rf.mfcPresent = true;
  rf.mfc18GHzModule = true;
  product->SetPreampEnable(true);
  EXPECT_EQ(rf.Journal(), (std::vector<std::string>{"F 0x30[4] 1", "F 0x280A[3] 1"}));
  rf.ClearJournal();
  rf.mfc18GHzModule = false;
  product->SetPreampEnable(false);
  EXPECT_EQ(rf.Journal(), (std::vector<std::string>{"F 0x30[4] 0", "F 0x2810[3] 0"}));
}

TEST_F(BexelProduct, SwitchesAndTheirBoardRules) {
  rf.pcbRevision = 6;
  // The initialisation has to follow the revision change, since that call is where the product
  // takes up the board revision.
  product->InitializeProduct();
  rf.ClearJournal();
  product->SetMEAmpEnable(false);
  EXPECT_EQ(rf.Journal(), (std::vector<std::string>{"F 0x30[5] 1"})) << "revision 6 keeps the amplifier on";

  // Revision 5 is the last one below the boundary: the request to switch off is honoured and 0
  // reaches 0x30[5], where revision 6 wrote 1.
  rf.pcbRevision = 5;
  product->InitializeProduct();
  rf.ClearJournal();
  product->SetMEAmpEnable(false);
  product->SetMEAmpSelect(true);
  product->SetLFAmpEnable(true);
  product->SetNrmSourceEnable(true);
  EXPECT_EQ(rf.Journal(), (std::vector<std::string>{"F 0x30[5] 0", "F 0x36[3] 1", "F 0x31[2] 1", "F 0x30[1] 0"}));
  // Guards the back() calls, which are undefined on an empty vector. The 5 ms sleep does not show
  // up in the journal compared above, so it is checked through the list of pauses.
  ASSERT_FALSE(rf.pauses.empty());
  EXPECT_EQ(rf.pauses.back().kind, FakeRFControl::PauseKind::SynchronizedSleepMs);
  EXPECT_EQ(rf.pauses.back().amount, 5u);
  // The field was last written as 0, so the getter has to invert it in the same way as the setter.
  EXPECT_TRUE(product->GetNrmSourceEnable()) << "active low";
  EXPECT_TRUE(product->GetMEAmpSelect());
  EXPECT_TRUE(product->GetLFAmpEnable());
  EXPECT_FALSE(product->GetMEAmpEnable());

  // Only the low byte is the delay: 0x1234 yields 0x34.
  rf.registers[0x44] = 0x1234;
  EXPECT_EQ(product->GetDigitalPathDelaySamples(), 0x34u);

  rf.ClearJournal();
  product->SetInputEnable(false);
  EXPECT_EQ(rf.Journal(), (std::vector<std::string>{"SetNrmSourceEnable 0", "SetNrmSourceSelect 1",
                                                    "SetBridgeSwitchSelect 0", "SetInputSwitchSelect 0"}));
  EXPECT_FALSE(product->GetInputEnable());
  EXPECT_FALSE(product->ReservedFalse());
}

class FixedSensor : public VYX_API::iTempSense {
 public:
  double ReadTemperature() override { return 38.5; }
};

TEST_F(BexelProduct, ReadTempAsksTheSensor) {
  // With no sensor attached the answer is exactly 0.0. The sensor is attached afterwards to the
  // same product, so the pointer is looked up at each call.
  EXPECT_EQ(product->ReadTemp(), 0.0);
  FixedSensor sensor;
  rf.tempSensor = &sensor;
  EXPECT_EQ(product->ReadTemp(), 38.5);
}

TEST_F(BexelProduct, WithoutARegisterMapNothingIsSent) {
  rf.controlRegisters = nullptr;
  // With a map and no LO objects, this status would count as locked, since all lock bits are set
  // and the sticky check is skipped. The false answers below therefore come from the absent map.
  rf.registers[0x16] = 0xFFFF;
  product->SetLO2Enable(false);
  product->SetPreampEnable(true);
  EXPECT_FALSE(product->LO1Locked(false, false));
  EXPECT_FALSE(product->LO2Locked());
  // The field is active low, so inverting a default of 0 would give true. The absent map has to be
  // handled before the inversion.
  EXPECT_FALSE(product->GetNrmSourceEnable());
  EXPECT_TRUE(rf.fieldWrites.empty());
  EXPECT_TRUE(rf.sentWrites.empty());
}

}  // namespace
