// IQ stream files end to end: the consumer registered with the USB
// controller's producer over the emulated instrument (on real time) writes a
// ".siq" file of int16 samples; the file length stops the stream by itself,
// the file starts with the run's second output block (the first is skipped)
// and its samples, scaled by the header's factor, hold the emulator's tone
// at its offset from the IF centre.  As in the streaming test, the producer
// runs in stream mode 3 so that a busy machine cannot lose input.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "api/consumers/IQStreamConsumer.h"
#include "api/tests/EmulatorTestFigures.h"
#include "api/tests/FrameTestBench.h"
#include "api/tests/USBTestBench.h"
#include "platform/instrument/SystemClock.h"

namespace VYX_API::test {
namespace {

namespace fs = std::filesystem;

constexpr double TONE_OFFSET_HZ = 100e3;

class IQStreamFileEmulator : public ::testing::Test {
 protected:
  IQStreamFileEmulator() : bench("bexel:B0000001", std::make_shared<SystemClock>()), iq(&shared) {}
  void SetUp() override {
    StartLog(LOG_ERROR);
    std::string pattern = (fs::temp_directory_path() / "vyx-iqsfile-e2e-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    usb = bench.ConnectStreamingWith(shared, iq);
  }
  void TearDown() override {
    iq.Stop();
    if (usb) usb->Disconnect();
    fs::remove_all(dir);
  }
  static double Amplitude(const std::vector<std::complex<double>>& x, double f) {
    std::complex<double> sum = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) sum += x[i] * std::polar(1.0, -2.0 * M_PI * f * static_cast<double>(i));
    return std::abs(sum) / static_cast<double>(x.size());
  }

  fs::path dir;
  USBTestBench bench;
  ConsumerSharedState shared;
  IQStreamConsumer iq;
  std::unique_ptr<cUSBController> usb;  // joins the producer before the consumer goes
};

TEST_F(IQStreamFileEmulator, SiqFileHoldsTheTone) {
  bench.SetToneAndTrigger(kIFHz + TONE_OFFSET_HZ, kToneCounts, -1);
  iq.SetIFCenterFrequency(kIFHz);
  iq.SetADCSampleRate(112e6);
  iq.SetGainScaling(1.0);
  iq.SetAcqBandwidth(1.25e6);
  ASSERT_EQ(iq.GetDecimation(), 64);
  ASSERT_EQ(iq.SetOutputConfiguration(2, 2), 0);
  ASSERT_EQ(iq.SetDiskFilenameBase(dir.wstring().c_str(), L"tone"), 0);
  iq.SetDiskFilenameSuffix(-2);
  iq.SetDiskFileLength(20);  // 35,000 samples at 1.75 MS/s: 2,000 tone cycles
  ASSERT_EQ(iq.Start(), 0);
  ASSERT_TRUE(bench.RunHeldBack(*usb, shared));
  ASSERT_TRUE(Eventually([&] { return !iq.IsRunning(); }, 60000)) << "the file length stops the stream";
  ASSERT_TRUE(usb->Stop());
  iq.Stop();

  bool complete = false, writing = false;
  iq.GetDiskFileWriteStatus(&complete, &writing);
  EXPECT_TRUE(complete);
  IQStreamFileInfo info{};
  iq.GetFileInfo(&info);
  EXPECT_EQ(info.numberSamples, 35000u);
  EXPECT_EQ(info.sample0Timestamp,
            bench.RunStartTick() - static_cast<std::uint64_t>(std::llround(iq.GetTotalDelay())) + 65536u)
      << "the run's first output block is skipped";
  EXPECT_EQ(info.acqStatus & 0x2A, 0u) << "no discontinuity and no overflow";

  std::ifstream in(dir / "tone.siq", std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(file.size(), 1024u + 35000u * 4u);
  EXPECT_NE(file.find("NumberSamples:35000\r\n"), std::string::npos);
  const std::size_t scaleAt = file.find("DataScale:");
  ASSERT_NE(scaleAt, std::string::npos);
  const double scale = std::stod(file.substr(scaleAt + 10, 20));
  EXPECT_NEAR(scale, iq.GetScaleFactor(), 1e-6 * iq.GetScaleFactor());

  std::vector<std::int16_t> words(2 * 35000);
  std::memcpy(words.data(), file.data() + 1024, words.size() * sizeof(std::int16_t));
  std::vector<std::complex<double>> x(35000);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = {words[2 * i] * scale, words[2 * i + 1] * scale};
  const double rate = iq.GetOutputSampleRate();
  const double expected = kToneCounts / 32767.0;  // volts at full scale 1
  EXPECT_NEAR(Amplitude(x, TONE_OFFSET_HZ / rate), expected, 0.02 * expected);
  EXPECT_LT(Amplitude(x, -TONE_OFFSET_HZ / rate), 0.01 * expected) << "no image";
}

}  // namespace
}  // namespace VYX_API::test
