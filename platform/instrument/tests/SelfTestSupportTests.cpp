// The self-test side of the emulated Bexel/Cazmir board: the incrementing test data and
// the converter's checkerboard in the frames (with the count's faults), the test
// register's bit-flip fault, synthesizers that are switched off reading unlocked, the
// recorded lock waits and the unlocked frequency ranges, and the IF ADC register that
// refuses writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/instrument/FrameGenerator.h"
#include "platform/instrument/InstrumentFirmware.h"
#include "platform/instrument/LittleEndian.h"
#include "platform/instrument/SmallChipModels.h"
#include "platform/instrument/tests/InstrumentTestBench.h"

namespace VYX_API {
namespace {

constexpr std::size_t kSelfTestFrameSamples = FrameGenerator::SAMPLES;

// The sample words of `frames` frames of a run from the firmware.
std::vector<std::uint16_t> SelfTestWords(InstrumentFirmware& firmware, std::size_t frames) {
  std::vector<std::uint8_t> frame(FrameGenerator::FRAME_BYTES);
  std::vector<std::uint16_t> words;
  firmware.Frames().Start(0);
  for (std::size_t f = 0; f < frames; ++f) {
    firmware.NextFrame(frame.data());
    for (std::size_t n = 0; n < kSelfTestFrameSamples; ++n) words.push_back(static_cast<std::uint16_t>(LittleEndian::Get(frame.data() + 2 * n, 2)));
  }
  return words;
}

TEST(SelfTestSupport, FramesCarryTheIncrementingCountAndItsFaults) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  InstrumentFirmware& firmware = bench.Firmware();
  // Without the bit: the signal model's samples, no count.
  std::vector<std::uint16_t> words = SelfTestWords(firmware, 1);
  bool counting = true;
  for (std::size_t i = 1; i < words.size(); ++i) counting &= words[i] == static_cast<std::uint16_t>(words[i - 1] + 1);
  EXPECT_FALSE(counting);

  bench.WriteRegs({{InstrumentFirmware::REG_CAPTURE_CONTROL, InstrumentFirmware::INCREMENTING_DATA}});
  words = SelfTestWords(firmware, 10);
  for (std::size_t i = 0; i < words.size(); ++i) {
    ASSERT_EQ(words[i], static_cast<std::uint16_t>(i)) << i;
  }

  struct Case {
    FrameGenerator::CountFaults faults;
    std::vector<std::size_t> wrongAt;  // the samples off the count
  } cases[] = {{{5000, -1, 5}, {5000}}, {{-1, 3, 5}, {}}};
  for (const Case& c : cases) {
    firmware.Frames().SetCountFaults(c.faults);
    words = SelfTestWords(firmware, 10);
    std::vector<std::size_t> jumps;
    for (std::size_t i = 1; i < words.size(); ++i) {
      if (words[i] != static_cast<std::uint16_t>(words[i - 1] + 1)) jumps.push_back(i);
    }
    if (c.faults.badWordSample >= 0) {
      EXPECT_EQ(words[5000], static_cast<std::uint16_t>(5000 ^ 0x0100));
      EXPECT_EQ(jumps, (std::vector<std::size_t>{5000, 5001}));
    } else {
      EXPECT_EQ(jumps, std::vector<std::size_t>{3 * kSelfTestFrameSamples}) << "one gap, at the frame's first sample";
      EXPECT_EQ(words[3 * kSelfTestFrameSamples], static_cast<std::uint16_t>(3 * kSelfTestFrameSamples + 5));
    }
  }

  // Cleared: the signal model again.
  firmware.Frames().SetCountFaults({});
  bench.WriteRegs({{InstrumentFirmware::REG_CAPTURE_CONTROL, 0}});
  SelfTestWords(firmware, 1);
  EXPECT_EQ(firmware.Frames().GetTestData(), FrameGenerator::TestData::None);
}

TEST(SelfTestSupport, ConverterPatternFiveGivesTheCheckerboardAndARefusedRegisterKeepsItsValue) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  InstrumentFirmware& firmware = bench.Firmware();
  // Register 4 of the IF ADC (chip select 0x800): pattern 5 in bits 5:3.
  Spi(bench, 0x0800, (4u << 8) | (5u << 3));
  EXPECT_EQ(firmware.SmallChips().IfAdcTestPattern(), 5u);
  const std::vector<std::uint16_t> words = SelfTestWords(firmware, 2);
  for (std::size_t i = 0; i < words.size(); ++i) {
    ASSERT_EQ(words[i], i % 2 == 0 ? 0xAAA8 : 0x5554) << i;
  }

  firmware.SmallChips().SetIfAdcWriteRefused(SmallChipModels::IF_ADC_PATTERN_REGISTER, true);
  Spi(bench, 0x0800, (4u << 8) | 0x00);
  EXPECT_EQ(firmware.SmallChips().IfAdcRegister(4), 5u << 3) << "the refused write left it";
  firmware.SmallChips().SetIfAdcWriteRefused(SmallChipModels::IF_ADC_PATTERN_REGISTER, false);
  Spi(bench, 0x0800, (4u << 8) | 0x00);
  EXPECT_EQ(firmware.SmallChips().IfAdcTestPattern(), 0u);
  SelfTestWords(firmware, 1);
  EXPECT_EQ(firmware.Frames().GetTestData(), FrameGenerator::TestData::None);
}

TEST(SelfTestSupport, TestRegisterEchoesUnlessItsReadBackIsFaulted) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  bench.WriteRegs({{InstrumentFirmware::REG_TEST, 0xA5A5}});
  EXPECT_EQ(bench.ReadReg(InstrumentFirmware::REG_TEST), 0xA5A5);
  bench.Firmware().SetTestRegisterFlip(0x0010);
  EXPECT_EQ(bench.ReadReg(InstrumentFirmware::REG_TEST), 0xA5B5);
}

