// The client's strongbox through the C interface on the emulated instrument,
// its flash read back with the emulator's own parser of the format: copies
// alternating with their counters, empty and full blobs, the read buffer's
// size, a damaged newest copy, blobs the emulator wrote, time-stamp slots
// wrapping, the erase sizes of the two families, the placement, and the
// answers without an instrument.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

#include "api/flash/Strongbox.h"
#include "api/tests/ManagerTestBench.h"
#include "platform/instrument/FlashImageBuilder.h"

namespace VYX_API::test {
namespace {

// Matched against the third word of a sent packet to pick out the erase commands. The two words
// after it give the first and the last sub-sector, both inclusive.
constexpr std::uint16_t kErSect = 10;

// The i >> 8 term keeps pages distinguishable: 7 * i alone repeats every 256 bytes, so swapped
// pages would compare equal. With seed 1, byte 0 is 1 and byte 256 is 1 + 1792 + 1, stored as 2.
std::vector<std::uint8_t> StrongboxBytes(std::size_t n, std::uint8_t seed) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(seed + 7 * i + (i >> 8));
  return v;
}

class StrongboxBench : public ::testing::Test {
 protected:
  // The description picks the emulated instrument. The default argument lets TEST_F create the
  // fixture directly, while a derived fixture passes another family.
  explicit StrongboxBench(const char* description = "bexel:B0000001") : bench(description) {}
  void SetUp() override { ASSERT_EQ(DEVICE_Connect(0), 0); }
  FlashMemory& Flash() { return bench.Firmware().SystemFlash(); }
  // The emulator's reading of blob copy (0 or 1): counter and contents, counter 0 when invalid.
  std::pair<std::uint32_t, std::vector<std::uint8_t>> Stored(int copy) {
    std::vector<std::uint8_t> blob;
    std::uint32_t counter = 0;
    if (!FlashImageBuilder::ReadStrongboxBlob(Flash(), copy, blob, counter)) return {0, {}};
    return {counter, blob};
  }
  // The size goes in as the buffer's capacity and comes back as the blob's length, to which the
  // buffer is then cut. The 0xAA filling makes bytes the read did not write stand out from zeros.
  std::vector<std::uint8_t> Read() {
    std::vector<std::uint8_t> buffer(Strongbox::kMaxBlobBytes, 0xAA);
    std::uint32_t size = static_cast<std::uint32_t>(buffer.size());
    EXPECT_EQ(ReadStrongbox(buffer.data(), &size), 0);
    buffer.resize(size);
    return buffer;
  }
  // The sub-sectors erased by the erase commands sent from packet `from` on.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> Erases(std::size_t from) {
    std::vector<std::pair<std::uint16_t, std::uint16_t>> out;
    for (std::size_t i = from; i < bench.Wire().Count(); ++i) {
      const auto w = bench.Wire().Words(i);
      // The length check comes first because shorter packets have no words 3 and 4 to read.
      if (w.size() > 4 && w[2] == kErSect) out.emplace_back(w[3], w[4]);
    }
    return out;
  }

  ManagerTestBench bench;
};

TEST_F(StrongboxBench, UpdatesAlternateBetweenTheCopiesWithRisingCounters) {
  const std::vector<std::uint8_t> blobs[] = {StrongboxBytes(100, 1), StrongboxBytes(3000, 2), StrongboxBytes(17, 3)};
  // A blank strongbox starts with copy 0, so the third update returns there. Its 17 bytes replace
  // 100, which shows that the length follows the newest blob.
  const int copies[] = {0, 1, 0};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(UpdateStrongbox(blobs[i].data(), static_cast<int>(blobs[i].size())), 0);
    const auto [counter, data] = Stored(copies[i]);
    EXPECT_EQ(counter, static_cast<std::uint32_t>(i + 1)) << "the emulator accepts our copy";
    EXPECT_EQ(data, blobs[i]);
    EXPECT_EQ(Read(), blobs[i]);
  }
  EXPECT_EQ(Stored(1).first, 2u) << "the previous value stays in the other copy";
}

