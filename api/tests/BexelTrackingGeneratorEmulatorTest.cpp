// The Bexel/Cazmir tracking generator end to end: the hardware model of a
// connected device manager (the device libraries' RF control, hardware model
// and calibration engine on the nominal calibration set) drives the emulated
// instrument's generator, which reads its synthesizer and LO1 back from the
// words it received: up to 3.7 GHz the synthesizer runs at the distance from
// LO1, above it at the output frequency; its lock comes back with the tune's lock wait
// and the instrument's lock switch takes it away; the level applies the
// nominal flatness table's settings to the synthesizer, the attenuator and
// the level DAC; and the VNA band table stands from the connect on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "api/exports/VYX_API.h"
#include "api/hardware/RFControlBase.h"
#include "api/hardware/iLO.h"
#include "api/manager/cDataManager.h"
#include "api/tests/ManagerTestBench.h"
#include "api/tests/support/BexelEngine.h"
#include "api/tests/support/FrequencyUnits.h"
#include "devices/common/HardwareRecords.h"
#include "devices/common/cHW.h"
#include "platform/instrument/InstrumentFirmware.h"
#include "platform/instrument/SynthesizerDecoder.h"
#include "sigcore/infra/MatReal64.h"

namespace VYX_API::test {
namespace {

// The generator's lock bit in the instrument's lock-status register.
constexpr std::uint16_t kTgLockBitOfStatus = 0x0008;
// The chip selects of the generator's attenuator (a PE43704: the code in
// quarter dB in bits 0 to 6, the channel in bits 8 to 15) and of its level
// DAC (a DAC121S101: the code in bits 0 to 11, the mode in bits 12 and 13).
constexpr std::uint16_t kTgAttenuatorSelect = 0x0100;
constexpr std::uint16_t kTgLevelDacSelect = 0x0200;

// The instrument of each LO architecture with a generator: the default
// revision (LO1 on the board's reference) and revision 6 (LO1 locked by its
// PLL on the clock synthesizer).
struct TgInstrumentCase {
  const char* name;
  const char* description;
};

void PrintTo(const TgInstrumentCase& c, std::ostream* os) { *os << c.name; }

class BexelTrackingGeneratorOnTheEmulator : public ::testing::TestWithParam<TgInstrumentCase> {
 protected:
  void SetUp() override {
    bench = DeviceLibraryBench(GetParam().description);
    ASSERT_EQ(DEVICE_Connect(0), noError);
    hw = cDataManager::Current()->GetHW();
    ASSERT_NE(hw, nullptr);
    ASSERT_TRUE(hw->GetTgInstalled());
    rf = hw->GetRFControl();
  }
  void TearDown() override {
    if (cDataManager::Current() != nullptr) {
      EXPECT_EQ(DEVICE_Disconnect(), noError);
    }
    bench.reset();
  }
  // A generator change as the interface library makes it: inside one
  // register transaction, the lock checked afterwards.
  template <class Step>
  bool Locked(Step step) {
    rf->openTransaction();
    step();
    rf->closeTransaction();
    bool locked = false;
    EXPECT_EQ(hw->CheckTgLockStatus(&locked, 20000), noError);
    return locked;
  }
  SynthesizerDecoder::Reading TgSynthesizer() {
    auto lock = bench->bus->Lock();
    return bench->Firmware().ProgrammedTgOutput();
  }
  // The last word the SPI engine sent to a chip select.
  std::uint32_t LastSpiWord(std::uint16_t select) {
    auto lock = bench->bus->Lock();
    const std::vector<std::uint32_t>& words = bench->Firmware().SpiTransfers(select);
    EXPECT_FALSE(words.empty()) << select;
    return words.empty() ? 0 : words.back();
  }

