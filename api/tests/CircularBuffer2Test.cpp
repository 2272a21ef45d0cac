#include "api/consumers/CircularBuffer2.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <thread>
#include <utility>
#include <vector>

namespace {

using ByteRing = VYX_API::CircularBuffer2<unsigned char>;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kOk = ByteRing::STATUS_OK;
constexpr std::uint32_t kTimeout = ByteRing::WAIT_TIMEOUT_STATUS;
constexpr unsigned kForever = ByteRing::INFINITE_TIMEOUT_MS;
// Long enough never to pass in a test that expects a wake-up; a test checks
// that it returned well before it.
constexpr unsigned kLongMs = 20000;
constexpr auto kWellBeforeLong = std::chrono::milliseconds(kLongMs / 2);
constexpr unsigned kShortMs = 30;

std::vector<unsigned char> Bytes(unsigned first, std::size_t n) {
  std::vector<unsigned char> v(n);
  for (std::size_t i = 0; i < n; ++i) {
    v[i] = static_cast<unsigned char>(first + i);
  }
  return v;
}

std::uint32_t WriteAll(ByteRing& ring, const std::vector<unsigned char>& v, unsigned timeoutMs) {
  return ring.Write(v.data(), v.data() + v.size(), timeoutMs);
}

std::vector<unsigned char> ReadN(ByteRing& ring, unsigned n) {
  std::vector<unsigned char> out(n);
  EXPECT_EQ(ring.Read(out.data(), n, 0), kOk);
  return out;
}

// Starts a write on another thread; the data is moved into the task.
std::future<std::uint32_t> WriteLater(ByteRing& ring, std::vector<unsigned char> data,
                                      unsigned timeoutMs) {
  return std::async(std::launch::async, [&ring, data = std::move(data), timeoutMs] {
    return WriteAll(ring, data, timeoutMs);
  });
}

// Starts a read of n bytes on another thread; yields its status and bytes.
std::future<std::pair<std::uint32_t, std::vector<unsigned char>>> ReadLater(ByteRing& ring,
                                                                            unsigned n,
                                                                            unsigned timeoutMs) {
  return std::async(std::launch::async, [&ring, n, timeoutMs] {
    std::vector<unsigned char> dst(n);
    const std::uint32_t status = ring.Read(dst.data(), n, timeoutMs);
    return std::make_pair(status, dst);
  });
}

// A full ring of `usable` bytes holding 1, 2, 3, ...
void Fill(ByteRing& ring, unsigned usable) { ASSERT_EQ(WriteAll(ring, Bytes(1, usable), 0), kOk); }

std::chrono::milliseconds Since(Clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0);
}

TEST(CircularBuffer2Test, DefaultRingHoldsHalfAGibibyte) {
  ByteRing ring;
  EXPECT_EQ(ring.Space(), 536870912u);
  EXPECT_EQ(ring.Count(), 0u);
}

// Count and Space in both layouts (write behind read and ahead of it) from
// every start position of a 10-byte ring, and the bytes across the end.
TEST(CircularBuffer2Test, CountsAndCopiesAcrossTheEnd) {
  constexpr unsigned kUsable = 9;
  for (unsigned start = 0; start <= kUsable; ++start) {
    for (unsigned n = 0; n <= kUsable; ++n) {
      SCOPED_TRACE(testing::Message() << "start " << start << " n " << n);
      ByteRing ring(kUsable);
      ASSERT_EQ(WriteAll(ring, Bytes(200, start), 0), kOk);
      ReadN(ring, start);
      const std::vector<unsigned char> data = Bytes(start * 16, n);
      ASSERT_EQ(WriteAll(ring, data, 0), kOk);
      EXPECT_EQ(ring.Count(), n);
      EXPECT_EQ(ring.Space(), kUsable - n);
      // A second write that ends on the last byte or crosses it.
      const std::vector<unsigned char> more = Bytes(100, kUsable - n);
      ASSERT_EQ(WriteAll(ring, more, 0), kOk);
      EXPECT_EQ(ring.Space(), 0u);
      EXPECT_EQ(ReadN(ring, n), data);
      EXPECT_EQ(ReadN(ring, kUsable - n), more);
      EXPECT_EQ(ring.Count(), 0u);
      EXPECT_EQ(ring.Space(), kUsable);
    }
  }
}

TEST(CircularBuffer2Test, ReadOnAnEmptyRingTimesOut) {
  ByteRing ring(64);
  std::vector<unsigned char> dst(4, 0xEE);
  const auto t0 = Clock::now();
  EXPECT_EQ(ring.Read(dst.data(), 4, kShortMs), kTimeout);
  EXPECT_GE(Since(t0), std::chrono::milliseconds(kShortMs));
  EXPECT_EQ(dst, std::vector<unsigned char>(4, 0xEE));
  EXPECT_EQ(ring.Read(dst.data(), 4, 0), kTimeout);
}

TEST(CircularBuffer2Test, ReadOfMoreThanStoredTimesOutAndKeepsTheData) {
  ByteRing ring(64);
  const std::vector<unsigned char> data = Bytes(1, 10);
  ASSERT_EQ(WriteAll(ring, data, 0), kOk);
  std::vector<unsigned char> dst(11);
  EXPECT_EQ(ring.Read(dst.data(), 11, kShortMs), kTimeout);
  EXPECT_EQ(ring.Count(), 10u);
  EXPECT_EQ(ReadN(ring, 10), data);
}

