// RFControl register access: transactions cut at the packet limit, reads that
// flush or overtake pending writes, composite reads (time stamp, frame id,
// data-interface busy check), the scratch-pad mailbox and its queue, the test
// register, and failed reads that callers can tell from values.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "api/tests/RFControlTestBench.h"
#include "api/tests/support/FakeDataManager.h"

namespace VYX_API::test {
namespace {

using Kind = RecordingUSBController::Kind;

// Drives the register calls of RFControl on a recording controller and checks both the values
// returned and the exact packets, their order and their sizes. Writes outside a transaction leave
// at once; inside one they collect until the packet limit, a flushing read or a close sends them.
// Written values land in the controller's register file, so later reads can find them there. SetUp
// points the manager at usb and installs the platform 1 family before each test. usb and manager
// are declared ahead of rf, which holds pointers to both and must be destroyed first.
class RFControlTransactionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    manager.usbController = &usb;
    rf.InstallFamily(1);
  }

  RecordingUSBController usb;
  FakeDataManager manager;
  TestRFControl rf{&manager, &usb};
};

TEST_F(RFControlTransactionTest, WriteOutsideTransactionLeavesAtOnce) {
  rf.writeRegister(0x30, 0x1234);
  const auto packets = usb.Packets();
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].kind, Kind::Write);
  EXPECT_EQ(packets[0].items, (std::vector<RegisterEntry>{Pair(0x30, 0x1234)}));
}

// A full packet leaves without waiting for the close to be asked for, and the close sends the
// remainder: 507 writes under 253 give 253 + 253 + 1. Exactly 253 writes give one packet, with no
// empty one behind it.
TEST_F(RFControlTransactionTest, TransactionCutsAtThePacketLimitAndSendsTheRestAtClose) {
  struct Case {
    std::int64_t limit;
    int writes;
    std::vector<std::size_t> packetSizes;
  };
  const Case cases[] = {
      {253, 254, {253, 1}},
      {253, 253, {253}},
      {253, 507, {253, 253, 1}},
      {765, 766, {765, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.writes << " writes under a limit of " << c.limit);
    usb.ClearPackets();
    usb.SetRegistersPerPacket(c.limit);
    rf.openTransaction();
    for (int i = 0; i < c.writes; ++i) rf.writeRegister(0x100 + static_cast<unsigned>(i), static_cast<unsigned>(i));
    EXPECT_TRUE(rf.TransactionOpen());
    rf.closeTransaction();
    const auto packets = usb.WritePackets();
    ASSERT_EQ(packets.size(), c.packetSizes.size());
    // Runs on across the packets: value and address offset both equal the write's index, so a
    // lost, doubled or reordered write at a cut is noticed.
    int next = 0;
    for (std::size_t p = 0; p < packets.size(); ++p) {
      ASSERT_EQ(packets[p].items.size(), c.packetSizes[p]);
      for (const RegisterEntry& item : packets[p].items) {
        EXPECT_EQ(item, Pair(0x100 + static_cast<unsigned>(next), static_cast<unsigned>(next)));
        ++next;
      }
    }
    EXPECT_FALSE(rf.TransactionOpen());
  }
}

// The flush has to come before the read, or the read would see the registers as they were before
// the caller's own writes. The transaction is then open again but empty, and the next write is
// collected instead of sent.
TEST_F(RFControlTransactionTest, ReadInsideTransactionFlushesFirstAndStaysOpenAndEmpty) {
  usb.SetRegister(0x16, 0x00AB);
  rf.openTransaction();
  rf.writeRegister(0x30, 1);
  rf.writeRegister(0x31, 2);
  EXPECT_EQ(rf.readRegister(0x16), 0x00ABu);
  const auto packets = usb.Packets();
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0].kind, Kind::Write);
  EXPECT_EQ(packets[0].items, (std::vector<RegisterEntry>{Pair(0x30, 1), Pair(0x31, 2)}));
  EXPECT_EQ(packets[1].kind, Kind::Read);
  EXPECT_EQ(packets[1].items[0].address, 0x16u);
  EXPECT_TRUE(rf.TransactionOpen());
  EXPECT_EQ(rf.QueueLength(), 0u);
  rf.writeRegister(0x32, 3);
  EXPECT_EQ(usb.PacketCount(), 2u) << "the transaction must still collect";
}

