// RFControl under several threads: every write arrives exactly once and no
// packet exceeds the limit, whoever opens and closes the shared transaction;
// composite operations (shadow read-back, SPI words, pulsed lines, pauses)
// are never interleaved with another thread's writes.

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "api/tests/RFControlTestBench.h"

namespace VYX_API::test {
namespace {

using Kind = RecordingUSBController::Kind;

constexpr unsigned kThreads = 4;
constexpr unsigned kWritesPerThread = 400;
// A transaction can gather far more than seven writes before it is closed, so the limit is reached
// inside open transactions too.
constexpr std::int64_t kSmallLimit = 7;  // small, so that transactions are cut often

TEST(RFControlConcurrency, EveryWriteArrivesOnceWithinThePacketLimit) {
  RecordingUSBController usb;
  usb.SetRegistersPerPacket(kSmallLimit);
  TestRFControl rf(nullptr, &usb);
  rf.InstallFamily(1);
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < kThreads; ++t) {
    // `t` is captured by value because the loop changes it while earlier threads are already
    // running.
    threads.emplace_back([&rf, t] {
      for (unsigned i = 0; i < kWritesPerThread; ++i) {
        // Opens and closes are deliberately unpaired. At i = 0 the transaction opens and closes
        // again, writes 1 to 8 go out with none open, 9 opens one and 17 closes it; the open at 27
        // finds the one from 18 still open.
        if (i % 9 == 0) rf.openTransaction();
        rf.writeRegister(0x100 + t, i);
        if (i % 13 == 0) rf.readRegister(0x16);
        if (i % 17 == 0) rf.closeTransaction();
      }
      // The last open in the loop is at i = 396 and the last close at 391, so a transaction is
      // still open here. Ending without this close would leave the other threads waiting for the
      // lock.
      rf.closeTransaction();
    });
  }
  for (auto& th : threads) th.join();
  rf.closeTransaction();

