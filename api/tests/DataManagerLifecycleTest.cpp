// Which exported functions create, replace and delete the process's device
// manager, and what the connection check answers in each state.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "api/tests/ManagerTestBench.h"

namespace VYX_API::test {
namespace {

TEST(DataManagerLifecycle, DisconnectWithoutManagerReturnsZero) {
  ManagerTestBench bench;
  ASSERT_EQ(cDataManager::Current(), nullptr);
  // With no manager there is nothing to do and neither export creates one, which the controller
  // count of 0 below confirms.
  EXPECT_EQ(DEVICE_Disconnect(), noError);
  EXPECT_EQ(Disconnect(), noError);
  EXPECT_EQ(cDataManager::Current(), nullptr);
  EXPECT_EQ(bench.factory->controllersMade, 0);
}

TEST(DataManagerLifecycle, ConnectionCheckWithoutManagerLogsAndAnswers101) {
  ManagerTestBench bench;
  EXPECT_EQ(cDataManager::CheckConnection(), errorNotConnected);
  EXPECT_TRUE(LogHas("cDataManager::CheckConnection() Error - dataManager invalid"));
}

TEST(DataManagerLifecycle, ResetWithoutManagerLeavesAnUnconnectedOne) {
  ManagerTestBench bench;
  // A reset needs a USB controller, so it creates a manager when there is none. It does not
  // connect it, so exports that check the connection still answer 101.
  EXPECT_EQ(DEVICE_Reset(0), noError);
  cDataManager* manager = cDataManager::Current();
  ASSERT_NE(manager, nullptr);
  EXPECT_FALSE(manager->GetSimMode());
  bool running = true;
  EXPECT_EQ(DEVICE_GetEnable(&running), errorNotConnected);
  EXPECT_TRUE(LogHas("cDataManager::CheckConnection() Error - USB device not connected"));
  // The same manager serves the next reset; an instrument that is not there cannot be rebooted.
  EXPECT_EQ(ResetDevice(5), 105);
  EXPECT_EQ(cDataManager::Current(), manager);
  // One controller for two resets shows that the second used the existing manager, although it
  // failed.
  EXPECT_EQ(bench.factory->controllersMade, 1);
}

TEST(DataManagerLifecycle, ResetOnConnectCreatesTheManagerLikeReset) {
  ManagerTestBench bench;
  bool done = false;
  // Like the plain reset, this leaves a manager behind. It also reports through its second
  // argument whether the reset was done, and that pointer is required.
  EXPECT_EQ(ResetDeviceOnConnect(0, &done), noError);
  EXPECT_TRUE(done);  // an instrument product identity
  EXPECT_NE(cDataManager::Current(), nullptr);
  EXPECT_EQ(ResetDeviceOnConnect(0, nullptr), errorParameter);
}

TEST(DataManagerLifecycle, SimulationTwiceKeepsTheFirstManager) {
  ManagerTestBench bench;
  EXPECT_EQ(SetSimMode(), noError);
  cDataManager* first = cDataManager::Current();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->GetSimMode());
  EXPECT_EQ(first->StreamParameters().mode, StreamingParameters::MODE_SIMULATION);
  EXPECT_EQ(SetSimMode(), noError);
  // The same pointer and a count of one simulated controller show that the second call built
  // nothing.
  EXPECT_EQ(cDataManager::Current(), first);
  EXPECT_EQ(bench.factory->simulatedControllersMade, 1);
  // Simulation passes the check without asking the controller, and runs no connect.
  EXPECT_EQ(cDataManager::CheckConnection(), noError);
  EXPECT_TRUE(bench.factory->journal.Events().empty());
  // The simulated controller gives neutral answers: a scaling of 1.0 changes no sample, and the
  // lock wait counts as successful.
  EXPECT_EQ(first->USBController()->GetSampleScaling(), 1.0);
  EXPECT_TRUE(first->USBController()->GetLastLockWaitResult());

