// The version records: the live one over the manager's objects, the
// recording's over its header block.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "api/consumers/ReplayVersionInfo.h"
#include "api/consumers/VYXVersionInfo.h"
#include "api/consumers/VYXVersionedHeaderFile.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeRFControl.h"
#include "api/tests/support/FakeUSBController.h"
#include "api/usb/cSimUSBController.h"

namespace VYX_API::test {
namespace {

// A header as read back from a recording of the given bytes.
std::shared_ptr<VersionedHeaderFile> Recording(const std::vector<unsigned char>& bytes) {
  auto header = std::make_shared<VYXVersionedHeaderFile>(nullptr);
  std::FILE* f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  // The stream has just been written, so it must be repositioned before it may be read, and the
  // header starts at offset 0.
  std::rewind(f);
  header->Read(f);
  std::fclose(f);
  return header;
}

std::vector<unsigned char> Format100Block() {
  std::vector<unsigned char> b(16384, 0);
  // After the eight bytes of marker and format version come three versions of four bytes each:
  // major, minor and a 16-bit build, low byte first. They read 3.23.22, then 1.5 with the pair 1,
  // 5 repeated in the build, then 4.9.0.
  const unsigned char version[20] = {0x78, 0x56, 0x34, 0x12, 1, 0, 0, 0, 3, 23, 22, 0, 1, 5, 1, 5, 4, 9, 0, 0};
  std::memcpy(&b[512], version, sizeof version);
  // Only the seven characters are copied; the zeros already in the block end the text.
  std::memcpy(&b[532], "O654321", 7);
  return b;
}

TEST(ReplayVersionInfo, Format100Recording) {
  FakeDataManager manager;
  ReplayVersionInfo info(Recording(Format100Block()), &manager);
  // Format 1.0.0 stores no model name, so this one does not come from the block.
  EXPECT_EQ(info.GetNomenclature(), L"VYXOrlin");
  EXPECT_EQ(info.GetSerialNumber(), L"O654321");
  std::uint16_t fx3 = info.GetFX3Version();
  EXPECT_EQ(fx3 & 0xFF, 5);  // minor
  EXPECT_EQ(fx3 >> 8, 1);    // major
  EXPECT_EQ(info.GetFPGAVersion(), 4 * 256 + 9);
  EXPECT_EQ(info.GetHWVersion(), 0);
}

TEST(ReplayVersionInfo, CurrentFormatRecording) {
  VYXVersionedHeaderFile written(nullptr);
  written.SetStringItem("VersionInfo", "Device_Nomenclature", "VYXB04C");
  written.SetStringItem("VersionInfo", "Device_SN", "B777");
  // A text of two parts leaves major and minor in their usual places, so the 16-bit result is
  // 0x0105, with major in the high byte.
  written.SetVersionInfoTriple("FX3_SW_Version", VersionTriple::FromText("V1.5"));
  std::FILE* f = std::tmpfile();
  written.Write(f);
  std::vector<unsigned char> bytes(16384);
  std::rewind(f);
  ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);

  ReplayVersionInfo info(Recording(bytes), nullptr);
  EXPECT_EQ(info.GetNomenclature(), L"VYXB04C");
  EXPECT_EQ(info.GetSerialNumber(), L"B777");
  EXPECT_EQ(info.GetFX3Version(), 0x0105);
  EXPECT_EQ(info.GetHWVersion(), 0);
  std::int32_t count = -1;
  EXPECT_EQ(info.GetCalibConstantFilesVersion(nullptr, nullptr, &count), noError);
  EXPECT_EQ(count, -1);  // no calibration object: nothing filled
}

// A missing header must give empty texts and zeros instead of being dereferenced.
TEST(ReplayVersionInfo, NoHeader) {
  ReplayVersionInfo info(nullptr, nullptr);
  EXPECT_EQ(info.GetSerialNumber(), L"");
  EXPECT_EQ(info.GetNomenclature(), L"");
  EXPECT_EQ(info.GetFX3Version(), 0);
  EXPECT_EQ(info.GetFPGAVersion(), 0);
  EXPECT_EQ(info.GetHWVersion(), 0);
}

// Fills in both numbers and still reports failure. A caller that ignored the return value would
// show 0x0707 where 0 is expected.
class FailingVersionController : public cSimUSBController {
 public:
  using cSimUSBController::cSimUSBController;
  bool GetVersion(std::uint8_t* major, std::uint8_t* minor) override {
    if (major != nullptr) *major = 7;
    if (minor != nullptr) *minor = 7;
    return false;
  }
};

TEST(VYXVersionInfo, LiveInstrument) {
  FakeDataManager manager;
  FakeRFControl rf;
  rf.pcbRevision = 9;
  cSimUSBController controller(&manager);
  manager.rfControl = &rf;
  manager.usbController = &controller;
  VYXVersionInfo info(&manager);
  EXPECT_EQ(info.GetFX3Version(), 0x0101);
  EXPECT_EQ(info.GetHWVersion(), 9);

  FailingVersionController failing(&manager);
  // The info object is kept while the controller is swapped, so it has to fetch the controller
  // from the manager at each call and hold no earlier version.
  manager.usbController = &failing;
  EXPECT_EQ(info.GetFX3Version(), 0);

  FakeUSBController fake;  // a controller that cannot ask the firmware
  fake.UpdateDeviceNomenclature();  // the connect's read of the model name
  manager.usbController = &fake;
  EXPECT_EQ(info.GetFX3Version(), 0);
  EXPECT_EQ(info.GetNomenclature(), L"VYXB01A");
}

TEST(VYXVersionInfo, WithoutObjects) {
  FakeDataManager manager;
  VYXVersionInfo info(&manager);
  EXPECT_EQ(info.GetSerialNumber(), L"");
  EXPECT_EQ(info.GetFX3Version(), 0);
  EXPECT_EQ(info.GetFPGAVersion(), 0);
  std::int32_t count = 0;
  // Here a missing calibration object is an error, whereas the recording's counterpart answers
  // noError and leaves the count alone.
  EXPECT_EQ(info.GetCalibConstantFilesVersion(nullptr, nullptr, &count), errorNotConnected);
}

}  // namespace
}  // namespace VYX_API::test
