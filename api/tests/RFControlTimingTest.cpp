// RFControl pauses (sequencer mailbox on platform 1, dummy writes elsewhere),
// chunking of long pauses, the sync-timer reset, synchronised sleeps, and the
// rule that a pause or shadow read-back opened only for itself does not keep
// a transaction open that would hold back a later caller's write.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "api/tests/RFControlTestBench.h"

namespace VYX_API::test {
namespace {

using Kind = RecordingUSBController::Kind;

// Runs RFControl against a controller that records every packet, to pin down what its pauses and
// sleeps send and when. A test picks a platform with InstallFamily, makes its calls inside or
// outside a transaction, then compares packets, queue length and the transaction flag with literal
// values. One rf serves all rounds of a loop, as InstallFamily replaces its register map and
// constants, but packets pile up in usb until ClearPackets. rf takes the address of usb, so usb
// has to be declared first and outlive it.
class RFControlTimingTest : public ::testing::Test {
 protected:
  RecordingUSBController usb;
  TestRFControl rf{nullptr, &usb};
};

std::vector<RegisterEntry> Repeat(RegisterEntry pair, std::size_t n) { return std::vector<RegisterEntry>(n, pair); }

// Platform 1 sends the pause as one write of the microseconds to 0x10C3. Platform 0 sends one
// write of 0 to address 0 for each started 50 us: 120 us rounds up to 3 writes, 50 gives 1, 51
// already 2, and 5000 gives 100.
TEST_F(RFControlTimingTest, ShortPausesPerPlatform) {
  struct Case {
    int platform;
    unsigned us;
    std::vector<RegisterEntry> writes;
  };
  const Case cases[] = {
      {1, 120, {Pair(0x10C3, 120)}},
      {1, 5000, {Pair(0x10C3, 5000)}},
      {0, 120, Repeat(Pair(0, 0), 3)},
      {0, 50, Repeat(Pair(0, 0), 1)},
      {0, 51, Repeat(Pair(0, 0), 2)},
      {0, 5000, Repeat(Pair(0, 0), 100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "platform " << c.platform << ", " << c.us << " us");
    rf.InstallFamily(c.platform);
    usb.ClearPackets();
    rf.openTransaction();
    rf.PauseMicroseconds(c.us);
    EXPECT_TRUE(rf.TransactionOpen()) << "the caller's transaction stays open";
    EXPECT_EQ(usb.PacketCount(), 0u) << "the pause waits in the caller's transaction";
    rf.closeTransaction();
    const auto packets = usb.WritePackets();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].items, c.writes);
  }
}

TEST_F(RFControlTimingTest, ZeroPauseDoesNothing) {
  rf.InstallFamily(0);
  rf.PauseMicroseconds(0);
  EXPECT_EQ(usb.PacketCount(), 0u);
  EXPECT_FALSE(rf.TransactionOpen());
}

// 12000 us is cut into 5000 + 5000 + 2000, on platform 0 into 100 + 100 + 40 dummy writes. Unlike
// the short pauses above, no chunk waits in an open transaction, so the expected packets are the
// same inside and outside one.
TEST_F(RFControlTimingTest, LongPausesLeaveInChunksOfTheirOwnPackets) {
  struct Case {
    int platform;
    bool callerTransaction;
    std::vector<std::vector<RegisterEntry>> packets;
  };
  const std::vector<RegisterEntry> dummies5000 = Repeat(Pair(0, 0), 100);
  const std::vector<RegisterEntry> dummies2000 = Repeat(Pair(0, 0), 40);
  const Case cases[] = {
      {1, true, {{Pair(0x10C3, 5000)}, {Pair(0x10C3, 5000)}, {Pair(0x10C3, 2000)}}},
      {1, false, {{Pair(0x10C3, 5000)}, {Pair(0x10C3, 5000)}, {Pair(0x10C3, 2000)}}},
      {0, true, {dummies5000, dummies5000, dummies2000}},
      {0, false, {dummies5000, dummies5000, dummies2000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "platform " << c.platform << (c.callerTransaction ? " in" : " outside")
                                    << " a transaction");
    rf.InstallFamily(c.platform);
    usb.ClearPackets();
    if (c.callerTransaction) rf.openTransaction();
    rf.PauseMicroseconds(12000);
    // Taken before closeTransaction, so a last chunk left in the queue would show up as a missing
    // packet.
    const auto packets = usb.WritePackets();
    ASSERT_EQ(packets.size(), c.packets.size());
    for (std::size_t i = 0; i < packets.size(); ++i) EXPECT_EQ(packets[i].items, c.packets[i]) << "chunk " << i;
    EXPECT_EQ(rf.TransactionOpen(), c.callerTransaction);
    EXPECT_EQ(rf.QueueLength(), 0u);
    rf.closeTransaction();
  }
}

// A pause or read-back that had to open a transaction for itself closes it
// again; an immediate write of a later caller leaves at once.
TEST_F(RFControlTimingTest, OwnTransactionDoesNotHoldBackALaterImmediateWrite) {
  rf.InstallFamily(0);
  rf.PauseMicroseconds(120);
  EXPECT_FALSE(rf.TransactionOpen());
  ASSERT_EQ(usb.WritePackets().size(), 1u) << "the dummy writes left as their own packet";

  // Had the pause left the flag set, this write would be queued and the count would stay at 1. The
  // join makes sure the write is over before the packets are looked at.
  std::thread other([this] { rf.writeRegister(0x30, 0x55); });
  other.join();
  auto packets = usb.WritePackets();
  ASSERT_EQ(packets.size(), 2u) << "the other thread's write must not wait in a queue";
  EXPECT_EQ(packets[1].items, (std::vector<RegisterEntry>{Pair(0x30, 0x55)}));

  usb.ClearPackets();
  rf.InstallFamily(1);
  // Longer than one 5000 us chunk, so this covers the chunked path, while the 120 us above covers
  // the short one.
  rf.PauseMicroseconds(20000);
  EXPECT_FALSE(rf.TransactionOpen());
  rf.readbackSPIShadowRegister(0x40, 3);
  EXPECT_FALSE(rf.TransactionOpen());
  usb.ClearPackets();
  rf.writeRegister(0x31, 0x66);
  packets = usb.WritePackets();
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].items, (std::vector<RegisterEntry>{Pair(0x31, 0x66)}));
}

