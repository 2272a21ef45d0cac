// The VNA_ functions of the C interface end to end on an emulated VYXB03A with a
// tracking generator and the nominal calibration set (the real device libraries):
// a user calibration with open, short and load, and the factory calibration of the
// nominal set, each correct the emulated bridge so that the known device (25 ohm
// behind 100 ps) reads back as its own reflection at every point.  The runs go
// through the manager's swept VNA consumer (VNAStartAcquisitions, GetVNAResult and
// WaitForVNADataReady on real records), which the stand-in tests cannot reach.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <numbers>
#include <vector>

#include "api/exports/VYX_API.h"
#include "api/manager/cDataManager.h"
#include "api/tests/ManagerTestBench.h"
#include "api/tests/support/BexelEngine.h"
#include "api/tests/support/ScopedProgramDataRoot.h"
#include "api/tests/support/SpectrumTrace.h"
#include "api/tests/support/VnaPointLog.h"
#include "devices/bexel/calibration/cCalibrationBexel.h"
#include "platform/instrument/ReflectionBridge.h"

namespace VYX_API::test {
namespace {

using BridgeLoad = ReflectionBridge::Load;

// What the callbacks (on the measurement worker) hand to the test thread.
struct VnaBridgeRunLog : VnaPointLog {
  int standardsDone = 0;  // under the log's mutex
  void Clear() {
    VnaPointLog::Clear();
    std::lock_guard<std::mutex> lock(mutex);
    standardsDone = 0;
  }
};
VnaBridgeRunLog g_vnaBridgeRun;

void VnaBridgeCalibrationComplete() {
  std::lock_guard<std::mutex> lock(g_vnaBridgeRun.mutex);
  ++g_vnaBridgeRun.standardsDone;
  g_vnaBridgeRun.changed.notify_all();
}

void VnaBridgeMeasurementFrequencies(int32_t, uint16_t, float, int32_t count, double* freqs, double* re, double* im) {
  g_vnaBridgeRun.Append(count, freqs, re, im);
}

// Only a safety net against a hung run: nothing waits on it in a passing test.
constexpr auto kVnaBridgeGiveUp = std::chrono::seconds(120);

class VnaExportsOnTheEmulatedBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    VYXBexel_API::cCalibrationBexel::ResetVnaState();
    g_vnaBridgeRun.Clear();
    bench = DeviceLibraryBench("bexel:B0000001,model=VYXB03A,tg=1,cal=nominal,load=dut");
    ASSERT_EQ(DEVICE_Connect(0), noError);
    ASSERT_EQ(VNA_RegisterCalibrationCompleteCallback(&VnaBridgeCalibrationComplete), noError);
    ASSERT_EQ(VNA_RegisterMeasurementFrequencyCallback(&VnaBridgeMeasurementFrequencies), noError);
  }
  void TearDown() override {
    VNA_StopMeasurement();
    VNA_RegisterCalibrationCompleteCallback(nullptr);
    VNA_RegisterMeasurementFrequencyCallback(nullptr);
    if (cDataManager::Current() != nullptr) {
      EXPECT_EQ(DEVICE_Disconnect(), noError);
    }
    bench.reset();
    VYXBexel_API::cCalibrationBexel::ResetVnaState();
  }
  void UseLoad(BridgeLoad load) {
    auto lock = bench->bus->Lock();
    bench->Firmware().SetReflectionLoad(load);
  }
  // One sweep of settings' list (measurement prepared) through the frequency
  // callback; the run is stopped before the results are checked.
  void MeasureOneSweep(int points) {
    ASSERT_EQ(VNA_StartMeasureReflectionCoef(), noError);
    ASSERT_TRUE(g_vnaBridgeRun.WaitForPoints(static_cast<std::size_t>(points), kVnaBridgeGiveUp)) << "no full sweep";
    ASSERT_EQ(VNA_StopMeasurement(), noError);
  }
  // Level 0 at 10 kHz IF bandwidth over list.
  static VNA_Settings ListSettings(std::vector<double>& list) {
    VNA_Settings settings{};
    settings.srcPowerLevelId = 0;
    settings.ifBandwidth = 10e3;
    settings.numPoints = static_cast<int32_t>(list.size());
    settings.freqs = list.data();
    return settings;
  }
  // Measures the known device over list (rewritten to the aligned list) with cal
  // (null: the factory calibration), which the set-up must report as calStatus.
  void MeasureTheKnownDevice(VNA_CalibrationHandle cal, std::vector<double>& list, int32_t calStatus) {
    VNA_Settings meas = ListSettings(list);
    VNA_MeasurementInfo info{};
    info.vp = 0.66;
    ASSERT_EQ(VNA_InitializeMeasurement(cal, &meas, &info), noError);
    EXPECT_EQ(info.calStatus, calStatus);
    list.assign(meas.freqs, meas.freqs + meas.numPoints);
    MeasureOneSweep(static_cast<int>(list.size()));
    ExpectTheKnownDevice(list);
  }
  // Every point of the first sweep is the known device's reflection.
  void ExpectTheKnownDevice(const std::vector<double>& list) {
    std::lock_guard<std::mutex> lock(g_vnaBridgeRun.mutex);
    ASSERT_GE(g_vnaBridgeRun.freqs.size(), list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      SCOPED_TRACE(list[i]);
      EXPECT_EQ(g_vnaBridgeRun.freqs[i], list[i]);
      const std::complex<double> got(g_vnaBridgeRun.re[i], g_vnaBridgeRun.im[i]);
      const std::complex<double> want = ReflectionBridge::LoadReflection(BridgeLoad::KnownDevice, list[i]);
      EXPECT_NEAR(std::abs(got), std::abs(want), 0.01) << got << " vs " << want;
      EXPECT_NEAR(std::remainder(std::arg(got) - std::arg(want), 2.0 * std::numbers::pi) * 180.0 / std::numbers::pi,
                  0.0, 1.0)
          << got << " vs " << want;
    }
  }
  // The kit the emulated standards are made of (short: offset delay ps, Z0, loss,
  // L0..L3; open: offset delay ps, Z0, loss, C0..C3 in fF units).
  static VNA_CalKitData BridgeKit() {
    VNA_CalKitData kit{};
    const double values[14] = {42.063, 50.0, 0.7, 0.0, 0.0, 0.0, 0.0, 37.026, 50.0, 0.7, 99.14, 353.6, 62.23, 0.0};
    for (int i = 0; i < 14; ++i) kit.kit[i] = values[i];
    return kit;
  }

