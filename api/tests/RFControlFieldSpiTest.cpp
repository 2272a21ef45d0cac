// RFControl named fields through the set and clear aliases, single SPI words,
// shadow read-back and bulk SPI blocks.

#include <gtest/gtest.h>

#include <vector>

#include "api/tests/RFControlTestBench.h"

namespace VYX_API::test {
namespace {

using Kind = RecordingUSBController::Kind;

// No manager is needed for these paths, so rf gets a null one and works against the recording
// controller. The expected lists give the exact items and their order.
class RFControlFieldSpiTest : public ::testing::Test {
 protected:
  void SetUp() override { rf.InstallFamily(1); }

  // Puts the items of the write packets into one list. Tests that care where a packet ends use
  // WritePackets instead.
  std::vector<RegisterEntry> SentWrites() {
    std::vector<RegisterEntry> all;
    for (const auto& p : usb.WritePackets()) all.insert(all.end(), p.items.begin(), p.items.end());
    return all;
  }

  RecordingUSBController usb;
  TestRFControl rf{nullptr, &usb};
};

// A field is changed without reading the register first: address bit 0x4000 clears the bits of the
// value and 0x8000 sets them. For value 5 at bit 8, width 4, 0x0F00 is cleared and then 0x0500
// set. The other order would wipe the new bits again.
TEST_F(RFControlFieldSpiTest, FieldWritesTakeTheAliasTheValueNeeds) {
  struct Case {
    FieldDescriptor field;
    unsigned value;
    std::vector<RegisterEntry> writes;
  };
  const Case cases[] = {
      {{8, 4, 0}, 0x0, {Pair(0x4036, 0x0F00)}},                         // all zero: clear alias only
      {{8, 4, 0}, 0xF, {Pair(0x8036, 0x0F00)}},                         // all ones: set alias only
      {{8, 4, 0}, 0x5, {Pair(0x4036, 0x0F00), Pair(0x8036, 0x0500)}},   // mixed: clear, then set
      {{8, 4, 0}, 0x15, {Pair(0x4036, 0x0F00), Pair(0x8036, 0x0500)}},  // cut to the width
      {{8, 4, 0}, 0x1F, {Pair(0x8036, 0x0F00)}},                        // cut to all ones
      {{3, 1, 0}, 1, {Pair(0x8036, 0x0008)}},                           // one bit: one write
      {{3, 1, 0}, 0, {Pair(0x4036, 0x0008)}},
      {{0, 16, 0}, 0x1234, {Pair(0x4036, 0xFFFF), Pair(0x8036, 0x1234)}},
      {{5, 0, 0}, 1, {Pair(0x4036, 0x0000)}},                           // width 0: a zero mask, no change
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "lsb " << c.field.lsb << " width " << c.field.width << " value " << c.value);
    // The controller is shared by the cases, so the packets of the previous one are dropped first.
    usb.ClearPackets();
    rf.openTransaction();
    rf.writeRegisterField(0x36, &c.field, c.value);
    rf.closeTransaction();
    const auto packets = usb.WritePackets();
    ASSERT_EQ(packets.size(), 1u) << "both writes of a field travel in one packet";
    EXPECT_EQ(packets[0].items, c.writes);
  }
}

TEST_F(RFControlFieldSpiTest, FieldWritesLeaveTheOtherBitsAndReadBack) {
  usb.SetRegister(0x36, 0xA0A5);
  const FieldDescriptor band{8, 5, 0};
  rf.writeRegisterField(0x36, &band, 0x13);
  EXPECT_EQ(usb.Register(0x36), 0xB3A5);
  EXPECT_EQ(rf.readRegisterField(0x36, &band), 0x13u);
  // The low byte is still 0xA5, and its lowest three bits are 101, so this neighbour of the
  // written field reads 5.
  const FieldDescriptor low{0, 3, 0};
  EXPECT_EQ(rf.readRegisterField(0x36, &low), 0x5u);
}

TEST_F(RFControlFieldSpiTest, WidthZeroFieldReadsZero) {
  usb.SetRegister(0x33, 0xFFFF);
  const FieldDescriptor absent{4, 0, 0};
  EXPECT_EQ(rf.readRegisterField(0x33, &absent), 0u);
  // 32 modulo 32 is 0, so this behaves like the width 0 above. Shifting a 32-bit value by the full
  // 32 would be undefined in C++.
  const FieldDescriptor wrapped{4, 32, 0};  // width taken modulo 32
  EXPECT_EQ(rf.readRegisterField(0x33, &wrapped), 0u);
}

TEST_F(RFControlFieldSpiTest, FieldReadInsideTransactionFlushesAndReopens) {
  const FieldDescriptor bit{2, 1, 0};
  rf.openTransaction();
  rf.writeRegisterField(0x32, &bit, 1);
  // The write is still queued at this point. It has to leave before the read, or the read would
  // return the old bit.
  EXPECT_EQ(rf.readRegisterField(0x32, &bit), 1u);
  EXPECT_TRUE(rf.TransactionOpen());
  EXPECT_EQ(rf.QueueLength(), 0u);
}

TEST_F(RFControlFieldSpiTest, SpiWordIsDataLowDataHighThenControl) {
  rf.openTransaction();
  EXPECT_TRUE(rf.spiWriteRegister(0x40, 0x12345678));
  rf.closeTransaction();
  const auto packets = usb.WritePackets();
  ASSERT_EQ(packets.size(), 1u);
  // 0x12345678 is split into 0x5678 for register 0x22 and 0x1234 for 0x23; the control word goes
  // to 0x20 last.
  EXPECT_EQ(packets[0].items, (std::vector<RegisterEntry>{Pair(0x22, 0x5678), Pair(0x23, 0x1234), Pair(0x20, 0x40)}));
}

TEST_F(RFControlFieldSpiTest, ShadowReadbackAsksWithBit15AndCombinesTheTwoWords) {
  usb.SetReadHook([](std::uint32_t address) -> std::uint16_t {
    if (address == 0x24) return 0xBEEF;
    if (address == 0x25) return 0x0DEA;
    return 0;
  });
  // 0x1000 with bit 15 added is the 0x9000 expected below. The answer takes 0x0DEA from 0x25 as
  // its high half and 0xBEEF from 0x24 as its low half.
  EXPECT_EQ(rf.readbackSPIShadowRegister(0x1000, 0x00070003), 0x0DEABEEFu);
  const auto packets = usb.Packets();
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0].items, (std::vector<RegisterEntry>{Pair(0x22, 0x0003), Pair(0x23, 0x0007), Pair(0x20, 0x9000)}));
  EXPECT_EQ(packets[1].kind, Kind::Read);
  EXPECT_EQ(packets[1].items[0].address, 0x24u);
  EXPECT_EQ(packets[1].items[1].address, 0x25u);
}

