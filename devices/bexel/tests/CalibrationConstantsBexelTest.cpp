// The calibration-constants container: the tables it owns and hands out,
// the load sequence over an in-memory flash (order, seeding of the
// normalisation registry and the headrooms, the 10 dB temperature
// correction), the expected-table rules behind the two status texts, the
// path-gain normalisation with its log lines and configuration-file entries.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "api/hardware/ConfigFileBase.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeRFControl.h"
#include "devices/bexel/calconst/CalibrationConstantsBexel.h"
#include "devices/bexel/tests/CalibTableFixture.h"
#include "hostutil/LogMasks.h"

namespace {

using namespace VYX_API;
using namespace VYX_API::test;
using VYXBexel_API::CalibConstantBase;
using VYXBexel_API::CalibrationConstantsBexel;
using VYXBexel_API::MFCGainConfig;
using VYXBexel_API::RFPathGainNormCalibConstant;
using VYXBexel_API::RFPathRF10dBAttenCalibConstant;

// A hardware model whose high (module) bands start at a band number.
class BandHW : public FakeHW {
 public:
  using FakeHW::FakeHW;
  std::int32_t firstHighBand = 100;
  bool IsHighBandIndex(std::int32_t band) override { return band >= firstHighBand; }
  bool GetMFCInstalled() override { return hardwareInfo.MfcPresent; }
};

// The base container with only its pure operation filled.
class BareConstants : public CalibrationBaseConstants {
 public:
  using CalibrationBaseConstants::CalibrationBaseConstants;
  ReturnStatus GetCalibConstantFilesVersion(char**, char**, std::int32_t*) override { return noError; }
};

// A hardware-configuration file holding a fixed settings record.
class FixedConfigFile : public ConfigFileBase {
 public:
  HwConfigSettings settings{};
  HwConfigSettings* GetSettings(HwConfigSettings* out) override {
    if (out) *out = settings;
    return out;
  }
  bool Reload() override { return false; }
  void Reset(bool) override {}
};

class CalibrationConstantsBexelTest : public CalibTableFixture {
 protected:
  void SetUp() override {
    CalibTableFixture::SetUp();
    hw.hardwareInfo.PcbRevision = 9;
    hw.hardwareInfo.MfcPresent = true;
    hw.hardwareInfo.TgPresent = true;
    hw.hardwareInfo.MaxCenterFreq = 18e9;
  }
  std::unique_ptr<CalibrationConstantsBexel> Build() {
    manager.flashRequests.clear();
    auto c = std::make_unique<CalibrationConstantsBexel>(manager, hw);
    return c;
  }
  // A gain-normalisation file: point levels for both preamplifier rows and
  // the headrooms, made at deviceTemperature (its stop temperature).
  void WriteGainNormFile(float lfHeadroom, float rfHeadroom, double temperature = 30.0) {
    manager.deviceTemperature = temperature;
    RFPathGainNormCalibConstant t(manager, hw);
    DSPL::iRFPathGainNormCalibConstant& i = t;
    ASSERT_EQ(i.InitCalibData(2), 0);
    for (bool preamp : {false, true}) {
      t.SelectPreampRow(preamp);
      const float p = preamp ? 10.0f : 0.0f;
      ASSERT_EQ(i.SetCalibData(0, 10e6, -10.0f + p, -30.0f + p, -32.0f + p), 0);
      ASSERT_EQ(i.SetCalibData(1, 112e6, -10.5f + p, -31.0f + p, -33.25f + p), 0);
      const float align[2] = {-32.5f + p, -34.0f + p};
      ASSERT_EQ(i.SetAlignLevels(2, align), 0);
    }
    t.SelectPreampRow(false);
    ASSERT_EQ(i.SetHeadroom(lfHeadroom, rfHeadroom), 0);
    ASSERT_EQ(i.WriteToDevice(), 0);
  }
  // A 10 dB attenuator file (PAOFF and PAON data) with the given temperature.
  void Write10dBFile(double temperature) {
    RFPathRF10dBAttenCalibConstant t(manager, hw);
    const double freqs[3] = {8e9, 9e9, 10e9};
    const float gains[2][2][3] = {{{-1, -2, -4}, {-11, -12.5f, -15}}, {{19, 18, 16}, {9, 7, 4}}};
    const double temps[3] = {temperature, temperature, temperature};
    for (int p = 0; p < 2; ++p) {
      ASSERT_EQ(t.InitCalibData(p == 1, 3, freqs), 0);
      for (std::uint32_t r = 0; r < 2; ++r) ASSERT_EQ(t.SetCalibData(r, 3, gains[p][r], temps), 0);
    }
    ASSERT_EQ(static_cast<DSPL::iRFPathRF10dBAttenCalibConstant&>(t).WriteToDevice(), 0);
  }