TEST_F(StrongboxBench, EmptyAndFullBlobs) {
  std::size_t from = bench.Wire().Count();
  // A null pointer is accepted with length 0. Sub-sector 4064 is the strongbox's first, 4032, plus
  // 512 pages at 16 pages each.
  ASSERT_EQ(UpdateStrongbox(nullptr, 0), 0);
  EXPECT_EQ(Erases(from), (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{4064, 4064}})) << "one sub-sector";
  EXPECT_EQ(Stored(0).first, 1u);
  EXPECT_TRUE(Stored(0).second.empty());
  EXPECT_TRUE(Read().empty());

  // 65,280 bytes are 255 pages of 256. With the page ahead of the data they fill the copy's 256
  // pages, sub-sectors 4080 to 4095, so one byte more cannot fit.
  const std::vector<std::uint8_t> full = StrongboxBytes(65280, 9);
  from = bench.Wire().Count();
  ASSERT_EQ(UpdateStrongbox(full.data(), 65280), 0);
  EXPECT_EQ(Erases(from), (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{4080, 4095}})) << "16 sub-sectors";
  EXPECT_EQ(Stored(1).second, full);
  EXPECT_EQ(Read(), full);
  EXPECT_EQ(UpdateStrongbox(full.data(), 65281), 302);
  EXPECT_EQ(UpdateStrongbox(full.data(), -1), 302);

  std::vector<std::uint8_t> small(65279);
  std::uint32_t size = 65279;
  EXPECT_EQ(ReadStrongbox(small.data(), &size), 302) << "the buffer must hold the largest blob";
  EXPECT_EQ(ReadStrongbox(nullptr, &size), 302);
}

TEST_F(StrongboxBench, ADamagedNewestCopyGivesTheOlderOne) {
  const std::vector<std::uint8_t> older = StrongboxBytes(500, 4), newer = StrongboxBytes(500, 5);
  ASSERT_EQ(UpdateStrongbox(older.data(), 500), 0);
  ASSERT_EQ(UpdateStrongbox(newer.data(), 500), 0);
  // Clear a bit in copy 2's first data page (flash programming can only clear bits).
  const std::size_t page = FlashImageBuilder::StrongboxFirstPage(Flash()) + 768 + 1;
  std::uint8_t bytes[256];
  ASSERT_TRUE(Flash().ReadPage(page, bytes));
  // A zero byte has no bit left to clear, so programming it again would damage nothing.
  ASSERT_NE(bytes[10], 0);
  bytes[10] = static_cast<std::uint8_t>(bytes[10] & (bytes[10] - 1));  // its lowest set bit cleared
  ASSERT_TRUE(Flash().ProgramPage(page, bytes));
  EXPECT_EQ(Read(), older);
  // Both damaged: no good copy is an error, not an empty blob.
  const std::size_t page1 = FlashImageBuilder::StrongboxFirstPage(Flash()) + 512 + 1;
  ASSERT_TRUE(Flash().ReadPage(page1, bytes));
  bytes[3] = 0;
  bytes[4] = 0;
  ASSERT_TRUE(Flash().ProgramPage(page1, bytes));
  std::vector<std::uint8_t> buffer(65280);
  std::uint32_t size = 65280;
  EXPECT_EQ(ReadStrongbox(buffer.data(), &size), 9999);
  // Clearing works with both copies damaged and turns the read error back into a successful empty
  // read.
  ASSERT_EQ(ClearStrongbox(), 0);
  EXPECT_TRUE(Read().empty());
}

TEST_F(StrongboxBench, ABlobTheInstrumentHoldsIsReadBackByteForByte) {
  const std::vector<std::uint8_t> theirs = StrongboxBytes(4321, 6);
  // Counter 41 is put straight into the flash, so the 42 expected below can only come from reading
  // the stored counter, not from counting updates in the client.
  ASSERT_TRUE(FlashImageBuilder::StrongboxBlob(Flash(), 1, theirs, 41, 0));
  EXPECT_EQ(Read(), theirs);
  const std::vector<std::uint8_t> ours = StrongboxBytes(77, 8);
  ASSERT_EQ(UpdateStrongbox(ours.data(), 77), 0);
  EXPECT_EQ(Stored(0).first, 42u) << "written into the other copy with the next counter";
  EXPECT_EQ(Stored(0).second, ours);
}