TEST_F(RFControlFieldSpiTest, BulkSpiBlockFollowsItsHeaderAsRawPairs) {
  rf.EnableBulkSpi(true);
  rf.openTransaction();
  rf.writeRegister(0x30, 1);
  rf.spiWriteRegisters(7, 0x40, {0x00200005, 0xABCD1234, 0x00000001});
  EXPECT_EQ(usb.PacketCount(), 0u) << "nothing leaves before the close";
  rf.closeTransaction();
  const auto packets = usb.WritePackets();
  ASSERT_EQ(packets.size(), 1u);
  // The header's value 0x0703 holds the first argument, 7, in its high byte and the count of
  // words, 3, in its low byte. The control word 0x40 does not appear in a bulk block.
  EXPECT_EQ(packets[0].items, (std::vector<RegisterEntry>{Pair(0x30, 1), Pair(0x10F5, 0x0703), Pair(0x0020, 0x0005),
                                                          Pair(0xABCD, 0x1234), Pair(0x0000, 0x0001)}));
  EXPECT_EQ(usb.SpiWords(), (std::vector<std::uint32_t>{0x00200005, 0xABCD1234, 0x00000001}));
}

// Each word of a block joins the packet as {high half, low half}, at every
// block length (the words are converted several at a time, the rest one by one).
TEST_F(RFControlFieldSpiTest, BulkSpiBlocksOfEveryLengthCarryEachWordAsItsTwoHalves) {
  rf.EnableBulkSpi(true);
  // Running from 1 to 11 covers lengths that leave a rest after the grouped conversion as well as
  // blocks too short for a group.
  for (std::uint32_t length = 1; length <= 11; ++length) {
    SCOPED_TRACE(testing::Message() << length << " words");
    std::vector<std::uint32_t> words;
    std::vector<RegisterEntry> expected = {Pair(0x30, length), Pair(0x10F5, 0x0600 | length)};
    for (std::uint32_t i = 0; i < length; ++i) {
      // Both halves keep bit 15 set, so a conversion that treats them as signed would show. The
      // first words are 0xFEDC8001 and 0xFDB98112.
      words.push_back(0xFEDC0000u - 0x01230000u * i + 0x8001u + 0x0111u * i);
      expected.push_back(Pair(words.back() >> 16, words.back() & 0xFFFFu));
    }
    usb.ClearPackets();
    rf.openTransaction();
    rf.writeRegister(0x30, length);
    rf.spiWriteRegisters(6, 0x40, words);
    rf.closeTransaction();
    const auto packets = usb.WritePackets();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].items, expected);
  }
}