  std::unique_ptr<ManagerTestBench> bench;
  cHW* hw = nullptr;
  RFControlBase* rf = nullptr;
};

TEST_P(BexelTrackingGeneratorOnTheEmulator, TheSynthesizerRunsAtTheLO1DistanceUpTo3Point7GHzAndAtTheOutputAbove) {
  ASSERT_TRUE(Locked([&] { EXPECT_EQ(hw->SetTgEnable(true), noError); })) << "switching on re-tunes and locks";
  ASSERT_TRUE(hw->GetTgEnable());
  struct Case {
    double cfHz;
    bool fromLO1;
  };
  for (const Case c : {Case{2 * kGHz, true}, Case{5 * kGHz, false}}) {
    SCOPED_TRACE(c.cfHz);
    EXPECT_TRUE(Locked([&] { EXPECT_EQ(hw->SetCenterFreq(c.cfHz, false, -1.0), noError); }));
    const TgSettings& tg = *hw->GetTgSettings();
    EXPECT_EQ(tg.RoundedFreq, c.cfHz);
    EXPECT_EQ(tg.DerivedFromLO1, c.fromLO1);
    const SynthesizerDecoder::Reading synth = TgSynthesizer();
    ASSERT_TRUE(synth.decoded) << synth.fields;
    SynthesizerDecoder::Reading lo1;
    {
      auto lock = bench->bus->Lock();
      lo1 = bench->Firmware().ProgrammedLoPlan().lo1;
    }
    ASSERT_TRUE(lo1.decoded) << lo1.fields;
    EXPECT_NEAR(lo1.hz, tg.LO1Freq, 2.0) << "the instrument's LO1 is the one the generator was set from";
    EXPECT_NEAR(synth.hz, c.fromLO1 ? std::fabs(lo1.hz - c.cfHz) : c.cfHz, 2.0) << synth.fields;
    double out = 0.0;
    ASSERT_EQ(hw->GetTgFreq(&out), noError);
    EXPECT_NEAR(out, c.cfHz, 1.0);
    EXPECT_NEAR(tg.ActualFreq, c.cfHz, 1.0);
  }
}

TEST_P(BexelTrackingGeneratorOnTheEmulator, AGeneratorThatLosesLockIsReportedAndItsVcoSettingDropped) {
  ASSERT_TRUE(Locked([&] { hw->SetTgEnable(true); }));
  ASSERT_TRUE(Locked([&] { hw->SetCenterFreq(2 * kGHz, false, -1.0); }));
  iLO* synth = rf->GetTGLO();
  ASSERT_NE(synth, nullptr);
  const double synthHz = synth->GetLOFreq();
  EXPECT_TRUE(synth->IsVcoCached(synthHz)) << "a locked generator keeps its VCO setting";

  {
    auto lock = bench->bus->Lock();
    bench->Firmware().SetLockStatus(InstrumentFirmware::LOCK_BITS & ~kTgLockBitOfStatus);
  }
  // The tune's lock wait names the generator's sticky bit while it is on.
  EXPECT_FALSE(Locked([&] { hw->SetCenterFreq(2 * kGHz, false, -1.0); }));
  EXPECT_FALSE(rf->GetLastLockWaitResult());
  EXPECT_FALSE(synth->IsVcoCached(synthHz)) << "the next tune recalibrates it";

  {
    auto lock = bench->bus->Lock();
    bench->Firmware().SetLockStatus(InstrumentFirmware::LOCK_BITS);
  }
  EXPECT_TRUE(Locked([&] { hw->SetCenterFreq(2 * kGHz, false, -1.0); })) << "locked again";
}

TEST_P(BexelTrackingGeneratorOnTheEmulator, TheLevelAppliesTheNominalFlatnessSettingsOnTheWire) {
  ASSERT_TRUE(Locked([&] { hw->SetTgEnable(true); }));
  ASSERT_TRUE(Locked([&] { hw->SetCenterFreq(2 * kGHz, false, -1.0); }));
  // The nominal table: at -10 dBm synthesizer power -4 dBm, 10 dB of
  // attenuation and DAC code 2000; at 0 dBm the higher synthesizer power
  // (+5 dBm) and no attenuation.  The synthesizer takes its power with its
  // next frequency words.
  struct Case {
    double levelDbm;
    double synthDbm;
    double attenuationDb;
  };
  for (const Case c : {Case{-10.0, -4.0, 10.0}, Case{0.0, 5.0, 0.0}, Case{-10.0, -4.0, 10.0}}) {
    SCOPED_TRACE(c.levelDbm);
    EXPECT_TRUE(Locked([&] {
      EXPECT_EQ(hw->SetTgOutputLevel(c.levelDbm), noError);
      hw->SetTgFreq(2 * kGHz);
    }));
    const std::uint32_t attenuator = LastSpiWord(kTgAttenuatorSelect);
    EXPECT_EQ((attenuator & 0x7F) * 0.25, c.attenuationDb);
    EXPECT_EQ((attenuator >> 8) & 0xFF, 1u) << "channel 1";
    const std::uint32_t dac = LastSpiWord(kTgLevelDacSelect);
    EXPECT_EQ(dac & 0xFFF, 2000u);
    EXPECT_EQ((dac >> 12) & 3, 0u) << "normal operation";
    double power = 0.0;
    {
      auto lock = bench->bus->Lock();
      ASSERT_TRUE(bench->Firmware().ProgrammedTgPowerDbm(&power));
      EXPECT_EQ(bench->Firmware().Registers().Peek(0x1000 + 25), static_cast<std::uint16_t>(c.levelDbm * -100))
          << "the level word";
    }
    EXPECT_EQ(power, c.synthDbm);
    double level = 99.0;
    ASSERT_EQ(hw->GetTgOutputLevel(&level), noError);
    EXPECT_EQ(level, c.levelDbm);
  }
}

TEST_P(BexelTrackingGeneratorOnTheEmulator, TheVnaBandTableStandsFromTheConnectOnTheNominalTgVcoTable) {
  DSPL::MatReal64 rows;
  ASSERT_EQ(hw->ValidateVNAFreqBandRange(rows), noError);
  // The nominal table holds one point: no VCO-core change cuts the table.
  const double edges[] = {9999999.0,    22499999.0,   2180499999.0, 3.7e9,        4000499999.0, 4900499999.0,
                          5540499999.0, 5800499999.0, 6750499999.0, 6.8e9,        7.5e9};
  ASSERT_EQ(rows.GetRows(), 10);
  for (int r = 0; r < rows.GetRows(); ++r) {
    EXPECT_EQ(rows[r][0], edges[r]) << r;
    EXPECT_EQ(rows[r][1], edges[r + 1]) << r;
  }
  EXPECT_EQ(hw->GetVNABandIndex(22.5 * kMHz), 1);
  EXPECT_EQ(hw->InitVNAFreqTable(), noError) << "the nominal table reads without error";
}

INSTANTIATE_TEST_SUITE_P(
    Boards, BexelTrackingGeneratorOnTheEmulator,
    ::testing::Values(TgInstrumentCase{"LOArchitecture0", "bexel:B0000001,model=VYXB03A,tg=1,cal=nominal"},
                      TgInstrumentCase{"LOArchitecture1", "bexel:B0000001,model=VYXB03A,tg=1,cal=nominal,pcb=6"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace VYX_API::test