  ScopedProgramDataRoot root{"vna-exports-bridge"};
  std::unique_ptr<ManagerTestBench> bench;
};

TEST_F(VnaExportsOnTheEmulatedBridge, AUserCalibrationCorrectsTheKnownDevice) {
  std::vector<double> list = {0.5e9, 1.0e9, 2.0e9, 3.0e9};
  VNA_CalibrationHandle cal = nullptr;
  ASSERT_EQ(VNA_CreateCalibration(&cal), noError);
  VNA_Settings settings = ListSettings(list);
  settings.calType = 1;
  const VNA_CalKitData kit = BridgeKit();
  ASSERT_EQ(VNA_InitializeCalibration(cal, &settings, &kit, 3), noError);
  list.assign(settings.freqs, settings.freqs + settings.numPoints);
  const BridgeLoad standards[3] = {BridgeLoad::Open, BridgeLoad::Short, BridgeLoad::Matched};
  for (int s = 0; s < 3; ++s) {
    SCOPED_TRACE(s);
    UseLoad(standards[s]);
    ASSERT_EQ(VNA_CalibrateStandard(cal, s), noError);
    std::unique_lock<std::mutex> lock(g_vnaBridgeRun.mutex);
    ASSERT_TRUE(g_vnaBridgeRun.changed.wait_for(lock, kVnaBridgeGiveUp,
                                                [&] { return g_vnaBridgeRun.standardsDone == s + 1; }))
        << "standard not stored";
  }
  UseLoad(BridgeLoad::KnownDevice);
  MeasureTheKnownDevice(cal, list, 2);
  EXPECT_EQ(VNA_DestroyCalibration(&cal), noError);
}

