// The emulated Orlin supply monitor (AD7888 on chip select 0x80) as the host's driver reads
// it: each transfer answers the conversion the previous one asked for in register 0x24,
// the rails sit behind the board's dividers, and the inputs are test knobs kept over a
// power-on while the pipeline starts again.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/instrument/OrlinVoltageMonitor.h"
#include "platform/instrument/tests/InstrumentTestBench.h"

namespace VYX_API {
namespace {

// The control word of a conversion of `channel` (bits 13:11), with the chip's reference bit.
std::uint32_t MonitorControl(unsigned channel) { return (channel & 7u) * 2048u + 1024u; }

std::uint16_t MonitorTransfer(InstrumentTestBench& bench, unsigned channel) {
  Spi(bench, OrlinVoltageMonitor::SELECT, MonitorControl(channel));
  return bench.ReadReg(OrlinVoltageMonitor::REG_SPI_READ_DATA);
}

TEST(OrlinVoltageMonitor, EachTransferAnswersThePreviousConversion) {
  InstrumentTestBench bench("orlin:O0000001");
  ASSERT_TRUE(bench.Open());
  OrlinVoltageMonitor& monitor = bench.Firmware().VoltageMonitor();
  monitor.SetRailVolts(OrlinVoltageMonitor::CHANNEL_5V, 4.4);
  monitor.SetPinVolts(6, 1.25);
  monitor.SetPinVolts(7, 3.5);  // beyond full scale

  EXPECT_EQ(MonitorTransfer(bench, 0), 0) << "nothing converted yet";
  struct Case {
    unsigned channel;
    std::uint16_t code;  // round(pin / 3 V x 4096), at most 4095
  };
  const Case cases[] = {{0, 2731}, {1, 2403}, {2, 3918}, {6, 1707}, {7, 4095}, {3, 0}};
  for (const Case& c : cases) {
    MonitorTransfer(bench, c.channel);
    EXPECT_EQ(MonitorTransfer(bench, c.channel), c.code) << c.channel;
  }
  // Another chip's transfer leaves the pipeline alone.
  MonitorTransfer(bench, 1);
  Spi(bench, 0x0100, 0x0200);
  EXPECT_EQ(MonitorTransfer(bench, 2), 2403);

  bench.Firmware().PowerOn();
  EXPECT_EQ(MonitorTransfer(bench, 1), 0) << "the pipeline starts again";
  EXPECT_EQ(MonitorTransfer(bench, 1), 2403) << "the knob stays";
}

}  // namespace
}  // namespace VYX_API
