/*
 * Holds the ring buffers to their contract by running them beside plain vectors and a std::deque
 * with the expected content. A ring made for N usable elements has N + 1 slots, one of which stays
 * free, and many cases probe writes and reads that pass the last slot. PlaceIndexes() first moves
 * an empty ring to a chosen slot, the test then stores data, and ExpectContent() or ReadAll()
 * compares what is there. Refused calls must answer false and leave ring and destination as they
 * were. Later tests move whole frames through a byte ring and peek at the oldest element of a
 * GnssCircularBuffer.
 */
#include "api/consumers/CircularBuffer.h"
#include "api/consumers/GnssCircularBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <limits>
#include <new>
#include <random>
#include <vector>

namespace {

using VYX_API::CircularBuffer;
using VYX_API::GnssCircularBuffer;

// Consecutive values make a lost, repeated or swapped element visible: Sequence(4, 3) gives 4, 5,
// 6. n must not be negative, since it is cast to an unsigned size.
std::vector<int> Sequence(int first, int n) {
  std::vector<int> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    v[static_cast<std::size_t>(i)] = first + i;
  }
  return v;
}

// Drains the ring by asking for exactly Count() elements. An empty ring gets no call, because
// Read() answers false to a count of 0 and the expectation would fail.
std::vector<int> ReadAll(CircularBuffer<int>& ring) {
  std::vector<int> out(static_cast<std::size_t>(ring.Count()));
  if (!out.empty()) {
    EXPECT_TRUE(ring.Read(out.data(), static_cast<int>(out.size())));
  }
  return out;
}

// Moves both indexes to slot `slot` of an empty ring.
void PlaceIndexes(CircularBuffer<int>& ring, int slot) {
  // Writing and skipping the same number of elements advances both indexes, counted from slot 0 of
  // a new ring. The slot can be at most the usable size: 7 fillers bring a ring of 8 slots to slot
  // 7, its last.
  if (slot > 0) {
    const std::vector<int> filler(static_cast<std::size_t>(slot), -1);
    ASSERT_TRUE(ring.Write(filler.data(), slot));
    ring.Skip(slot);
  }
  ASSERT_EQ(ring.Count(), 0);
}

// Checks every read-only view of the ring against the expected content.
void ExpectContent(const CircularBuffer<int>& ring, const std::deque<int>& model) {
  const int count = static_cast<int>(model.size());
  ASSERT_EQ(ring.Count(), count);
  // One slot is not usable, hence the minus 1: with 8 slots and 3 stored elements, 4 are free.
  ASSERT_EQ(ring.Space(), ring.Capacity() - 1 - count);
  if (count == 0) {
    return;
  }
  std::vector<int> all(static_cast<std::size_t>(count));
  ASSERT_TRUE(ring.Peek(all.data(), count));
  EXPECT_EQ(all, std::vector<int>(model.begin(), model.end()));
  // PeekAt() counts its offset from the oldest element. With 3 stored, the passes read the last 3,
  // 2 and 1 elements, so in a wrapped ring the start itself moves over the end of the array.
  for (int offset = 0; offset < count; ++offset) {
    const int n = count - offset;
    std::vector<int> tail(static_cast<std::size_t>(n));
    ASSERT_TRUE(ring.PeekAt(tail.data(), n, offset)) << "offset " << offset;
    EXPECT_EQ(tail, std::vector<int>(model.begin() + offset, model.end())) << "offset " << offset;
  }
  // Newest() counts back from 1, the element written last, to count, the oldest.
  for (int k = 1; k <= count; ++k) {
    EXPECT_EQ(ring.Newest(k), model[model.size() - static_cast<std::size_t>(k)]) << "k " << k;
  }
}

TEST(CircularBufferTest, MakesOneSlotMoreThanTheUsableSize) {
  CircularBuffer<int> ring(10);
  EXPECT_EQ(ring.Capacity(), 11);
  EXPECT_EQ(ring.Count(), 0);
  EXPECT_EQ(ring.Space(), 10);
}

