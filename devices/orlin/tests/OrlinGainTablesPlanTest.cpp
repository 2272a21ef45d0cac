// The Orlin gain tables against the gain plan of the hardware model: with
// the four tables at their defaults (reset, no data) in the container the
// plan reads, the calibrated formulas choose, for every whole-dB reference
// level from -60 to +30 dBm and on the LF path, IF1 high and IF1 low of both
// board revisions' constants, the settings the nominal formulas choose.  So a
// connected instrument without calibration data is levelled as the nominal
// plan levels it.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "api/tests/support/FakeCalibrationConstants.h"
#include "devices/common/HardwareRecords.h"
#include "devices/orlin/cHWOrlin.h"
#include "devices/orlin/calibration/LFPathGainCalibConstant.h"
#include "devices/orlin/calibration/RFPathGainCalibConstant.h"
#include "devices/orlin/calibration/RFPathIFVGACalibConstant.h"
#include "devices/orlin/calibration/RFPathRFAttenCalibConstant.h"
#include "devices/orlin/tests/OrlinCalibBench.h"

namespace {

using VYXOrlin_API::LFPathGainCalibConstant;
using VYXOrlin_API::RFPathGainCalibConstant;
using VYXOrlin_API::RFPathIFVGACalibConstant;
using VYXOrlin_API::RFPathRFAttenCalibConstant;
using VYXOrlin_API::test::OrlinCalibBench;

// The container of the four gain tables, each reset as the constants
// container resets it before loading (nothing loaded).
class GainTablesContainer : public VYX_API::test::FakeCalibrationConstants {
 public:
  explicit GainTablesContainer(OrlinCalibBench& bench)
      : FakeCalibrationConstants(bench.hw.manager),
        rfPath(bench.Hardware(), &bench.usb),
        rfAtten(bench.Hardware(), &bench.usb),
        ifVGA(bench.Hardware(), &bench.usb),
        lfPath(bench.Hardware(), &bench.usb) {
    rfAtten.Reset();
    ifVGA.Reset();
    rfPath.Reset();
    lfPath.Reset();
  }
  DSPL::iRFPathGainCalibConstant* GetRFPathGainConstant() override { return &rfPath; }
  DSPL::iRFPathRFAttenCalibConstant* GetRFPathRFAttenConstant() override { return &rfAtten; }
  DSPL::iRFPathIFVGACalibConstant* GetRFPathIFVGAConstant() override { return &ifVGA; }
  DSPL::iLFPathGainCalibConstant* GetLFPathGainConstant() override { return &lfPath; }

  RFPathGainCalibConstant rfPath;
  RFPathRFAttenCalibConstant rfAtten;
  RFPathIFVGACalibConstant ifVGA;
  LFPathGainCalibConstant lfPath;
};

std::string GainPlanOf(const VYX_API::GainSettings& g) {
  std::ostringstream text;
  text << "atten20 " << g.RF20dBAttenSetting << " preamp " << g.PreampEnable << " meAmp " << g.MEAmpEnable
       << " rfAtten " << g.RF1dBAttenSetting << " ifVGA " << g.IFVGASetting << " lfVGA " << g.Reserved2;
  return text.str();
}

TEST(OrlinGainTablesPlan, DefaultTablesChooseTheSettingsOfTheNominalFormulas) {
  const struct {
    const char* what;
    std::uint8_t pcb;
    double cfHz;
  } paths[] = {
      {"revision 3, LF path", 3, 10e6},      {"revision 3, IF1 high", 3, 1e9},
      {"revision 3, IF1 low", 3, 2e9},       {"revision 3, IF1 low in band 5", 3, 4e9},
      {"revision 2, LF path", 2, 10e6},      {"revision 2, IF1 high", 2, 1e9},
      {"revision 2, IF1 low", 2, 2.4e9},     {"revision 2, IF1 high near 6 GHz", 2, 5.9e9},
  };
  for (const auto& p : paths) {
    SCOPED_TRACE(p.what);
    OrlinCalibBench bench(p.pcb);
    GainTablesContainer tables(bench);
    bench.Hardware()->SetCalibrationConstants(&tables);
    ASSERT_EQ(bench.hw.Tune(p.cfHz), 0);
    VYX_API::HwConfigSettings& config = bench.hw.config.settings;
    // Whole dB: at half-dB levels the attenuation is an exact half before
    // rounding on the nominal path, and the calibrated sum, a few units of
    // the last place away from it, rounds to the neighbouring step.
    for (double refLevel = -60.0; refLevel <= 30.0; refLevel += 1.0) {
      SCOPED_TRACE(refLevel);
      config.RefLevelConfigSet = true;
      config.RefLevelConfig = 0;
      ASSERT_EQ(bench.hw.Level(refLevel), 0);
      const std::string nominal = GainPlanOf(*bench.Hardware()->GetGainSettings());
      config.RefLevelConfigSet = false;
      ASSERT_EQ(bench.hw.Level(refLevel), 0);
      EXPECT_EQ(GainPlanOf(*bench.Hardware()->GetGainSettings()), nominal);
    }
  }
}

}  // namespace
