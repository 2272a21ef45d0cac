// IQ streaming through the C interface on the emulated Bexel/Cazmir
// instrument without fakes: the device libraries' RF control, hardware model
// and calibration engine (over the nominal calibration set) and the real
// consumers.  The 40 MHz client stream shows the emulator's -20 dBm tone
// 1 MHz above the centre at its level, without a gap, from the first block
// after DEVICE_Run on; the equaliser of the channel correction, applied to
// samples streamed without it, is the one the stream uses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "api/consumers/IQStreamConsumer.h"
#include "api/tests/EmulatorTestFigures.h"
#include "devices/common/cHW.h"
#include "api/tests/support/BexelEngine.h"
#include "api/tests/support/ScopedProgramDataRoot.h"
#include "api/tests/support/StrongestBin.h"

namespace VYX_API::test {
namespace {

constexpr double kBexelStreamCentreHz = 1e9;
constexpr double kToneDbm = -20.0;

class IQStreamExportBexel : public ::testing::Test {
 protected:
  void SetUp() override {
    bench = DeviceLibraryBench("bexel:B0000001,model=VYXB03A,cal=nominal,tone=1001000000:-20dBm");
    bench->factory->realIQStreamConsumer = true;
    // What the host's queued transfers hold at a stop (64 of 16 frames): the
    // connect's acquisition leaves them, at the preset centre, for the run.
    bench->Instrument().HoldFramesAtStop(64 * 16);
    ASSERT_EQ(DEVICE_Connect(0), noError);
    ASSERT_EQ(CONFIG_SetCenterFreq(kBexelStreamCentreHz), noError);
    ASSERT_EQ(CONFIG_SetReferenceLevel(0.0), noError);
    ASSERT_EQ(IQSTREAM_SetAcqBandwidth(40e6), noError);
    ASSERT_EQ(IQSTREAM_SetOutputConfiguration(0, 0), noError);
  }
  void TearDown() override {
    if (cDataManager::Current() != nullptr) {
      EXPECT_EQ(DEVICE_Disconnect(), noError);
    }
    bench.reset();
  }
  IQStreamConsumer& Stream() { return *cDataManager::Current()->GetIQStreamConsumer(); }
  // Streams `blocks` client blocks from the first one after DEVICE_Run on,
  // each checked for the tone and for gaps.  The transfers the host keeps
  // queued (64 of 16 frames, 75 ms) still hold frames of the connect's
  // acquisition at the preset centre when the run starts: the stream leaves
  // them out by their descriptor, so that its first block starts at the
  // run's first frame and already holds the tone.
  void StreamTheTone(int blocks) {
    double rate = 0.0;
    ASSERT_EQ(IQSTREAM_GetAcqParameters(nullptr, &rate), noError);
    int blockSize = 0;
    ASSERT_EQ(IQSTREAM_GetIQDataBufferSize(&blockSize), noError);
    ASSERT_EQ(IQSTREAM_Start(), noError);
    ASSERT_EQ(DEVICE_Run(), noError);
    const std::uint64_t runStart = bench->RunStartTick();
    std::vector<::Cplx32> iq(static_cast<std::size_t>(blockSize));
    // Read back to back, looked at once the stream has stopped.
    std::vector<std::vector<::Cplx32>> records;
    std::vector<::IQStreamIQInfo> infos;
    std::vector<int> counts;
    for (int block = 0; block < blocks; ++block) {
      bool ready = false;
      ASSERT_EQ(IQSTREAM_WaitForIQDataReady(10000, &ready), noError);
      ASSERT_TRUE(ready);
      int n = 0;
      ::IQStreamIQInfo info{};
      ASSERT_EQ(IQSTREAM_GetIQData(iq.data(), &n, &info), noError);
      ASSERT_GE(n, kToneRecord);
      // The last part of the block: the filters have settled there.
      records.emplace_back(iq.begin() + (n - kToneRecord), iq.begin() + n);
      infos.push_back(info);
      counts.push_back(n);
    }
    ASSERT_EQ(IQSTREAM_Stop(), noError);
    ASSERT_EQ(DEVICE_Stop(), noError);
    // The first sample is the run's first frame's, whose stamp the producer
    // moved back by the trigger path's delay, moved back by the processing
    // delay; the blocks follow one another sample for sample.
    cHW* hw = cDataManager::Current()->GetHW();
    ASSERT_NE(hw, nullptr);
    const std::uint64_t pathDelay = static_cast<std::uint64_t>(
        std::llround(std::fabs(hw->GetTriggerPathDelay(hw->GetHWSettings())) * cDataManager::kTicksPerSecond));
    const std::uint64_t delay = static_cast<std::uint64_t>(std::llround(Stream().GetTotalDelay()));
    const std::uint64_t decimation = static_cast<std::uint64_t>(Stream().GetDecimation());
    std::uint64_t expected = runStart - pathDelay - delay;
    for (std::size_t block = 0; block < records.size(); ++block) {
      EXPECT_EQ(infos[block].timestamp, expected) << "block " << block;
      expected += static_cast<std::uint64_t>(counts[block]) * decimation;
      const StrongestBin peak = FindStrongestBin(records[block]);
      EXPECT_NEAR(peak.OffsetHz(kToneRecord, rate), kToneOffsetHz, 0.5 * rate / kToneRecord) << "block " << block;
      EXPECT_NEAR(peak.Dbm(), kToneDbm, 0.5) << "block " << block;
      // Both halves: the sticky one has seen the whole run from its start.
      EXPECT_EQ(infos[block].acqStatus & (kGapBits | kGapBits << 16), 0u)
          << "block " << block << " status " << infos[block].acqStatus;
    }
  }

