#include "api/consumers/CircularBuffer.h"
#include "api/consumers/CircularBuffer2.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <random>
#include <thread>
#include <vector>

namespace {

using VYX_API::CircularBuffer;
using ByteRing = VYX_API::CircularBuffer2<unsigned char>;

// The byte at stream position i: differs between positions a multiple of 256
// apart, so a lost, repeated or reordered block shows.
unsigned char StreamByte(std::uint64_t i) {
  return static_cast<unsigned char>(i ^ (i >> 8) ^ (i >> 16) ^ (i >> 24));
}

// One writer and one reader on a CircularBuffer<T> whose owner serialises
// every operation with its mutex, as the consumers do; the reader first
// tests Count() without the lock, as a hint, the way a worker loop does.
TEST(CircularBufferStressTest, OwnerLockedWriterAndReaderKeepEveryElementInOrder) {
  constexpr int kUsable = 1021;
  constexpr std::uint32_t kTotal = 1u << 21;
  // At most half the ring per transfer, so the two sides never both wait.
  constexpr std::uint32_t kMaxChunk = kUsable / 2;
  CircularBuffer<std::uint32_t> ring(kUsable);
  std::mutex ownerLock;
  std::condition_variable changed;
  bool readerDone = false;  // guarded by ownerLock; lets the writer stop early

  std::thread writer([&] {
    std::mt19937 rng(7);
    std::vector<std::uint32_t> chunk(kUsable);
    std::uint32_t next = 0;
    while (next < kTotal) {
      const auto n = static_cast<int>(
          std::min<std::uint32_t>(1 + rng() % kMaxChunk, kTotal - next));
      for (int i = 0; i < n; ++i) {
        chunk[static_cast<std::size_t>(i)] = next + static_cast<std::uint32_t>(i);
      }
      std::unique_lock<std::mutex> lock(ownerLock);
      changed.wait(lock, [&] { return readerDone || ring.Space() >= n; });
      if (readerDone || !ring.Write(chunk.data(), n)) {
        return;
      }
      lock.unlock();
      changed.notify_all();
      next += static_cast<std::uint32_t>(n);
    }
  });

  std::mt19937 rng(11);
  std::vector<std::uint32_t> got(kUsable);
  std::uint32_t expected = 0;
  bool inOrder = true;
  while (expected < kTotal && inOrder) {
    if (ring.Count() == 0) {  // hint only, outside the lock
      std::this_thread::yield();
    }
    const auto want = static_cast<int>(
        std::min<std::uint32_t>(1 + rng() % kMaxChunk, kTotal - expected));
    std::unique_lock<std::mutex> lock(ownerLock);
    changed.wait(lock, [&] { return ring.Count() >= want; });
    if (rng() % 4 == 0) {
      // Look ahead without consuming, then drop what was looked at.
      const int offset = want / 2;
      const int n = want - offset;
      inOrder = ring.PeekAt(got.data(), n, offset) &&
                got[0] == expected + static_cast<std::uint32_t>(offset) &&
                got[static_cast<std::size_t>(n - 1)] == expected + static_cast<std::uint32_t>(want - 1);
      ring.Skip(want);
    } else {
      inOrder = ring.Read(got.data(), want);
      for (int i = 0; i < want && inOrder; ++i) {
        inOrder = got[static_cast<std::size_t>(i)] == expected + static_cast<std::uint32_t>(i);
      }
    }
    readerDone = !inOrder;
    lock.unlock();
    changed.notify_all();
    if (inOrder) {
      expected += static_cast<std::uint32_t>(want);
    }
  }
  writer.join();
  EXPECT_TRUE(inOrder) << "element out of order near " << expected;
  EXPECT_EQ(expected, kTotal);
  EXPECT_EQ(ring.Count(), 0);
}

struct ByteStressCase {
  const char* name;
  unsigned timeoutMs;  // both sides retry a transfer that timed out
};

void PrintTo(const ByteStressCase& c, std::ostream* os) { *os << c.name; }

class CircularBuffer2StressTest : public testing::TestWithParam<ByteStressCase> {};

// One writer and one reader on the byte ring's own lock.  Every transfer is
// at most half the ring, so the two sides can never both wait for ever.
TEST_P(CircularBuffer2StressTest, EveryByteArrivesInOrder) {
  constexpr std::uint64_t kUsable = 4099;
  constexpr std::uint64_t kTotal = std::uint64_t{8} << 20;
  constexpr unsigned kMaxChunk = 2049;
  const unsigned timeoutMs = GetParam().timeoutMs;
  ByteRing ring(kUsable);

  std::thread writer([&] {
    std::mt19937 rng(3);
    std::vector<unsigned char> chunk(kMaxChunk);
    std::uint64_t next = 0;
    while (next < kTotal) {
      const auto n = static_cast<unsigned>(
          std::min<std::uint64_t>(1 + rng() % kMaxChunk, kTotal - next));
      for (unsigned i = 0; i < n; ++i) {
        chunk[i] = StreamByte(next + i);
      }
      while (ring.Write(chunk.data(), chunk.data() + n, timeoutMs) != ByteRing::STATUS_OK) {
      }
      next += n;
    }
  });

  std::mt19937 rng(5);
  std::vector<unsigned char> got(kMaxChunk);
  std::uint64_t expected = 0;
  std::uint64_t firstBad = kTotal;
  while (expected < kTotal) {
    const auto n = static_cast<unsigned>(
        std::min<std::uint64_t>(1 + rng() % kMaxChunk, kTotal - expected));
    while (ring.Read(got.data(), n, timeoutMs) != ByteRing::STATUS_OK) {
    }
    for (unsigned i = 0; i < n && firstBad == kTotal; ++i) {
      if (got[i] != StreamByte(expected + i)) {
        firstBad = expected + i;
      }
    }
    expected += n;
  }
  writer.join();
  EXPECT_EQ(firstBad, kTotal) << "first wrong byte at stream position " << firstBad;
  EXPECT_EQ(ring.Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Waits, CircularBuffer2StressTest,
                         testing::Values(ByteStressCase{"WithoutLimit", ByteRing::INFINITE_TIMEOUT_MS},
                                         ByteStressCase{"OneMillisecond", 1},
                                         ByteStressCase{"NoWait", 0}),
                         [](const testing::TestParamInfo<ByteStressCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
