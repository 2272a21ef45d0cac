// Raw-frame recording end to end: the recorder registered with the USB
// controller's producer over the emulated instrument (on real time), beside
// a witness consumer that keeps what the producer handed out.  The ".k7f"
// file holds the header block filled from the fake recording manager, read
// back by the header reader, and then the emulator's frames, consecutive by
// frame id and time stamp, byte for byte those the producer delivered.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "api/consumers/FileConsumer.h"
#include "api/consumers/IFStreamDiskSettings.h"
#include "api/consumers/VYXVersionedHeaderFile.h"
#include "api/tests/FrameTestBench.h"
#include "api/tests/RecordingFileRead.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/support/FakeRecordingManager.h"
#include "api/tests/support/RecordingConsumer.h"
#include "api/usb/FrameFooter.h"
#include "platform/instrument/SystemClock.h"

namespace VYX_API::test {
namespace {

namespace fs = std::filesystem;

class FileConsumerEmulator : public ::testing::Test {
 protected:
  FileConsumerEmulator()
      : bench("bexel:B0000001", std::make_shared<SystemClock>()),
        recorder(&shared, &fakes.manager, std::uint64_t{64} << 20),
        witness(&shared, 1) {}
  void SetUp() override {
    StartLog(LOG_ERROR);
    std::string pattern = (fs::temp_directory_path() / "vyx-ifstream-e2e-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    IFStreamDiskSettings::Release();
    witness.KeepFirstFrame();
    UsbDisconnectState::SetDisconnected(false, 0);
    usb = bench.MakeStreamingController(shared);
    usb->GetProducer()->AddConsumer(&recorder);
    usb->GetProducer()->AddConsumer(&witness);
    ASSERT_EQ(usb->Connect(0), 0);
  }
  void TearDown() override {
    recorder.Stop();
    if (usb) usb->Disconnect();
    fs::remove_all(dir);
  }

  fs::path dir;
  USBTestBench bench;
  RecordingManagerBench fakes;
  ConsumerSharedState shared;
  FileConsumer recorder;
  RecordingConsumer witness;
  std::unique_ptr<cUSBController> usb;  // joins the producer before the consumers go
};

TEST_F(FileConsumerEmulator, K7fFileHoldsTheHeaderAndTheEmulatorsFrames) {
  ASSERT_EQ(recorder.SetOutputConfiguration(1), 0);
  ASSERT_EQ(recorder.SetDiskPath(dir.string().c_str()), 0);
  ASSERT_EQ(recorder.SetDiskFilenameBase("emu"), 0);
  ASSERT_EQ(recorder.SetDiskFilenameSuffix(-2), 0);
  ASSERT_EQ(recorder.SetDiskFileLength(50), 0);  // 686 frames: 22 blocks of 32
  ASSERT_EQ(recorder.SetDiskFileCount(1), 0);
  ASSERT_EQ(recorder.Start(), 0);
  ASSERT_TRUE(usb->Run());
  ASSERT_TRUE(Eventually([&] { return !recorder.IsRunning(); }, 60000)) << "the file length ends the run";
  ASSERT_TRUE(usb->Stop());
  EXPECT_EQ(recorder.FramesDropped(), 0);

  const fs::path path = dir / "emu.k7f";
  constexpr std::size_t kFrames = 22 * 32;
  ASSERT_EQ(fs::file_size(path), kFrame + kFrames * kFrame);

  VYXVersionedHeaderFile header(nullptr);
  const std::string bytes = ReadRecording(path, header);
  ASSERT_EQ(bytes.size(), fs::file_size(path));
  std::string text;
  ASSERT_TRUE(header.GetStringItem("FileID", "File_ID", text));
  EXPECT_EQ(text, VYXVersionedHeaderFile::kFileId);
  ASSERT_TRUE(header.GetStringItem("VersionInfo", "Device_SN", text));
  EXPECT_EQ(text, fakes.manager.serialNumber);
  double cf = 0.0;
  ASSERT_TRUE(header.GetDoubleItem("InstrumentSetup", "RF_Center_Frequency", cf));
  EXPECT_EQ(cf, 2.4e9);

  const auto* frames = reinterpret_cast<const std::uint8_t*>(bytes.data()) + kFrame;
  // The first recorded frame is the first one the producer handed out, byte for byte.
  const std::vector<std::uint8_t> first = witness.FirstFrame();
  ASSERT_EQ(first.size(), kFrame);
  EXPECT_EQ(std::memcmp(frames, first.data(), kFrame), 0);
  // Every later one follows it as the witness saw them.
  const std::vector<FrameFooter> seen = witness.Footers();
  ASSERT_GE(seen.size(), kFrames);
  for (std::size_t i = 0; i < kFrames; ++i) {
    const FrameFooter f = FrameFooter::Read(frames + i * kFrame);
    ASSERT_EQ(f.frameId, seen[i].frameId) << i;
    ASSERT_EQ(f.timeStamp, seen[i].timeStamp) << i;
    if (i > 0) {
      const FrameFooter previous = FrameFooter::Read(frames + (i - 1) * kFrame);
      ASSERT_EQ(f.frameId, previous.frameId + 1) << i;
      ASSERT_EQ(f.timeStamp, previous.timeStamp + 8178) << i;
    }
  }
}

}  // namespace
}  // namespace VYX_API::test