  EXPECT_EQ(DEVICE_Disconnect(), noError);
  EXPECT_EQ(cDataManager::Current(), nullptr);
  EXPECT_EQ(cDataManager::CheckConnection(), errorNotConnected);
}

TEST(DataManagerLifecycle, SimulationLeavesAnExistingManagerAlone) {
  ManagerTestBench bench;
  ASSERT_EQ(DEVICE_Reset(0), noError);
  cDataManager* live = cDataManager::Current();
  // The call answers noError although the process does not enter simulation, so the status alone
  // does not tell a caller which kind of manager it has. GetSimMode does.
  EXPECT_EQ(SetSimMode(), noError);
  EXPECT_EQ(cDataManager::Current(), live);
  EXPECT_FALSE(live->GetSimMode());
}

TEST(DataManagerLifecycle, ConnectReplacesTheManager) {
  ManagerTestBench bench;
  ASSERT_EQ(SetSimMode(), noError);
  ASSERT_EQ(DEVICE_Connect(0), noError);
  cDataManager* live = cDataManager::Current();
  ASSERT_NE(live, nullptr);
  EXPECT_FALSE(live->GetSimMode());
  // The simulated manager's RF control went before the live family set-up.
  const FakeJournal& journal = bench.factory->journal;
  // The old manager has to be gone before the new family is set up, and the positions of the two
  // entries in the shared journal show that order.
  EXPECT_LT(journal.IndexOf("delete rfcontrol"), journal.IndexOf("rfcontrol InitializeFamily(1)"));

  // A second connect disconnects (powers down) and deletes the first live manager.
  const std::size_t before = journal.entries.size();
  ASSERT_EQ(Connect(0), noError);
  // Makes sure that the two entries read by index below exist before they are touched.
  ASSERT_GT(journal.entries.size(), before + 2);
  EXPECT_EQ(journal.entries[before].event, "rfcontrol PowerDownRFPaths");
  EXPECT_EQ(journal.entries[before + 1].event, "delete rfcontrol");
  // One controller for the simulated manager and one for each of the two connects.
  EXPECT_EQ(bench.factory->controllersMade, 3);
}

TEST(DataManagerLifecycle, FailedConnectKeepsAnUnconnectedManager) {
  ManagerTestBench bench;
  ASSERT_EQ(DEVICE_Connect(3), errorNotConnected);
  ASSERT_NE(cDataManager::Current(), nullptr);

  // Every export with the check answers 101 and writes nothing.
  bool flag = true;
  // The starting values differ from what a successful call would normally store, so the checks
  // below notice an output that was touched.
  std::uint64_t stamp = 7;
  char text[100];
  std::memset(text, 'x', sizeof text);
  EXPECT_EQ(DEVICE_GetEnable(&flag), errorNotConnected);
  EXPECT_EQ(DEVICE_AllowResetOnError(&flag), errorNotConnected);
  EXPECT_EQ(DEVICE_GetEventStatus(9, &flag, &stamp), errorNotConnected);
  EXPECT_TRUE(flag);
  EXPECT_EQ(stamp, 7u);
  EXPECT_EQ(DEVICE_Run(), errorNotConnected);
  EXPECT_EQ(DEVICE_SetAllocateConsumerBuffersAtConstruction(true), errorNotConnected);
  EXPECT_EQ(GetFirmwareVersion(text), errorNotConnected);
  // The version text is treated differently from the flag and the time stamp: the refused call
  // leaves an empty string in the caller's buffer.
  EXPECT_EQ(text[0], '\0');
  DeviceInfo info;
  EXPECT_EQ(DEVICE_GetInfo(&info), errorNotConnected);
  // This getter returns the temperature itself and has no status to return, so -999.9 stands for
  // "not connected".
  EXPECT_DOUBLE_EQ(GetDeviceTemperature(), -999.9);

  EXPECT_EQ(DEVICE_Disconnect(), noError);
  EXPECT_EQ(cDataManager::Current(), nullptr);
}

TEST(DataManagerLifecycle, ObjectGettersAnswerNullUntilTheFamilyObjectsExist) {
  ManagerTestBench bench;
  ASSERT_EQ(DEVICE_Reset(0), noError);
  cDataManager* m = cDataManager::Current();
  EXPECT_EQ(m->GetHW(), nullptr);
  EXPECT_EQ(m->GetCalibration(), nullptr);
  EXPECT_EQ(m->GetDiagnostics(), nullptr);
  EXPECT_EQ(m->GetDataManagerProduct(), nullptr);
  EXPECT_EQ(m->GetIQConsumer(), nullptr);
  EXPECT_EQ(m->GetMeasurementManager(), &m->Measurement()) << "embedded: there from construction";
  // The USB controller and the RF control exist from the manager's construction, since the connect
  // needs them before it knows the family.
  EXPECT_NE(m->GetUSBController(), nullptr);
  EXPECT_NE(m->GetRFControl(), nullptr);

  ASSERT_EQ(DEVICE_Connect(0), noError);
  // The connect deleted the manager that the pointer referred to, so it has to be fetched again
  // before use.
  m = cDataManager::Current();
  EXPECT_EQ(m->GetHW(), bench.factory->hw);
  EXPECT_EQ(m->GetCalibration(), bench.factory->calibration);
  EXPECT_EQ(m->GetDiagnostics(), bench.factory->diagnostics);
  EXPECT_EQ(m->GetDataManagerProduct(), bench.factory->product);
}

TEST(DataManagerLifecycle, ApiVersionNeedsNoConnection) {
  ManagerTestBench bench;
  char text[100];
  std::memset(text, 'x', sizeof text);
  EXPECT_EQ(DEVICE_GetAPIVersion(text), noError);
  EXPECT_STREQ(text, "3.23.0022.0");
  EXPECT_STREQ(text, VYX_API_VERSION_TEXT);
  ASSERT_EQ(DEVICE_Connect(0), noError);
  // The buffer is overwritten again so that the second export has to write the text itself,
  // terminator included.
  std::memset(text, 'x', sizeof text);
  EXPECT_EQ(GetAPIVersion(text), noError);
  EXPECT_STREQ(text, "3.23.0022.0");
  EXPECT_EQ(DEVICE_GetAPIVersion(nullptr), errorParameter);
}

TEST(DataManagerLifecycle, SelfTestSwitchSetsTheProcessLevel) {
  ManagerTestBench bench;
  bool enabled = true;
  EXPECT_EQ(DEVICE_POST_SetEnable(false), noError);
  EXPECT_EQ(DEVICE_POST_GetEnable(&enabled), noError);
  EXPECT_FALSE(enabled);
  EXPECT_EQ(DEVICE_POST_SetEnable(true), noError);
  EXPECT_EQ(PostLevel::Get(), PostLevel::LOW);
  EXPECT_EQ(DEVICE_POST_GetEnable(&enabled), noError);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(DEVICE_POST_GetEnable(nullptr), errorParameter);
}

TEST(DataManagerLifecycle, BypassedSelfTestIsForcedOffAtConstruction) {
  ManagerTestBench bench;
  // The switch is on before the manager is built, so NONE afterwards comes from the construction.
  // A simulated manager is enough to show it, as it runs no connect.
  DEVICE_POST_SetEnable(true);
  GLOGGER().setCurrentOptionMask(OPT_BYPASS_POST);
  ASSERT_EQ(SetSimMode(), noError);
  EXPECT_EQ(PostLevel::Get(), PostLevel::NONE);
}

TEST(DataManagerLifecycle, IdentityOfTheConnectedInstrument) {
  ManagerTestBench bench("bexel:B0123456,model=VYXB03A,fx3=2.4");
  ASSERT_EQ(DEVICE_Connect(0), noError);
  DeviceInfo info;
  // The structure is filled with a letter, so that a field left unwritten or unterminated cannot
  // match by chance.
  std::memset(&info, 'x', sizeof info);
  ASSERT_EQ(DEVICE_GetInfo(&info), noError);
  EXPECT_STREQ(info.nomenclature, "VYXB03A");
  EXPECT_STREQ(info.serialNum, "B0123456");
  EXPECT_STREQ(info.apiVersion, "3.23.0022.0");
  // The version texts are the bare numbers with a V in front: fx3=2.4 on the emulated bus comes
  // back as V2.4.
  EXPECT_STREQ(info.fwVersion, "V2.4");
  EXPECT_STREQ(info.fpgaVersion, "V3.125");
  // The hardware version: the board revision RF control reports.
  EXPECT_EQ(std::string(info.hwVersion),
            "V" + std::to_string(cDataManager::Current()->GetRFControl()->GetPCBRevision()));
  wchar_t wide[100];
  EXPECT_EQ(DEVICE_GetNomenclatureW(wide), noError);
  EXPECT_STREQ(wide, L"VYXB03A");
}

TEST(DataManagerLifecycle, ModuleVersionsOnAnInstrumentWithoutModule) {
  ManagerTestBench bench;
  ASSERT_EQ(DEVICE_Connect(0), noError);
  char text[100] = "x";
  // The two module getters differ. Without a module the FPGA version is an empty text with
  // noError, while the hardware version is an empty text with status 4200.
  EXPECT_EQ(GetMFCFPGAVersion(text), noError);
  EXPECT_STREQ(text, "");
  std::strcpy(text, "x");
  EXPECT_EQ(GetMFCHWVersion(text), 4200);
  EXPECT_STREQ(text, "");
}

TEST(DataManagerLifecycle, SimulatedManagerHasNoSeriesNomenclatureAndRefusesBadEventNumbers) {
  ManagerTestBench bench;
  ASSERT_EQ(SetSimMode(), noError);
  char text[100];
  EXPECT_EQ(DEVICE_GetNomenclature(text), noError);
  EXPECT_STREQ(text, "Not Set");
  // These numbers lie just outside the accepted range on either side; event 3 is still read in the
  // run tests.
  for (int id : {-1, 4}) {
    bool occurred = true;
    std::uint64_t stamp = 99;
    EXPECT_EQ(DEVICE_GetEventStatus(id, &occurred, &stamp), errorParameter) << id;
    // A refused event number clears both outputs. This differs from a missing connection, where
    // the outputs keep what the caller had in them.
    EXPECT_FALSE(occurred);
    EXPECT_EQ(stamp, 0u);
  }
  EXPECT_EQ(DEVICE_SetAllocateConsumerBuffersAtConstruction(true), noError);
  // The export's setting is stored in the state the manager shares, as 1 for true.
  EXPECT_EQ(cDataManager::Current()->SharedState().allocateBuffers.load(), 1);
}

TEST(DataManagerLifecycle, StatusTextsNeedNoManager) {
  ManagerTestBench bench;
  EXPECT_STREQ(DEVICE_GetErrorString(101), "Not Connected");
  EXPECT_STREQ(::GetErrorString(205), "Device failed to connect as USB 3.0");
  // For character pointers EXPECT_EQ compares addresses, so this asks both exports for the very
  // same string and not just for equal text.
  EXPECT_EQ(DEVICE_GetErrorString(102), ::GetErrorString(102));
}

TEST(DataManagerLifecycle, ExceptionsBecomeFailedAndLeaveNoManager) {
  ManagerTestBench bench;
  // The exception starts in the factory while a controller is being made. The exports have to turn
  // it into a status, because it must not cross into the calling program.
  bench.factory->throwOnController = true;
  int count = -1;
  EXPECT_EQ(DEVICE_Search(&count, nullptr, nullptr, nullptr), errorFailed);
  // The count is reset to 0 even though the search failed, so a caller that ignores the status
  // loops over no devices.
  EXPECT_EQ(count, 0);
  EXPECT_EQ(SetSimMode(), errorFailed);
  EXPECT_EQ(cDataManager::Current(), nullptr);
  EXPECT_EQ(DEVICE_Connect(0), errorFailed);
  // A connect that fails by an exception differs from one that fails with a status: no half-built
  // manager stays behind.
  EXPECT_EQ(cDataManager::Current(), nullptr);
  EXPECT_TRUE(LogHas("ERROR: ConnectAndInitialize: controller refused by the test"));
}

TEST(DataManagerLifecycle, LoggingSwitchNeedsAManager) {
  ManagerTestBench bench;
  EXPECT_EQ(EnableLogging(true), errorNotConnected);
  ASSERT_EQ(SetSimMode(), noError);
  EXPECT_EQ(EnableLogging(true), noError);
  EXPECT_TRUE(cDataManager::Current()->LoggingEnabled());
  char buffer[200];
  // The stated size is what counts: 99 is refused although the buffer itself holds 200 characters.
  EXPECT_EQ(GetLog(buffer, 99), errorParameter);
  EXPECT_EQ(DEVICE_Disconnect(), noError);
  EXPECT_EQ(GetLog(buffer, sizeof buffer), errorNotConnected);
  // The buffer receives a readable message along with the error status.
  EXPECT_STREQ(buffer, "Not connected");
}

}  // namespace
}  // namespace VYX_API::test
