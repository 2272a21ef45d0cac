// The temperature and supply monitors: the LM95214's conversion and its
// one-second cache, the DS1722's two-transfer reading and its transaction,
// the AD7888's doubled conversion, and what each answers when a read fails.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "api/hardware/TempMon_DS1722.h"
#include "api/hardware/TempSense_LM95214.h"
#include "api/hardware/VoltMon_AD7888.h"
#include "api/tests/SmallChipTestBench.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/support/SeriesTestRegisterMaps.h"

namespace VYX_API::test {
namespace {

// The tests run three monitor drivers against a recording USB controller and compare both the
// converted value and the bus traffic behind it. The LM95214 fixture lays raw readings in
// registers from 0x2300 and holds the clock that ages the driver's cache, so a test decides when a
// second has passed. The DS1722 and AD7888 fixture instead scripts successive answers of the SPI
// result register, because those drivers read the same address twice for one result.
class LM95214Test : public ::testing::Test {
 protected:
  void SetUp() override { rf.InstallFamily(1); }
  // The high byte goes to 0x2310 plus the channel and the low byte to 0x2320 plus the channel, so
  // channel 1 uses 0x2311 and 0x2321.
  void SetRaw(unsigned channel, std::uint16_t raw) {
    usb.SetRegister(0x2300 | (0x10 + channel), raw >> 8);
    usb.SetRegister(0x2300 | (0x20 + channel), raw & 0xFF);
  }
  RecordingUSBController usb;
  TestRFControl rf{nullptr, &usb};
  std::int64_t nowS = 1000;
  // The lambda reads nowS at each call, so ++nowS in a test is enough to make cached readings old.
  TempSense_LM95214 sensor{&rf, 0x2300, [this] { return nowS; }};
};

TEST_F(LM95214Test, ConvertsTheRawReading) {
  struct Case {
    std::uint16_t raw;
    double degC;
  };
  // The raw word is signed and scaled by 128/32767: 0x1900 is 6400, about 25.0008 degrees, and
  // 0xFF00 is -256, about -1. 0x7FFF gives exactly 128, while 0x8000 falls slightly below -128.
  const Case cases[] = {{0x1900, 6400 * 128.0 / 32767}, {0xFF00, -256 * 128.0 / 32767}, {0x0000, 0.0},
                        {0x7FFF, 128.0}, {0x8000, -32768 * 128.0 / 32767}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    // The cases share channel 2, so without a new second they would all answer the first case's
    // cached value.
    ++nowS;
    SetRaw(2, c.raw);
    double t = 0;
    ASSERT_TRUE(sensor.ReadChannelTemperature(2, &t));
    EXPECT_DOUBLE_EQ(t, c.degC);
  }
  EXPECT_NEAR(TempSense_LM95214::DegreesOf(0x1900), 25.0, 0.01);
  EXPECT_NEAR(TempSense_LM95214::DegreesOf(0xFF00), -1.0, 0.01);
}

TEST_F(LM95214Test, ReadsTheChannelsRegisterPairInOneRead) {
  SetRaw(1, 0x1900);
  EXPECT_NEAR(sensor.ReadTemperature(), 25.0, 0.01) << "the board temperature is remote channel 1";
  const auto packets = usb.Packets();
  // One packet for both halves means that a value is not put together from two separate transfers.
  ASSERT_EQ(packets.size(), 1u);
  ASSERT_EQ(packets[0].items.size(), 2u);
  EXPECT_EQ(packets[0].items[0].address, 0x2311u);
  EXPECT_EQ(packets[0].items[1].address, 0x2321u);
}

TEST_F(LM95214Test, ReadsWithinTheSameSecondComeFromTheCache) {
  SetRaw(0, 0x1900);
  double t = 0;
  ASSERT_TRUE(sensor.ReadChannelTemperature(0, &t));
  // The register changes but the clock does not, so the next read must still give the old 25
  // degrees and not 26.
  SetRaw(0, 0x1A00);
  ASSERT_TRUE(sensor.ReadChannelTemperature(0, &t));
  EXPECT_EQ(usb.PacketCount(), 1u) << "two reads within a second, one register read";
  EXPECT_DOUBLE_EQ(t, TempSense_LM95214::DegreesOf(0x1900));
  ASSERT_TRUE(sensor.ReadChannelTemperature(3, &t));
  EXPECT_EQ(usb.PacketCount(), 2u) << "each channel has a cache of its own";
  ++nowS;
  ASSERT_TRUE(sensor.ReadChannelTemperature(0, &t));
  EXPECT_EQ(usb.PacketCount(), 3u);
  EXPECT_DOUBLE_EQ(t, TempSense_LM95214::DegreesOf(0x1A00));
}

TEST_F(LM95214Test, FailedReadAnswersUnavailableAndIsNotCached) {
  usb.FailAllReads(true);
  double t = 42.0;
  EXPECT_FALSE(sensor.ReadChannelTemperature(1, &t));
  EXPECT_EQ(t, 42.0) << "left untouched";
  EXPECT_EQ(sensor.ReadTemperature(), -9999.0);
  // The clock stays where it was: had the failure been cached, the next read would not reach the
  // sensor.
  usb.FailAllReads(false);
  SetRaw(1, 0x1900);
  EXPECT_NEAR(sensor.ReadTemperature(), 25.0, 0.01) << "the same second reads again after a failure";
}

TEST_F(LM95214Test, FirstReadAtClockZeroReadsTheSensor) {
  // An empty cache entry must not pass for a reading taken in second 0.
  nowS = 0;
  SetRaw(1, 0x1900);
  EXPECT_NEAR(sensor.ReadTemperature(), 25.0, 0.01);
  EXPECT_EQ(usb.PacketCount(), 1u);
}

TEST_F(LM95214Test, ChannelsAboveFourFail) {
  double t = 1.0;
  // Channels 0 to 4 exist; 5 is refused before any bus traffic, and the output keeps its value.
  EXPECT_FALSE(sensor.ReadChannelTemperature(5, &t));
  EXPECT_EQ(t, 1.0);
  EXPECT_EQ(usb.PacketCount(), 0u);
}

// The Orlin family's SPI sensors read their results from register 0x24.
class OrlinSpiSensorTest : public ::testing::Test {
 protected:
  // The log is started here so that the failure tests can look for the drivers' error lines.
  void SetUp() override {
    rf.InstallFamily(0, NewOrlinRegisterMap());
    StartLog(LOG_ERROR);
  }
  // Reads of 0x24 answer these values in turn.
  void ReadDataAnswers(std::vector<std::uint16_t> values) {
    answers = std::move(values);
    next = 0;
    usb.SetReadHook([this](std::uint32_t address) -> std::uint16_t {
      // Reads of other addresses answer 0 without using up an answer, and so does 0x24 once the
      // list has run out.
      if (address != 0x24 || next >= answers.size()) return 0;
      return answers[next++];
    });
  }
  RecordingUSBController usb;
  TestRFControl rf{nullptr, &usb};
  std::vector<std::uint16_t> answers;
  std::size_t next = 0;
};

TEST_F(OrlinSpiSensorTest, DS1722ReadsLowThenHighByte) {
  TempMon_DS1722 sensor(&rf);
  sensor.Initialize();
  EXPECT_EQ(SpiWordsTo(usb, 0x100), std::vector<std::uint32_t>{0x80F8});
  usb.ClearPackets();
  // The low byte comes first: 0x80 and 0xF6 make 0xF680, which is -2432 as a signed word, and
  // divided by 256 gives -9.5.
  ReadDataAnswers({0x80, 0xF6});
  EXPECT_DOUBLE_EQ(sensor.ReadTemperature(), -9.5);
  // The configuration word goes out again with each reading, ahead of the two address words.
  EXPECT_EQ(SpiWordsTo(usb, 0x100), (std::vector<std::uint32_t>{0x80F8, 0x0100, 0x0200}));
  const auto packets = usb.Packets();
  ASSERT_EQ(packets.size(), 4u) << "configuration and low address, read, high address, read";
  EXPECT_EQ(packets[0].kind, RecordingUSBController::Kind::Write);
  // Two SPI words of three register writes each.
  EXPECT_EQ(packets[0].items.size(), 6u);
  EXPECT_EQ(packets[1].kind, RecordingUSBController::Kind::Read);
  EXPECT_EQ(packets[2].kind, RecordingUSBController::Kind::Write);
  EXPECT_EQ(packets[3].kind, RecordingUSBController::Kind::Read);
}

TEST_F(OrlinSpiSensorTest, DS1722LeavesNoTransactionOfItsOwnOpen) {
  TempMon_DS1722 sensor(&rf);
  ReadDataAnswers({0x00, 0x19});
  EXPECT_DOUBLE_EQ(sensor.ReadTemperature(), 25.0);
  EXPECT_FALSE(rf.TransactionOpen());
  // In a transaction left open this write would be held back, and WritesTo would not find it yet.
  rf.writeRegister(0x30, 1);
  EXPECT_EQ(WritesTo(usb, 0x30), std::vector<std::uint32_t>{1}) << "a later write goes out at once";

  // A transaction the caller opened stays open.
  rf.openTransaction();
  // The scripted answers are used up, so the value means nothing here; what counts is that the
  // reading does not close the caller's transaction.
  sensor.ReadTemperature();
  EXPECT_TRUE(rf.TransactionOpen());
  rf.closeTransaction();
}

TEST_F(OrlinSpiSensorTest, DS1722FailedReadAnswersUnavailable) {
  TempMon_DS1722 sensor(&rf);
  usb.FailReadsOf({0x24});
  EXPECT_EQ(sensor.ReadTemperature(), -9999.0);
  EXPECT_TRUE(LogHas("TempMon_DS1722::ReadTemperature - read failed"));
  // The failure path has to close the driver's own transaction as well.
  EXPECT_FALSE(rf.TransactionOpen());
}

TEST_F(OrlinSpiSensorTest, AD7888SendsTheControlWordTwiceAndKeepsTheSecondAnswer) {
  VoltMon_AD7888 monitor(&rf);
  // The first answer is dropped; the second gives 2048 * 3.0 / 4096 = 1.5 V.
  ReadDataAnswers({0x0123, 2048});
  EXPECT_DOUBLE_EQ(monitor.ReadVoltage(3), 1.5);
  // The channel sits from bit 11 up over a fixed 0x0400: 3 gives 0x1800 + 0x0400 = 0x1C00.
  EXPECT_EQ(SpiWordsTo(usb, 0x80), (std::vector<std::uint32_t>{0x1C00, 0x1C00}));
  EXPECT_EQ(ReadsOf(usb, 0x24), 2u);
  usb.ClearPackets();
  ReadDataAnswers({0, 4095});
  EXPECT_DOUBLE_EQ(monitor.ReadVoltage(8), 4095 * 3.0 / 4096) << "channel 8 is channel 0";
  EXPECT_EQ(SpiWordsTo(usb, 0x80), (std::vector<std::uint32_t>{0x0400, 0x0400}));
}

TEST_F(OrlinSpiSensorTest, AD7888FailedReadAnswersZeroVolts) {
  VoltMon_AD7888 monitor(&rf);
  usb.FailReadsOf({0x24});
  // A true reading of zero gives 0.0 too, so the log line is what tells a failure from it.
  EXPECT_EQ(monitor.ReadVoltage(1), 0.0);
  EXPECT_TRUE(LogHas("VoltMon_AD7888::ReadVoltage(1) - read failed"));
}

}  // namespace
}  // namespace VYX_API::test