TEST(CircularBufferTest, AcceptsExactlyTheUsableSizeAndRefusesOneMore) {
  CircularBuffer<int> ring(10);
  const std::vector<int> first = Sequence(1, 3);
  ASSERT_TRUE(ring.Write(first.data(), 3));
  // Space() sizes the second write, 10 - 3 = 7, so that it fills the ring exactly.
  const std::vector<int> rest = Sequence(4, ring.Space());
  ASSERT_TRUE(ring.Write(rest.data(), static_cast<int>(rest.size())));
  EXPECT_EQ(ring.Space(), 0);
  EXPECT_EQ(ring.Count(), 10);

  const int extra = 99;
  EXPECT_FALSE(ring.Write(&extra, 1));
  EXPECT_EQ(ring.Count(), 10);
  EXPECT_EQ(ReadAll(ring), Sequence(1, 10));
}

// Every start slot, every first write and every second write of a ring of 8
// slots: the writes that cross the end of the array or end exactly on its last
// slot must leave the index where the next write and every read find it.
TEST(CircularBufferTest, WritesAndReadsAcrossTheEndFromEverySlot) {
  constexpr int kUsable = 7;
  for (int start = 0; start <= kUsable; ++start) {
    for (int n1 = 1; n1 <= kUsable; ++n1) {
      for (int n2 = 1; n2 <= kUsable; ++n2) {
        SCOPED_TRACE(testing::Message() << "start " << start << " n1 " << n1 << " n2 " << n2);
        CircularBuffer<int> ring(kUsable);
        PlaceIndexes(ring, start);
        std::deque<int> model;
        const std::vector<int> a = Sequence(100, n1);
        ASSERT_TRUE(ring.Write(a.data(), n1));
        model.insert(model.end(), a.begin(), a.end());
        const std::vector<int> b = Sequence(200, n2);
        // A refused write leaves the model alone, so the checks below also show that nothing was
        // stored in part. For n1 = 5 and n2 = 3 the sum 8 exceeds 7 and Write() must answer false.
        const bool fits = n1 + n2 <= kUsable;
        ASSERT_EQ(ring.Write(b.data(), n2), fits);
        if (fits) {
          model.insert(model.end(), b.begin(), b.end());
        }
        ExpectContent(ring, model);

        // Read back in two pieces, the first ending at every possible place.
        const int split = n1 / 2 + 1;
        // The split lies between 1 and n1, so the read is covered even when the second write was
        // refused: n1 = 1 gives 1, n1 = 7 gives 4.
        std::vector<int> head(static_cast<std::size_t>(split));
        ASSERT_TRUE(ring.Read(head.data(), split));
        EXPECT_EQ(head, std::vector<int>(model.begin(), model.begin() + split));
        model.erase(model.begin(), model.begin() + split);
        ExpectContent(ring, model);
        const std::vector<int> tail = ReadAll(ring);
        EXPECT_EQ(tail, std::vector<int>(model.begin(), model.end()));
        EXPECT_EQ(ring.Count(), 0);
      }
    }
  }
}