TEST_F(StrongboxBench, TimeStampsAlternateAndEachCopyWrapsAfterFifteenSlots) {
  // Starts at a nonzero value so that the 0 expected below must have been written by the call.
  std::uint64_t value = 1;
  ASSERT_EQ(ReadStrongboxTimestamp(&value), 0);
  EXPECT_EQ(value, 0u) << "an erased strongbox";
  for (std::uint32_t n = 1; n <= 32; ++n) {
    SCOPED_TRACE(n);
    ASSERT_EQ(UpdateStrongboxTimestamp(1000 + n), 0);
    const int copy = n % 2 == 1 ? 0 : 1;
    const auto slots = FlashImageBuilder::ReadStrongboxTimeStamps(Flash(), copy);
    // Odd updates go to copy 0, even ones to copy 1. Update 29 fills slot 15 of copy 0 and update
    // 30 slot 15 of copy 1; update 31 finds copy 0 full and leaves it with one slot.
    const std::size_t expected = n <= 30 ? (n + 1) / 2 : 1;  // the 31st and 32nd start their copy again
    ASSERT_EQ(slots.size(), expected);
    EXPECT_EQ(slots.back(), std::make_pair(n, std::uint64_t{1000 + n}));
    ASSERT_EQ(ReadStrongboxTimestamp(&value), 0);
    EXPECT_EQ(value, 1000 + n);
  }
  EXPECT_EQ(ReadStrongboxTimestamp(nullptr), 302);
}

TEST_F(StrongboxBench, AFiveSubSectorBlobErasesSixteenOnTheBexelFamily) {
  // 17,000 bytes take 67 pages, 68 with the page ahead of the data, which is just over four
  // sub-sectors of 16 pages.
  const std::vector<std::uint8_t> blob = StrongboxBytes(17000, 3);
  const std::size_t from = bench.Wire().Count();
  ASSERT_EQ(UpdateStrongbox(blob.data(), 17000), 0);
  const auto erases = Erases(from);
  ASSERT_EQ(erases.size(), 1u);
  EXPECT_EQ(erases[0].second - erases[0].first + 1, 16);
}

class OrlinStrongbox : public StrongboxBench {
 protected:
  OrlinStrongbox() : StrongboxBench("orlin:O0000001") {}
};

TEST_F(OrlinStrongbox, AFiveSubSectorBlobErasesFive) {
  const std::vector<std::uint8_t> blob = StrongboxBytes(17000, 3);
  const std::size_t from = bench.Wire().Count();
  ASSERT_EQ(UpdateStrongbox(blob.data(), 17000), 0);
  const auto erases = Erases(from);
  ASSERT_EQ(erases.size(), 1u);
  // The strongbox of this smaller flash starts at sub-sector 960, and copy 0 lies 32 further on.
  // Five sub-sectors from 992 end at 996.
  EXPECT_EQ(erases[0], std::make_pair(std::uint16_t{992}, std::uint16_t{996}));
  EXPECT_EQ(Stored(0).second, blob);
  EXPECT_EQ(Read(), blob);
}

TEST(StrongboxPlacement, TheTopQuarterMegabyteOfTheFlash) {
  const struct {
    std::uint32_t mib, subSector, page;
  } cases[] = {{16, 4032, 64512}, {4, 960, 15360}};
  for (const auto& c : cases) {
    // The placement depends on the flash size alone, so null suffices for the other two arguments.
    Strongbox box(nullptr, nullptr, c.mib);
    EXPECT_EQ(box.FirstSubSector(0), c.subSector);
    EXPECT_EQ(box.FirstPage(0), c.page);
    EXPECT_EQ(box.FirstSubSector(3), c.subSector + 48);
    EXPECT_EQ(box.FirstPage(2), c.page + 512);
  }
}

TEST(StrongboxExports, NeedAConnectedInstrument) {
  ManagerTestBench bench;
  std::uint8_t buffer[16] = {};
  std::uint64_t value = 0;
  std::uint32_t size = 16;
  EXPECT_EQ(UpdateStrongbox(buffer, 16), 101);
  EXPECT_EQ(UpdateStrongboxTimestamp(5), 101);
  EXPECT_EQ(ReadStrongboxTimestamp(&value), 101);
  EXPECT_EQ(ClearStrongbox(), 101);
  // Size 16 is below the required capacity, yet the answer is 101: the connection is checked
  // before the buffer.
  EXPECT_EQ(ReadStrongbox(buffer, &size), 101);

  ASSERT_EQ(SetSimMode(), 0);
  std::vector<std::uint8_t> big(65280);
  // Restored to the full capacity so that the buffer's size cannot be the reason for the answer in
  // simulation.
  size = 65280;
  EXPECT_EQ(UpdateStrongbox(buffer, 16), 9901);
  EXPECT_EQ(UpdateStrongboxTimestamp(5), 9901);
  EXPECT_EQ(ReadStrongboxTimestamp(&value), 9901);
  EXPECT_EQ(ClearStrongbox(), 9901);
  EXPECT_EQ(ReadStrongbox(big.data(), &size), 9901);
  DEVICE_Disconnect();
}

}  // namespace
}  // namespace VYX_API::test
