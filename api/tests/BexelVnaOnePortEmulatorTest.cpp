// The Bexel/Cazmir VNA one-port engine end to end on an emulated instrument with a
// tracking generator and the nominal calibration set: the reflection measurement at
// 1 GHz gives the raw reflection the emulated bridge has for each load (one record,
// the reference and reflection windows the instrument's sequencer placed and its
// markers stamped); the nominal table is the factory calibration of that bridge; a
// calibration's raw matrices come back from the flash once written; the engineering
// commands' calibration run (a range list, the three standards, the table to the
// instrument) corrects the known device in the corrected DUT file.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "api/exports/VYX_API.h"
#include "api/manager/cDataManager.h"
#include "api/tests/ManagerTestBench.h"
#include "api/tests/support/BexelEngine.h"
#include "api/tests/support/FileText.h"
#include "api/tests/support/ScopedProgramDataRoot.h"
#include "devices/bexel/calibration/cCalibrationBexel.h"
#include "devices/common/HardwareRecords.h"
#include "devices/common/cHW.h"
#include "platform/instrument/ReflectionBridge.h"
#include "platform/os/EngineeringDir.h"
#include "sigcore/infra/MatReal64.h"
#include "sigcore/infra/VecReal64.h"

namespace VYX_API::test {
namespace {

using VYXBexel_API::cCalibrationBexel;
using Load = ReflectionBridge::Load;

// Compares what the one-port engine returns with the reflections ReflectionBridge computes for the
// same load and frequency. SetUp connects the emulated instrument and takes the engine, hardware
// and RF control from the current data manager; a test then puts a load on the bridge with UseLoad
// before it measures. Tests that call the measuring functions directly need SetUpGenerator first,
// while the last one has the engine's numbered commands do the set-up. The VNA state belongs to
// the calibration class and not to one engine, so the fixture resets it around every test.
constexpr double kVnaE2eHz = 1e9;

class BexelVnaOnePortOnTheEmulator : public ::testing::Test {
 protected:
  void SetUp() override {
    cCalibrationBexel::ResetVnaState();
    bench = DeviceLibraryBench("bexel:B0000001,model=VYXB03A,tg=1,cal=nominal");
    // A fatal failure here ends SetUp and skips the test body, but TearDown still runs.
    ASSERT_EQ(DEVICE_Connect(0), noError);
    manager = cDataManager::Current();
    ASSERT_NE(manager, nullptr);
    engine = AsBexelEngine(manager->GetCalibration());
    ASSERT_NE(engine, nullptr);
    // These raw pointers are borrowed from the connected manager and are used only until TearDown
    // disconnects.
    hw = manager->GetHW();
    rf = hw->GetRFControl();
  }
  void TearDown() override {
    // SetUp may have failed before there was a manager, so the disconnect is expected to succeed
    // only when one exists.
    if (cDataManager::Current() != nullptr) {
      EXPECT_EQ(DEVICE_Disconnect(), noError);
    }
    bench.reset();
    cCalibrationBexel::ResetVnaState();
  }
  // The generator on at -10 dBm and the receiver at 1 GHz, -20 dBm, as a VNA set-up
  // of level 0 leaves them.
  void SetUpGenerator() {
    // Only the generator enable sits inside the transaction; the level, bandwidth and frequency
    // calls follow once it is closed.
    rf->openTransaction();
    ASSERT_EQ(hw->SetTgEnable(true), noError);
    rf->closeTransaction();
    ASSERT_EQ(hw->SetTgOutputLevel(-10.0), noError);
    ASSERT_EQ(CONFIG_SetReferenceLevel(-20.0), noError);
    ASSERT_EQ(IQBLK_SetIQBandwidth(40e6), noError);
    ASSERT_EQ(engine->CAL_VNA_OnePort_SetFrequency(kVnaE2eHz), noError);
    rf->SetBridgeSwitchSelect(true);
    rf->SetInputSwitchSelect(false);
  }
  void UseLoad(Load load) {
    // The load is switched under the bus lock, which is released on return, before the caller
    // starts a measurement.
    auto lock = bench->bus->Lock();
    bench->Firmware().SetReflectionLoad(load);
  }

