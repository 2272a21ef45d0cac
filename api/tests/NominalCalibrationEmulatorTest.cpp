// The nominal calibration set end to end: an emulated instrument described with
// cal=nominal connects with its flash file system mounted, every file of the set reaches
// the host cache unchanged, the calibration tables load from it (a container built over
// the connected manager finds every expected table enabled; the bench's device-layer
// factory gives the connect a fake calibration of its own), and the archive of the
// factory calibration misses no file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "api/exports/VYX_API.h"
#include "api/flash/FlashFileSystem.h"
#include "api/tests/ManagerTestBench.h"
#include "api/tests/support/ScopedProgramDataRoot.h"
#include "devices/bexel/calconst/CalibrationConstantsBexel.h"
#include "devices/bexel/hw/cHWBexel.h"
#include "hostutil/StringConversion.h"
#include "platform/instrument/SystemFileSystem.h"
#include "platform/os/EngineeringDir.h"
#include "platform/os/tests/ScratchFolder.h"

namespace VYX_API::test {
namespace {

namespace fs = std::filesystem;
using vyx::test::ReadBytes;

std::string ErrorText(CalibrationBaseConstants& c) {
  char text[2000] = "unset";
  EXPECT_EQ(c.GetCalibConstantFilesErrorString(text, sizeof text), 0);
  return text;
}

TEST(NominalCalibrationEmulator, AConnectLoadsEveryTableOfTheSetAndTheArchiveMissesNothing) {
  ScopedProgramDataRoot programData("nominal-emulator");  // a host cache no other test purges
  for (const char* description : {"bexel:B0000001,model=VYXB03A,cal=nominal",
                                  "bexel:B0000002,model=VYXB06A,mfc,tg=1,cal=nominal"}) {
    SCOPED_TRACE(description);
    ManagerTestBench bench(description);
    std::vector<FlashImageBuilder::File> files;
    std::string error;
    ASSERT_TRUE(SystemFileSystem::NominalFiles(bench.Instrument(0).Spec(), files, error)) << error;
    ASSERT_EQ(DEVICE_Connect(0), 0);
    cDataManager* manager = cDataManager::Current();
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(manager->FileSystem(0), nullptr);
    EXPECT_TRUE(manager->FileSystem(0)->IsMounted());

    for (const FlashImageBuilder::File& f : files) {
      wchar_t path[260];
      ASSERT_EQ(manager->RetrievePathToFlashFile(0, path, 260, f.name.c_str()), 0) << f.name;
      EXPECT_EQ(ReadBytes(wstring2string(path)), f.data) << f.name << ": the host copy is the generated file";
    }

    // Not in simulation mode, and the bench's fake hardware model told the
    // instrument's board, options and range, so that the listing below names
    // every table this instrument expects.
    EXPECT_FALSE(manager->GetSimMode());
    ASSERT_NE(bench.factory->hw, nullptr);
    const InstrumentSpec& spec = bench.Instrument(0).Spec();
    HardwareInfo& info = bench.factory->hw->hardwareInfo;
    info.PcbRevision = spec.pcbRevision;
    info.Is3GHzBoard = spec.board3GHz;
    info.MfcPresent = spec.mfc;
    info.TgPresent = spec.trackingGenerator;
    info.MaxCenterFreq = VYXBexel_API::cHWBexel::ModelMaxCenterFreq(spec.model.c_str(), info);
    const bool module = spec.mfc;
    EXPECT_EQ(spec.trackingGenerator, module);
    VYXBexel_API::CalibrationConstantsBexel rebuilt(*manager, *manager->GetHW());
    EXPECT_EQ(ErrorText(rebuilt), "");
    EXPECT_TRUE(rebuilt.GetRFPathGainNormCalibConstant().GetEnable());
    EXPECT_TRUE(rebuilt.GetLFPathGainCalibConstant().GetEnable());
    EXPECT_TRUE(rebuilt.GetIFChanRespCalibConstant().GetEnable());
    EXPECT_EQ(rebuilt.GetRFPathRF10dBAttenCalibConstant().GetEnable(), module);
    EXPECT_EQ(rebuilt.GetTGFlatnessCalibConstant().GetEnable(), module);

    const fs::path folder = fs::path(vyx::os::engineeringRoot()) / "nominal-archive";
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::string missing = "stale";
    ASSERT_EQ(manager->ArchiveFactoryCal(folder.string(), missing), 0);
    EXPECT_EQ(missing, "") << "every expected file is in the flash";
    fs::remove_all(folder);
    EXPECT_EQ(DEVICE_Disconnect(), 0);
  }
}

}  // namespace
}  // namespace VYX_API::test
