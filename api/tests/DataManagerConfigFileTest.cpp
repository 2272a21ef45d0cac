// The device manager's hardware configuration file: one per set of family
// objects, numbered by the process-wide counter, handed to the hardware model
// and the IQ block consumer, switched by SetHwConfigFileEnable and deleted at
// disconnect.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>

#include "api/consumers/IQConsumer.h"
#include "api/hardware/ConfigFile.h"
#include "api/tests/ManagerTestBench.h"
#include "platform/os/EngineeringDir.h"

namespace VYX_API::test {
namespace {

TEST(DataManagerConfigFile, EveryConnectMakesTheNextNumberedFile) {
  ManagerTestBench bench;
  bench.factory->realIQConsumer = true;
  // The counter is shared by the whole process, so the number depends on the tests run before. It
  // is read here, ahead of the connect, and compared relatively.
  const std::uint32_t first = ConfigFile::NextNumber();
  ASSERT_EQ(DEVICE_Connect(0), noError);
  cDataManager* m = cDataManager::Current();
  ConfigFile* file = m->GetConfigFile();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Number(), first);
  EXPECT_FALSE(file->IsEnabled()) << "off until the export switches it on";
  EXPECT_EQ(bench.factory->hw->GetConfigFile(), file);
  ASSERT_NE(bench.factory->iqConsumer, nullptr);
  EXPECT_EQ(bench.factory->iqConsumer->GetConfigFile(), file);

  // A second connect (a new manager) takes the next number.
  ASSERT_EQ(Connect(0), noError);
  // Fetched again because m still points to the first manager.
  m = cDataManager::Current();
  ASSERT_NE(m->GetConfigFile(), nullptr);
  EXPECT_EQ(m->GetConfigFile()->Number(), first + 1);
  EXPECT_EQ(bench.factory->hw->GetConfigFile(), m->GetConfigFile());
}

TEST(DataManagerConfigFile, ExportSwitchesTheFileAndResetsItWhenOff) {
  ManagerTestBench bench;
  ASSERT_EQ(DEVICE_Connect(0), noError);
  ConfigFile* file = cDataManager::Current()->GetConfigFile();
  ASSERT_NE(file, nullptr);
  const std::string path = vyx::os::engineeringFilePath(file->SettingsPath());
  // An ofstream doesn't create missing directories; without this the write below would fail
  // silently.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before Reload reads it. Its single table row is the one band expected in bandTable below.
  std::ofstream(path) << "CALCADCPOWER\nFREQBANDTABLE\n1e6 2e6 0 1 0 0 0 0\n";

  // The settings file already exists, so the refusal comes from the switch and not from a missing
  // file.
  EXPECT_FALSE(file->Reload()) << "disabled";
  EXPECT_EQ(SetHwConfigFileEnable(true), noError);
  EXPECT_TRUE(file->IsEnabled());
  EXPECT_TRUE(file->Reload());
  HwConfigSettings s{};
  file->GetSettings(&s);
  EXPECT_TRUE(s.Loaded);
  EXPECT_TRUE(s.CalcADCPower);
  EXPECT_EQ(bench.factory->hw->bandTable.size(), 1u);

  EXPECT_EQ(SetHwConfigFileEnable(false), noError);
  EXPECT_FALSE(file->IsEnabled());
  // The same s still holds true in both flags from the enabled pass, so the false values below
  // must come from this call.
  file->GetSettings(&s);
  EXPECT_FALSE(s.Loaded);
  EXPECT_FALSE(s.CalcADCPower);
  // Checked before the settings file is removed, so again only the switch can refuse.
  EXPECT_FALSE(file->Reload());
  std::filesystem::remove(path);
  // Removing a path that doesn't exist just returns false, so this holds whether or not a dump was
  // written.
  std::filesystem::remove(vyx::os::engineeringFilePath(file->DumpPath()));
}

TEST(DataManagerConfigFile, DisconnectDeletesTheFileAndItsReferences) {
  ManagerTestBench bench;
  bench.factory->realIQConsumer = true;
  ASSERT_EQ(DEVICE_Connect(0), noError);
  cDataManager* m = cDataManager::Current();
  ASSERT_NE(m->GetConfigFile(), nullptr);
  // Disconnect leaves the manager object in place, which is why m can still be queried afterwards.
  ASSERT_EQ(m->Disconnect(), noError);
  EXPECT_EQ(m->GetConfigFile(), nullptr);
  EXPECT_EQ(bench.factory->hw->GetConfigFile(), nullptr) << "no dangling reference in the hardware model";
  EXPECT_EQ(bench.factory->iqConsumer->GetConfigFile(), nullptr);
  // The switch without a file does nothing.
  EXPECT_EQ(SetHwConfigFileEnable(true), noError);
  EXPECT_EQ(SetHwConfigFileEnable(false), noError);
}

TEST(DataManagerConfigFile, SwitchWithoutManagerAnswers101) {
  ManagerTestBench bench;
  ASSERT_EQ(cDataManager::Current(), nullptr);
  EXPECT_EQ(SetHwConfigFileEnable(true), errorNotConnected);
  // A manager that never connected has no file: nothing to switch.
  ASSERT_EQ(DEVICE_Reset(0), noError);
  // DEVICE_Reset has created a manager without connecting it, so the switch now answers noError
  // where it gave errorNotConnected with no manager at all.
  EXPECT_EQ(cDataManager::Current()->GetConfigFile(), nullptr);
  EXPECT_EQ(SetHwConfigFileEnable(false), noError);
}

}  // namespace
}  // namespace VYX_API::test