// The third argument, true, leaves the queue alone. Register 0x40 therefore still reads 7, and the
// queued 1 reaches it at the close.
TEST_F(RFControlTransactionTest, KeepPendingReadOvertakesQueuedWrites) {
  usb.SetRegister(0x40, 7);
  usb.SetRegister(0x41, 9);
  rf.openTransaction();
  rf.writeRegister(0x40, 1);
  RegisterEntry entries[2] = {{0x40, 0}, {0x41, 0}};
  ASSERT_TRUE(rf.readRegisters(entries, 2, true));
  EXPECT_EQ(entries[0].value, 7u) << "the read must see the register before the queued write";
  EXPECT_EQ(entries[1].value, 9u);
  auto packets = usb.Packets();
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].kind, Kind::Read);
  EXPECT_EQ(rf.QueueLength(), 1u);
  rf.closeTransaction();
  packets = usb.Packets();
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[1].items, (std::vector<RegisterEntry>{Pair(0x40, 1)}));
}

// The counterpart with false: the queued 5 is sent first, so the read already returns it.
TEST_F(RFControlTransactionTest, FlushingReadRegistersSendsWritesThenReadsAndReopens) {
  rf.openTransaction();
  rf.writeRegister(0x40, 5);
  RegisterEntry entry{0x40, 0};
  ASSERT_TRUE(rf.readRegisters(&entry, 1, false));
  EXPECT_EQ(entry.value, 5u);
  EXPECT_TRUE(rf.TransactionOpen());
  EXPECT_EQ(rf.QueueLength(), 0u);
}

TEST_F(RFControlTransactionTest, InvalidReadRegistersCallsTouchNothing) {
  RegisterEntry entry{0x40, 0};
  EXPECT_FALSE(rf.readRegisters(nullptr, 1, false));
  EXPECT_FALSE(rf.readRegisters(&entry, 0, false));
  EXPECT_FALSE(rf.readRegisters(&entry, -3, false));
  EXPECT_EQ(usb.PacketCount(), 0u);
}

TEST_F(RFControlTransactionTest, EmptyCloseSendsNothingAndClearsTheFlag) {
  rf.openTransaction();
  rf.closeTransaction();
  EXPECT_EQ(usb.PacketCount(), 0u);
  EXPECT_FALSE(rf.TransactionOpen());
  rf.closeTransaction();  // closing with nothing open is harmless
  EXPECT_EQ(usb.PacketCount(), 0u);
}

// Discarding differs from closing in two ways: the queued write is never sent, and the flag stays
// set, so 0x31 is collected and leaves at the close.
TEST_F(RFControlTransactionTest, DiscardDropsTheQueueButKeepsCollecting) {
  rf.openTransaction();
  rf.writeRegister(0x30, 1);
  rf.discardTransaction();
  EXPECT_EQ(rf.QueueLength(), 0u);
  rf.writeRegister(0x31, 2);
  EXPECT_EQ(usb.PacketCount(), 0u) << "the transaction is still open after a discard";
  rf.closeTransaction();
  const auto packets = usb.Packets();
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].items, (std::vector<RegisterEntry>{Pair(0x31, 2)}));
}

// Transactions do not nest, because there is one flag and no depth count. The inner close sends
// 0x30 and 0x31 together, 0x32 then leaves at once, and the outer close finds nothing to send,
// which makes two packets.
TEST_F(RFControlTransactionTest, InnerCloseSendsTheOuterWritesCollectedSoFar) {
  rf.openTransaction();
  rf.writeRegister(0x30, 1);
  rf.openTransaction();
  rf.writeRegister(0x31, 2);
  rf.closeTransaction();
  rf.writeRegister(0x32, 3);  // one flag: this one leaves alone
  rf.closeTransaction();
  const auto packets = usb.Packets();
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0].items, (std::vector<RegisterEntry>{Pair(0x30, 1), Pair(0x31, 2)}));
  EXPECT_EQ(packets[1].items, (std::vector<RegisterEntry>{Pair(0x32, 3)}));
}

// The write must come first, since the four words are read in separate packets. The word at 0x4C
// is the lowest and the one at 0x4F goes to bits 48 to 63; 0x8004 there sets the top bit of the
// result, so a slip in sign or width would show.
TEST_F(RFControlTransactionTest, TimeStampLatchesThenReadsTheFourWordsLowestFirst) {
  usb.SetRegister(0x4C, 0x0001);
  usb.SetRegister(0x4D, 0x0002);
  usb.SetRegister(0x4E, 0x0003);
  usb.SetRegister(0x4F, 0x8004);
  EXPECT_EQ(rf.GetFPGaTimeStamp(), 0x8004000300020001ull);
  const auto packets = usb.Packets();
  ASSERT_EQ(packets.size(), 5u);
  EXPECT_EQ(packets[0].items, (std::vector<RegisterEntry>{Pair(0x8041, 0x8000)}));
  for (int word = 0; word < 4; ++word) {
    EXPECT_EQ(packets[1 + word].kind, Kind::Read);
    EXPECT_EQ(packets[1 + word].items[0].address, 0x4Cu + static_cast<unsigned>(word));
  }
}

