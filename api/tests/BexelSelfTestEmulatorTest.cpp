// The Bexel/Cazmir self tests end to end: the connect to the emulated
// instrument builds them with the device library's constructor on the IQ
// block consumer and runs the POST at the process's level after the priming
// acquisition; its report lands in the engineering folder's
// "VYX_Diagnostics/POST", the connect succeeds whatever the POST found, and
// the disconnect deletes the object.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "api/exports/VYX_API.h"
#include "api/manager/cDataManager.h"
#include "api/tests/ManagerTestBench.h"
#include "api/tests/support/BexelEngine.h"
#include "devices/common/DiagnosticsBase.h"
#include "hostutil/LogMasks.h"
#include "platform/os/EngineeringDir.h"

namespace VYX_API::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSelfTestInstrument = "bexel:B0000001,model=VYXB03A,pcb=6,cal=nominal";

fs::path SelfTestPostFolder() { return fs::path(vyx::os::engineeringRoot()) / "VYX_Diagnostics" / "POST"; }

std::vector<fs::path> SelfTestReports() {
  std::vector<fs::path> out;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(SelfTestPostFolder(), error)) out.push_back(entry.path());
  return out;
}

std::string SelfTestFileText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(BexelSelfTestEmulator, ConnectRunsTheLowPostIntoTheEngineeringFolder) {
  std::error_code error;
  fs::remove_all(SelfTestPostFolder(), error);
  auto bench = DeviceLibraryBench(kSelfTestInstrument);
  StartLog(LOG_ERROR | LOG_CONNECTION);
  ASSERT_EQ(DEVICE_POST_SetEnable(true), noError);

  ASSERT_EQ(DEVICE_Connect(0), noError);
  cDataManager* manager = cDataManager::Current();
  ASSERT_NE(manager, nullptr);
  DiagnosticsBase* diagnostics = manager->GetDiagnostics();
  ASSERT_NE(diagnostics, nullptr);
  EXPECT_EQ(diagnostics, bench->factory->madeDiagnostics);
  const std::vector<fs::path> reports = SelfTestReports();
  ASSERT_EQ(reports.size(), 1u);
  const std::string report = SelfTestFileText(reports[0]);
  EXPECT_EQ(diagnostics->EST_GetPOSTSuccess(), LogHas("POST complete, no error")) << report;
  EXPECT_NE(LogHas("POST complete, no error"), LogHas("POST completed with errors"));

  EXPECT_EQ(reports[0].filename().string().rfind("B0000001_", 0), 0u) << reports[0];
  EXPECT_EQ(reports[0].extension(), ".txt");

  // Connected: a test runs (its status whatever the instrument gives).
  int result = -1;
  const ReturnStatus status = diagnostics->EST_RunTest(13, &result);
  EXPECT_EQ(status, noError);
  EXPECT_EQ(result, 2);

  EXPECT_EQ(DEVICE_Disconnect(), noError);
  EXPECT_EQ(cDataManager::Current(), nullptr);
}

TEST(BexelSelfTestEmulator, WithoutThePostLevelTheConnectMakesNoReport) {
  std::error_code error;
  fs::remove_all(SelfTestPostFolder(), error);
  auto bench = DeviceLibraryBench(kSelfTestInstrument);
  StartLog(LOG_ERROR | LOG_CONNECTION);
  ASSERT_EQ(DEVICE_POST_SetEnable(false), noError);
  ASSERT_EQ(DEVICE_Connect(0), noError);
  ASSERT_NE(cDataManager::Current()->GetDiagnostics(), nullptr);
  EXPECT_TRUE(LogHas("Entering POST(mode 0)"));
  EXPECT_TRUE(cDataManager::Current()->GetDiagnostics()->EST_GetPOSTSuccess());
  EXPECT_FALSE(fs::exists(SelfTestPostFolder()));
  EXPECT_EQ(DEVICE_Disconnect(), noError);
}

}  // namespace
}  // namespace VYX_API::test