TEST_F(VnaExportsOnTheEmulatedBridge, TheFactoryCalibrationCorrectsTheKnownDevice) {
  // Points on the factory calibration's own 100 MHz grid: between them its error
  // terms are interpolated, which the bridge's nanosecond delays turn through tens
  // of degrees per step.
  std::vector<double> list = {0.5e9, 1.0e9, 1.5e9, 2.0e9, 2.5e9, 3.0e9};
  MeasureTheKnownDevice(nullptr, list, 1);
}

// A trace wider than one acquisition runs through the steps of swept IQ on
// the same swept consumer the VNA sweep uses: neither its configuration (the
// spectrum disabled before the stop keeps it) nor its sweep still running (no
// stop, or a continuous sweep that the stop only pauses) may spoil the VNA
// sweep's acquisitions: every point is a valid reflection, none NaN.  A trace
// after the VNA sweep runs its steps again.
TEST_F(VnaExportsOnTheEmulatedBridge, AWideTraceBeforeLeavesTheSweepWhole) {
  struct Case {
    const char* name;
    int sweptMode;  // 1: continuous
    bool stopped;   // DEVICE_Stop after the trace
  };
  for (const Case& c : {Case{"stopped after the trace", 0, true}, Case{"left running after the trace", 0, false},
                        Case{"continuous, paused by the stop", 1, true}}) {
    SCOPED_TRACE(c.name);
    g_vnaBridgeRun.Clear();
    ASSERT_EQ(SetSweptIQMode(c.sweptMode), noError);
    ASSERT_EQ(CONFIG_SetCenterFreq(1e9), noError);
    ASSERT_EQ(AcquireSpectrumTrace(200e6, 300e3, 300e3, 801).size(), 801u);
    ASSERT_EQ(SPECTRUM_SetEnable(false), noError);
    if (c.stopped) {
      ASSERT_EQ(DEVICE_Stop(), noError);
    }

    std::vector<double> list = {0.5e9, 1.0e9, 1.5e9, 2.0e9, 2.5e9, 3.0e9};
    MeasureTheKnownDevice(nullptr, list, 1);
    ASSERT_EQ(AcquireSpectrumTrace(200e6, 300e3, 300e3, 801).size(), 801u) << "no trace after the VNA sweep";
    ASSERT_EQ(SPECTRUM_SetEnable(false), noError);
    ASSERT_EQ(DEVICE_Stop(), noError);
  }
}

// A continuous swept-IQ sweep of the client's own steps, paused by the stop,
// gives way to the VNA sweep; the client's next run starts its steps again
// (a resume would find no sweep to resume and no block would come).
TEST_F(VnaExportsOnTheEmulatedBridge, AContinuousSweepRunsAgainAfterTheVnaSweep) {
  ASSERT_EQ(SetSweptIQMode(1), noError);
  const double freqs[2] = {0.9e9, 1.1e9};
  const double spans[2] = {40e6, 40e6};
  const SweptIQConfig steps{true, 2, freqs, spans};
  ASSERT_EQ(IQBLK_SetIQRecordLength(1024), noError);
  ASSERT_EQ(UseAutoStepping(true, &steps), noError);
  bool ready = false;
  ASSERT_EQ(DEVICE_Run(), noError);
  ASSERT_EQ(IQBLK_WaitForIQDataReady(20000, &ready), noError);
  ASSERT_TRUE(ready);
  ASSERT_EQ(DEVICE_Stop(), noError);

  std::vector<double> list = {0.5e9, 1.0e9, 1.5e9};
  MeasureTheKnownDevice(nullptr, list, 1);

  ready = false;
  ASSERT_EQ(DEVICE_Run(), noError);
  ASSERT_EQ(IQBLK_WaitForIQDataReady(20000, &ready), noError);
  EXPECT_TRUE(ready) << "no swept block after the VNA sweep";
  ASSERT_EQ(DEVICE_Stop(), noError);
}

}  // namespace
}  // namespace VYX_API::test