  std::vector<std::vector<unsigned>> seen(kThreads);
  for (const auto& p : usb.WritePackets()) {
    EXPECT_LE(static_cast<std::int64_t>(p.items.size()), kSmallLimit);
    // The address identifies the writer: 0x102 files the value under thread 2.
    for (const RegisterEntry& item : p.items) seen[item.address - 0x100].push_back(item.value);
  }
  for (unsigned t = 0; t < kThreads; ++t) {
    // Must stop the test on a mismatch, since the loop below indexes up to the full count. The
    // right size plus value i at position i rules out lost, doubled and reordered writes.
    ASSERT_EQ(seen[t].size(), kWritesPerThread) << "thread " << t;
    for (unsigned i = 0; i < kWritesPerThread; ++i) EXPECT_EQ(seen[t][i], i) << "a thread's writes keep their order";
  }
}

// A thread's open transaction holds the register lock until it closes: a
// write of another thread neither joins its packet nor slips in between the
// packets its read sends, and leaves after the close.
TEST(RFControlConcurrency, AnOpenTransactionKeepsOtherThreadsOutUntilItCloses) {
  RecordingUSBController usb;
  TestRFControl rf(nullptr, &usb);
  rf.InstallFamily(1);
  EXPECT_FALSE(rf.OwnsTransaction());
  rf.openTransaction();
  EXPECT_TRUE(rf.OwnsTransaction());
  rf.writeRegister(0x30, 1);
  std::atomic<bool> started{false};
  std::atomic<bool> written{false};
  // Starts as true so that the final check passes only if the thread really stored its answer.
  bool otherOwned = true;
  std::thread other([&] {
    otherOwned = rf.OwnsTransaction();
    // Set before the write, which blocks: the main thread holds the transaction while it spins on
    // this flag, so setting it later would hang both.
    started = true;
    rf.writeRegister(0x31, 2);
    written = true;
  });
  while (!started) std::this_thread::yield();
  // Gives a wrongly admitted write time to show. The bound is needed because a correctly blocked
  // thread does not set the flag.
  for (int i = 0; i < 2000 && !written; ++i) std::this_thread::yield();
  EXPECT_FALSE(written) << "the other thread waits for the transaction";
  // The read sends the pending 0x30 write first, which is why 0x30 and 0x32 are expected in
  // separate packets.
  rf.readRegister(0x16);
  rf.openTransaction();  // a second open of the same thread changes nothing
  rf.writeRegister(0x32, 3);
  EXPECT_FALSE(written);
  // One close ends the transaction despite two opens; opens are not counted.
  rf.closeTransaction();
  other.join();
  EXPECT_FALSE(otherOwned);
  EXPECT_FALSE(rf.OwnsTransaction());
  std::vector<std::vector<RegisterEntry>> writes;
  for (const auto& p : usb.WritePackets()) writes.push_back(p.items);
  EXPECT_EQ(writes, (std::vector<std::vector<RegisterEntry>>{
                        {Pair(0x30, 1)}, {Pair(0x32, 3)}, {Pair(0x31, 2)}}));
}

TEST(RFControlConcurrency, CompositeOperationsAreNotInterleaved) {
  RecordingUSBController usb;
  usb.SetRegistersPerPacket(kSmallLimit);
  TestRFControl rf(nullptr, &usb);
  rf.InstallFamily(1);
  constexpr unsigned kRounds = 150;
  std::thread readback([&rf] {
    for (unsigned i = 0; i < kRounds; ++i) rf.readbackSPIShadowRegister(0x40, i);
  });
  std::thread lines([&rf] {
    for (unsigned i = 0; i < kRounds; ++i) rf.SetControlLine(1047, 1);
  });
  std::thread spi([&rf] {
    for (unsigned i = 0; i < kRounds; ++i) rf.spiWriteRegister(0x1000, 0x00AA0000u | i);
  });
  std::thread writer([&rf] {
    for (unsigned i = 0; i < kRounds; ++i) {
      if (i % 5 == 0) rf.openTransaction();
      rf.writeRegister(0x30, i);
      rf.PauseMicroseconds(7000);
      if (i % 7 == 0) rf.closeTransaction();
    }
    rf.closeTransaction();
  });
  readback.join();
  lines.join();
  spi.join();
  writer.join();
  rf.closeTransaction();

  std::vector<RegisterEntry> stream;
  // Packets are joined into one stream because the limit may cut a group in two; only adjacency
  // across the whole stream matters.
  for (const auto& p : usb.WritePackets()) stream.insert(stream.end(), p.items.begin(), p.items.end());
  unsigned readbacks = 0, pulses = 0, spiWords = 0;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    const RegisterEntry& w = stream[i];
    if (w.address == 0x22) {
      ASSERT_LT(i + 2, stream.size());
      EXPECT_EQ(stream[i + 1].address, 0x23u) << "SPI data high follows data low at " << i;
      EXPECT_EQ(stream[i + 2].address, 0x20u) << "SPI control follows the data at " << i;
      // Both kinds of SPI operation start at 0x22, so the control value tells them apart: 0x8040
      // for the read-back of 0x40, 0x1000 for the word written to 0x1000.
      if (stream[i + 2].value == 0x8040u) ++readbacks;
      if (stream[i + 2].value == 0x1000u) ++spiWords;
    }
    if (w.address == 0xA820) {
      ASSERT_LT(i + 2, stream.size());
      EXPECT_EQ(stream[i + 1], Pair(0x10D6, 20));
      EXPECT_EQ(stream[i + 2], Pair(0x6820, 0x1));
      ++pulses;
    }
  }
  // Without the counts, a stream lacking these groups would pass, as the adjacency checks run only
  // where a group starts.
  EXPECT_EQ(readbacks, kRounds);
  EXPECT_EQ(pulses, kRounds);
  EXPECT_EQ(spiWords, kRounds);
}

}  // namespace
}  // namespace VYX_API::test
