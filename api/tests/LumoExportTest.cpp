// The LUMO_ exports end to end: the device manager with the real Lumo
// consumer in its slot, connected to the emulated instrument (on real time)
// whose RF input carries a tone 1 MHz above the centre.  With the display's
// usual set-up (40 MHz span, RBW 300 kHz, 801 columns) a frame reaches the
// client with the tone's hits in its column and a trace peaking there, the
// release lets the next frame in, and the spectrogram's hi-res lines read
// back with their time stamps; the client's record keeps its spectrogram
// fields for a frame without the spectrogram; the RBW range, the wait, the
// switch and the configuration keep their edge cases; refused set-ups and
// hi-res read-outs outside the kept lines or the trace answer 302; and a
// client thread that configures, resets and reads while the consumer's
// worker applies records shares the engine through the manager's lock.  The
// frame also shows the tone with the series' RF control and hardware model.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/consumers/LUMOConsumer.h"
#include "api/manager/DeviceLayerFactory.h"
#include "api/tests/EmulatorTestFigures.h"
#include "api/tests/ManagerTestBench.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/usb/cUSBController.h"
#include "meascore/LumoProcessing.h"
#include "sigcore/infra/VecReal32.h"
#include "platform/instrument/SystemClock.h"

namespace VYX_API::test {
namespace {

constexpr double kLumoCentreHz = 1.5e9;
// The display grid: 801 points of 50 kHz around the digital IF, so the tone
// (1 MHz above the centre) falls on point 400 + 20.
constexpr int kColumns = 801;
constexpr int kToneColumn = 420;
constexpr int kRows = 201;
constexpr double kTopDbm = 20.0;
constexpr double kBottomDbm = -140.0;
// The wait for a frame: generous, since a sanitizer build on a loaded machine
// takes tens of seconds for one.
constexpr int kFrameWaitMs = 120000;

class LumoExports : public ::testing::Test {
 protected:
  LumoExports()
      : bench("bexel:B0000001,tone=" + std::to_string(static_cast<long long>(kLumoCentreHz + kToneOffsetHz)) + ":8000",
              std::make_shared<SystemClock>()) {
    bench.factory->realLumoConsumer = true;
  }
  void SetUp() override {
    ASSERT_EQ(DEVICE_Connect(0), noError);
    ASSERT_NE(bench.factory->lumoConsumer, nullptr);
    ASSERT_EQ(cDataManager::Current()->GetLumoConsumer(), bench.factory->lumoConsumer);
    ASSERT_EQ(CONFIG_SetCenterFreq(kLumoCentreHz), noError);
  }
  static ReturnStatus SetWorkedExample() {
    return LUMO_SetParameters(40e6, 0.3e6, kColumns, 1, 0, kTopDbm, kBottomDbm, false, 1.0, false);
  }
  // Set up, enabled and running; the first frame waits.  Callers wrap it in
  // ASSERT_NO_FATAL_FAILURE: a frame that never came must end the test, not
  // leave it reading an empty frame record.
  void RunUntilFrame(bool spectrogram) {
    ASSERT_EQ(SetWorkedExample(), noError);
    ASSERT_EQ(LUMO_Configure(true, spectrogram), noError);
    ASSERT_EQ(LUMO_SetEnable(true), noError);
    ASSERT_EQ(DEVICE_Run(), noError);
    bool ready = false;
    ASSERT_EQ(LUMO_WaitForDataReady(kFrameWaitMs, &ready), noError);
    ASSERT_TRUE(ready);
  }
  std::size_t WritePackets() {
    std::size_t n = 0;
    for (std::uint16_t command : bench.Commands()) n += command == 5 || command == 30;
    return n;
  }

