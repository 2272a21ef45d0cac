// The device manager's connect, post-connect set-up, disconnect and deletion
// against the emulated instrument, with fake family objects supplied through
// the device-layer factory: the order of the steps (family objects, USB
// commands, set-up calls) and the status of every way a connect can fail.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "api/tests/ManagerTestBench.h"
#include "api/usb/cUSBController.h"

namespace VYX_API::test {
namespace {

// The commands that the wire searches below look for. FindCommand answers the index of the first
// matching packet from a given start, or npos when there is none.
constexpr std::uint16_t kGetRev = cUSBController::CMD_GET_REV;
constexpr std::uint16_t kGetPost = cUSBController::CMD_GET_POST;
constexpr std::uint16_t kReadBlockHeader = cUSBController::CMD_RD_BK_HDR;

// Packet p was sent before journal entry e was made.
bool SentBefore(std::size_t packet, const FakeJournal::Entry* e) { return e != nullptr && packet < e->mark; }

// Two records are compared here: the factory's journal of calls on the family objects, and the
// packets on the emulated wire. A journal entry's mark is the number of packets sent when it was
// made, so a packet index below the mark means that the packet went first.
TEST(DataManagerConnect, BexelFamilySequenceRunsInOrder) {
  ManagerTestBench bench("bexel:B0000001");
  // Turning the switch on is what makes the self-test entry in the list read EST_RunPOST(1). The
  // Orlin test below leaves the switch alone and expects EST_RunPOST(0).
  DEVICE_POST_SetEnable(true);
  ASSERT_EQ(DEVICE_Connect(0), noError);

  const FakeJournal& journal = bench.factory->journal;
  const std::vector<std::string> expected = {
      "rfcontrol InitializeFamily(1)",
      "new hw(1)",
      "new product(1)",
      "hw GetInstrumentLimits",
      "new diagnostics(1)",
      "new calibration(1)",
      "rfcontrol InitializeComponents",
      "hw Initialize",
      "hw GetInstrumentLimits",  // the preset's
      "calibration LoadNormalizationCache",
      "calibration SetUseSingleCorrection(0)",
      "hw LoadCalibrationOverrides",
      "product GetProductData",
      "calibration CalRefOsc_GetDAC",
      "diagnostics EST_RunPOST(1)",
      "hw GetInstrumentLimits",  // the preset after the connect
  };
  // The whole list is compared, so an added, missing or moved call fails the test. A new step in
  // the connect needs its entry here and in the Orlin list.
  EXPECT_EQ(journal.Events(), expected);

  // USB connect (its version read) before the family set-up; the nomenclature
  // refresh after the product objects and before the calibration; the
  // self-test result and the FX3 version check after the calibration and
  // before the post-connect set-up.
  const std::size_t connectRev = bench.FindCommand(kGetRev);
  // If the command was never sent, connectRev is npos, the largest size_t. SentBefore is then
  // false, so no separate check for npos is needed here.
  EXPECT_TRUE(SentBefore(connectRev, journal.Find("rfcontrol InitializeFamily(1)")));
  // The search starts at the diagnostics entry's mark, so that a block header read from earlier in
  // the connect is not taken for the nomenclature refresh.
  const std::size_t refresh = bench.FindCommand(kReadBlockHeader, journal.Find("new diagnostics(1)")->mark);
  EXPECT_TRUE(SentBefore(refresh, journal.Find("new calibration(1)")));
  const std::size_t post = bench.FindCommand(kGetPost);
  // Here npos has to be ruled out first: as the largest value it would pass the >= comparison that
  // follows.
  ASSERT_NE(post, std::string::npos);
  EXPECT_GE(post, journal.Find("new calibration(1)")->mark);
  // The USB connect sends the same version command, so the search starts at the self-test query to
  // reach the later firmware check.
  const std::size_t fx3Check = bench.FindCommand(kGetRev, post);
  EXPECT_TRUE(SentBefore(fx3Check, journal.Find("hw Initialize")));

  EXPECT_EQ(cDataManager::CheckConnection(), noError);
  std::int32_t family = -1;
  EXPECT_EQ(cDataManager::Current()->GetDeviceFamily(&family), noError);
  EXPECT_EQ(family, cUSBController::FAMILY_BEXEL);
}

TEST(DataManagerConnect, OrlinFamilyBuildsCalibrationBeforeItsProduct) {
  ManagerTestBench bench("orlin:O0000001");
  // The connect compares these minimum versions with the instrument's own. Below either of them it
  // would end with 102 and the set-up calls in the list would be missing.
  bench.factory->minFPGAVersion = 1.0;
  bench.factory->minFX3Version = 1.7;
  ASSERT_EQ(DEVICE_Connect(0), noError);
  const std::vector<std::string> expected = {
      "rfcontrol InitializeFamily(0)",
      "new hw(0)",
      "new calibration(0)",
      "new product(0) with calibration",
      "hw GetInstrumentLimits",
      "new diagnostics(0)",
      "rfcontrol InitializeComponents",
      "hw Initialize",
      "hw GetInstrumentLimits",  // the preset's
      "calibration LoadNormalizationCache",
      "calibration SetUseSingleCorrection(0)",
      "hw LoadCalibrationOverrides",
      "product GetProductData",
      "calibration CalRefOsc_GetDAC",
      "diagnostics EST_RunPOST(0)",
      "hw GetInstrumentLimits",  // the preset after the connect
  };
  EXPECT_EQ(bench.factory->journal.Events(), expected);
}

TEST(DataManagerConnect, LimitsComeFromTheHardwareObject) {
  ManagerTestBench bench;
  // The limits have to be in place before the connect, because the manager asks the hardware
  // object for them while it connects.
  bench.factory->limits.MaxCenterFreq = 18e9;
  bench.factory->limits.PresetIQRecordLength = 4096;
  ASSERT_EQ(DEVICE_Connect(0), noError);
  EXPECT_EQ(cDataManager::Current()->Limits().MaxCenterFreq, 18e9);
  EXPECT_EQ(cDataManager::Current()->Limits().PresetIQRecordLength, 4096);
}

// One way for a connect to end. The bench is built from bus, the option mask is set, setUp (which
// may be null) changes the emulated instrument or the factory, and then the device index is
// connected.
struct ConnectCase {
  const char* name;
  const char* bus;
  std::uint64_t options;
  std::function<void(ManagerTestBench&)> setUp;
  int deviceIndex;
  ReturnStatus expected;
  bool connectedAfter;  // whether the connection check passes afterwards
};

class ConnectResult : public ::testing::TestWithParam<ConnectCase> {};

TEST_P(ConnectResult, AnswersTheStatusOfTheStepThatFails) {
  const ConnectCase& c = GetParam();
  ManagerTestBench bench(c.bus);
  GLOGGER().setCurrentOptionMask(c.options);
  if (c.setUp) c.setUp(bench);
  EXPECT_EQ(DEVICE_Connect(c.deviceIndex), c.expected);
  ASSERT_NE(cDataManager::Current(), nullptr) << "a failed connect leaves its manager in place";
  // The returned status and the connection are separate answers. After a self-test error the
  // controller stays open and the check passes, while a refused link, old firmware or a missing
  // device library leaves the check failing.
  EXPECT_EQ(cDataManager::CheckConnection(), c.connectedAfter ? noError : errorNotConnected);
}

std::function<void(ManagerTestBench&)> PostCodes(std::vector<std::uint16_t> codes) {
  // The codes are captured by copy, because the function is stored in the static case table and
  // called long after the argument is gone.
  return [codes](ManagerTestBench& b) { b.Firmware().SetPostCodes(codes); };
}

const ConnectCase kConnectCases[] = {
    {"NoInstrumentAtIndex", "bexel:B0000001", 0, nullptr, 4, errorNotConnected, false},
    {"Usb2LinkRefused", "bexel:B0000001,usb2", 0, nullptr, 0, 205, false},
    {"Usb2LinkAcceptedInMinimalConnect", "bexel:B0000001,usb2", OPT_MINIMAL_CONNECT, nullptr, 0, noError, true},
    {"Post1", "bexel:B0000001", 0, PostCodes({1}), 0, 201, true},
    {"Post2", "bexel:B0000001", 0, PostCodes({2}), 0, 202, true},
    {"Post3", "bexel:B0000001", 0, PostCodes({3}), 0, 203, true},
    {"Post4", "bexel:B0000001", 0, PostCodes({4}), 0, 204, true},
    {"Post5", "bexel:B0000001", 0, PostCodes({5}), 0, 205, true},
    {"Post6Is207", "bexel:B0000001", 0, PostCodes({6}), 0, 207, true},
    {"Post7Is208", "bexel:B0000001", 0, PostCodes({7}), 0, 208, true},
    {"Post0IsParameterError", "bexel:B0000001", 0, PostCodes({0}), 0, errorParameter, true},
    {"Post8IsParameterError", "bexel:B0000001", 0, PostCodes({8}), 0, errorParameter, true},
    {"FirstPostCodeDecides", "bexel:B0000001", 0, PostCodes({3, 1}), 0, 203, true},
    {"PostIgnoredOnRequest", "bexel:B0000001", OPT_IGNORE_ERRORS_ON_CONNECT, PostCodes({2}), 0, noError, true},
    {"PostUnreadable", "bexel:B0000001", 0, [](ManagerTestBench& b) { b.Instrument().ForceStatus(kGetPost, 2); }, 0,
     3002, true},
    {"Fx3BelowMinimum", "bexel:B0000001,fx3=2.4", 0, [](ManagerTestBench& b) { b.factory->minFX3Version = 2.5; }, 0,
     102, false},
    {"Fx3AtMinimum", "bexel:B0000001,fx3=2.12", 0, [](ManagerTestBench& b) { b.factory->minFX3Version = 2.12; }, 0,
     noError, true},
    {"FpgaBelowMinimum", "bexel:B0000001", 0, [](ManagerTestBench& b) { b.factory->minFPGAVersion = 3.126; }, 0, 102,
     false},
    {"Fx3VersionUnreadable", "bexel:B0000001", 0, [](ManagerTestBench& b) { b.Instrument().ForceStatus(kGetRev, 2); },
     0, cDataManager::kVersionReadFailed, true},
    {"OldFirmwareAllowedOnRequest", "orlin:O0000001,fx3=1.6", OPT_ALLOW_INVALID_CAL_DATA,
     [](ManagerTestBench& b) { b.factory->minFX3Version = 1.7; }, 0, noError, true},
    {"MissingDeviceLibrary", "bexel:B0000001", 0, [](ManagerTestBench& b) { b.factory->familyObjects = false; }, 0,
     errorNotSupported, false},
    {"BareControllerHasNoFamily", "fx3:F0000001", 0, nullptr, 0, noError, true},
};

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(DataManagerConnect, ConnectResult, ::testing::ValuesIn(kConnectCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DataManagerConnect, IgnoredSelfTestErrorsTurnTheHostSelfTestOff) {
  ManagerTestBench bench;
  GLOGGER().setCurrentOptionMask(OPT_IGNORE_ERRORS_ON_CONNECT);
  bench.Firmware().SetPostCodes({4});
  // Switched on first, so that the level NONE found after the connect can only have been set by
  // the connect.
  DEVICE_POST_SetEnable(true);
  ASSERT_EQ(DEVICE_Connect(0), noError);
  EXPECT_EQ(PostLevel::Get(), PostLevel::NONE);
  // The host self-test is still called once, but with level 0.
  EXPECT_EQ(bench.factory->diagnostics->postLevels, std::vector<int>{0});
  EXPECT_TRUE(LogHas("Ignoring errors on connect, bypassing POST"));
}

TEST(DataManagerConnect, FailedSelfTestStopsBeforeThePostConnectSetUp) {
  ManagerTestBench bench;
  bench.Firmware().SetPostCodes({6});
  ASSERT_EQ(DEVICE_Connect(0), 207);
  const FakeJournal& journal = bench.factory->journal;
  // The calibration object is made before the self-test result is read, so it exists although the
  // connect failed. The set-up that begins with hw Initialize comes after the result and is not
  // reached.
  EXPECT_NE(journal.Find("new calibration(1)"), nullptr);
  EXPECT_EQ(journal.Find("hw Initialize"), nullptr);
  EXPECT_TRUE(LogHas("ERROR: DataManager::Connect _usb->GetPOST POST error[0]=6"));
}

TEST(DataManagerConnect, OldFirmwareClosesTheControllerFirst) {
  ManagerTestBench bench("orlin:O0000001,fx3=1.6");
  bench.factory->minFX3Version = 1.7;
  ASSERT_EQ(DEVICE_Connect(0), 102);
  // The failed connect keeps its manager, so its controller can still be asked, and it is already
  // closed.
  EXPECT_FALSE(cDataManager::Current()->USBController()->IsConnected());
  EXPECT_TRUE(LogHas("ERROR IncompatibleFirmware.   FX3 1.6, requires FX3 1.7"));
  EXPECT_EQ(bench.factory->journal.Find("hw Initialize"), nullptr);
}

TEST(DataManagerConnect, MinimalConnectEndsAfterTheProductObjects) {
  ManagerTestBench bench;
  GLOGGER().setCurrentOptionMask(OPT_MINIMAL_CONNECT);
  ASSERT_EQ(DEVICE_Connect(0), noError);
  const FakeJournal& journal = bench.factory->journal;
  EXPECT_NE(journal.Find("new diagnostics(1)"), nullptr);
  EXPECT_EQ(journal.Find("new calibration(1)"), nullptr);
  EXPECT_EQ(journal.Find("hw Initialize"), nullptr);
  // Not even the instrument's self-test result is asked for, so a self-test error cannot end a
  // minimal connect.
  EXPECT_EQ(bench.FindCommand(kGetPost), std::string::npos);

  // The option mask is still set, and the disconnect reads it too: having skipped the set-up, it
  // also skips the power-down.
  ASSERT_EQ(DEVICE_Disconnect(), noError);
  EXPECT_EQ(bench.factory->journal.Find("rfcontrol PowerDownRFPaths"), nullptr);
  EXPECT_TRUE(LogHas("Minimal connect - bypassing shutdown logic"));
}

TEST(DataManagerConnect, BusyHardwareSkipsInitialisationAndTheNextConnectRestoresTheSelfTest) {
  ManagerTestBench bench;
  GLOGGER().setCurrentOptionMask(OPT_BYPASS_REBOOT_ON_CONNECT);
  bench.factory->gpifBusy = true;
  DEVICE_POST_SetEnable(true);
  // Busy hardware is not an error. The connect answers noError, and callers have to ask
  // HardwareInUse to learn that nothing was initialised.
  ASSERT_EQ(DEVICE_Connect(0), noError);
  EXPECT_TRUE(cDataManager::Current()->HardwareInUse());
  EXPECT_EQ(PostLevel::Get(), PostLevel::NONE);
  EXPECT_EQ(bench.factory->journal.Find("hw Initialize"), nullptr);
  EXPECT_TRUE(bench.factory->diagnostics->postLevels.empty());

  bench.factory->gpifBusy = false;
  // Nobody calls DEVICE_POST_SetEnable again, so the LOW level expected below must be the one that
  // stood before the busy connect forced it to NONE.
  ASSERT_EQ(DEVICE_Connect(0), noError);
  EXPECT_FALSE(cDataManager::Current()->HardwareInUse());
  EXPECT_EQ(PostLevel::Get(), PostLevel::LOW);
  EXPECT_EQ(bench.factory->diagnostics->postLevels, std::vector<int>{1});
}

TEST(DataManagerConnect, BypassedSelfTestStaysOffAfterBusyHardware) {
  ManagerTestBench bench;
  GLOGGER().setCurrentOptionMask(OPT_BYPASS_REBOOT_ON_CONNECT | OPT_BYPASS_POST);
  bench.factory->gpifBusy = true;
  ASSERT_EQ(DEVICE_Connect(0), noError);
  bench.factory->gpifBusy = false;
  // The switch is turned on between the two connects, yet the level ends at NONE: with the bypass
  // option set, the option wins over the switch.
  DEVICE_POST_SetEnable(true);
  ASSERT_EQ(DEVICE_Connect(0), noError);
  EXPECT_EQ(PostLevel::Get(), PostLevel::NONE);
}

TEST(DataManagerDisconnect, PowersDownThenClosesThenDeletesInOrder) {
  ManagerTestBench bench;
  ASSERT_EQ(DEVICE_Connect(0), noError);
  // Entries up to this count belong to the connect; the comparison below covers what the
  // disconnect adds.
  const std::size_t before = bench.factory->journal.entries.size();
  ASSERT_EQ(DEVICE_Disconnect(), noError);
  EXPECT_EQ(cDataManager::Current(), nullptr);

  std::vector<std::string> after;
  const auto& entries = bench.factory->journal.entries;
  for (std::size_t i = before; i < entries.size(); ++i) after.push_back(entries[i].event);
  const std::vector<std::string> expected = {
      "rfcontrol PowerDownRFPaths", "delete rfcontrol",   "delete hw",
      "delete product",             "delete calibration", "delete diagnostics",
  };
  EXPECT_EQ(after, expected);
  // The instrument itself has to be stopped as well, not just the host's objects deleted.
  EXPECT_FALSE(bench.Instrument().Firmware().Running());
}

TEST(DataManagerDisconnect, BypassedShutdownLeavesTheRFPathsAlone) {
  ManagerTestBench bench;
  GLOGGER().setCurrentOptionMask(OPT_BYPASS_SHUTDOWN);
  ASSERT_EQ(DEVICE_Connect(0), noError);
  ASSERT_EQ(DEVICE_Disconnect(), noError);
  EXPECT_EQ(bench.factory->journal.Find("rfcontrol PowerDownRFPaths"), nullptr);
}

TEST(DataManagerDisconnect, UnconnectedManagerStopsNothing) {
  ManagerTestBench bench;
  ASSERT_EQ(DEVICE_Connect(4), errorNotConnected);
  // This calls the manager's own Disconnect rather than the export, which would also delete the
  // manager. It answers noError although nothing was connected.
  EXPECT_EQ(cDataManager::Current()->Disconnect(), noError);
  EXPECT_EQ(bench.factory->journal.Find("rfcontrol PowerDownRFPaths"), nullptr);
}

}  // namespace
}  // namespace VYX_API::test