// Filling the free slots in place and committing them, then visiting the
// oldest in place and skipping them, from every start slot of a ring of 8
// slots: the same content, pieces and indexes as Write() and Read().
TEST(CircularBufferTest, FillsAndVisitsInPlaceAcrossTheEndFromEverySlot) {
  constexpr int kUsable = 7;
  for (int start = 0; start <= kUsable; ++start) {
    for (int n = 1; n <= kUsable; ++n) {
      SCOPED_TRACE(testing::Message() << "start " << start << " n " << n);
      CircularBuffer<int> ring(kUsable);
      PlaceIndexes(ring, start);
      // One stored element puts the write index a slot ahead of the read index, so the fill begins
      // at start + 1, or at slot 0 for start 7. It also shows whether filling disturbs stored
      // data.
      const std::vector<int> kept = Sequence(50, 1);
      ASSERT_TRUE(ring.Write(kept.data(), 1));
      const std::vector<int> a = Sequence(100, n);
      const bool fits = n + 1 <= kUsable;
      int pieces = 0;
      // The callback gets a contiguous run of slots, the number of elements handled in earlier
      // runs, and the run's length. Indexing the source with done + i keeps the order over a wrap.
      ASSERT_EQ(ring.FillFree(n, [&](int* slots, int done, int count) {
        ++pieces;
        for (int i = 0; i < count; ++i) slots[i] = a[static_cast<std::size_t>(done + i)];
      }), fits);
      if (!fits) {
        EXPECT_EQ(pieces, 0);
        // Commit() must check the space on its own, even though no fill took place: one kept
        // element and 7 new ones exceed the 7 usable slots.
        EXPECT_FALSE(ring.Commit(n));
        ExpectContent(ring, {50});
        continue;
      }
      EXPECT_EQ(ring.Count(), 1);  // nothing stored before the commit
      ASSERT_TRUE(ring.Commit(n));
      std::deque<int> model(kept.begin(), kept.end());
      model.insert(model.end(), a.begin(), a.end());
      ExpectContent(ring, model);

      // The value -7 occurs in no written data, so a position the visit missed stands out.
      std::vector<int> seen(static_cast<std::size_t>(n + 1), -7);
      pieces = 0;
      ASSERT_TRUE(ring.VisitOldest(n + 1, [&](const int* slots, int done, int count) {
        ++pieces;
        for (int i = 0; i < count; ++i) seen[static_cast<std::size_t>(done + i)] = slots[i];
      }));
      // The n + 1 elements begin at slot start of 8. Start 5 with n = 2 takes slots 5 to 7 in one
      // piece; n = 3 goes on into slot 0 and needs two. A run that ends exactly on the last slot
      // must not cause an empty second call.
      EXPECT_EQ(pieces, (start + 1 + n > kUsable + 1) ? 2 : 1);
      EXPECT_EQ(seen, std::vector<int>(model.begin(), model.end()));
      ExpectContent(ring, model);  // visiting removes nothing
      // One element more than stored: the visit must be refused before the callback runs, not cut
      // short.
      EXPECT_FALSE(ring.VisitOldest(n + 2, [&](const int*, int, int) { ADD_FAILURE() << "visited"; }));
      ring.Skip(n + 1);
      EXPECT_EQ(ring.Count(), 0);
    }
  }
}

TEST(CircularBufferTest, InPlaceOperationsRefuseZeroAndNegativeCounts) {
  CircularBuffer<int> ring(8);
  const std::vector<int> data = Sequence(1, 5);
  ASSERT_TRUE(ring.Write(data.data(), 5));
  // The callbacks fail the test if they run, so the refusal has to come before a slot is handed
  // out.
  for (int n : {0, -1, -1000}) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(ring.FillFree(n, [](int*, int, int) { ADD_FAILURE() << "filled"; }));
    EXPECT_FALSE(ring.Commit(n));
    EXPECT_FALSE(ring.VisitOldest(n, [](const int*, int, int) { ADD_FAILURE() << "visited"; }));
  }
  EXPECT_EQ(ReadAll(ring), data);
}

TEST(CircularBufferTest, RefusesZeroAndNegativeCountsWithoutChange) {
  CircularBuffer<int> ring(8);
  const std::vector<int> data = Sequence(1, 5);
  ASSERT_TRUE(ring.Write(data.data(), 5));
  std::vector<int> dst(8, -7);
  for (int n : {0, -1, -1000}) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(ring.Write(data.data(), n));
    EXPECT_FALSE(ring.Read(dst.data(), n));
    EXPECT_FALSE(ring.Peek(dst.data(), n));
    EXPECT_FALSE(ring.PeekAt(dst.data(), n, 1));
    // A refused skip shows only in the ReadAll() below, which must still find the five elements.
    ring.Skip(n);
  }
  EXPECT_EQ(dst, std::vector<int>(8, -7));
  EXPECT_EQ(ReadAll(ring), data);
}

