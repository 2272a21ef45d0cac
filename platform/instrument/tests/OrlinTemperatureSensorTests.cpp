// The Orlin board's DS1722 on the SPI engine: its temperature register at the resolution
// the configuration asks for (the two bytes read back through register 0x24), the chip's
// range, the shut-down converter that keeps its last conversion until a one-shot, and the
// power-on state.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/instrument/tests/InstrumentTestBench.h"

namespace VYX_API {
namespace {

constexpr std::uint16_t kDs1722Select = 0x100;

// The byte the chip answers to a read of `address`.
std::uint16_t Ds1722Read(InstrumentTestBench& bench, std::uint8_t address) {
  Spi(bench, kDs1722Select, static_cast<std::uint32_t>(address) << 8);
  return bench.ReadReg(0x24);
}

struct Ds1722Case {
  const char* name;
  double degC;
  std::uint8_t configuration;  // written to address 0x80
  std::uint16_t high, low;     // the temperature register's bytes
};

TEST(OrlinTemperatureSensor, TheTemperatureRegisterAtTheConfiguredResolution) {
  const Ds1722Case cases[] = {
      {"default, 12 bits", OrlinTemperatureSensor::DEFAULT_DEG_C, 0xF8, 0x23, 0x00},
      {"negative, 12 bits", -9.5, 0xF8, 0xF6, 0x80},
      {"sixteenths, 12 bits", 42.3125, 0xF8, 0x2A, 0x50},
      {"8 bits", 25.7, 0xE0, 0x19, 0x00},
      {"10 bits", 25.7, 0xE4, 0x19, 0x80},
      {"11 bits, rounded down", -0.01, 0xE6, 0xFF, 0xE0},
      {"above the chip's range", 130.0, 0xF8, 0x78, 0x00},
      {"below the chip's range", -60.0, 0xF8, 0xC9, 0x00},
  };
  for (const Ds1722Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstrumentTestBench bench("orlin:O0000001");
    ASSERT_TRUE(bench.Open());
    if (c.degC != OrlinTemperatureSensor::DEFAULT_DEG_C) bench.Firmware().TemperatureSensor().SetTemperature(c.degC);
    Spi(bench, kDs1722Select, 0x8000u | c.configuration);
    EXPECT_EQ(Ds1722Read(bench, 0x02), c.high);
    EXPECT_EQ(Ds1722Read(bench, 0x01), c.low);
    EXPECT_EQ(Ds1722Read(bench, 0x00), c.configuration);
  }
}

TEST(OrlinTemperatureSensor, ShutDownItKeepsItsLastConversionUntilAOneShot) {
  InstrumentTestBench bench("orlin:O0000001");
  ASSERT_TRUE(bench.Open());
  EXPECT_EQ(Ds1722Read(bench, 0x00), OrlinTemperatureSensor::POWER_ON_CONFIGURATION) << "shut down, 8 bits";
  EXPECT_EQ(Ds1722Read(bench, 0x02), 0) << "nothing converted yet";
  Spi(bench, kDs1722Select, 0x80E9);  // still shut down, 12 bits
  EXPECT_EQ(Ds1722Read(bench, 0x02), 0);
  Spi(bench, kDs1722Select, 0x80F9);  // one-shot
  EXPECT_EQ(Ds1722Read(bench, 0x02), 35);
  EXPECT_EQ(Ds1722Read(bench, 0x00), 0xE9) << "the one-shot bit clears once converted";
  bench.Firmware().TemperatureSensor().SetTemperature(40.0);
  EXPECT_EQ(Ds1722Read(bench, 0x02), 35) << "no conversion while shut down";
  Spi(bench, kDs1722Select, 0x80E8);  // converting
  EXPECT_EQ(Ds1722Read(bench, 0x02), 40);
  // A power-on shuts the chip down again; the sensor keeps its temperature.
  bench.Firmware().PowerOn();
  EXPECT_EQ(Ds1722Read(bench, 0x00), OrlinTemperatureSensor::POWER_ON_CONFIGURATION);
  EXPECT_EQ(Ds1722Read(bench, 0x02), 0);
  EXPECT_EQ(bench.Firmware().TemperatureSensor().Temperature(), 40.0);
}

}  // namespace
}  // namespace VYX_API