// The read-back adds its three writes to the caller's queued one, and all four leave as one packet
// in order; 0x8040 is the argument 0x40 with bit 15 set. The transaction is then open and empty,
// so the write to 0x31 is the single entry in the queue.
TEST_F(RFControlTimingTest, ReadbackInsideCallerTransactionKeepsItOpen) {
  rf.InstallFamily(1);
  rf.openTransaction();
  rf.writeRegister(0x30, 1);
  rf.readbackSPIShadowRegister(0x40, 3);
  EXPECT_TRUE(rf.TransactionOpen());
  rf.writeRegister(0x31, 2);
  EXPECT_EQ(rf.QueueLength(), 1u) << "the caller's later writes still collect";
  const auto packets = usb.WritePackets();
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].items,
            (std::vector<RegisterEntry>{Pair(0x30, 1), Pair(0x22, 3), Pair(0x23, 0), Pair(0x20, 0x8040)}));
  rf.closeTransaction();
}

TEST_F(RFControlTimingTest, SyncTimerResetOnlyOnThePlatformWithTheSequencer) {
  rf.InstallFamily(1);
  rf.ResetSyncTimer();
  ASSERT_EQ(usb.PacketCount(), 1u);
  EXPECT_EQ(usb.Packets()[0].items, (std::vector<RegisterEntry>{Pair(0x10BC, 0)}));
  usb.ClearPackets();
  rf.InstallFamily(0);
  rf.ResetSyncTimer();
  EXPECT_EQ(usb.PacketCount(), 0u);
}