TEST(CircularBufferTest, ReadPeekAndSkipOfMoreThanStoredDoNothing) {
  CircularBuffer<int> ring(8);
  const std::vector<int> data = Sequence(1, 4);
  ASSERT_TRUE(ring.Write(data.data(), 4));
  std::vector<int> dst(5, -7);
  EXPECT_FALSE(ring.Read(dst.data(), 5));
  EXPECT_FALSE(ring.Peek(dst.data(), 5));
  EXPECT_FALSE(ring.PeekAt(dst.data(), 5, 0));
  // A skip beyond the stored count is ignored as a whole and does not empty the ring.
  ring.Skip(5);
  EXPECT_EQ(dst, std::vector<int>(5, -7));
  EXPECT_EQ(ReadAll(ring), data);
}

TEST(CircularBufferTest, PeekAtRefusesOffsetsOutsideTheSlots) {
  CircularBuffer<int> ring(8);  // 9 slots
  const std::vector<int> data = Sequence(1, 8);
  ASSERT_TRUE(ring.Write(data.data(), 8));
  int dst = -7;
  EXPECT_FALSE(ring.PeekAt(&dst, 1, -1));
  EXPECT_FALSE(ring.PeekAt(&dst, 1, 8));  // offset + n reaches the slot count
  // Offset 7 is the last stored element, the value 8, and 7 + 1 stays below the 9 slots.
  EXPECT_TRUE(ring.PeekAt(&dst, 1, 7));
  EXPECT_EQ(dst, 8);
  EXPECT_EQ(ring.Count(), 8);
}

TEST(CircularBufferTest, SkipAndClearEmptyTheRing) {
  CircularBuffer<int> ring(6);
  PlaceIndexes(ring, 4);
  const std::vector<int> data = Sequence(1, 6);
  ASSERT_TRUE(ring.Write(data.data(), 6));
  // With 7 slots and the indexes at 4, the six elements lie in slots 4 to 6 and 0 to 2. Skipping 4
  // takes the read index over the end to slot 1, which leaves 5 and 6.
  ring.Skip(4);
  EXPECT_EQ(ReadAll(ring), Sequence(5, 2));

  ASSERT_TRUE(ring.Write(data.data(), 6));
  ring.Clear();
  EXPECT_EQ(ring.Count(), 0);
  EXPECT_EQ(ring.Space(), 6);
  const std::vector<int> next = Sequence(50, 6);
  ASSERT_TRUE(ring.Write(next.data(), 6));
  EXPECT_EQ(ReadAll(ring), next);
}

TEST(CircularBufferTest, PushOnAFullRingDropsTheOldest) {
  CircularBuffer<int> ring(4);  // 5 slots
  for (int i = 1; i <= 4; ++i) {
    ring.Push(i);
  }
  ASSERT_EQ(ring.Count(), 4);
  // Push() on a full ring keeps the count and gives up the oldest: 1 to 4 become 2 to 5, so
  // Newest(4) is 2.
  ring.Push(5);
  EXPECT_EQ(ring.Count(), 4);
  EXPECT_EQ(ring.Newest(1), 5);
  EXPECT_EQ(ring.Newest(4), 2);
  // Keep pushing through several turns of the array.
  for (int i = 6; i <= 23; ++i) {
    // These 18 pushes go round the 5 slots more than three times, and the last four values, 20 to
    // 23, remain.
    ring.Push(i);
  }
  EXPECT_EQ(ring.Count(), 4);
  EXPECT_EQ(ReadAll(ring), Sequence(20, 4));
}

TEST(CircularBufferTest, BulkWriteNeverOverwritesAfterPushes) {
  CircularBuffer<int> ring(4);
  ring.Push(1);
  ring.Push(2);
  ring.Push(3);
  const std::vector<int> two = Sequence(10, 2);
  // Unlike Push(), Write() gives nothing up: with 3 of 4 stored, two elements are refused whole
  // and one is taken.
  EXPECT_FALSE(ring.Write(two.data(), 2));
  EXPECT_TRUE(ring.Write(two.data(), 1));
  EXPECT_EQ(ReadAll(ring), (std::vector<int>{1, 2, 3, 10}));
}

