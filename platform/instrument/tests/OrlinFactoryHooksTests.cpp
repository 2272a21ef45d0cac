// What the emulated Orlin instrument holds for the factory calibration: channel 6 of the
// supply monitor following the reference oscillator's tuning DAC (its line, the external
// reference's voltage while that is selected and locked, the settling after a DAC write),
// and the test hook that alters a calibration block as the instrument stores it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/instrument/InstrumentCrc.h"
#include "platform/instrument/OrlinVoltageMonitor.h"
#include "platform/instrument/tests/InstrumentTestBench.h"

namespace VYX_API {
namespace {

constexpr std::uint16_t kTuneDacSelect = 0x0020;
constexpr std::uint16_t kReferenceSelectRegister = 0x14;

// Channel 6 converted twice, the second answer kept (the monitor answers the previous
// conversion).
std::uint16_t TuneMonitorCode(InstrumentTestBench& bench) {
  const std::uint32_t control = 6u * 2048u + 1024u;
  Spi(bench, OrlinVoltageMonitor::SELECT, control);
  Spi(bench, OrlinVoltageMonitor::SELECT, control);
  return bench.ReadReg(OrlinVoltageMonitor::REG_SPI_READ_DATA);
}

std::uint16_t TuneCodeOf(double volts) {
  return static_cast<std::uint16_t>(std::lround(volts / OrlinVoltageMonitor::FULL_SCALE_V *
                                                OrlinVoltageMonitor::FULL_SCALE_CODES));
}

TEST(OrlinTuneVoltage, ChannelSixFollowsTheDacAfterItsSettlingTime) {
  InstrumentTestBench bench("orlin:O0000001,extref=0");
  ASSERT_TRUE(bench.Open());
  OrlinTuneVoltage& tune = bench.Firmware().TuneVoltage();
  const std::uint16_t staticCode = TuneMonitorCode(bench);
  EXPECT_EQ(staticCode, TuneCodeOf(1.5)) << "off: the pin's own voltage";

  tune.SetEnabled(true);
  tune.SetLine(0.002, 600.0, 1.5);
  tune.SetSettleMs(50);
  EXPECT_EQ(TuneMonitorCode(bench), TuneCodeOf(1.5 + 0.002 * (512 - 600))) << "mid-scale after power-on";

  Spi(bench, kTuneDacSelect, 700u << 2);
  EXPECT_EQ(TuneMonitorCode(bench), TuneCodeOf(1.5 + 0.002 * (512 - 600))) << "still settling";
  bench.clock->AdvanceMs(49);
  EXPECT_EQ(TuneMonitorCode(bench), TuneCodeOf(1.5 + 0.002 * (512 - 600)));
  bench.clock->AdvanceMs(1);
  EXPECT_EQ(TuneMonitorCode(bench), TuneCodeOf(1.5 + 0.002 * (700 - 600)));

  // Locked to the external reference the oscillator runs at the meeting voltage.
  bench.WriteRegs({{kReferenceSelectRegister, 1}});
  EXPECT_EQ(TuneMonitorCode(bench), TuneCodeOf(1.5));
  bench.WriteRegs({{kReferenceSelectRegister, 0}});
  EXPECT_EQ(TuneMonitorCode(bench), TuneCodeOf(1.7));
}

TEST(OrlinTuneVoltage, WithoutAReferenceConnectedTheSelectionGivesTheDacsVoltage) {
  InstrumentTestBench bench("orlin:O0000001");
  ASSERT_TRUE(bench.Open());
  OrlinTuneVoltage& tune = bench.Firmware().TuneVoltage();
  tune.SetEnabled(true);
  tune.SetLine(-0.003, 400.0, 1.2);
  bench.WriteRegs({{kReferenceSelectRegister, 1}});
  EXPECT_EQ(TuneMonitorCode(bench), TuneCodeOf(1.2 - 0.003 * (512 - 400))) << "no lock: no reference voltage";
}

TEST(CalibrationBlockRewrite, TheHostsBlockIsStoredAlteredWithItsCrcRecomputed) {
  InstrumentTestBench bench("orlin:O0000001");
  ASSERT_TRUE(bench.Open());
  CalibrationBlocks& blocks = bench.Firmware().Blocks();
  // The instrument keeps only the first five bytes of block 3.
  blocks.SetStoreRewrite(3, [](std::vector<std::uint8_t>& bytes) { bytes.resize(5); });

  std::vector<std::uint8_t> page(256);
  for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<std::uint8_t>(i + 1);
  std::vector<std::uint16_t> args = {3, 0};
  for (std::size_t i = 0; i < page.size(); i += 2) {
    args.push_back(static_cast<std::uint16_t>(page[i] | (page[i + 1] << 8)));
  }
  ASSERT_EQ(bench.Send(11, {1}).Status(), 0);
  ASSERT_EQ(bench.Send(18, args).Status(), 0);
  const std::uint16_t crc = InstrumentCrc::Arc(page.data(), page.size());
  ASSERT_EQ(bench.Send(16, {3, crc, 256, 0}).Status(), 0);

  const std::vector<std::uint8_t> expected(page.begin(), page.begin() + 5);
  EXPECT_EQ(blocks.Contents(3), expected);
  std::uint16_t storedCrc = 0;
  std::uint32_t size = 0;
  ASSERT_TRUE(blocks.ReadHeader(3, storedCrc, size));
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(storedCrc, InstrumentCrc::Arc(expected.data(), expected.size()));

  // Without the hook the block is kept as written.
  blocks.SetStoreRewrite(3, nullptr);
  ASSERT_EQ(bench.Send(16, {3, crc, 256, 0}).Status(), 0);
  EXPECT_EQ(blocks.Contents(3).size(), 256u);
}

}  // namespace
}  // namespace VYX_API