  // Declared before the bench, so the private data folder is there first and is destroyed last.
  ScopedProgramDataRoot root{"vna-onecal"};
  std::unique_ptr<ManagerTestBench> bench;
  cDataManager* manager = nullptr;
  cCalibrationBexel* engine = nullptr;
  cHW* hw = nullptr;
  RFControlBase* rf = nullptr;
};

TEST_F(BexelVnaOnePortOnTheEmulator, MeasureDUTGivesTheBridgesRawReflectionForEachLoad) {
  SetUpGenerator();
  const Load loads[] = {Load::Open, Load::Short, Load::Matched, Load::KnownDevice};
  for (Load load : loads) {
    SCOPED_TRACE(static_cast<int>(load));
    UseLoad(load);
    double re = 0.0, im = 0.0;
    ASSERT_EQ(engine->CAL_VNA_OnePort_MeasureDUT(&re, &im), noError);
    const std::complex<double> measured(re, im);
    const std::complex<double> expected = ReflectionBridge::RawReflection(load, kVnaE2eHz);
    EXPECT_NEAR(std::abs(measured), std::abs(expected), 0.005);
    // The remainder folds the phase difference into half a turn either way: 179.9 and -179.9
    // degrees differ by 359.8, which becomes -0.2 and passes the 0.5 degree limit.
    EXPECT_NEAR(std::remainder(std::arg(measured) - std::arg(expected), 2.0 * std::numbers::pi) * 180.0 /
                    std::numbers::pi,
                0.0, 0.5);
  }
}

TEST_F(BexelVnaOnePortOnTheEmulator, ACalibrationsRawMatricesComeBackOnceWritten) {
  SetUpGenerator();
  cCalibrationBexel::VnaCalKit kit{};
  cCalibrationBexel::InitDefaultCalKit(&kit);
  const std::vector<double> list = {0.9e9, 1.0e9, 1.1e9};
  // The calibration data must be initialised with the kit and the frequency list before a standard
  // is measured.
  ASSERT_EQ(engine->CAL_VNA_OnePort_InitCalData(3, 3, list.data(), &kit), noError);
  const Load standards[3] = {Load::Open, Load::Short, Load::Matched};
  for (int s = 0; s < 3; ++s) {
    UseLoad(standards[s]);
    // The index s names the standard (0 open, 1 short, 2 matched) and is also its row in the
    // matrices read back below.
    ASSERT_EQ(engine->CAL_VNA_OnePort_MeasureStandard(0, s, 3, list.data()), noError);
  }
  DSPL::VecReal64 freqs;
  DSPL::MatReal64 re, im, temps;
  // Measuring alone does not make the terms available. This shows that the values compared later
  // come from the written calibration and not from the measurement's working data.
  EXPECT_EQ(engine->CAL_VNA_OnePort_GetErrorTerms(0, &freqs, &re, &im, &temps), 3309) << "not written yet";
  ASSERT_EQ(engine->CAL_VNA_OnePort_WriteToDevice(), noError);
  ASSERT_EQ(engine->CAL_VNA_OnePort_ReadFromDevice(), noError);
  ASSERT_EQ(engine->CAL_VNA_OnePort_GetErrorTerms(0, &freqs, &re, &im, &temps), noError);
  ASSERT_EQ(freqs.GetSize(), 3);
  for (int s = 0; s < 3; ++s) {
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(s * 10 + i);
      EXPECT_EQ(freqs[i], list[static_cast<std::size_t>(i)]);
      const std::complex<double> expected = ReflectionBridge::RawReflection(standards[s], list[static_cast<std::size_t>(i)]);
      // The distance between the two complex numbers covers magnitude and phase in one check.
      EXPECT_NEAR(std::abs(std::complex<double>(re[s][i], im[s][i]) - expected), 0.0, 0.01)
          << re[s][i] << " " << im[s][i] << " vs " << expected;
      EXPECT_GT(temps[s][i], 0.0);
    }
  }
}

// Nothing is measured here: the table comes with the cal=nominal option in SetUp. Both levels hold
// the same raw reflections and differ in source power and reference level.
TEST_F(BexelVnaOnePortOnTheEmulator, TheNominalTableIsTheFactoryCalibrationOfTheBridge) {
  for (int level = 0; level < 2; ++level) {
    SCOPED_TRACE(level);
    bool measured = false;
    ASSERT_EQ(engine->CAL_VNA_OnePort_IsStandardMeasured(&measured, level), noError);
    EXPECT_TRUE(measured);
    VNAHwConfig config{};
    ASSERT_EQ(engine->CAL_VNA_OnePort_GetCalInfo(&config, level), noError);
    EXPECT_EQ(config.IQBandwidth, 40e6);
    EXPECT_EQ(config.NumSamples, 112000);
    EXPECT_EQ(config.SrcPwrLevelIndBm, level == 0 ? -10.0 : -30.0);
    EXPECT_EQ(config.RxRefLevel, level == 0 ? -20.0 : -44.0);
    DSPL::VecReal64 freqs;
    DSPL::MatReal64 re, im, temps;
    ASSERT_EQ(engine->CAL_VNA_OnePort_GetErrorTerms(level, &freqs, &re, &im, &temps), noError);
    const Load standards[3] = {Load::Open, Load::Short, Load::Matched};
    for (int s = 0; s < 3; ++s) {
      // The index is tied to the nominal table's frequency list; the assertion below stops the
      // test if that list changes.
      const int i = 10;  // 1 GHz
      ASSERT_EQ(freqs[i], 1e9);
      const std::complex<double> raw = ReflectionBridge::RawReflection(standards[s], freqs[i]);
      // The tolerance allows for rounding only, because no measurement lies between the bridge's
      // formula and the table. The measured matrices above are allowed 0.01.
      EXPECT_NEAR(re[s][i], raw.real(), 1e-12);
      EXPECT_NEAR(im[s][i], raw.imag(), 1e-12);
    }
  }
  cCalibrationBexel::VnaCalKit kit{};
  ASSERT_EQ(engine->CAL_VNA_OnePort_GetCalibrationInfo(&kit), noError);
  cCalibrationBexel::VnaCalKit defaults{};
  cCalibrationBexel::InitDefaultCalKit(&defaults);
  EXPECT_EQ(kit.openC0, defaults.openC0);
  EXPECT_EQ(kit.shortOffsetDelayPs, defaults.shortOffsetDelayPs);
  EXPECT_EQ(kit.openOffsetZ0Ohm, 50.0);
}

TEST_F(BexelVnaOnePortOnTheEmulator, TheEngineeringCommandsCalibrateAndCorrectTheKnownDevice) {
  // Level 0 set up through its power-level command (the defaults: source
  // -10 dBm, reference -20 dBm), then the lists of a range.
  ASSERT_EQ(engine->CAL_VNA_OnePort_Calibrate(20, -10.0, -20.0, 0.0, 0.0), noError);
  // Start, stop and step: 0.9, 1.0 and 1.1 GHz, with the stop included. All are whole numbers of
  // hertz, which a double holds exactly, so the list can be compared for equality.
  ASSERT_EQ(engine->CAL_VNA_OnePort_Calibrate(0, 0.9e9, 1.1e9, 0.1e9, 0.0), noError);
  const std::vector<double> user = {0.9e9, 1.0e9, 1.1e9};
  EXPECT_EQ(cCalibrationBexel::VnaState().userFreqs, user);
  const Load standards[3] = {Load::Open, Load::Short, Load::Matched};
  for (int s = 0; s < 3; ++s) {
    UseLoad(standards[s]);
    // The first argument selects the action: 100 measures the open, 200 the short and 300 the
    // matched load. The matching load must already be on the bridge.
    ASSERT_EQ(engine->CAL_VNA_OnePort_Calibrate(100 * (s + 1), 0.0, 0.0, 0.0, 0.0), noError) << s;
  }
  // Sent after all three standards are measured, and before the device is corrected with the
  // result.
  ASSERT_EQ(engine->CAL_VNA_OnePort_Calibrate(1000, 0.0, 0.0, 0.0, 0.0), noError);

  UseLoad(Load::KnownDevice);
  ASSERT_EQ(engine->CAL_VNA_OnePort_Calibrate(2000, 1.0, 1.0, 0.0, 1.0), noError);
  std::istringstream csv(FileText(vyx::os::engineeringFilePath(cCalibrationBexel::kVnaCorrectedDUTPath)));
  std::string line;
  // Reading the header here leaves only data rows for the loop.
  ASSERT_TRUE(std::getline(csv, line));
  EXPECT_EQ(line, "%Freq, RC Real, RC Imag, Return Loss, Temp");
  std::size_t points = 0;
  while (std::getline(csv, line)) {
    double hz = 0.0, re = 0.0, im = 0.0;
    // Only the first three columns are parsed; return loss and temperature are not checked.
    ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%lf,%lf", &hz, &re, &im), 3) << line;
    // Guards the index into user below if the file has more rows than the list.
    ASSERT_LT(points, user.size());
    SCOPED_TRACE(hz);
    EXPECT_EQ(hz, user[points]);
    const std::complex<double> measured(re, im);
    // This is the load's own reflection, not RawReflection, since the correction has to take the
    // bridge's errors out.
    const std::complex<double> expected = ReflectionBridge::LoadReflection(Load::KnownDevice, hz);
    EXPECT_NEAR(std::abs(measured), std::abs(expected), 0.01);
    EXPECT_NEAR(std::remainder(std::arg(measured) - std::arg(expected), 2.0 * std::numbers::pi) * 180.0 /
                    std::numbers::pi,
                0.0, 1.0);
    ++points;
  }
  // Catches a file that ends too early, which the loop alone would accept.
  EXPECT_EQ(points, user.size());
}

}  // namespace
}  // namespace VYX_API::test