// Random operations against a double-ended queue: every result, and the
// content after each step, must match.
TEST(CircularBufferTest, MatchesAQueueUnderRandomOperations) {
  constexpr int kUsable = 12;
  CircularBuffer<int> ring(kUsable);
  std::deque<int> model;
  // The fixed seed makes a failing step number reproducible.
  std::mt19937 rng(1234);
  int next = 0;
  std::vector<int> dst(kUsable + 4);
  for (int step = 0; step < 20000; ++step) {
    const int op = static_cast<int>(rng() % 7);
    const int n = static_cast<int>(rng() % (kUsable + 3)) - 1;  // -1 .. kUsable + 1
    const int space = kUsable - static_cast<int>(model.size());
    const int count = static_cast<int>(model.size());
    switch (op) {
      case 0: {
        // A count of 0 or -1 still needs a valid source, and a negative size would turn into a
        // huge vector, so one element is made instead. The counter next moves on only when values
        // are stored, which keeps the queue's values distinct.
        std::vector<int> src = Sequence(next, n > 0 ? n : 1);
        const bool ok = n > 0 && n <= space;
        ASSERT_EQ(ring.Write(src.data(), n), ok) << "step " << step;
        if (ok) {
          model.insert(model.end(), src.begin(), src.begin() + n);
          next += n;
        }
        break;
      }
      case 1: {
        const bool ok = n > 0 && n <= count;
        ASSERT_EQ(ring.Read(dst.data(), n), ok) << "step " << step;
        if (ok) {
          ASSERT_EQ(std::vector<int>(dst.begin(), dst.begin() + n),
                    std::vector<int>(model.begin(), model.begin() + n));
          model.erase(model.begin(), model.begin() + n);
        }
        break;
      }
      case 2: {
        const bool ok = n > 0 && n <= count;
        ASSERT_EQ(ring.Peek(dst.data(), n), ok) << "step " << step;
        break;
      }
      case 3:
        ring.Skip(n);
        if (n > 0 && n <= count) {
          model.erase(model.begin(), model.begin() + n);
        }
        break;
      case 4:
        ring.Push(next);
        // The model must drop its oldest before the new value goes in, or it would hold 13
        // elements against the ring's 12.
        if (static_cast<int>(model.size()) == kUsable) {
          model.pop_front();
        }
        model.push_back(next++);
        break;
      case 5:
        // The second draw makes clearing rare, about one step in 56, so the ring has time to fill
        // and wrap.
        if (rng() % 8 == 0) {
          ring.Clear();
          model.clear();
        }
        break;
      default: {
        // The check for 0 avoids a division by zero. With a count of 5 the offset falls in 0 to 4,
        // so m is 5 to 1 and the peek runs up to the newest element.
        const int offset = count > 0 ? static_cast<int>(rng() % static_cast<unsigned>(count)) : 0;
        const int m = count - offset;
        if (m > 0) {
          ASSERT_TRUE(ring.PeekAt(dst.data(), m, offset)) << "step " << step;
          ASSERT_EQ(std::vector<int>(dst.begin(), dst.begin() + m),
                    std::vector<int>(model.begin() + offset, model.end()));
        }
        break;
      }
    }
    ASSERT_EQ(ring.Count(), static_cast<int>(model.size())) << "step " << step;
    ASSERT_EQ(ring.Space(), kUsable - static_cast<int>(model.size())) << "step " << step;
  }
  ExpectContent(ring, model);
}

// Records such as frame footers are moved whole, byte for byte.
TEST(CircularBufferTest, MovesRecordsWhole) {
  struct Footer {
    std::uint16_t descriptor;
    std::uint8_t flags[10];
    std::uint64_t timestamp;
    std::uint32_t status;
  };
  CircularBuffer<Footer> ring(3);
  std::vector<Footer> in(3);
  for (std::size_t i = 0; i < in.size(); ++i) {
    in[i] = Footer{static_cast<std::uint16_t>(0x1000 + i), {}, 0x0123456789ABCDEFull + i,
                   static_cast<std::uint32_t>(7 * i)};
    // The last byte of the array differs per record and is not 0, so a copy that stops early
    // shows.
    in[i].flags[9] = static_cast<std::uint8_t>(i + 1);
  }
  ring.Push(in[0]);
  ring.Skip(1);
  ASSERT_TRUE(ring.Write(in.data(), 3));  // crosses the end
  std::vector<Footer> out(3);
  ASSERT_TRUE(ring.Read(out.data(), 3));
  for (std::size_t i = 0; i < in.size(); ++i) {
    // Compared member by member, because the struct has no operator== and padding bytes hold no
    // value to rely on.
    EXPECT_EQ(out[i].descriptor, in[i].descriptor);
    EXPECT_EQ(out[i].flags[9], in[i].flags[9]);
    EXPECT_EQ(out[i].timestamp, in[i].timestamp);
    EXPECT_EQ(out[i].status, in[i].status);
  }
}

