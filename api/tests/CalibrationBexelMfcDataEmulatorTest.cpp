// The MFC module's factory data end to end through the C interface, on an
// emulated instrument with the 32 GHz module of board revision 2 and the
// nominal calibration set: the engineering entry point stores a fixture
// folder of band files into the module's flash with the module's serial, the
// next converts it into the five gain configuration files of the main flash,
// and a new connect's constants container loads those and reads the
// converted values.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "api/exports/VYX_API.h"
#include "api/manager/cDataManager.h"
#include "api/tests/ManagerTestBench.h"
#include "api/tests/support/BexelEngine.h"
#include "api/tests/support/ScopedProgramDataRoot.h"
#include "api/usb/cUSBController.h"
#include "devices/bexel/calconst/MFCGainConfig.h"
#include "devices/bexel/calibration/cCalibrationBexel.h"
#include "devices/bexel/tests/MfcCsoFixture.h"
#include "meascore/tests/EngineeringFolder.h"
#include "platform/instrument/FlashMemory.h"
#include "platform/instrument/InstrumentFirmware.h"

namespace VYX_API::test {
namespace {

using VYXBexel_API::MFCGainConfig;
using VYXBexel_API::test::kMfcCso32GHzBands;
using VYXBexel_API::test::MfcCsoValue;

class MfcDataOnTheEmulator : public ::testing::Test {
 protected:
  void SetUp() override {
    bench = DeviceLibraryBench("bexel:B0000001,model=VYXB06A,mfc,cal=nominal");
    ConnectBexelEngine(manager, engine);
  }
  void TearDown() override {
    if (cDataManager::Current() != nullptr) {
      EXPECT_EQ(DEVICE_Disconnect(), noError);
    }
    bench.reset();
  }
  bool InFlash(std::int32_t fileSystem, const char* name) {
    wchar_t path[DataManagerBase::kFlashPathChars] = {};
    return manager->RetrievePathToFlashFile(fileSystem, path, DataManagerBase::kFlashPathChars, name) == noError;
  }

  // Declared first: the folders outlive the manager.
  ScopedProgramDataRoot root{"engine-mfc"};
  MeasCoreTest::EngineeringFolder engineering{"mfc-e2e-"};
  std::unique_ptr<ManagerTestBench> bench;
  cDataManager* manager = nullptr;
  VYXBexel_API::cCalibrationBexel* engine = nullptr;
};

TEST_F(MfcDataOnTheEmulator, TheModulesDataIsStoredConvertedAndLoadedByTheNextConnect) {
  VYXBexel_API::test::WriteMfcCsoFolder(engineering.Dir() / "testcso", kMfcCso32GHzBands);
  ASSERT_EQ(TestFactoryCalFlash(100), noError);
  EXPECT_TRUE(InFlash(1, "jx_mfc-cw-adjust.zip"));
  {
    auto lock = bench->bus->Lock();
    std::uint8_t page[256];
    ASSERT_TRUE(bench->Firmware().MfcFlash()->ReadPage(cUSBController::MFC_SERIAL_PAGE, page));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(page)), "AB-17");
  }

  ASSERT_EQ(TestFactoryCalFlash(101), noError);
  for (const char* name : MFCGainConfig::kFileNames) EXPECT_TRUE(InFlash(0, name)) << name;

  ASSERT_EQ(DEVICE_Disconnect(), noError);
  ConnectBexelEngine(manager, engine);
  char text[4096] = {};
  ASSERT_EQ(engine->GetConstants().GetCalibConstantFilesErrorString(text, sizeof text), noError);
  EXPECT_EQ(std::strstr(text, MFCGainConfig::kDescription), nullptr) << text;
  const MFCGainConfig& config = engine->GetConstants().GetMFCGainConfig();
  ASSERT_TRUE(config.IsAllLoaded());
  // Tables A and C are read as stored (B and E relative to their first
  // column): the converted rows at their frequencies, columns 1 on.
  struct Probe {
    MFCGainConfig::TableId table;
    int band;     // from 1
    double mhz;   // a row of the converted file
    int column;   // attenuation column j (CSV column j + 2 of the band file)
  };
  for (const Probe& p : {Probe{MFCGainConfig::kTableA, 1, 7501.0, 0}, Probe{MFCGainConfig::kTableA, 3, 14010.0, 9},
                         Probe{MFCGainConfig::kTableC, 8, 31790.0, 19}, Probe{MFCGainConfig::kTableC, 5, 21010.0, 4}}) {
    SCOPED_TRACE(testing::Message() << "table " << p.table << " at " << p.mhz << " MHz, column " << p.column);
    const double want = MfcCsoValue(p.band, p.column, kMfcCso32GHzBands[static_cast<std::size_t>(p.band - 1)], p.mhz);
    EXPECT_NEAR(config.GetTable(p.table).GetAtten_dB(p.mhz * 1e6, p.column + 1), want, 0.0006);
  }
}

}  // namespace
}  // namespace VYX_API::test
