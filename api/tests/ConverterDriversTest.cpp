// The monitor and IF converters: the ADT7411's channel registers, conversions
// and module tables, and the LT2261's register words, read-back and test
// pattern.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "api/hardware/ADC_ADT7411.h"
#include "api/hardware/ADC_LT2261.h"
#include "api/tests/SmallChipTestBench.h"
#include "api/tests/USBTestBench.h"

namespace VYX_API::test {
namespace {

// Where the ADT7411 keeps a channel's result: low-bits register, bit position, high register.
struct ChannelPlace {
  unsigned low, shift, high;
};
// Indexed by channel number. Four channels share each of the low registers 0x04 and 0x05, with two
// bits apiece, while channels 0 and 9 share 0x03.
constexpr ChannelPlace kPlaces[10] = {{0x03, 0, 0x07}, {0x04, 0, 0x08}, {0x04, 2, 0x09}, {0x04, 4, 0x0A},
                                      {0x04, 6, 0x0B}, {0x05, 0, 0x0C}, {0x05, 2, 0x0D}, {0x05, 4, 0x0E},
                                      {0x05, 6, 0x0F}, {0x03, 2, 0x06}};

class ADT7411Test : public ::testing::Test {
 protected:
  void SetUp() override {
    rf.InstallFamily(1);
    rf.modulePresent = true;
    StartLog(LOG_BATT_ADC);
  }
  // Puts a 10-bit raw result into a chip's registers (other channels' bits kept).
  void SetRaw(std::uint16_t base, unsigned channel, unsigned raw) {
    // The upper eight bits go to the high register and the lower two to the channel's place in the
    // shared one. For channel 6 and raw 0x155, 0x55 goes to 0x0D and the remaining 1 is stored at
    // bit 2 of 0x05.
    const ChannelPlace& p = kPlaces[channel];
    usb.SetRegister(base | p.high, static_cast<std::uint16_t>(raw >> 2));
    const std::uint16_t low = usb.Register(base | p.low);
    usb.SetRegister(base | p.low,
                    static_cast<std::uint16_t>((low & ~(3u << p.shift)) | ((raw & 3u) << p.shift)));
  }
  RecordingUSBController usb;
  ModuleRFControl rf{nullptr, &usb};
};

TEST_F(ADT7411Test, EachChannelReadsItsRegisterPairInOneRead) {
  ADC_ADT7411 adc(&rf, 0x2200, false);
  // All channels are filled before the first read, each with a different number from 341 to 674,
  // so a wrong register, shift or mask shows up as a wrong result.
  for (unsigned ch = 0; ch < 10; ++ch) SetRaw(0x2200, ch, 0x155 + 37 * ch);
  for (unsigned ch = 0; ch < 10; ++ch) {
    SCOPED_TRACE(ch);
    usb.ClearPackets();
    EXPECT_EQ(adc.ReadRaw(ch), (0x155 + 37 * ch) & 0x3FFu);
    const auto packets = usb.Packets();
    // Both registers travel in one packet, the low bits first.
    ASSERT_EQ(packets.size(), 1u);
    ASSERT_EQ(packets[0].items.size(), 2u);
    EXPECT_EQ(packets[0].items[0].address, 0x2200u | kPlaces[ch].low);
    EXPECT_EQ(packets[0].items[1].address, 0x2200u | kPlaces[ch].high);
  }
  usb.ClearPackets();
  // There is no channel 10, so the result is zero and nothing is sent.
  EXPECT_EQ(adc.ReadRaw(10), 0u);
  EXPECT_EQ(usb.PacketCount(), 0u);
}

TEST_F(ADT7411Test, TemperatureAndSupplyChannels) {
  ADC_ADT7411 adc(&rf, 0x2100, false);
  // The temperature is a signed ten-bit number in quarter degrees: 0x3F0 is 1008, less 1024 is
  // -16, which gives -4. The 100 below gives 25 in the same way.
  SetRaw(0x2100, 0, 0x3F0);
  EXPECT_DOUBLE_EQ(adc.ReadVoltage(0), -4.0);
  SetRaw(0x2100, 0, 100);
  EXPECT_DOUBLE_EQ(adc.ReadVoltage(0), 25.0);
  SetRaw(0x2100, 9, 483);
  EXPECT_DOUBLE_EQ(adc.ReadVoltage(9), 483 * 7.0 / 1024);
}

TEST_F(ADT7411Test, MainBoardChannelsScaleWithTheSupplyReadJustBefore) {
  const unsigned vddRaw = 1024 * 33 / 70;  // 482: 3.2949 V
  const double vddRead = vddRaw * 7.0 / 1024;
  struct Case {
    std::uint16_t base;
    unsigned channel;
    unsigned raw;
    double expected;
  };
  // At full scale the input equals the supply voltage. The factor 1023 / 1023 is written out to
  // show the raw value and the scale.
  const double r = 1023 * vddRead / 1023;
  // The scale depends on the chip's base address as well as the channel: channel 8 is multiplied
  // by 5.75 at 0x2100 and by 60.58 at 0x2200. Channel 5 at 0x2100 also has an offset, so its
  // result falls as the input rises.
  const Case cases[] = {
      {0x2100, 5, 1023, 13 - 90.9091 * r}, {0x2100, 2, 1023, r},       {0x2100, 8, 1023, 5.75 * r},
      {0x2200, 3, 1023, 200 * r},          {0x2200, 5, 1023, 79.95 * r}, {0x2200, 8, 1023, 60.58 * r},
      {0x2200, 1, 0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    ADC_ADT7411 adc(&rf, c.base, false);
    SetRaw(c.base, 9, vddRaw);
    SetRaw(c.base, c.channel, c.raw);
    usb.ClearPackets();
    EXPECT_NEAR(adc.ReadVoltage(static_cast<int>(c.channel)), c.expected, 1e-9);
    EXPECT_EQ(usb.PacketCount(), 2u) << "the channel, then the supply";
  }
}

TEST_F(ADT7411Test, FullScaleOnAbout3_3VoltsGivesAboutMinus287) {
  ADC_ADT7411 adc(&rf, 0x2100, false);
  SetRaw(0x2100, 9, 483);  // 3.3018 V, the supply step nearest 3.3 V
  SetRaw(0x2100, 5, 1023);
  const double value = adc.ReadVoltage(5);
  EXPECT_DOUBLE_EQ(value, 13 - 90.9091 * (1023 * (483 * 7.0 / 1024) / 1023));
  EXPECT_NEAR(value, -287.0, 0.2);
}

TEST_F(ADT7411Test, FailedReadGivesRawZero) {
  ADC_ADT7411 adc(&rf, 0x2200, false);
  // The register holds 100, or 25 degrees, so the zero below can only come from the failed read.
  // The caller cannot tell it from a true zero.
  SetRaw(0x2200, 0, 100);
  usb.FailAllReads(true);
  EXPECT_EQ(adc.ReadRaw(0), 0u);
  EXPECT_DOUBLE_EQ(adc.ReadVoltage(0), 0.0);
}

TEST_F(ADT7411Test, InitializeWritesTheControlRegisters) {
  ADC_ADT7411 board(&rf, 0x2100, false);
  board.Initialize();
  EXPECT_EQ(WritesTo(usb, 0x2118), std::vector<std::uint32_t>{0x09});
  EXPECT_EQ(WritesTo(usb, 0x211A), std::vector<std::uint32_t>{0x18});
  ADC_ADT7411 module(&rf, 0x2A00, true);
  module.Initialize();
  EXPECT_EQ(WritesTo(usb, 0x2A18), std::vector<std::uint32_t>{0x09});
  EXPECT_TRUE(WritesTo(usb, 0x2A1A).empty()) << "only the main-board chips";
}

TEST_F(ADT7411Test, ModuleChipIsSilentWithoutTheModule) {
  rf.modulePresent = false;
  ADC_ADT7411 adc(&rf, 0x2B00, true);
  adc.Initialize();
  adc.WriteRegister(0x18, 0x55);
  // A stored value of 500 makes sure that the zero below does not come from an empty register.
  SetRaw(0x2B00, 1, 500);
  usb.ClearPackets();
  EXPECT_EQ(adc.ReadRaw(1), 0u);
  EXPECT_DOUBLE_EQ(adc.ReadVoltage(1), 0.0);
  EXPECT_EQ(usb.PacketCount(), 0u);
}

TEST_F(ADT7411Test, ModuleFactorsByBaseKindAndBoardVariant) {
  struct Case {
    std::uint16_t base;
    bool module18GHz;
    MfcBoardRevision revision;
    unsigned channel;
    double factor;
  };
  // Module channels use a fixed factor per count and do not involve the supply: 600 counts at
  // 0x2A00, channel 1, give 600 * 0.111328 = 66.7968. For some channels the board revision
  // decides, as channel 3 of the same chip has 0.222656 on one revision and 0 on another.
  const Case cases[] = {
      {0x2A00, true, Mfc18BoardRevision_RevB, 1, 0.111328},   // the 18 GHz table has no variant
      {0x2A00, false, Mfc32BoardRevision_RevC, 3, 0.0},
      {0x2A00, false, Mfc32BoardRevision_RevC, 5, 0.386849},
      {0x2A00, false, Mfc32BoardRevision_RevA, 3, 0.222656},
      {0x2B00, false, Mfc32BoardRevision_RevC, 2, 0.00133594},
      {0x2B00, true, Mfc18BoardRevision_RevB, 6, -0.00373802},
      {0x2B00, true, Mfc18BoardRevision_RevA, 1, 0.00222656},
      {0x2D00, true, Mfc18BoardRevision_RevB, 1, 0.333984},
      {0x2D00, true, Mfc18BoardRevision_RevB, 8, 0.0},
      {0x2D00, false, Mfc32BoardRevision_RevB, 8, 1.0},
      {0x2D00, false, Mfc32BoardRevision_RevB, 3, -0.222656},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.base << " ch " << c.channel);
    // Module kind and revision are set before the chip object is created and initialized.
    rf.module18GHz = c.module18GHz;
    rf.boardRevision = c.revision;
    ADC_ADT7411 adc(&rf, c.base, true);
    adc.Initialize();
    SetRaw(c.base, c.channel, 600);
    EXPECT_NEAR(adc.ReadVoltage(static_cast<int>(c.channel)), 600 * c.factor, 1e-9);
  }
}

TEST_F(ADT7411Test, ModuleAdc2Channel3IsTheDifferenceOfChannels5And3) {
  for (bool is18 : {true, false}) {
    SCOPED_TRACE(is18);
    StartLog(LOG_BATT_ADC);
    rf.module18GHz = is18;
    rf.boardRevision = is18 ? Mfc18BoardRevision_RevA : Mfc32BoardRevision_RevB;
    ADC_ADT7411 adc(&rf, 0x2B00, true);
    adc.Initialize();
    SetRaw(0x2B00, 3, 300);
    SetRaw(0x2B00, 5, 400);
    // Each channel has its own factor before the subtraction: 5365.2 - 3990.51 = 1374.69 for the
    // 18 GHz module and 2660.52 - 2011.953 = 648.567 for the other.
    const double expected = is18 ? 400 * 13.413 - 300 * 13.3017 : 400 * 6.6513 - 300 * 6.70651;
    EXPECT_NEAR(adc.ReadVoltage(3), expected, 1e-9);
    char line[96];
    std::snprintf(line, sizeof line, "[MFC%d ADC2] chan3:%5d, scaled:%7.3f, chan5:%5d", is18 ? 18 : 32, 300, expected,
                  400);
    EXPECT_TRUE(LogHas(line)) << line;
  }
}

TEST_F(ADT7411Test, ModuleReadingsAreLogged) {
  rf.module18GHz = true;
  ADC_ADT7411 adc1(&rf, 0x2A00, true);
  ADC_ADT7411 adc3(&rf, 0x2D00, true);
  adc1.Initialize();
  adc3.Initialize();
  SetRaw(0x2A00, 2, 512);
  SetRaw(0x2D00, 4, 100);
  adc1.ReadVoltage(2);
  adc3.ReadVoltage(4);
  // 512 * 0.222656 rounds to 114.000. The line of the third converter below carries no module
  // number in its tag.
  EXPECT_TRUE(LogHas("[MFC18 ADC1] chan2:  512, scaled:114.000"));
  EXPECT_TRUE(LogHas("[MFC ADC3] chan4:  100, scaled:-22.266"));
}

class LT2261Test : public ::testing::Test {
 protected:
  void SetUp() override { rf.InstallFamily(1); }
  RecordingUSBController usb;
  TestRFControl rf{nullptr, &usb};
  ADC_LT2261 adc{&rf};
};

TEST_F(LT2261Test, WriteUsesTheLowThreeBitsOfTheRegisterAndReadAllEight) {
  adc.WriteRegister(0x0B, 0x5A);
  usb.SetRegister(0x24, 0x1234);
  EXPECT_EQ(adc.ReadRegister(0x0B), 0x34);
  adc.SetOutputMode();
  // Register 0x0B is cut to 3 for the write, giving 0x035A, while the read keeps the whole number
  // and adds the top bit, giving 0x8B00. The value read is the low byte of register 0x24, here
  // 0x34 of 0x1234.
  EXPECT_EQ(SpiTransfers(usb), (std::vector<SpiTransfer>{{0x800, 0x035A}, {0x800, 0x8B00}, {0x800, 0x0349}}));
}

TEST_F(LT2261Test, TestPatternKeepsTheOtherBitsAndRetriesUntilItReadsBack) {
  // Answers for four read-backs: the starting value, two that do not match and one that does.
  // Pattern 3 is placed at bit 3, so 0x18 joins 0xC7 and 0xDF is expected.
  std::vector<std::uint16_t> reads = {0xC7, 0x00, 0x00, 0xDF};
  std::size_t next = 0;
  usb.SetReadHook([&](std::uint32_t address) -> std::uint16_t {
    return address == 0x24 && next < reads.size() ? reads[next++] : 0;
  });
  EXPECT_TRUE(adc.SetTestPattern(3));
  const std::vector<std::uint32_t> words = SpiWordsTo(usb, 0x800);
  // The starting value is read only once, and each try then writes the same word and reads it
  // back.
  EXPECT_EQ(words, (std::vector<std::uint32_t>{0x8400, 0x04DF, 0x8400, 0x04DF, 0x8400, 0x04DF, 0x8400}));
}

TEST_F(LT2261Test, TestPatternFailsAfterThreeTries) {
  usb.SetRegister(0x24, 0);
  EXPECT_FALSE(adc.SetTestPattern(1));
  // One read for the starting value and three tries of a write and a read make seven words.
  EXPECT_EQ(SpiWordsTo(usb, 0x800).size(), 7u);
}

TEST_F(LT2261Test, FailedReadBackIsNotAValue) {
  StartLog(LOG_ERROR);
  usb.FailReadsOf({0x24});
  // Zero is also a possible register value, so only the log line shows that the read failed.
  EXPECT_EQ(adc.ReadRegister(4), 0);
  EXPECT_FALSE(adc.SetTestPattern(1)) << "a failed read-back never counts as the pattern set";
  EXPECT_TRUE(LogHas("ADC_LT2261::ReadRegister(4) - read-back failed"));
}

}  // namespace
}  // namespace VYX_API::test