// The extra slot still leaves -2 below zero, and it takes the largest int out of range.
// EXPECT_THROW also accepts types derived from std::bad_alloc, such as std::bad_array_new_length.
TEST(CircularBufferTest, UnallocatableSizeRaisesTheAllocatorsException) {
  // Cast to void: as a statement, `CircularBuffer<int>(name)` would declare a variable.
  EXPECT_THROW(static_cast<void>(CircularBuffer<int>(-2)), std::bad_alloc);
  EXPECT_THROW(static_cast<void>(CircularBuffer<int>(std::numeric_limits<int>::max())), std::bad_alloc);
}

// ---- whole frames in a byte ring ----

using FrameRing = CircularBuffer<unsigned char>;
constexpr int kFrame = FrameRing::kFrameBytes;
// The footer is the tail of the frame, so this is its offset from the first byte: 16,384 - 28 =
// 16,356.
constexpr int kFooterAt = kFrame - FrameRing::kFrameFooterBytes;

// A frame whose every byte tells the frame (tag) and its place in it.
std::vector<unsigned char> TaggedFrame(int tag) {
  std::vector<unsigned char> frame(static_cast<std::size_t>(kFrame));
  for (int i = 0; i < kFrame; ++i) {
    // Without i >> 8 the pattern would repeat after 256 bytes. For tag 1, byte 0 is 31 and byte
    // 256 is 31 + 1792 + 1 = 1824, which leaves 32 in the low 8 bits.
    frame[static_cast<std::size_t>(i)] = static_cast<unsigned char>(tag * 31 + i * 7 + (i >> 8));
  }
  return frame;
}

std::vector<unsigned char> FooterOf(const std::vector<unsigned char>& frame) {
  return std::vector<unsigned char>(frame.begin() + kFooterAt, frame.end());
}

TEST(CircularBufferFrameTest, RingOfNFramesTakesTheNthFrameAndRefusesOneMore) {
  FrameRing ring(3 * kFrame);
  for (int tag = 1; tag <= 3; ++tag) {
    ASSERT_TRUE(ring.WriteFrame(TaggedFrame(tag).data())) << "frame " << tag << " fits the ring's usable size";
  }
  EXPECT_FALSE(ring.WriteFrame(TaggedFrame(4).data()));
  EXPECT_EQ(ring.Count(), 3 * kFrame) << "the refused frame wrote nothing";
  std::vector<unsigned char> out(static_cast<std::size_t>(kFrame));
  for (int tag = 1; tag <= 3; ++tag) {
    ASSERT_TRUE(ring.ReadFrame(out.data()));
    EXPECT_EQ(out, TaggedFrame(tag)) << "oldest first";
  }
  out.assign(out.size(), 0xAB);
  EXPECT_FALSE(ring.ReadFrame(out.data()));
  EXPECT_EQ(out, std::vector<unsigned char>(out.size(), 0xAB)) << "nothing copied from an empty ring";
}