TEST_F(RFControlFieldSpiTest, BulkSpiBlockIsNeverSplitAcrossPackets) {
  rf.EnableBulkSpi(true);
  rf.openTransaction();
  // With the header and three pairs the packet would hold 254 items. The block stays whole, so the
  // queue is sent before it.
  for (unsigned i = 0; i < 250; ++i) rf.writeRegister(0x100 + i, i);
  rf.spiWriteRegisters(2, 0x1000, {0x11112222, 0x33334444, 0x55556666});
  auto packets = usb.WritePackets();
  ASSERT_EQ(packets.size(), 1u) << "the 250 queued writes leave first";
  EXPECT_EQ(packets[0].items.size(), 250u);
  EXPECT_EQ(rf.QueueLength(), 4u) << "the header and three word pairs form the new queue";
  rf.closeTransaction();
  packets = usb.WritePackets();
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[1].items, (std::vector<RegisterEntry>{Pair(0x10F5, 0x0203), Pair(0x1111, 0x2222),
                                                          Pair(0x3333, 0x4444), Pair(0x5555, 0x6666)}));
}

TEST_F(RFControlFieldSpiTest, SpiWordsGoOneByOneWithoutTransactionOrBulkSupport) {
  const std::vector<std::uint32_t> words = {0x00010002, 0x00030004};
  const std::vector<RegisterEntry> perWord = {Pair(0x22, 0x0002), Pair(0x23, 0x0001), Pair(0x20, 0x40),
                                              Pair(0x22, 0x0004), Pair(0x23, 0x0003), Pair(0x20, 0x40)};
  rf.EnableBulkSpi(true);
  rf.spiWriteRegisters(1, 0x40, words);  // no transaction open
  // Two words of three register writes each, and without a transaction each write is a packet of
  // its own.
  EXPECT_EQ(usb.WritePackets().size(), 6u);
  EXPECT_EQ(SentWrites(), perWord);

  usb.ClearPackets();
  // Without bulk support the same six writes are made, but the open transaction gathers them into
  // one packet.
  rf.EnableBulkSpi(false);
  rf.openTransaction();
  rf.spiWriteRegisters(1, 0x40, words);
  rf.closeTransaction();
  ASSERT_EQ(usb.WritePackets().size(), 1u);
  EXPECT_EQ(SentWrites(), perWord);
}

TEST_F(RFControlFieldSpiTest, OversizedBulkListFallsBackToSingleWords) {
  rf.EnableBulkSpi(true);
  usb.SetRegistersPerPacket(253);
  // The header keeps the count in one byte, so 256 would run into the byte above it. The block
  // would also exceed the packet limit of 253, and a block is not split.
  std::vector<std::uint32_t> words(256);
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<std::uint32_t>(i);
  rf.openTransaction();
  rf.spiWriteRegisters(3, 0x40, words);
  rf.closeTransaction();
  EXPECT_TRUE(usb.SpiWords().empty()) << "no header may announce a count it cannot hold";
  const auto writes = SentWrites();
  ASSERT_EQ(writes.size(), 3 * words.size());
  // The 768 single writes may be spread over several packets, unlike a block, as long as each
  // keeps to the limit.
  for (const auto& p : usb.WritePackets()) EXPECT_LE(p.items.size(), 253u);
  // Three writes a word put the low half of the last word, 255, at index 765, so the tail of the
  // list was sent too.
  EXPECT_EQ(writes[3 * 255], Pair(0x22, 255));
}

}  // namespace
}  // namespace VYX_API::test
