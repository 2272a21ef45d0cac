// The VCO read-back of the emulated Bexel/Cazmir board: the start bits of register 0x37
// latch the word that the chip's register 10 selects into 0x38/0x39 (LO1) and 0x3A/0x3B
// (tracking generator), from the frequency the chip's words decode to.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/instrument/tests/InstrumentTestBench.h"
#include "platform/instrument/tests/TuneReplay.h"

namespace VYX_API::tune {
namespace {

std::uint32_t ReadbackAt(InstrumentFirmware& fw, std::uint16_t reg) {
  return static_cast<std::uint32_t>(fw.Registers().Peek(reg)) |
         (static_cast<std::uint32_t>(fw.Registers().Peek(static_cast<std::uint16_t>(reg + 1))) << 16);
}

// Selects a read-back on the chip (register 10's VCO read field) and pulses the start bit.
std::uint32_t ReadBack(InstrumentTestBench& bench, std::uint16_t select, std::uint16_t start, std::uint16_t reg,
                       std::uint32_t which) {
  Spi(bench, select, {10u | (which << 26)});
  InstrumentFirmware& fw = bench.Firmware();
  fw.Registers().Write(0x8000 | InstrumentFirmware::REG_VCO_READBACK_START, start);
  fw.Registers().Write(0x4000 | InstrumentFirmware::REG_VCO_READBACK_START, start);
  return ReadbackAt(fw, reg);
}

TEST(VcoReadback, TheRuleTakesTheFrequencyInWholeMegahertz) {
  struct Case {
    double hz;
    std::uint8_t core, band, bias;
  };
  const Case cases[] = {
      {5.62 * kGHz, 1, 244, 5},           // 5620 MHz: 5620 mod 256 = 244, 5620 / 256 = 21
      {3.4 * kGHz - 499999.0, 3, 72, 13},  // rounds up to 3400 MHz
      {3.4 * kGHz + 499999.0, 3, 72, 13},  // rounds down to 3400 MHz
      {13.6 * kGHz, 1, 32, 5},            // 13600 MHz: core 13 mod 4
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hz);
    const InstrumentFirmware::VcoSetting s = InstrumentFirmware::VcoSettingAt(c.hz);
    EXPECT_EQ(s.core, c.core);
    EXPECT_EQ(s.band, c.band);
    EXPECT_EQ(s.bias, c.bias);
  }
}

TEST(VcoReadback, TheStartBitsLatchTheSelectedWordOfEachSynthesizer) {
  InstrumentTestBench bench("bexel:B1,tg=1");
  ASSERT_TRUE(bench.Open());
  InstrumentFirmware& fw = bench.Firmware();
  constexpr std::uint16_t kLo1 = InstrumentFirmware::LO1_VCO_READBACK_START;
  constexpr std::uint16_t kTg = InstrumentFirmware::TG_VCO_READBACK_START;
  constexpr std::uint16_t kLo1Reg = InstrumentFirmware::REG_LO1_VCO_READBACK;
  constexpr std::uint16_t kTgReg = InstrumentFirmware::REG_TG_VCO_READBACK;

  EXPECT_EQ(ReadBack(bench, 0x0040, kLo1, kLo1Reg, 1), 0u) << "no frequency programmed yet";

  Spi(bench, 0x0040, Adf5355Words(5.62 * kGHz, 98 * kMHz, 1, false));
  ASSERT_TRUE(fw.ProgrammedLoPlan().lo1.decoded);
  const double lo1Hz = fw.ProgrammedLoPlan().lo1.hz;
  const InstrumentFirmware::VcoSetting lo1 = InstrumentFirmware::VcoSettingAt(lo1Hz);
  EXPECT_EQ(ReadBack(bench, 0x0040, kLo1, kLo1Reg, 1), (std::uint32_t{lo1.core} << 28) | (std::uint32_t{lo1.band} << 20));
  EXPECT_EQ(ReadBack(bench, 0x0040, kLo1, kLo1Reg, 3), std::uint32_t{lo1.bias} << 20);
  EXPECT_EQ(ReadBack(bench, 0x0040, kLo1, kLo1Reg, 0), 0u) << "nothing selected";
  const std::uint32_t lo1Bias = ReadBack(bench, 0x0040, kLo1, kLo1Reg, 3);

  EXPECT_EQ(ReadBack(bench, 0x0400, kTg, kTgReg, 1), 0u) << "the generator keeps its own words";
  std::vector<std::uint32_t> words = Adf5355Words(4.62 * kGHz, 112 * kMHz, 1, false);
  Spi(bench, 0x0400, words);
  ASSERT_TRUE(fw.ProgrammedTgOutput().decoded);
  const InstrumentFirmware::VcoSetting tg = InstrumentFirmware::VcoSettingAt(fw.ProgrammedTgOutput().hz);
  EXPECT_EQ(ReadBack(bench, 0x0400, kTg, kTgReg, 1), (std::uint32_t{tg.core} << 28) | (std::uint32_t{tg.band} << 20));
  EXPECT_EQ(ReadBack(bench, 0x0400, kTg, kTgReg, 3), std::uint32_t{tg.bias} << 20);
  EXPECT_EQ(ReadbackAt(fw, kLo1Reg), lo1Bias) << "LO1's latch untouched by the generator's start";
}

}  // namespace
}  // namespace VYX_API::tune
