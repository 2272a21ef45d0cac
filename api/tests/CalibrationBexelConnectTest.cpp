// The Bexel/Cazmir calibration engine as the device manager gets it: the
// default factory's engine for the family (none for the others, one without
// an IQ block consumer too), and a connect on the emulated instrument that
// builds it once the instrument's file system is mounted, so that it reads
// its tables from there; the disconnect then deletes it after the hardware
// model and the RF control.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/exports/VYX_API.h"
#include "api/manager/DeviceLayerFactory.h"
#include "api/manager/cDataManager.h"
#include "api/tests/ManagerTestBench.h"
#include "api/tests/SystemFlashArea.h"
#include "api/tests/support/BexelEngine.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeIQConsumer.h"
#include "api/tests/support/FakeRFControl.h"
#include "api/tests/support/FakeUSBController.h"
#include "api/usb/cUSBController.h"
#include "devices/bexel/calconst/RefOscCalibConstant.h"
#include "devices/bexel/calibration/cCalibrationBexel.h"
#include "devices/common/CalibrationBase.h"
#include "devices/orlin/cCalibrationOrlin.h"
#include "platform/instrument/FlashImageBuilder.h"

namespace VYX_API::test {
namespace {

using VYXBexel_API::cCalibrationBexel;

TEST(CalibrationBexelFactory, BuildsEachFamilysEngineAndNoneForOtherFamilies) {
  FakeDataManager manager;
  FakeRFControl rf;
  FakeHW hw(manager, &rf);
  FakeUSBController usb;
  FakeIQConsumer iq;
  DeviceLayerFactory factory;
  std::unique_ptr<CalibrationBase> made(
      factory.CreateCalibration(cUSBController::FAMILY_BEXEL, manager, rf, hw, usb, &iq));
  ASSERT_NE(AsBexelEngine(made.get()), nullptr);
  EXPECT_EQ(hw.calibrationConstants, made->GetCalibrationConstants());
  // Without an IQ block consumer the engine is still there; its captures are not.
  std::unique_ptr<CalibrationBase> bare(
      factory.CreateCalibration(cUSBController::FAMILY_BEXEL, manager, rf, hw, usb, nullptr));
  ASSERT_NE(AsBexelEngine(bare.get()), nullptr);
  // The Orlin family gets its own engine, not the Bexel/Cazmir one.
  std::unique_ptr<CalibrationBase> orlin(
      factory.CreateCalibration(cUSBController::FAMILY_ORLIN, manager, rf, hw, usb, &iq));
  EXPECT_NE(dynamic_cast<VYXOrlin_API::cCalibrationOrlin*>(orlin.get()), nullptr);
  EXPECT_EQ(AsBexelEngine(orlin.get()), nullptr);
  EXPECT_EQ(factory.CreateCalibration(3, manager, rf, hw, usb, &iq), nullptr);
}

// The bytes of a reference-oscillator table file holding code, as the table writes it.
std::vector<std::uint8_t> RefOscFile(std::int32_t code) {
  FakeDataManager manager;
  FakeRFControl rf;
  FakeHW hw(manager, &rf);
  VYXBexel_API::RefOscCalibConstant table(manager, hw);
  DSPL::iRefOscCalibConstant& i = table;
  EXPECT_EQ(i.SetDAC(code), 0);
  EXPECT_EQ(i.WriteToDevice(), 0);
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(manager.GetFlashFile(0, VYXBexel_API::RefOscCalibConstant::kFlashFileName, &bytes));
  return bytes;
}

class CalibrationBexelConnect : public ::testing::Test {
 protected:
  void SetUp() override {
    bench = std::make_unique<ManagerTestBench>("bexel:B0000001,model=VYXB03A,large=1");
    bench->factory->defaultBexelObjects = true;
    bench->factory->defaultBexelCalibration = true;
    bench->factory->realIQConsumer = true;
  }
  // The instrument's file system holding the given files.
  void LayFileSystem(const std::vector<FlashImageBuilder::File>& files) {
    FlashImageBuilder::Directory dir;
    // A generation of this test's own: the host cache outlives the test.
    const std::size_t tag = std::hash<std::string>{}(::testing::UnitTest::GetInstance()->current_test_info()->name());
    for (std::size_t i = 0; i < dir.generation.size(); ++i)
      dir.generation[i] = static_cast<std::uint8_t>(tag >> (i % 8 * 8));
    dir.createdUs = kT0;
    ASSERT_TRUE(bench->Firmware().SystemFlash().Load(kAreaOffset,
                                                     FlashImageBuilder::FileSystem(kSizeKiB, files, dir)));
  }
  std::unique_ptr<ManagerTestBench> bench;
};

TEST_F(CalibrationBexelConnect, EngineReadsItsTablesFromTheMountedFileSystem) {
  LayFileSystem({{VYXBexel_API::RefOscCalibConstant::kFlashFileName, RefOscFile(611), kT0}});
  ASSERT_EQ(DEVICE_Connect(0), 0);
  cDataManager* manager = cDataManager::Current();
  ASSERT_NE(manager, nullptr);
  auto* engine = AsBexelEngine(manager->GetCalibration());
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engine, bench->factory->madeCalibration);
  // The code came from the instrument's file system: the mount preceded the engine.
  std::int32_t code = 0;
  EXPECT_EQ(engine->CalRefOsc_GetDAC(&code), 0);
  EXPECT_EQ(code, 611);
  EXPECT_EQ(DEVICE_Disconnect(), 0);
}

TEST_F(CalibrationBexelConnect, ErasedFlashGivesTheNominalReferenceCode) {
  ASSERT_EQ(DEVICE_Connect(0), 0);
  cDataManager* manager = cDataManager::Current();
  ASSERT_NE(manager, nullptr);
  CalibrationBase* engine = manager->GetCalibration();
  ASSERT_NE(AsBexelEngine(engine), nullptr);
  std::int32_t code = 0;
  EXPECT_EQ(engine->CalRefOsc_GetDAC(&code), 0);
  EXPECT_EQ(code, 512);
  // Disconnect and delete: the engine goes after the hardware model and the
  // RF control (the sanitizer build checks that it touches neither).
  EXPECT_EQ(DEVICE_Disconnect(), 0);
}

}  // namespace
}  // namespace VYX_API::test