  ScopedProgramDataRoot root{"iqstream-bexel"};
  std::unique_ptr<ManagerTestBench> bench;
};

TEST_F(IQStreamExportBexel, ClientStreamShowsTheToneAtItsFrequencyAndLevel) {
  StreamTheTone(3);
}

TEST_F(IQStreamExportBexel, ExternalEqualisationIsTheStreamsEqualiser) {
  ASSERT_EQ(IQSTREAM_SetEnableEQ(false), noError);
  StreamTheTone(1);
  int taps = 0;
  ::Cplx32* coefficients = nullptr;
  ASSERT_EQ(IQSTREAM_GetEQCoefficients(&taps, &coefficients), noError);
  ASSERT_GT(taps, 1) << "the nominal channel correction gives an equaliser";

  // A unit pulse comes back as the equaliser's response, delayed by its delay.
  std::vector<::Cplx32> pulse(static_cast<std::size_t>(2 * taps), ::Cplx32{0.0f, 0.0f});
  pulse[0] = {1.0f, 0.0f};
  double delay = -1.0;
  ASSERT_EQ(IQSTREAM_ApplyEQ_ExternalData(static_cast<int>(pulse.size()), pulse.data(), 1, &delay), noError);
  EXPECT_GT(delay, 0.0);
  std::vector<DSPL::Cplx32> own(pulse.size(), DSPL::Cplx32{0.0f, 0.0f});
  own[0] = {1.0f, 0.0f};
  Stream().ApplyEQExternalData(static_cast<int>(own.size()), own.data(), true, nullptr);
  bool filtered = false;
  for (std::size_t i = 0; i < own.size(); ++i) {
    EXPECT_EQ(pulse[i].i, own[i].re) << i;
    EXPECT_EQ(pulse[i].q, own[i].im) << i;
    filtered |= i > 0 && (pulse[i].i != 0.0f || pulse[i].q != 0.0f);
  }
  EXPECT_TRUE(filtered) << "the pulse spread over the equaliser's taps";

  // With the equaliser on, streamed data were equalised already: they pass unchanged.
  ASSERT_EQ(IQSTREAM_SetEnableEQ(true), noError);
  std::vector<::Cplx32> again(pulse.size(), ::Cplx32{0.0f, 0.0f});
  again[0] = {1.0f, 0.0f};
  ASSERT_EQ(IQSTREAM_ApplyEQ_ExternalData(static_cast<int>(again.size()), again.data(), 1, &delay), noError);
  EXPECT_DOUBLE_EQ(delay, 0.0);
  EXPECT_EQ(again[0].i, 1.0f);
  for (std::size_t i = 1; i < again.size(); ++i) EXPECT_EQ(again[i].i, 0.0f) << i;
}

}  // namespace
}  // namespace VYX_API::test