TEST_F(RFControlTransactionTest, FrameIdLatchesThenCombinesLowAndHigh) {
  usb.SetRegister(0x4A, 0x5678);
  usb.SetRegister(0x4B, 0x1234);
  EXPECT_EQ(rf.GetFrameID(), 0x12345678u);
  const auto packets = usb.Packets();
  ASSERT_EQ(packets.size(), 3u);
  EXPECT_EQ(packets[0].items, (std::vector<RegisterEntry>{Pair(0x8041, 0x4000)}));
  EXPECT_EQ(packets[1].items[0].address, 0x4Au);
  EXPECT_EQ(packets[2].items[0].address, 0x4Bu);
}

TEST_F(RFControlTransactionTest, BusyCheckComparesTwoFrameIds) {
  EXPECT_FALSE(rf.CheckIfBusyGPIF()) << "frame ids that do not move: no frames flow";
  unsigned reads = 0;
  // Register 0x4A grows by 37 on each read, so the two frame ids come out as 100 and 137 and count
  // as moving. Other addresses read 0, which keeps the high half equal.
  usb.SetReadHook([&reads](std::uint32_t address) -> std::uint16_t {
    if (address != 0x4A) return 0;
    return static_cast<std::uint16_t>(100 + 37 * reads++);
  });
  EXPECT_TRUE(rf.CheckIfBusyGPIF());
}

// Mailbox n starts at 0x1000 + n. In mailboxes 0, 4 and 26 the lowest 16 bits of the double are
// left out and the words start one address later: mailbox 4 writes words 1 to 3 to 0x1005 to
// 0x1007. Mailboxes 5 and 8 take all four words, lowest first. For 2437.5e6 the omitted word is 0,
// because a whole number below 2^32 leaves the end of the 52-bit fraction empty.
TEST_F(RFControlTransactionTest, ScratchPadDoublesUseTheRightWords) {
  const double value = 2437.5e6;
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  auto word = [bits](unsigned w) { return static_cast<std::uint32_t>((bits >> (16 * w)) & 0xFFFF); };
  struct Case {
    unsigned id;
    std::vector<RegisterEntry> writes;
  };
  const Case cases[] = {
      {0, {Pair(0x1001, word(1)), Pair(0x1002, word(2)), Pair(0x1003, word(3))}},
      {4, {Pair(0x1005, word(1)), Pair(0x1006, word(2)), Pair(0x1007, word(3))}},
      {26, {Pair(0x101B, word(1)), Pair(0x101C, word(2)), Pair(0x101D, word(3))}},
      {5, {Pair(0x1005, word(0)), Pair(0x1006, word(1)), Pair(0x1007, word(2)), Pair(0x1008, word(3))}},
      {8, {Pair(0x1008, word(0)), Pair(0x1009, word(1)), Pair(0x100A, word(2)), Pair(0x100B, word(3))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mailbox " << c.id);
    usb.ClearPackets();
    rf.openTransaction();
    rf.WriteScratchPadDouble(c.id, value);
    rf.closeTransaction();
    auto packets = usb.WritePackets();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].items, c.writes);

    usb.ClearPackets();
    rf.WriteScratchPadDoubleQueue(c.id, value);
    EXPECT_EQ(usb.PacketCount(), 0u) << "a queued double is not sent";
    // The commit goes through the ordinary write path, so it needs an open transaction to leave as
    // one packet; without one each word would be sent alone.
    rf.openTransaction();
    rf.CommitScratchPadQueue();
    rf.closeTransaction();
    packets = usb.WritePackets();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].items, c.writes);
    EXPECT_EQ(rf.ScratchPadQueueLength(), 0u);
  }
}

// Exact equality is intended: 1/3 has set bits down to its lowest word, so it comes back unchanged
// only if mailbox 14 keeps all four words.
TEST_F(RFControlTransactionTest, ScratchPadDoubleReadsBackWhatWasWritten) {
  const double values[] = {0.0, -1.25, 5.8e9, 1.0 / 3.0};
  for (double v : values) {
    rf.WriteScratchPadDouble(14, v);
    EXPECT_EQ(rf.ReadScratchPadDouble(14), v);
  }
}

