// The Bexel/Cazmir tuning and gain plan checked against the emulated front end, which
// reads the synthesizer words back on its own: after each tune through the C interface
// the instrument's decoded LO1 and LO2 are the hardware model's (on LO architectures 0,
// 1 and 2 and with the high-band module) and a tone at the centre plus an offset lands at
// the digital IF plus that offset; and end to end, an input tone in dBm reaches the IQ
// block at its offset and, with no calibration tables (the nominal look-ups), at its
// level plus the front end's nominal 17.3 dB, with the nominal calibration set
// (cal=nominal) at its own level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/exports/VYX_API.h"
#include "api/manager/cDataManager.h"
#include "api/tests/EmulatorTestFigures.h"
#include "api/tests/ManagerTestBench.h"
#include "api/tests/support/FakeCalibration.h"
#include "api/tests/support/FrequencyUnits.h"
#include "api/tests/support/IQBlockCapture.h"
#include "api/tests/support/StrongestBin.h"
#include "devices/bexel/calconst/CalibrationConstantsBexel.h"
#include "devices/common/HardwareRecords.h"
#include "devices/common/cHW.h"
#include "platform/instrument/InstrumentFirmware.h"
#include "platform/instrument/SystemClock.h"

namespace VYX_API::test {
namespace {

// ---- the decoded plan against the hardware model's ----

struct PlanCase {
  const char* name;
  const char* bus;
  int architecture;
  std::vector<double> tunes;
};

void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

class BexelFrontEndPlan : public ::testing::TestWithParam<PlanCase> {};

TEST_P(BexelFrontEndPlan, TheInstrumentDecodesTheLOsTheHardwareModelTunedAndPlacesTheTone) {
  const PlanCase& c = GetParam();
  ManagerTestBench bench(c.bus);
  bench.factory->realRFControl = true;
  bench.factory->defaultBexelObjects = true;
  ASSERT_EQ(DEVICE_Connect(0), noError);
  cHW* hw = cDataManager::Current()->GetHW();
  ASSERT_NE(hw, nullptr);
  InstrumentFirmware& fw = bench.Firmware();
  for (double cf : c.tunes) {
    SCOPED_TRACE(std::to_string(cf / kMHz) + " MHz");
    ASSERT_EQ(CONFIG_SetCenterFreq(cf), noError);
    const FreqSettings& fs = *hw->GetHWSettings();
    const SynthesizerDecoder::LoPlan plan = fw.ProgrammedLoPlan();
    EXPECT_EQ(plan.architecture, c.architecture);
    ASSERT_TRUE(plan.lo2.decoded) << plan.lo2.fields;
    EXPECT_NEAR(plan.lo2.hz, fs.LO2Freq, 1.0) << plan.lo2.fields;
    const double offset = fs.LFPath ? 0.5 * kMHz : 1 * kMHz;
    const FrontEndModel::Placement placed = fw.PlaceInput(cf + offset);
    if (!plan.lo1.decoded) {
      // Only the integer pre-selection form of a cached VCO on a board whose LO1 PLL is
      // not tuned leaves LO1 to no word; the tone then keeps the centre rule.
      EXPECT_EQ(c.architecture, 0);
      EXPECT_NE(plan.lo1.fields.find("pre-selection"), std::string::npos) << plan.lo1.fields;
      EXPECT_FALSE(placed.decoded);
      continue;
    }
    EXPECT_NEAR(plan.lo1.hz, fs.LO1Freq, 1.0) << "the fields the instrument read: " << plan.lo1.fields;
    ASSERT_TRUE(placed.passed) << placed.why;
    EXPECT_NEAR(placed.adcHz, hw->GetDigitalIFFreq() + offset, 2.0)
        << "LO1 " << plan.lo1.fields << "; LO2 " << plan.lo2.fields;
  }
  EXPECT_EQ(DEVICE_Disconnect(), noError);
}

INSTANTIATE_TEST_SUITE_P(
    Boards, BexelFrontEndPlan,
    ::testing::Values(
        PlanCase{"Revision3", "bexel:B0000001,model=VYXB03A", 0,
                 {1 * kGHz, 5 * kGHz, 10 * kMHz, 2.5 * kGHz, 1.5 * kGHz, 1 * kGHz, 6.2 * kGHz}},
        PlanCase{"Revision6", "bexel:B0000001,model=VYXB03A,pcb=6", 1,
                 {1 * kGHz, 5 * kGHz, 10 * kMHz, 2.5 * kGHz, 1.5 * kGHz, 1 * kGHz, 6.2 * kGHz}},
        PlanCase{"Revision9", "bexel:B0000001,model=VYXB03A,pcb=9", 2,
                 {1 * kGHz, 5 * kGHz, 10 * kMHz, 2.5 * kGHz, 1.5 * kGHz, 1 * kGHz, 6.2 * kGHz}},
        PlanCase{"VYXB06AWithTheModule", "bexel:B0000001,model=VYXB06A,mfc", 0,
                 {15 * kGHz, 8 * kGHz, 25 * kGHz, 1 * kGHz, 15.5 * kGHz}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- end to end: an input tone in dBm through the IQ block ----

// The calibration engine's place taken by a stand-in whose table container is the
// series' own, built at connect from an instrument flash without tables: every look-up
// answers its nominal value.
class NominalCalibration : public FakeCalibration {
 public:
  NominalCalibration(DataManagerBase& manager, RFControlBase& rf, cHW& hw, cUSBControlBase& usb,
                     IQConsumerInterface& iq)
      : FakeCalibration(manager, rf, hw, usb, iq), m_constants(manager, hw) {
    hw.SetCalibrationConstants(&m_constants);
  }
  CalibrationBaseConstants* GetCalibrationConstants() override { return &m_constants; }

 private:
  VYXBexel_API::CalibrationConstantsBexel m_constants;
};

class NominalCalibrationFactory : public FakeDeviceLayerFactory {
 public:
  using FakeDeviceLayerFactory::FakeDeviceLayerFactory;
  CalibrationBase* CreateCalibration(std::int32_t family, DataManagerBase& manager, RFControlBase& rf, cHW& hw,
                                     cUSBControlBase& usb, IQConsumerInterface* iq) override {
    if (iq == nullptr) return FakeDeviceLayerFactory::CreateCalibration(family, manager, rf, hw, usb, iq);
    return new NominalCalibration(manager, rf, hw, usb, *iq);
  }
};

struct FrontEndToneCase {
  const char* name;
  const char* bus;
  double cfHz;
  double toneHz;
  bool checkLevel;
  // The level the IQ block shows (dBm): without tables the nominal look-ups leave the
  // front end's gain in; the nominal set (cal=nominal) normalises it away.
  double levelDbm = -20.0 + FrontEndModel::RF_PATH_GAIN_DB;
  // The plan's IF attenuation at 0 dBm: the nominal look-ups keep a 6 dB IF-response
  // margin; the nominal set's flat IF response has none, so 6 dB less.
  double ifAttenuationDb = 14.0;
};

void PrintTo(const FrontEndToneCase& c, std::ostream* os) { *os << c.name; }

class BexelFrontEndTone : public ::testing::TestWithParam<FrontEndToneCase> {};

TEST_P(BexelFrontEndTone, TheToneReachesTheIQBlockAtItsOffsetAndNominalLevel) {
  const FrontEndToneCase& c = GetParam();
  ManagerTestBench bench(c.bus, std::make_shared<SystemClock>());
  auto factory = std::make_shared<NominalCalibrationFactory>(bench.tap, bench.FakeClock());
  factory->realRFControl = true;
  factory->defaultBexelObjects = true;
  factory->realIQConsumer = true;
  cDataManager::SetFactory(factory);
  ASSERT_EQ(DEVICE_Connect(0), noError);
  ASSERT_EQ(CONFIG_SetCenterFreq(c.cfHz), noError);
  ASSERT_EQ(CONFIG_SetReferenceLevel(0.0), noError);
  ASSERT_EQ(IQBLK_SetIQBandwidth(40e6), noError);
  {
    auto lock = bench.bus->Lock();
    const FrontEndModel::Placement placed = bench.Firmware().PlaceInput(c.toneHz);
    EXPECT_TRUE(placed.decoded && placed.passed) << "the tone goes through the decoded plan: " << placed.why;
    if (c.checkLevel) {
      // The plan at 0 dBm: the pad in, the case's IF attenuation, IF gain 12 dB.
      const FrontEndModel::Settings s = bench.Firmware().FrontEnd();
      EXPECT_TRUE(s.pad);
      EXPECT_EQ(s.ifAttenuationDb, c.ifAttenuationDb);
      EXPECT_EQ(s.ifGainDb, 12.0);
      EXPECT_EQ(s.rfAttenuationDb, 0.0);
    }
  }

  const std::vector<::Cplx32> block = AcquireIQBlock(kToneRecord);
  double rate = 0.0;
  ASSERT_EQ(IQBLK_GetIQSampleRate(&rate), noError);
  const StrongestBin peak = FindStrongestBin(block);
  EXPECT_NEAR(peak.OffsetHz(kToneRecord, rate), c.toneHz - c.cfHz, rate / kToneRecord) << "within one bin";
  if (c.checkLevel) {
    EXPECT_NEAR(peak.Dbm(), c.levelDbm, 0.5);
  }
  EXPECT_EQ(DEVICE_Disconnect(), noError);
}

INSTANTIATE_TEST_SUITE_P(
    Tones, BexelFrontEndTone,
    ::testing::Values(FrontEndToneCase{"OneGigahertz", "bexel:B0000001,model=VYXB03A,tone=1001000000:-20dBm", 1 * kGHz,
                                       1.001 * kGHz, true},
                      FrontEndToneCase{"FiveGigahertzOnTheLowFirstIF",
                                       "bexel:B0000001,model=VYXB03A,tone=4999000000:-20dBm", 5 * kGHz, 4.999 * kGHz,
                                       true},
                      FrontEndToneCase{"OneGigahertzWithTheNominalSet",
                                       "bexel:B0000001,model=VYXB03A,cal=nominal,tone=1001000000:-20dBm", 1 * kGHz,
                                       1.001 * kGHz, true, -20.0, 8.0},
                      FrontEndToneCase{"FiveGigahertzWithTheNominalSet",
                                       "bexel:B0000001,model=VYXB03A,cal=nominal,tone=4999000000:-20dBm", 5 * kGHz,
                                       4.999 * kGHz, true, -20.0, 8.0},
                      FrontEndToneCase{"FifteenGigahertzWithTheModule",
                                       "bexel:B0000001,model=VYXB06A,mfc,tone=15001000000:-20dBm", 15 * kGHz,
                                       15.001 * kGHz, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace VYX_API::test