  FakeDataManager manager;
  FakeRFControl rf;
  BandHW hw{manager, &rf};
};

// ---- members, getters and the load sequence

TEST_F(CalibrationConstantsBexelTest, LoadsEveryTableInItsOrder) {
  auto c = Build();
  const std::vector<std::string> want = {
      "qz_refOscCC.bin",         "qz_rfspRF1dBAttenCC.bin",    "qz_rfspRF20dBAttenCC.bin",
      "qz_rfspRF10dBAttenCC.bin", "qz_rfspIFVGACC.bin",         "qz_rfspIFAttenCC.bin",
      "qz_ifChanRespCC.bin",     "qz_rfChanRespCC.bin",        "qz_lfspGainCC.bin",
      "qz_rfspGainNormCC.bin",   "qz_prbsNormCalCC.bin",       "qz_prbsHighCalCC.bin",
      "qz_tgFlatnessCC.bin",     "qz_lo1VcoCC.bin",            "qz_tgVcoCC.bin",
      "qz_vnaOnePortCC.bin",     "qz_lo1OutputPowerCC.qzt",    "qz_lo1MFCOutputPowerCC.qzt",
      "qz_lo1VcoFreqOverride.bin", "qz_lo1MFCVgaDacSetting.bin", "jx_MFCGainConfig_A.csv",
      "jx_MFCGainConfig_B.csv",  "jx_MFCGainConfig_C.csv",     "jx_MFCGainConfig_D.csv",
      "jx_MFCGainConfig_E.csv"};
  EXPECT_EQ(manager.flashRequests, want);
}

TEST_F(CalibrationConstantsBexelTest, GettersHandOutTheEmbeddedTables) {
  auto c = Build();
  CalibrationBaseConstants& b = *c;
  EXPECT_EQ(b.GetRFPathGainConstant(), nullptr);
  EXPECT_EQ(b.GetRFPathRFAttenConstant(), nullptr);
  EXPECT_EQ(b.GetIFChanRespNormConstant(), nullptr);
  EXPECT_EQ(b.GetRFPathIFAttenConstant(), &c->GetRFPathIFAttenCalibConstant());
  EXPECT_EQ(b.GetRFPathRF1dBAttenConstant(), &c->GetRFPathRF1dBAttenCalibConstant());
  EXPECT_EQ(b.GetRFPathRF20dBAttenConstant(), &c->GetRFPathRF20dBAttenCalibConstant());
  EXPECT_EQ(b.GetRFPathRF10dBAttenConstant(), &c->GetRFPathRF10dBAttenCalibConstant());
  EXPECT_EQ(b.GetIFChanRespConstant(), &c->GetIFChanRespCalibConstant());
  EXPECT_EQ(b.GetLFPathGainConstant(), &c->GetLFPathGainCalibConstant());
  EXPECT_EQ(b.GetRFPathGainNormConstant(), &c->GetRFPathGainNormCalibConstant());
  EXPECT_EQ(b.GetPRBSNormConstant(), &c->GetPRBSNormCalibConstant());
  EXPECT_EQ(b.GetHDRNormConstant(), &c->GetHDRNormConstantObject());
  EXPECT_EQ(b.GetHighPhaseConstant(), &c->GetHighPhaseCalibConstant());
  EXPECT_EQ(b.GetTGFlatnessConstant(), &c->GetTGFlatnessCalibConstant());
  EXPECT_EQ(b.GetLo1OutputPowerConstant(), &c->GetLo1OutputPowerCalibConstant());
  EXPECT_EQ(b.GetLo1MFCOutputPowerConstant(), &c->GetLo1MFCOutputPowerCalibConstant());
  EXPECT_EQ(b.GetLo1VcoFreqOverrideConstant(), &c->GetLo1VcoFreqOverrideCalibConstant());
  // The tables without an accessor: distinct objects with their own identity.
  const std::vector<std::pair<const void*, std::string>> others = {
      {b.GetRFPathIFVGAConstant(), "RF signal path IF-VGA calibration constants"},
      {b.GetRefOscConstant(), "Reference Oscillator calibration constants"},
      {b.GetRFChanRespConstant(), "RF channel response calibration constants"},
      {b.GetLo1VcoConstant(), "LO1 VCO preselection calibration constants"},
      {b.GetTgVcoConstant(), "TG VCO preselection calibration constants"},
      {b.GetVNAOnePortConstant(), "VNA One Port calibration constants"},
      {b.GetLo1MFCVgaDacSetting(), "LO1 MFC VGA DAC Amplitude Setting"}};
  for (const auto& [p, name] : others) EXPECT_NE(p, nullptr) << name;
  EXPECT_NE(static_cast<const void*>(b.GetLo1VcoConstant()), static_cast<const void*>(b.GetTgVcoConstant()));
}

TEST_F(CalibrationConstantsBexelTest, GainNormFileSeedsTheRegistryAndTheHeadrooms) {
  WriteGainNormFile(2.5f, 4.25f);
  GLOGGER().resetLog();
  auto c = Build();
  float v = 0.0f;
  ASSERT_EQ(CalibConstantBase::GetNormAt(10e6, &v), 0);
  EXPECT_EQ(v, -10.0f);  // the preamp-off power-meter levels
  ASSERT_EQ(CalibConstantBase::GetNormAt(112e6, &v), 0);
  EXPECT_EQ(v, -10.5f);
  EXPECT_EQ(c->GetPathHeadroom(true), 2.5);
  EXPECT_EQ(c->GetPathHeadroom(false), 4.25);
  const std::string log = Log();
  const auto lf = log.find("Updating LF Path headroom from 3.00 dB to 2.50 dB");
  const auto rf = log.find("Updating RF Path headroom from 4.00 dB to 4.25 dB");
  ASSERT_NE(lf, std::string::npos);
  ASSERT_NE(rf, std::string::npos);
  EXPECT_LT(lf, rf);
}

TEST_F(CalibrationConstantsBexelTest, WithoutGainNormFileTheHeadroomsAndRegistryStayAsBuilt) {
  auto c = Build();
  EXPECT_EQ(c->GetPathHeadroom(true), 3.0);
  EXPECT_EQ(c->GetPathHeadroom(false), 4.0);
  // Nothing seeded: the registry holds no level.
  for (double f : {10e6, 112e6}) {
    float v = 1.0f;
    if (CalibConstantBase::GetNormAt(f, &v) == noError) EXPECT_EQ(v, 0.0f) << f;
  }
  BareConstants base(manager);  // the base answers 10 dB
  EXPECT_EQ(base.GetPathHeadroom(true), 10.0);
  EXPECT_EQ(base.GetPathHeadroom(false), 10.0);
  c->SetRFPathHeadroom(5.5);
  c->SetLFPathHeadroom(1.25);
  EXPECT_EQ(c->GetPathHeadroom(false), 5.5);
  EXPECT_EQ(c->GetPathHeadroom(true), 1.25);
}

TEST_F(CalibrationConstantsBexelTest, TenDbTableIsCorrectedToTheGainNormStopTemperature) {
  Write10dBFile(35.0);
  WriteGainNormFile(2.5f, 4.125f, 30.0);
  GLOGGER().resetLog();
  auto c = Build();
  const auto& g = c->GetRFPathRF10dBAttenCalibConstant().GetGainTable(false);
  ASSERT_EQ(g.GetCols(), 3);
  EXPECT_FLOAT_EQ(g[0][0], -1.0f + 5.0f * 0.09f);
  EXPECT_FLOAT_EQ(g[1][2], -15.0f + 5.0f * 0.09f);
  EXPECT_NE(Log().find("Alignment at calibration: 30.00 degC.   Applying correction: 0.09 dB/deg"),
            std::string::npos);
}

}  // namespace