// This read overtakes queued writes, unlike readRegister, which would flush them. Without a
// connection it returns 0.0 and sends nothing, so a caller cannot tell that result from a stored
// zero.
TEST_F(RFControlTransactionTest, ScratchPadDoubleReadLeavesTheTransactionAloneAndNeedsAConnection) {
  rf.WriteScratchPadDouble(8, 42.0);
  rf.openTransaction();
  rf.writeRegister(0x30, 1);
  EXPECT_EQ(rf.ReadScratchPadDouble(8), 42.0);
  EXPECT_EQ(rf.QueueLength(), 1u) << "the read must not flush the open transaction";

  usb.SetConnected(false);
  usb.ClearPackets();
  EXPECT_EQ(rf.ReadScratchPadDouble(8), 0.0);
  EXPECT_EQ(usb.PacketCount(), 0u);
  manager.simMode = true;  // a simulating manager passes the connection check
  EXPECT_EQ(rf.ReadScratchPadDouble(8), 42.0);
}

// The address is 0x1000 plus the mailbox number, so 204 (0xCC) gives 0x10CC, and the value is cut
// to 16 bits: 0x12345 arrives as 0x2345.
TEST_F(RFControlTransactionTest, ScratchPadU16AndTheQueue) {
  rf.WriteScratchPadU16(204, 0x12345);
  EXPECT_EQ(usb.Packets().back().items, (std::vector<RegisterEntry>{Pair(0x10CC, 0x2345)}));
  EXPECT_EQ(rf.ReadScratchPadU16(204), 0x2345);

  usb.ClearPackets();
  rf.WriteScratchPadU16Queue(205, 20000);
  rf.WriteScratchPadU16Queue(206, 0x60);
  rf.ClearScratchPadQueue();
  rf.CommitScratchPadQueue();
  EXPECT_EQ(usb.PacketCount(), 0u) << "a cleared queue commits nothing";

  rf.WriteScratchPadU16Queue(205, 20000);
  rf.WriteScratchPadU16Queue(206, 0x60);
  rf.CommitScratchPadQueue();  // no transaction: one by one
  const auto packets = usb.WritePackets();
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0].items, (std::vector<RegisterEntry>{Pair(0x10CD, 20000)}));
  EXPECT_EQ(packets[1].items, (std::vector<RegisterEntry>{Pair(0x10CE, 0x60)}));
}

// The queue goes into the open packet as a whole when it fits and is cut at
// the packet limit like any other writes when it does not.
TEST_F(RFControlTransactionTest, CommittedScratchPadQueueIsCutAtThePacketLimitLikeOtherWrites) {
  struct Case {
    int writesBefore;
    int queued;
    std::vector<std::size_t> packetSizes;
  };
  const Case cases[] = {
      {0, 7, {7}},
      {246, 7, {253}},      // fills the packet exactly
      {247, 7, {253, 1}},   // one word over
      {252, 3, {253, 2}},
      {253, 1, {253, 1}},   // the packet was already full
  };
  usb.SetRegistersPerPacket(253);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.writesBefore << " writes, then " << c.queued << " queued");
    usb.ClearPackets();
    rf.openTransaction();
    for (int i = 0; i < c.writesBefore; ++i) rf.writeRegister(0x100 + static_cast<unsigned>(i), 1);
    for (int i = 0; i < c.queued; ++i) rf.WriteScratchPadU16Queue(0x40 + static_cast<unsigned>(i), static_cast<unsigned>(i));
    rf.CommitScratchPadQueue();
    rf.closeTransaction();
    const auto packets = usb.WritePackets();
    ASSERT_EQ(packets.size(), c.packetSizes.size());
    // Joins the packets again so that the order can be checked without regard to where the cut
    // fell.
    std::vector<RegisterEntry> all;
    for (std::size_t p = 0; p < packets.size(); ++p) {
      EXPECT_EQ(packets[p].items.size(), c.packetSizes[p]);
      all.insert(all.end(), packets[p].items.begin(), packets[p].items.end());
    }
    ASSERT_EQ(all.size(), static_cast<std::size_t>(c.writesBefore + c.queued));
    for (int i = 0; i < c.queued; ++i) {
      EXPECT_EQ(all[static_cast<std::size_t>(c.writesBefore + i)],
                Pair(0x1000 + 0x40 + static_cast<unsigned>(i), static_cast<unsigned>(i)))
          << "queued words keep their order behind the writes";
    }
    EXPECT_EQ(rf.ScratchPadQueueLength(), 0u);
  }
}