TEST(CircularBufferFrameTest, FrameAndFooterWrapRoundTheEndOfTheSlots) {
  // 32,779 slots; the frame written from slot 16,400 on runs past the end
  // inside its footer (slots 32,756 to 32,783).
  FrameRing ring(2 * kFrame + 10);
  const std::vector<unsigned char> filler(16400, 0);
  ASSERT_TRUE(ring.Write(filler.data(), static_cast<int>(filler.size())));
  ring.Skip(static_cast<int>(filler.size()));
  const std::vector<unsigned char> a = TaggedFrame(5), b = TaggedFrame(6);
  // The footer's 28 bytes take slots 32,756 to 32,778 and 0 to 4, so 23 lie before the end and 5
  // after it. The second frame then starts at slot 5.
  ASSERT_TRUE(ring.WriteFrame(a.data()));
  ASSERT_TRUE(ring.WriteFrame(b.data()));
  std::vector<unsigned char> footer(FrameRing::kFrameFooterBytes);
  ASSERT_TRUE(ring.PeekFooter(footer.data(), kFooterAt));
  EXPECT_EQ(footer, FooterOf(a));
  // Positions count from the oldest stored byte, not from the start of the array, so the second
  // footer is at 16,384 + 16,356 = 32,740.
  ASSERT_TRUE(ring.PeekFooter(footer.data(), kFrame + kFooterAt));
  EXPECT_EQ(footer, FooterOf(b));
  std::vector<unsigned char> out(static_cast<std::size_t>(kFrame));
  ASSERT_TRUE(ring.ReadFrame(out.data()));
  EXPECT_EQ(out, a);
  ASSERT_TRUE(ring.ReadFrame(out.data()));
  EXPECT_EQ(out, b);
}

TEST(CircularBufferFrameTest, SkipAndPeekRefuseWhatIsNotStored) {
  FrameRing ring(2 * kFrame);
  const std::vector<unsigned char> partial(static_cast<std::size_t>(kFrame - 1), 1);
  ASSERT_TRUE(ring.Write(partial.data(), static_cast<int>(partial.size())));
  EXPECT_FALSE(ring.SkipFrame()) << "less than a frame is stored";
  EXPECT_EQ(ring.Count(), kFrame - 1);
  // Without this the frame would lie behind the 16,383 partial bytes, and the positions below
  // would no longer be relative to its start.
  ring.Clear();
  const std::vector<unsigned char> a = TaggedFrame(9);
  ASSERT_TRUE(ring.WriteFrame(a.data()));
  std::vector<unsigned char> footer(FrameRing::kFrameFooterBytes, 0xCD);
  const std::vector<unsigned char> untouched = footer;
  // Position -1 lies before the oldest byte, kFooterAt + 1 needs one byte beyond the 16,384
  // stored, and kFrame starts behind the newest.
  for (const std::int64_t position : {std::int64_t{-1}, std::int64_t{kFooterAt + 1}, std::int64_t{kFrame}}) {
    EXPECT_FALSE(ring.PeekFooter(footer.data(), position)) << "position " << position;
    EXPECT_EQ(footer, untouched);
  }
  ASSERT_TRUE(ring.SkipFrame());
  EXPECT_EQ(ring.Count(), 0);
  EXPECT_FALSE(ring.SkipFrame());
}

TEST(GnssCircularBufferTest, PeekOldestLeavesTheElementStored) {
  GnssCircularBuffer<int> ring(3);
  int out = -7;
  EXPECT_FALSE(ring.PeekOldest(out));
  EXPECT_EQ(out, -7);
  // Five pushes into 3 usable slots leave 3, 4 and 5.
  for (int i = 1; i <= 5; ++i) {
    ring.Push(i);
  }
  ASSERT_TRUE(ring.PeekOldest(out));
  EXPECT_EQ(out, 3);
  EXPECT_EQ(ring.Count(), 3);
  ring.Skip(1);
  ASSERT_TRUE(ring.PeekOldest(out));
  EXPECT_EQ(out, 4);
}

TEST(GnssCircularBufferTest, PeekOldestOfASingleSlotRingIsRefused) {
  GnssCircularBuffer<int> ring(0);  // 1 slot: always empty
  // With no usable slot the value cannot be kept, so the count stays 0.
  ring.Push(5);
  int out = -7;
  EXPECT_FALSE(ring.PeekOldest(out));
  EXPECT_EQ(out, -7);
  EXPECT_EQ(ring.Count(), 0);
}

}  // namespace
