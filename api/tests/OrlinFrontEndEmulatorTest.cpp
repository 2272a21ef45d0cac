// The Orlin tuning and gain plan checked against the emulated Orlin front end, which
// reads the synthesizer words back on its own: after each tune through the C interface
// the instrument's decoded LO1 and LO2 are the hardware model's and the synthesizer
// drivers', on band tables C (PCB revision 3) and A (revision 2), and a tone at the
// centre plus an offset lands at the digital IF plus that offset; end to end, input
// tones in dBm reach the real IQ block consumer at their offsets and at the level the
// emulator's model gives for the settings the gain plan chose; and the board
// temperature comes from the emulated DS1722 through the host's own sensor driver.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "api/exports/VYX_API.h"
#include "api/hardware/TempMon_DS1722.h"
#include "api/manager/cDataManager.h"
#include "api/tests/EmulatorTestFigures.h"
#include "api/tests/ManagerTestBench.h"
#include "api/tests/support/FrequencyUnits.h"
#include "api/tests/support/IQBlockCapture.h"
#include "api/tests/support/StrongestBin.h"
#include "devices/common/HardwareRecords.h"
#include "devices/common/cHW.h"
#include "platform/instrument/InstrumentFirmware.h"
#include "platform/instrument/SystemClock.h"

namespace VYX_API::test {
namespace {

// The device manager on an emulated Orlin bus with the series' hardware model and the
// real RF control; the model's LO1 lock poll on a clock that moves 1 ms a reading.
void UseOrlinObjects(FakeDeviceLayerFactory& factory, std::int64_t& lockClockUs) {
  factory.realRFControl = true;
  factory.defaultOrlinObjects = true;
  factory.orlinLockPollClock = [&lockClockUs] { return lockClockUs += 1000; };
}

// ---- the decoded plan against the hardware model's ----

struct OrlinPlanBoard {
  const char* name;
  const char* bus;
};

void PrintTo(const OrlinPlanBoard& c, std::ostream* os) { *os << c.name; }

class OrlinFrontEndPlan : public ::testing::TestWithParam<OrlinPlanBoard> {};

TEST_P(OrlinFrontEndPlan, TheInstrumentDecodesTheLOsTheHardwareModelTunedAndPlacesTheTone) {
  ManagerTestBench bench(GetParam().bus);
  std::int64_t lockClockUs = 0;
  UseOrlinObjects(*bench.factory, lockClockUs);
  ASSERT_EQ(DEVICE_Connect(0), noError);
  cHW* hw = cDataManager::Current()->GetHW();
  RFControlBase* rf = cDataManager::Current()->GetRFControl();
  ASSERT_NE(hw, nullptr);
  ASSERT_NE(rf, nullptr);
  ASSERT_NE(rf->GetLO2(), nullptr);
  InstrumentFirmware& fw = bench.Firmware();
  // Every kind of row of both tables: the LF path, IF1 high with LO1 above, IF1 low with
  // LO1 above and below, IF1 high with LO1 below, a centre between LO1's steps, the top.
  for (double cf : {1 * kGHz, 5 * kGHz, 10 * kMHz, 2.2 * kGHz, 3.2 * kGHz, 4.8 * kGHz, 1.0002 * kGHz, 4.2 * kGHz,
                    6.2 * kGHz, 30 * kMHz}) {
    SCOPED_TRACE(std::to_string(cf / kMHz) + " MHz");
    ASSERT_EQ(CONFIG_SetCenterFreq(cf), noError);
    const FreqSettings& fs = *hw->GetHWSettings();
    const OrlinSynthesizerDecoder::LoPlan plan = fw.OrlinLoPlan();
    ASSERT_TRUE(plan.lo2.decoded) << plan.lo2.fields;
    EXPECT_NEAR(plan.lo2.hz, rf->GetLO2()->GetLOFreq(), 1e-3) << plan.lo2.fields;
    EXPECT_EQ(fw.OrlinFrontEnd().lfPath, fs.LFPath);
    EXPECT_EQ(fw.OrlinFrontEnd().dataInversion, fs.SwapIQ);
    if (!fs.LFPath) {
      ASSERT_TRUE(plan.lo1.decoded) << plan.lo1.fields;
      EXPECT_NEAR(plan.lo1.hz, fs.LO1Freq, 1e-3) << "the fields the instrument read: " << plan.lo1.fields;
      EXPECT_EQ(fw.OrlinFrontEnd().filterBand, fs.FilterBand);
    }
    const double offset = fs.LFPath ? 0.5 * kMHz : 1 * kMHz;
    const FrontEndModel::Placement placed = fw.PlaceInput(cf + offset);
    ASSERT_TRUE(placed.passed) << placed.why;
    EXPECT_NEAR(placed.adcHz, hw->GetDigitalIFFreq() + offset, 1e-3)
        << "LO1 " << plan.lo1.fields << "; LO2 " << plan.lo2.fields;
  }
  EXPECT_EQ(DEVICE_Disconnect(), noError);
}

INSTANTIATE_TEST_SUITE_P(Boards, OrlinFrontEndPlan,
                         ::testing::Values(OrlinPlanBoard{"Revision3TableC", "orlin:O0000001"},
                                           OrlinPlanBoard{"Revision2TableA", "orlin:O0000001,pcb=2"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- end to end: input tones in dBm through the IQ block ----

// The level of the bus's three tones at the RF input.
constexpr double kOrlinToneDbm = -20.0;

TEST(OrlinFrontEndTone, EachTuneShowsItsToneAtItsOffsetAndAtTheModelsLevel) {
  ManagerTestBench bench("orlin:O0000001,tone=1001000000:-20dBm,tone=4999000000:-20dBm,tone=10500000:-20dBm",
                         std::make_shared<SystemClock>());
  std::int64_t lockClockUs = 0;
  UseOrlinObjects(*bench.factory, lockClockUs);
  bench.factory->realIQConsumer = true;
  ASSERT_EQ(DEVICE_Connect(0), noError);
  struct Tune {
    double cfHz, bandwidthHz, offsetHz;
  };
  for (const Tune& t : {Tune{1 * kGHz, 40e6, 1 * kMHz}, Tune{5 * kGHz, 40e6, -1 * kMHz},
                        Tune{10 * kMHz, 20e6, 0.5 * kMHz}}) {
    SCOPED_TRACE(std::to_string(t.cfHz / kMHz) + " MHz");
    ASSERT_EQ(CONFIG_SetCenterFreq(t.cfHz), noError);
    ASSERT_EQ(CONFIG_SetReferenceLevel(0.0), noError);
    ASSERT_EQ(IQBLK_SetIQBandwidth(t.bandwidthHz), noError);
    const std::vector<::Cplx32> block = AcquireIQBlock(kToneRecord);
    double rate = 0.0;
    ASSERT_EQ(IQBLK_GetIQSampleRate(&rate), noError);
    const StrongestBin peak = FindStrongestBin(block);
    EXPECT_NEAR(peak.OffsetHz(kToneRecord, rate), t.offsetHz, rate / kToneRecord) << "within one bin";

    // The instrument holds what the gain plan chose (the manager applies a tune's
    // settings by the time the block is taken), and the tone's level in the block is its
    // level at the ADC by the model for those settings (no calibration scales it yet).
    auto lock = bench.bus->Lock();
    InstrumentFirmware& fw = bench.Firmware();
    const FrontEndModel::Placement placed = fw.PlaceInput(t.cfHz + t.offsetHz);
    EXPECT_TRUE(placed.decoded && placed.passed) << placed.why;
    const GainSettings& g = *cDataManager::Current()->GetHW()->GetGainSettings();
    const OrlinFrontEndModel::Settings s = fw.OrlinFrontEnd();
    if (s.lfPath) {
      RFControlBase* rf = cDataManager::Current()->GetRFControl();
      EXPECT_NEAR(s.lfGainDb, rf->GetLFGain()->ComputeGain(g.Reserved2), 1e-6) << "the LF VGA setting";
    } else {
      EXPECT_EQ(s.twentyDbIn, g.RF20dBAttenSetting);
      EXPECT_EQ(s.preampIn, g.PreampEnable);
      EXPECT_EQ(s.meAmpIn, g.MEAmpEnable);
      EXPECT_EQ(s.rfAttenuationDb, g.RF1dBAttenSetting);
      EXPECT_EQ(s.ifGainDb, g.IFVGASetting);
    }
    EXPECT_NEAR(peak.Dbm(), kOrlinToneDbm + fw.FrontEndGainDb(), 0.1);
  }
  EXPECT_EQ(DEVICE_Disconnect(), noError);
}

// ---- the board temperature ----

TEST(OrlinFrontEndTemperature, TheDeviceTemperatureIsTheEmulatedSensorsThroughTheHostsDriver) {
  ManagerTestBench bench("orlin:O0000001");
  std::int64_t lockClockUs = 0;
  UseOrlinObjects(*bench.factory, lockClockUs);
  ASSERT_EQ(DEVICE_Connect(0), noError);
  RFControlBase* rf = cDataManager::Current()->GetRFControl();
  ASSERT_NE(rf->GetTempSensor(), nullptr);
  EXPECT_EQ(typeid(*rf->GetTempSensor()), typeid(TempMon_DS1722));
  EXPECT_EQ(GetDeviceTemperature(), OrlinTemperatureSensor::DEFAULT_DEG_C);
  bool over = true;
  ASSERT_EQ(DEVICE_GetOverTemperatureStatus(&over), noError);
  EXPECT_FALSE(over);
  for (double degC : {-9.5, 42.3125, 75.0}) {
    {
      auto lock = bench.bus->Lock();
      bench.Firmware().TemperatureSensor().SetTemperature(degC);
    }
    EXPECT_EQ(GetDeviceTemperature(), degC);
  }
  ASSERT_EQ(DEVICE_GetOverTemperatureStatus(&over), noError);
  EXPECT_TRUE(over) << "75 degC, above the series' 70 degC";
  EXPECT_EQ(DEVICE_Disconnect(), noError);
}

}  // namespace
}  // namespace VYX_API::test