// The reset is appended to the caller's queue, so the pending writes reach the controller ahead of
// it in the same packet. The two rounds lie on either side of the polling limit: 5 ms polls, and
// 200 ms is already long enough not to.
TEST_F(RFControlTimingTest, SynchronizedSleepSendsTheResetAndPendingWritesThenWaits) {
  struct Case {
    unsigned ms;
    bool polls;
  };
  for (const Case c : {Case{5, true}, Case{200, false}}) {
    SCOPED_TRACE(testing::Message() << c.ms << " ms");
    rf.InstallFamily(1);
    usb.ClearPackets();
    rf.openTransaction();
    rf.writeRegister(0x30, 1);
    const auto start = std::chrono::steady_clock::now();
    rf.SynchronizedSleep(c.ms);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(c.ms));
    const auto packets = usb.Packets();
    ASSERT_FALSE(packets.empty());
    EXPECT_EQ(packets[0].items, (std::vector<RegisterEntry>{Pair(0x30, 1), Pair(0x10BC, 0)}));
    std::size_t reads = 0;
    // Everything after the first packet has to be a read; a write here would mean that something
    // left behind the reset.
    for (std::size_t i = 1; i < packets.size(); ++i) {
      EXPECT_EQ(packets[i].kind, Kind::Read);
      reads += packets[i].kind == Kind::Read ? 1 : 0;
    }
    if (c.polls) {
      EXPECT_GE(reads, 1u) << "a short sleep polls the instrument";
    } else {
      EXPECT_EQ(reads, 0u) << "a long sleep does not";
    }
    EXPECT_TRUE(rf.TransactionOpen()) << "the transaction state found is restored";
    rf.closeTransaction();
  }
  usb.ClearPackets();
  rf.SynchronizedSleep(1);
  EXPECT_FALSE(rf.TransactionOpen());
}

TEST_F(RFControlTimingTest, AnInjectedWaitStandsInForTheHostWaitOfEverySleep) {
  rf.InstallFamily(1);
  struct Seen {
    unsigned ms;
    std::size_t packets;  // sent before the wait
    bool transactionOpen;
  };
  std::vector<Seen> waits;
  // Notes the state at the moment of the wait, which cannot be seen any more once
  // SynchronizedSleep has returned and reopened the transaction.
  rf.SetSynchronizedWait([&](unsigned ms) { waits.push_back({ms, usb.PacketCount(), rf.TransactionOpen()}); });
  for (const unsigned ms : {5u, 3000u}) {
    SCOPED_TRACE(testing::Message() << ms << " ms");
    usb.ClearPackets();
    waits.clear();
    rf.openTransaction();
    rf.writeRegister(0x30, 1);
    const auto start = std::chrono::steady_clock::now();
    rf.SynchronizedSleep(ms);
    // The 3000 ms round gives this bound its force, since a real wait would overrun 2000 ms. The 5
    // ms round shows that the polling reads disappear together with the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000)) << "nothing waited out";
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits[0].ms, ms);
    EXPECT_EQ(waits[0].packets, 1u) << "the queue and the reset leave before the wait";
    // The queue leaves by closing the transaction, which is opened again after the wait, so the
    // flag is down in between.
    EXPECT_FALSE(waits[0].transactionOpen);
    const auto packets = usb.Packets();
    ASSERT_EQ(packets.size(), 1u) << "no polling reads";
    EXPECT_EQ(packets[0].items, (std::vector<RegisterEntry>{Pair(0x30, 1), Pair(0x10BC, 0)}));
    EXPECT_TRUE(rf.TransactionOpen()) << "the transaction state found is restored";
    rf.closeTransaction();
  }
  // Empty: the steady clock's wait again, polling below 200 ms.
  rf.SetSynchronizedWait(nullptr);
  usb.ClearPackets();
  waits.clear();
  rf.SynchronizedSleep(5);
  EXPECT_TRUE(waits.empty());
  const auto packets = usb.Packets();
  ASSERT_GE(packets.size(), 2u);
  EXPECT_EQ(packets[1].kind, Kind::Read);
}

}  // namespace
}  // namespace VYX_API::test