TEST(SelfTestSupport, SwitchedOffSynthesizersReadUnlockedOnceSwitchedOn) {
  struct Case {
    const char* description;
    std::uint16_t enable;
    std::uint16_t lockBit;
  } cases[] = {{"bexel:B1,pcb=6", InstrumentFirmware::LO1_SYNTH_ON, 0x0002},
               {"bexel:B1,pcb=6", InstrumentFirmware::LO2_ON, 0x0004}};
  for (const Case& c : cases) {
    InstrumentTestBench bench(c.description);
    ASSERT_TRUE(bench.Open());
    const std::uint16_t reg = InstrumentFirmware::REG_CONVERTER_CONTROL;
    // Never switched on by the host: the board reads as it always did.
    EXPECT_NE(bench.ReadReg(InstrumentFirmware::REG_LOCK_STATUS) & c.lockBit, 0);
    bench.WriteRegs({{reg, c.enable}});
    EXPECT_NE(bench.ReadReg(InstrumentFirmware::REG_LOCK_STATUS) & c.lockBit, 0);
    bench.WriteRegs({{reg, 0}});
    EXPECT_EQ(bench.ReadReg(InstrumentFirmware::REG_LOCK_STATUS) & c.lockBit, 0);
    // A lock wait naming it fails with its bit.
    const Reply r = bench.WriteRegs({{0x10CC, 300}, {0x10CE, c.lockBit}});
    EXPECT_EQ(r.Status(), 29);
    EXPECT_EQ(r.Aux(), c.lockBit);
    bench.WriteRegs({{reg, c.enable}});
    bench.ReadReg(InstrumentFirmware::REG_LOCK_STATUS);  // the read clears the loss flag
    EXPECT_NE(bench.ReadReg(InstrumentFirmware::REG_LOCK_STATUS) & c.lockBit, 0);
  }
}

TEST(SelfTestSupport, LockWaitsAreRecordedAndFailInAnUnlockedRange) {
  InstrumentTestBench bench("bexel:B1,pcb=6,tg=1");
  ASSERT_TRUE(bench.Open());
  InstrumentFirmware& firmware = bench.Firmware();
  firmware.ClearLockWaits();
  EXPECT_EQ(bench.WriteRegs({{0x10CC, 300}, {0x10CE, 0x0008}}).Status(), 0);
  ASSERT_EQ(firmware.LockWaits().size(), 1u);
  EXPECT_EQ(firmware.LockWaits()[0].mask, 0x0008);
  EXPECT_EQ(firmware.LockWaits()[0].unlocked, 0);
  EXPECT_EQ(firmware.LockWaits()[0].tgHz, 0.0) << "the TG synthesizer was never programmed";

  // A range covering 0 Hz catches the unprogrammed synthesizer: the wait fails with its bit,
  // a wait naming another does not.
  firmware.AddUnlockedRange(0x0008, -1.0, 1.0);
  Reply r = bench.WriteRegs({{0x10CC, 300}, {0x10CE, 0x0008}});
  EXPECT_EQ(r.Status(), 29);
  EXPECT_EQ(r.Aux(), 0x0008);
  EXPECT_EQ(bench.WriteRegs({{0x10CC, 300}, {0x10CE, 0x0002}}).Status(), 0);
  ASSERT_EQ(firmware.LockWaits().size(), 3u);
  EXPECT_EQ(firmware.LockWaits()[1].unlocked, 0x0008);
  firmware.ClearUnlockedRanges();
  EXPECT_EQ(bench.WriteRegs({{0x10CC, 300}, {0x10CE, 0x0008}}).Status(), 0);
}

TEST(SelfTestSupport, TheReferenceDacDrivesTheTuneVoltageChannel) {
  struct Case {
    const char* description;
    std::uint32_t word;  // the DAC's SPI word (12-bit code, or an 18-bit code shifted by 2)
    std::uint32_t code;
    int bits;
  } cases[] = {{"bexel:B1,pcb=6", 4095, 4095, 12}, {"bexel:B1,pcb=6", 1024, 1024, 12},
               {"bexel:B1,pcb=9", 262143u << 2, 262143, 18}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    InstrumentTestBench bench(c.description);
    ASSERT_TRUE(bench.Open());
    InstrumentFirmware& firmware = bench.Firmware();
    SmallChipModels& chips = firmware.SmallChips();
    const std::uint16_t knob = chips.MonitorRaw(SmallChipModels::MONITOR_ADC_2, 3);
    EXPECT_EQ(knob, SmallChipModels::DEFAULT_MONITOR_INPUT_RAW) << "the knob until the host writes the DAC";
    Spi(bench, 0x0004, c.word);
    // 3 V over the DAC's range, through the 1:2 divider, ratiometric to the 3.3 V supply.
    const double volts = 3.0 * c.code / static_cast<double>(1u << c.bits);
    const double vdd = SmallChipModels::DEFAULT_MONITOR_SUPPLY_RAW * 7.0 / 1024.0;
    EXPECT_NEAR(chips.MonitorRaw(SmallChipModels::MONITOR_ADC_2, 3), volts / 2.0 / vdd * 1023.0, 0.5);
    // No slope: the channel keeps what it holds.
    firmware.SetTuneVoltsPerCode(0.0);
    const std::uint16_t held = chips.MonitorRaw(SmallChipModels::MONITOR_ADC_2, 3);
    Spi(bench, 0x0004, 0);
    EXPECT_EQ(chips.MonitorRaw(SmallChipModels::MONITOR_ADC_2, 3), held);
  }
}

}  // namespace
}  // namespace VYX_API