  ManagerTestBench bench;
};

// The topmost (highest-power) row that holds hits in column c; kRows when none.
int TopRow(const ::LumoFrameBuffer& frame, int c) {
  for (int r = 0; r < frame.spectrumBitmapHeight; ++r) {
    if (frame.spectrumBitmap[r * frame.spectrumBitmapWidth + c] > 0.0f) return r;
  }
  return frame.spectrumBitmapHeight;
}

TEST_F(LumoExports, FrameShowsTheToneInItsColumnAndTraceAndTheReleaseLetsTheNextFrameIn) {
  ASSERT_NO_FATAL_FAILURE(RunUntilFrame(true));
  ::LumoFrameBuffer first{};
  ASSERT_EQ(LUMO_GetFrameBuffer(&first), noError);
  EXPECT_EQ(first.fftPerFrame, 1700);
  EXPECT_GE(first.frameCount, 1);
  EXPECT_TRUE(first.spectrumEnabled);
  EXPECT_TRUE(first.spectrogramEnabled);
  ASSERT_EQ(first.spectrumBitmapWidth, kColumns);
  ASSERT_EQ(first.spectrumBitmapHeight, kRows);
  ASSERT_EQ(first.spectrumBitmapSize, kColumns * kRows);
  ASSERT_EQ(first.spectrumTraceLength, kColumns);
  ASSERT_EQ(first.numSpectrumTraces, 3);
  ASSERT_NE(first.spectrumBitmap, nullptr);
  ASSERT_NE(first.spectrumTraces, nullptr);

  // The hits of the tone's column stand far above the noise of every column away from it.
  const int toneTop = TopRow(first, kToneColumn);
  ASSERT_LT(toneTop, kRows);
  for (int c = 0; c < kColumns; ++c) {
    if (std::abs(c - kToneColumn) > 8) {
      EXPECT_GT(TopRow(first, c), toneTop + 20) << "column " << c;
    }
  }
  for (int t = 0; t < 3; ++t) {
    const float* trace = first.spectrumTraces[t];
    ASSERT_NE(trace, nullptr);
    const int peak = static_cast<int>(std::max_element(trace, trace + kColumns) - trace);
    EXPECT_NEAR(peak, kToneColumn, 1) << "trace " << t;
  }
  EXPECT_GE(first.sogramBitmapNumValidLines, 1);
  ASSERT_NE(first.sogramBitmap, nullptr);

  // Released: a later frame takes the buffer.
  ASSERT_EQ(LUMO_FinishFrameBuffer(), noError);
  bool ready = false;
  ASSERT_EQ(LUMO_WaitForDataReady(kFrameWaitMs, &ready), noError);
  ASSERT_TRUE(ready);
  ::LumoFrameBuffer second{};
  ASSERT_EQ(LUMO_GetFrameBuffer(&second), noError);
  EXPECT_GT(second.frameCount, first.frameCount);
  EXPECT_GT(second.timestamp, first.timestamp);
  ASSERT_EQ(LUMO_FinishFrameBuffer(), noError);

  // The hi-res lines up to the released frames: the newest peaks at the tone, with its time stamp.
  int lines = 0;
  ASSERT_EQ(LUMO_GetSogramHiResLineCountLatest(&lines), noError);
  ASSERT_GE(lines, 2);
  std::vector<std::int16_t> line(kColumns + 4, 12345);
  int size = -1;
  double scale = 0.0;
  ASSERT_EQ(LUMO_GetSogramHiResLine(line.data(), &size, lines - 1, &scale, kColumns, 0), noError);
  ASSERT_EQ(size, kColumns);
  EXPECT_EQ(line[kColumns], 12345) << "nothing past tracePoints";
  EXPECT_NEAR(scale, 1.0 / 163.835, 1e-9);
  const int peak = static_cast<int>(std::max_element(line.begin(), line.begin() + kColumns) - line.begin());
  EXPECT_NEAR(peak, kToneColumn, 1);
  // Time stamps (instrument ticks) rise from the oldest line, which starts within the first frame.
  double previous = 0.0;
  for (int i = 0; i < lines; ++i) {
    double stamp = -1.0;
    ASSERT_EQ(LUMO_GetSogramHiResLineTimestamp(&stamp, i), noError);
    if (i == 0) {
      EXPECT_GE(stamp, first.timestamp);
    } else {
      EXPECT_GT(stamp, previous) << "line " << i;
    }
    previous = stamp;
  }
  bool triggered = true;
  ASSERT_EQ(LUMO_GetSogramHiResLineTriggered(&triggered, lines - 1), noError);
  EXPECT_FALSE(triggered);

  std::int64_t frames = 0, ffts = 0;
  ASSERT_EQ(LUMO_GetFrameInfo(&frames, &ffts), noError);
  EXPECT_GE(frames, second.frameCount);
  EXPECT_GE(ffts, second.fftCount);
  bool enabled = false;
  ASSERT_EQ(LUMO_GetEnable(&enabled), noError);
  EXPECT_TRUE(enabled);
  ASSERT_EQ(DEVICE_Stop(), noError);
}

// The peak of the frame's Max trace in dBm.
double PeakDbm(const ::LumoFrameBuffer& frame) {
  const float* trace = frame.spectrumTraces[0];
  return 10.0 * std::log10(*std::max_element(trace, trace + frame.spectrumTraceLength)) + 30.0;
}

TEST_F(LumoExports, GainScalingAndTheChannelCorrectionsLumoTraceSetTheLevel) {
  // A cosine of amplitude A volts after the gain scaling is A^2 / 100 W into 50 ohms.
  constexpr double kPathGainNormDb = 6.0;
  const double volts = 8000.0 / 32767.0 * std::pow(10.0, kPathGainNormDb / 20.0);
  const double expectedDbm = 10.0 * std::log10(volts * volts / 100.0) + 30.0;
  bench.factory->calibration->constants.pathGainNormDb = kPathGainNormDb;
  ASSERT_NO_FATAL_FAILURE(RunUntilFrame(false));
  ::LumoFrameBuffer frame{};
  ASSERT_EQ(LUMO_GetFrameBuffer(&frame), noError);
  EXPECT_NEAR(PeakDbm(frame), expectedDbm, 0.5);
  ASSERT_EQ(DEVICE_Stop(), noError);

  // The enabled correction measures over the grid around the centre and scales every point (here +20 dB).
  FakeChannelCorrection& correction = bench.factory->calibration->channelCorrection;
  correction.correctionEnable = true;
  correction.lumoTrace.Set(100.0, kColumns);
  ASSERT_EQ(DEVICE_Run(), noError);
  EXPECT_NEAR(correction.measurementStart, -20e6, 1.0);
  EXPECT_NEAR(correction.measurementSpacing, 50e3, 1e-3);
  EXPECT_EQ(correction.measurementCount, kColumns);
  std::uint64_t runStart = 0;
  {
    auto lock = bench.bus->Lock();
    runStart = bench.Firmware().Frames().RunStartTick();
  }
  // The first frame all of whose FFTs came after this run's preparation.
  bool found = false;
  for (int i = 0; i < 20 && !found; ++i) {
    ASSERT_EQ(LUMO_FinishFrameBuffer(), noError);
    bool ready = false;
    ASSERT_EQ(LUMO_WaitForDataReady(kFrameWaitMs, &ready), noError);
    ASSERT_TRUE(ready);
    ASSERT_EQ(LUMO_GetFrameBuffer(&frame), noError);
    found = frame.timestamp >= static_cast<double>(runStart);
  }
  ASSERT_TRUE(found);
  EXPECT_NEAR(PeakDbm(frame), expectedDbm + 20.0, 0.5);
  ASSERT_EQ(DEVICE_Stop(), noError);
}

TEST_F(LumoExports, HiResReadOutOutsideTheKeptLinesOrTheTraceIsRefusedAndNeverOverrunsTheArray) {
  ASSERT_NO_FATAL_FAILURE(RunUntilFrame(true));
  ASSERT_EQ(LUMO_FinishFrameBuffer(), noError);
  bool ready = false;
  ASSERT_EQ(LUMO_WaitForDataReady(kFrameWaitMs, &ready), noError);
  int lines = 0;
  ASSERT_EQ(LUMO_GetSogramHiResLineCountLatest(&lines), noError);
  ASSERT_GE(lines, 1);

  // A part of a line: exactly tracePoints values, the tone at its place in the part.
  std::vector<std::int16_t> data(16, 777);
  int size = -1;
  double scale = 0.0;
  ASSERT_EQ(LUMO_GetSogramHiResLine(data.data(), &size, 0, &scale, 10, kToneColumn - 5), noError);
  EXPECT_EQ(size, 10);
  EXPECT_EQ(data[10], 777);
  EXPECT_EQ(std::max_element(data.begin(), data.begin() + 10) - data.begin(), 5);

  struct Case {
    const char* what;
    int lineIndex, tracePoints, firstValidPoint;
  };
  const Case cases[] = {
      {"negative line", -1, 10, 0},
      {"line far beyond the kept ones", 1 << 30, 10, 0},
      {"no points", 0, 0, 0},
      {"negative points", 0, -5, 0},
      {"negative first point", 0, 10, -1},
      {"range past the trace", 0, 10, kColumns - 9},
      {"range overflowing int", 0, 0x7FFFFFFF, 2},
  };
  for (const Case& c : cases) {
    std::fill(data.begin(), data.end(), std::int16_t{777});
    size = -1;
    EXPECT_EQ(LUMO_GetSogramHiResLine(data.data(), &size, c.lineIndex, &scale, c.tracePoints, c.firstValidPoint),
              errorParameter)
        << c.what;
    EXPECT_EQ(size, 0) << c.what;
    EXPECT_TRUE(std::all_of(data.begin(), data.end(), [](std::int16_t v) { return v == 777; })) << c.what;
  }
  EXPECT_EQ(LUMO_GetSogramHiResLine(nullptr, &size, 0, &scale, 10, 0), errorParameter);
  EXPECT_EQ(LUMO_GetSogramHiResLine(data.data(), nullptr, 0, &scale, 10, 0), errorParameter);
  EXPECT_EQ(LUMO_GetSogramHiResLine(data.data(), &size, 0, nullptr, 10, 0), errorParameter);
  ASSERT_EQ(DEVICE_Stop(), noError);
}

TEST_F(LumoExports, FrameWithoutSpectrogramLeavesTheRecordsSpectrogramFieldsUntouched) {
  ASSERT_NO_FATAL_FAILURE(RunUntilFrame(false));
  ::LumoFrameBuffer frame{};
  frame.sogramBitmapWidth = -11;
  frame.sogramBitmapHeight = -12;
  frame.sogramBitmapSize = -13;
  frame.sogramBitmapNumValidLines = -14;
  std::uint8_t bitmapMark = 0;
  double stampMark = 0.0;
  std::int16_t triggerMark = 0;
  frame.sogramBitmap = &bitmapMark;
  frame.sogramBitmapTimestampArray = &stampMark;
  frame.sogramBitmapContainTriggerArray = &triggerMark;
  ASSERT_EQ(LUMO_GetFrameBuffer(&frame), noError);
  EXPECT_TRUE(frame.spectrumEnabled);
  EXPECT_FALSE(frame.spectrogramEnabled);
  EXPECT_EQ(frame.spectrumBitmapWidth, kColumns);
  EXPECT_EQ(frame.sogramBitmapWidth, -11);
  EXPECT_EQ(frame.sogramBitmapHeight, -12);
  EXPECT_EQ(frame.sogramBitmapSize, -13);
  EXPECT_EQ(frame.sogramBitmapNumValidLines, -14);
  EXPECT_EQ(frame.sogramBitmap, &bitmapMark);
  EXPECT_EQ(frame.sogramBitmapTimestampArray, &stampMark);
  EXPECT_EQ(frame.sogramBitmapContainTriggerArray, &triggerMark);
  int lines = -1;
  ASSERT_EQ(LUMO_GetSogramHiResLineCountLatest(&lines), noError);
  EXPECT_EQ(lines, 0) << "no spectrogram lines";
  EXPECT_EQ(LUMO_GetFrameBuffer(nullptr), errorParameter);
  ASSERT_EQ(DEVICE_Stop(), noError);
}

TEST_F(LumoExports, RBWRangeIsCappedAtFiveMegahertz) {
  double minRBW = 0.0, maxRBW = 0.0;
  ASSERT_EQ(LUMO_FindRBWRange(40e6, &minRBW, &maxRBW), noError);
  EXPECT_EQ(maxRBW, 5e6) << "the engine allows about 124.8 MHz";
  EXPECT_NEAR(minRBW, 999.88, 0.01);
  double again = 0.0;
  ASSERT_EQ(LUMO_GetRBWRange(40e6, &minRBW, &again), noError);
  EXPECT_EQ(again, 5e6);
  EXPECT_EQ(LUMO_FindRBWRange(40e6, nullptr, &maxRBW), errorParameter);
}

TEST_F(LumoExports, SwitchAndConfigurationEdgeCases) {
  LUMOConsumer* consumer = bench.factory->lumoConsumer;
  // Off while it never ran: 0 and nothing changes (no thread, no rings, nothing on the wire).
  const std::size_t packets = bench.Wire().Count();
  ASSERT_EQ(LUMO_SetEnable(false), noError);
  ASSERT_EQ(SetLUMOEnabled(false), noError);
  EXPECT_FALSE(consumer->IsRunning());
  EXPECT_FALSE(consumer->HasRings());
  EXPECT_EQ(bench.Wire().Count(), packets);
  bool enabled = true;
  ASSERT_EQ(GetLUMOEnabled(&enabled), noError);
  EXPECT_FALSE(enabled);
  EXPECT_EQ(LUMO_GetEnable(nullptr), errorParameter);

  // Configure before any parameters: refused, the flags stay off.
  EXPECT_EQ(LUMO_Configure(true, false), errorParameter);
  EXPECT_FALSE(cDataManager::Current()->LumoSpectrumEnabled());

  // Neither display: no re-tune, no write packet.
  ASSERT_EQ(SetWorkedExample(), noError);
  const std::size_t writes = WritePackets();
  ASSERT_EQ(LUMO_Configure(false, false), noError);
  EXPECT_EQ(WritePackets(), writes);
  EXPECT_FALSE(cDataManager::Current()->LumoSpectrumEnabled());
  ASSERT_EQ(LUMO_Configure(true, true), noError);
  EXPECT_TRUE(cDataManager::Current()->LumoSpectrumEnabled());
  EXPECT_TRUE(cDataManager::Current()->LumoSpectrogramEnabled());

  ::LumoSettings settings{};
  ASSERT_EQ(LUMO_GetSettings(&settings), noError);
  EXPECT_TRUE(settings.enableSpectrum);
  EXPECT_TRUE(settings.enableSpectrogram);
  EXPECT_EQ(settings.bitmapWidth, kColumns);
  EXPECT_EQ(settings.bitmapHeight, kRows);
  EXPECT_EQ(settings.traceLength, kColumns);
  EXPECT_NEAR(settings.actualRBW, 299724.35, 0.01);
  EXPECT_GT(settings.decayFactor, 0.0f);
  ::LumoSogramSettings sogram{};
  ASSERT_EQ(LUMO_GetSogramSettings(&sogram), noError);
  EXPECT_EQ(sogram.bitmapWidth, 267);
  EXPECT_EQ(sogram.bitmapHeight, 500);
  EXPECT_NEAR(sogram.hiResLineTime, 1.0049e-3, 1e-6);
  EXPECT_NEAR(sogram.bitmapLineTime, 1e-3, 1e-6);
  EXPECT_EQ(LUMO_GetSettings(nullptr), errorParameter);
  EXPECT_EQ(LUMO_GetSogramSettings(nullptr), errorParameter);

  // Nothing processed yet: a wait of 0 checks once and reports no frame.
  bool ready = true;
  ASSERT_EQ(LUMO_WaitForDataReady(0, &ready), noError);
  EXPECT_FALSE(ready);
  ASSERT_EQ(WaitForLUMODataReady(0, &ready), noError);
  EXPECT_FALSE(ready);
  EXPECT_EQ(LUMO_WaitForDataReady(0, nullptr), errorParameter);
  bool available = true;
  ASSERT_EQ(LUMO_IsFrameBufferAvailable(&available), noError);
  EXPECT_FALSE(available);
}

TEST_F(LumoExports, SetUpsTheEngineRefusesAnswer302) {
  struct Case {
    const char* what;
    ReturnStatus status;
  };
  const Case cases[] = {
      {"13 points per pixel is the most",
       LUMO_SetParameters(40e6, 0.3e6, kColumns, 14, 0, kTopDbm, kBottomDbm, false, 1.0, false)},
      {"unknown unit", LUMO_SetParameters(40e6, 0.3e6, kColumns, 1, 9, kTopDbm, kBottomDbm, false, 1.0, false)},
      {"trace index 3", LUMO_SetSpectrumTraceType(3, 0)},
      {"spectrogram type max hold", LUMO_SetSogramTraceType(2)},
      {"power range upside down", LUMO_SetSogramParameters(1e-3, 1e-3, -100.0, 0.0)},
      {"time not a number", LUMO_SetSogramParameters(std::nan(""), 1e-3, 0.0, -100.0)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.status, errorParameter) << c.what;
  EXPECT_EQ(LUMO_SetSpectrumTraceType(2, 1), noError);
  EXPECT_EQ(LUMO_SetSogramTraceType(3), noError);
  EXPECT_EQ(LUMO_SetSogramParameters(1e-3, 1e-3, 0.0, -100.0), noError);
  EXPECT_EQ(LUMO_Reset(), noError);
  EXPECT_EQ(LUMO_ResetLumo(), noError);
  EXPECT_EQ(LUMO_GetFrameInfo(nullptr, nullptr), errorParameter);
  // A trace longer than the longest transform (twenty million columns): the
  // parameters are taken, their set-up refused before it allocates anything.
  ASSERT_EQ(LUMO_SetParameters(40e6, 0.3e6, 20000000, 13, 0, kTopDbm, kBottomDbm, false, 1.0, false), noError);
  EXPECT_EQ(LUMO_Configure(true, false), errorParameter);
}

TEST_F(LumoExports, ClientThreadConfiguresResetsAndReadsWhileTheConsumerApplies) {
  ASSERT_NO_FATAL_FAILURE(RunUntilFrame(true));
  std::atomic<bool> failed{false};
  std::thread client([&] {
    std::vector<std::int16_t> line(kColumns);
    for (int i = 0; i < 60 && !failed.load(); ++i) {
      std::int64_t frames = 0, ffts = 0;
      ::LumoFrameBuffer frame{};
      ::LumoSettings settings{};
      int lines = 0, size = 0;
      double scale = 0.0, stamp = 0.0;
      bool available = false;
      bool ok = LUMO_GetFrameInfo(&frames, &ffts) == noError && LUMO_GetSettings(&settings) == noError &&
                LUMO_IsFrameBufferAvailable(&available) == noError;
      if (available) ok = ok && LUMO_GetFrameBuffer(&frame) == noError && LUMO_FinishFrameBuffer() == noError;
      ok = ok && LUMO_GetSogramHiResLineCountLatest(&lines) == noError;
      if (lines > 0) {
        ok = ok && LUMO_GetSogramHiResLine(line.data(), &size, lines - 1, &scale, kColumns, 0) != errorFailed &&
             LUMO_GetSogramHiResLineTimestamp(&stamp, lines - 1) == noError;
      }
      if (i % 10 == 0) ok = ok && SetWorkedExample() == noError && LUMO_Configure(true, true) == noError;
      if (i % 10 == 5) ok = ok && LUMO_Reset() == noError;
      if (!ok) failed.store(true);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  client.join();
  EXPECT_FALSE(failed.load());
  // The consumer goes on: a frame of the last configuration arrives.
  ASSERT_EQ(LUMO_FinishFrameBuffer(), noError);
  bool ready = false;
  ASSERT_EQ(LUMO_WaitForDataReady(kFrameWaitMs, &ready), noError);
  EXPECT_TRUE(ready);
  ASSERT_EQ(LUMO_SetEnable(false), noError);
  EXPECT_FALSE(bench.factory->lumoConsumer->IsRunning());
  ASSERT_EQ(DEVICE_Stop(), noError);
}

TEST_F(LumoExports, DisconnectStopsTheLumoConsumer) {
  ASSERT_NO_FATAL_FAILURE(RunUntilFrame(false));
  ASSERT_TRUE(bench.factory->lumoConsumer->IsRunning());
  ASSERT_EQ(cDataManager::Current()->Disconnect(), noError);
  EXPECT_FALSE(bench.factory->lumoConsumer->IsRunning());
}

// One frame of a tone 1 MHz above the engine's centre straight into the
// manager's engine (as the consumer's worker does, under the Lumo lock);
// the peak of the frame's Max trace in dBm.
double ApplyToneFrame(cDataManager& m, double amplitude, double& stamp) {
  {
    std::lock_guard<std::mutex> lock(m.LumoLock());
    DSPL::LumoProcessing& lumo = m.Lumo();
    int n = 0, perFrame = 0, points = 0;
    float decay = 0.0f;
    double rbw = 0.0, f1 = 0.0, f2 = 0.0, step = 0.0;
    lumo.GetSettings(n, perFrame, decay, rbw);
    lumo.GetFreqSettings(points, f1, f2, step);
    const double toneHz = (f1 + f2) / 2.0 + kToneOffsetHz;
    DSPL::VecReal32 block(n);
    for (int k = 0; k < perFrame; ++k, stamp += 959.0) {
      for (int i = 0; i < n; ++i) {
        block[i] = static_cast<float>(amplitude * std::cos(2.0 * M_PI * toneHz * (stamp + i) / 112e6));
      }
      lumo.Apply(block, stamp, false, 959.0 / 112e6, 0u);
    }
  }
  ::LumoFrameBuffer frame{};
  EXPECT_EQ(LUMO_GetFrameBuffer(&frame), noError);
  const double peak = PeakDbm(frame);
  EXPECT_EQ(LUMO_FinishFrameBuffer(), noError);
  return peak;
}

TEST(LumoSimulation, FrameBufferQueryRebuildsTheGainWhenTheSampleScalingChanges) {
  ManagerTestBench bench;
  ASSERT_EQ(SetSimMode(), noError);
  cDataManager& m = *cDataManager::Current();
  ASSERT_EQ(LUMO_SetParameters(40e6, 0.3e6, kColumns, 1, 0, kTopDbm, kBottomDbm, false, 1.0, false), noError);
  ASSERT_EQ(LUMO_Configure(true, false), noError);
  bool available = true;
  ASSERT_EQ(LUMO_IsFrameBufferAvailable(&available), noError);
  EXPECT_FALSE(available);
  double stamp = 0.0;
  const double unscaled = ApplyToneFrame(m, 0.5, stamp);
  // A cosine of 0.5 V: 0.25 / 100 W.
  EXPECT_NEAR(unscaled, 10.0 * std::log10(0.25 / 100.0) + 30.0, 0.5);

  // The controller scales by 2 now: the next query rebuilds the gain (+6 dB).
  m.USBController()->SetSampleScaling(2.0);
  ASSERT_EQ(LUMO_IsFrameBufferAvailable(&available), noError);
  EXPECT_FALSE(available);
  EXPECT_NEAR(ApplyToneFrame(m, 0.5, stamp) - unscaled, 20.0 * std::log10(2.0), 0.1);
  // Unchanged scaling: the gain stays.
  ASSERT_EQ(LUMO_IsFrameBufferAvailable(&available), noError);
  EXPECT_NEAR(ApplyToneFrame(m, 0.5, stamp) - unscaled, 20.0 * std::log10(2.0), 0.1);
  EXPECT_EQ(DEVICE_Disconnect(), noError);
}

// The same frame with the series' own RF control and hardware model (its
// tuning plan and digital IF) on the emulated Bexel/Cazmir instrument.
class LumoOnTheBexelModel : public LumoExports {
 protected:
  LumoOnTheBexelModel() {
    bench.factory->realRFControl = true;
    bench.factory->defaultBexelObjects = true;
  }
};

TEST_F(LumoOnTheBexelModel, ConnectedInstrumentShowsTheToneInItsColumnAndTrace) {
  ASSERT_NE(cDataManager::Current()->GetHW(), nullptr);
  ASSERT_EQ(bench.factory->hw, nullptr) << "the series' hardware model, not the fake";
  EXPECT_TRUE(cDataManager::Current()->GetRFControl()->GetLastLockWaitResult());
  ASSERT_NO_FATAL_FAILURE(RunUntilFrame(false));
  ::LumoFrameBuffer frame{};
  ASSERT_EQ(LUMO_GetFrameBuffer(&frame), noError);
  ASSERT_EQ(frame.spectrumBitmapWidth, kColumns);
  const int toneTop = TopRow(frame, kToneColumn);
  ASSERT_LT(toneTop, kRows);
  for (int c = 0; c < kColumns; ++c) {
    if (std::abs(c - kToneColumn) > 8) {
      EXPECT_GT(TopRow(frame, c), toneTop + 20) << "column " << c;
    }
  }
  const float* trace = frame.spectrumTraces[0];
  EXPECT_NEAR(std::max_element(trace, trace + kColumns) - trace, kToneColumn, 1);
  ASSERT_EQ(DEVICE_Stop(), noError);
}

TEST(LumoConsumerSlot, DefaultFactoryPutsTheLumoConsumerIntoTheLumoSlot) {
  DeviceLayerFactory factory;
  ConsumerSharedState shared;
  FakeDataManager manager;
  std::unique_ptr<IConsumer> made = factory.CreateConsumer(DeviceLayerFactory::CONSUMER_LUMO, shared, manager, false);
  EXPECT_NE(dynamic_cast<LUMOConsumer*>(made.get()), nullptr);
}

}  // namespace
}  // namespace VYX_API::test
