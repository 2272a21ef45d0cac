// The instrument's small chips over the command channel: the temperature-sensor and
// monitor-ADC windows, the reference counter and the IF ADC behind the SPI engine.
#include "platform/instrument/tests/InstrumentTestBench.h"

#include "platform/instrument/SmallChipModels.h"

namespace VYX_API {
namespace {

using Words = std::vector<std::uint16_t>;

TEST(SmallChipModels, TemperatureWindowsAnswerTheRawValuesAsTwoBytes) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  EXPECT_EQ(bench.ReadRegs({0x2311, 0x2321}), (Words{0x19, 0x00})) << "about 25 °C by default";
  SmallChipModels& chips = bench.Firmware().SmallChips();
  chips.SetTemperatureRaw(0x2300, 4, 0xFF00);
  chips.SetTemperatureRaw(0x2C00, 0, 0x1234);
  EXPECT_EQ(bench.ReadRegs({0x2314, 0x2324, 0x2C10, 0x2C20}), (Words{0xFF, 0x00, 0x12, 0x34}));
  bench.Firmware().PowerOn();
  EXPECT_EQ(bench.ReadRegs({0x2C10, 0x2C20}), (Words{0x12, 0x34})) << "a test knob outlives a power-on";
}

TEST(SmallChipModels, MonitorWindowsPackTheLowBitsFourToARegister) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  SmallChipModels& chips = bench.Firmware().SmallChips();
  // Channel c gets raw 0x100 * (c % 4) + c, so its low two bits are c % 4.
  for (unsigned c = 0; c < 10; ++c) {
    chips.SetMonitorRaw(0x2100, c, static_cast<std::uint16_t>(0x100 * (c % 4) + c));
  }
  const Words regs = bench.ReadRegs({0x2103, 0x2104, 0x2105, 0x2106, 0x2107, 0x2108, 0x210F});
  // 0x03: channel 0 (low bits 0) at bit 0, channel 9 (low bits 1) at bit 2.
  EXPECT_EQ(regs[0], 0x01 << 2);
  // 0x04: channels 1 to 4, low bits 1, 2, 3, 0.
  EXPECT_EQ(regs[1], 1 | (2 << 2) | (3 << 4) | (0 << 6));
  // 0x05: channels 5 to 8, low bits 1, 2, 3, 0.
  EXPECT_EQ(regs[2], 1 | (2 << 2) | (3 << 4) | (0 << 6));
  EXPECT_EQ(regs[3], (0x100 * 1 + 9) >> 2) << "channel 9 high bits";
  EXPECT_EQ(regs[4], 0) << "channel 0 high bits";
  EXPECT_EQ(regs[5], (0x100 * 1 + 1) >> 2);
  EXPECT_EQ(regs[6], (0x100 * 0 + 8) >> 2);
  EXPECT_EQ(bench.ReadRegs({0x2207, 0x2206}), (Words{120 >> 2, 483 >> 2})) << "defaults: 30 °C, 3.3 V";
}

TEST(SmallChipModels, ReferenceCounterCountsTheExternalReference) {
  struct Case {
    double mhz;
    std::uint16_t count;
    bool overflow;
  };
  const Case cases[] = {{10.0, 1434, false}, {1.0, 14336, false}, {1.544, 9285, false},
                        {20.0, 717, false},  {0.0, 0xFFFF, true},  {0.1, 0xFFFF, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mhz);
    InstrumentTestBench bench;
    ASSERT_TRUE(bench.Open());
    bench.Firmware().SmallChips().SetExternalReferenceMHz(c.mhz);
    bench.WriteRegs({{0x18, 0x0006}});    // two other bits of the register
    bench.WriteRegs({{0x8018, 0x0010}});  // enable
    EXPECT_EQ(bench.ReadReg(0x18) & 0x40, 0) << "enabled, not started";
    bench.WriteRegs({{0x8018, 0x0020}});  // start
    EXPECT_EQ(bench.ReadReg(0x18), 0x0016 | 0x40 | (c.overflow ? 0x80 : 0)) << "done, start cleared";
    EXPECT_EQ(bench.ReadReg(0x19), c.count);
    bench.WriteRegs({{0x4018, 0x0010}});  // disable
    EXPECT_EQ(bench.ReadReg(0x18), 0x0006);
  }
}

TEST(SmallChipModels, IfAdcAnswersItsRegistersThroughTheReadback) {
  for (const char* description : {"bexel:B1", "orlin:O1"}) {
    SCOPED_TRACE(description);
    InstrumentTestBench bench(description);
    ASSERT_TRUE(bench.Open());
    const std::uint16_t select = std::string(description) == "orlin:O1" ? 0x200 : 0x800;
    Spi(bench, select, 0x0349);
    Spi(bench, select, 0x0422);
    Spi(bench, 0x10, 0x0455);  // another chip
    EXPECT_EQ(bench.Firmware().SmallChips().IfAdcRegister(3), 0x49);
    Spi(bench, select, 0x8400);
    EXPECT_EQ(bench.ReadRegs({0x24, 0x25}), (Words{0x22, 0}));
    Spi(bench, select, 0x8300);
    EXPECT_EQ(bench.ReadReg(0x24), 0x49);
    Spi(bench, select | 0x8000, 0x0000);  // a shadow read-back is no transfer
    EXPECT_EQ(bench.ReadReg(0x24), 0x49);
    bench.Firmware().PowerOn();
    EXPECT_EQ(bench.Firmware().SmallChips().IfAdcRegister(3), 0);
  }
}

}  // namespace
}  // namespace VYX_API