TEST_F(RFControlTransactionTest, TestRegisterRoundTrip) {
  for (unsigned pattern : {0x0001u, 0x8000u, 0xFFFEu, 0xAAAAu}) {
    rf.WriteTestRegister(pattern);
    EXPECT_EQ(usb.Packets().back().items, (std::vector<RegisterEntry>{Pair(0x12, pattern)}));
    EXPECT_EQ(rf.ReadTestRegister(), pattern);
  }
  rf.WriteTestRegister(0x1AAAA);
  EXPECT_EQ(rf.ReadTestRegister(), 0xAAAAu) << "only the low 16 bits are written";
}

// A failed USB read must not pass for a register value.
TEST_F(RFControlTransactionTest, FailedReadIsLogged) {
  // The parent process only starts the child and checks its exit status. The child runs the same
  // test with HasPrivateLog true, passes this branch and ends in EndPrivateRun, which does not
  // return. Comparing with 42 instead of 0 keeps a child that exits normally without running the
  // test from counting as a pass.
  if (!HasPrivateLog()) {
    EXPECT_EQ(RerunWithPrivateLog(), kPrivateRunPassed);
    return;
  }
  usb.FailReadsOf({0x0ABC});
  EXPECT_EQ(rf.readRegister(0x0ABC), RFControl::kRegisterReadFailed);
  EXPECT_NE(ProcessLog().find("Failed USB read of register 0x0ABC"), std::string::npos);
  EndPrivateRun();
}

TEST_F(RFControlTransactionTest, FailedReadsAreTellableFromValues) {
  // All 16 bits set is the hardest value to tell apart; the failure value lies above 0x7FFFFFFF
  // and so outside the range of a 16-bit register.
  usb.SetRegister(0x0ABC, 0xFFFF);
  EXPECT_EQ(rf.readRegister(0x0ABC), 0xFFFFu) << "all-ones register contents are a value";
  usb.FailReadsOf({0x0ABC});
  EXPECT_EQ(rf.readRegister(0x0ABC), RFControl::kRegisterReadFailed);

  const FieldDescriptor field{4, 4, 0};
  // The failure value has to come through whole, not masked and shifted like register contents.
  EXPECT_EQ(rf.readRegisterField(0x0ABC, &field), RFControl::kRegisterReadFailed);
  EXPECT_GT(RFControl::kRegisterReadFailed, 0x7FFFFFFFu) << "no field of a 16-bit register reaches it";

  usb.FailReadsOf({0x12});
  EXPECT_EQ(rf.ReadTestRegister(), RFControl::kRegisterReadFailed);

  // One unreadable word out of four is enough to fail the whole time stamp, so no partly valid
  // number is returned. The same holds below for the high half of the frame id.
  usb.FailReadsOf({0x4E});
  EXPECT_EQ(rf.GetFPGaTimeStamp(), RFControl::kTimeStampReadFailed);

  usb.FailReadsOf({0x4B});
  EXPECT_EQ(rf.GetFrameID(), RFControl::kRegisterReadFailed);
  EXPECT_FALSE(rf.CheckIfBusyGPIF()) << "an unreadable frame id proves no traffic";

  usb.FailAllReads(true);
  RegisterEntry entry{0x30, 0};
  EXPECT_FALSE(rf.readRegisters(&entry, 1, false));
}

// A failed read must not end the caller's transaction, or the writes after it would leave one by
// one.
TEST_F(RFControlTransactionTest, FailedReadInsideTransactionStillReopensIt) {
  usb.FailAllReads(true);
  rf.openTransaction();
  rf.writeRegister(0x30, 1);
  EXPECT_EQ(rf.readRegister(0x30), RFControl::kRegisterReadFailed);
  EXPECT_TRUE(rf.TransactionOpen());
  EXPECT_EQ(usb.WritePackets().size(), 1u) << "the pending write went out before the read";
}

// A plain FakeUSBController does not implement IRegisterChannel, so there is nothing to send
// registers through. The manager still points at usb, and the count of 0 there shows that
// RFControl does not fall back on the manager's controller. Writes and the close pass without
// effect; the read reports the failure value.
TEST_F(RFControlTransactionTest, ControllerWithoutRegisterChannelFailsReadsAndSendsNothing) {
  FakeUSBController plain;
  TestRFControl lonely(&manager, &plain);
  lonely.InstallFamily(1);
  EXPECT_EQ(lonely.readRegister(0x30), RFControl::kRegisterReadFailed);
  lonely.writeRegister(0x30, 1);
  lonely.openTransaction();
  lonely.writeRegister(0x31, 1);
  lonely.closeTransaction();
  EXPECT_EQ(usb.PacketCount(), 0u);
}

}  // namespace
}  // namespace VYX_API::test