TEST(CircularBuffer2Test, WriteOnAFullRingTimesOutAndChangesNothing) {
  ByteRing ring(16);
  const std::vector<unsigned char> data = Bytes(1, 14);
  ASSERT_EQ(WriteAll(ring, data, 0), kOk);
  const std::vector<unsigned char> three = Bytes(50, 3);
  const auto t0 = Clock::now();
  EXPECT_EQ(WriteAll(ring, three, kShortMs), kTimeout);
  EXPECT_GE(Since(t0), std::chrono::milliseconds(kShortMs));
  EXPECT_EQ(WriteAll(ring, three, 0), kTimeout);
  EXPECT_EQ(ring.Count(), 14u);
  EXPECT_EQ(ReadN(ring, 14), data);
}

// The reader frees less than the waiting writer needs: the writer is not
// woken for it, and after its one wait it still finds too little space.
TEST(CircularBuffer2Test, WriterWaitsOnceAndFailsWhenTooLittleSpaceAppeared) {
  ByteRing ring(16);
  Fill(ring, 16);
  auto writer = WriteLater(ring, Bytes(50, 4), 200);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(ReadN(ring, 3), Bytes(1, 3));
  EXPECT_EQ(writer.get(), kTimeout);
  EXPECT_EQ(ring.Count(), 13u);
  EXPECT_EQ(ReadN(ring, 13), Bytes(4, 13));
}

TEST(CircularBuffer2Test, ReadWakesAWaitingWriterOnceItsSpaceIsThere) {
  ByteRing ring(16);
  Fill(ring, 16);
  const auto t0 = Clock::now();
  auto writer = WriteLater(ring, Bytes(50, 5), kLongMs);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(ReadN(ring, 2), Bytes(1, 2));  // not yet enough
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(ReadN(ring, 3), Bytes(3, 3));
  EXPECT_EQ(writer.get(), kOk);
  EXPECT_LT(Since(t0), kWellBeforeLong);
  EXPECT_EQ(ReadN(ring, 11), Bytes(6, 11));
  EXPECT_EQ(ReadN(ring, 5), Bytes(50, 5));
}

// Writes that leave the reader short do not end its wait; the write that
// completes its need does, well before the time-out.
TEST(CircularBuffer2Test, WriteWakesAWaitingReaderOnceItsDataIsThere) {
  ByteRing ring(64);
  const auto t0 = Clock::now();
  auto reader = ReadLater(ring, 10, kLongMs);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(WriteAll(ring, Bytes(1, 4), 0), kOk);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(WriteAll(ring, Bytes(5, 8), 0), kOk);
  const auto [status, dst] = reader.get();
  EXPECT_EQ(status, kOk);
  EXPECT_EQ(dst, Bytes(1, 10));
  EXPECT_LT(Since(t0), kWellBeforeLong);
  EXPECT_EQ(ReadN(ring, 2), Bytes(11, 2));
}

TEST(CircularBuffer2Test, WaitsWithoutLimitEndWhenTheOtherSideActs) {
  ByteRing ring(8);
  auto reader = ReadLater(ring, 6, kForever);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(WriteAll(ring, Bytes(1, 8), kForever), kOk);
  const auto [status, dst] = reader.get();
  EXPECT_EQ(status, kOk);
  EXPECT_EQ(dst, Bytes(1, 6));

  auto writer = WriteLater(ring, Bytes(9, 8), kForever);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(ReadN(ring, 2), Bytes(7, 2));
  EXPECT_EQ(writer.get(), kOk);
  EXPECT_EQ(ReadN(ring, 8), Bytes(9, 8));
}

// A writer waiting for space on a full ring must not stay asleep when the
// ring is cleared: no read may ever come to wake it, and without a limit it
// would wait for ever.
TEST(CircularBuffer2Test, ClearWakesAWaitingWriter) {
  ByteRing ring(16);
  Fill(ring, 16);
  const auto t0 = Clock::now();
  auto writer = WriteLater(ring, Bytes(50, 6), kLongMs);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ring.Clear();
  EXPECT_EQ(writer.get(), kOk);
  EXPECT_LT(Since(t0), kWellBeforeLong);
  EXPECT_EQ(ReadN(ring, 6), Bytes(50, 6));
}

// More than the usable size can never fit or be stored: refused at once
// rather than waiting for ever.
TEST(CircularBuffer2Test, SizesBeyondTheRingAreRefusedAtOnce) {
  ByteRing ring(16);
  const std::vector<unsigned char> big = Bytes(1, 17);
  EXPECT_EQ(WriteAll(ring, big, kForever), kTimeout);
  EXPECT_EQ(ring.Count(), 0u);
  std::vector<unsigned char> dst(17);
  EXPECT_EQ(ring.Read(dst.data(), 17, kForever), kTimeout);
  EXPECT_EQ(WriteAll(ring, Bytes(1, 16), kForever), kOk);
}

TEST(CircularBuffer2Test, EmptyTransfersSucceedAtOnce) {
  ByteRing ring(4);
  const unsigned char byte = 1;
  EXPECT_EQ(ring.Write(&byte, &byte, kForever), kOk);
  EXPECT_EQ(ring.Read(nullptr, 0, kForever), kOk);
  EXPECT_EQ(ring.Count(), 0u);
}

}  // namespace
