// Pre-load images: a formatted flash file system and the Strongbox region, checked against
// zlib's CRC-32 and read back over the command channel.
#include <zlib.h>

#include "platform/instrument/FlashImageBuilder.h"
#include "platform/instrument/tests/InstrumentTestBench.h"

namespace VYX_API {
namespace {

// Builds flash images with FlashImageBuilder, puts them into the emulated system flash and reads
// the pages back with command 7 to compare fields at fixed byte offsets. Numbers are stored low
// byte first, and zlib's CRC-32 serves as the independent reference for the stored checksums. The
// Strongbox test also runs the builder's own readers on the same flash and then damages a byte to
// see them refuse it. Flash mode has to be on before a page is read over the channel.
std::uint64_t Le64(const std::uint8_t* p) { return Le32(p) | (std::uint64_t{Le32(p + 4)} << 32); }
std::uint32_t ZlibCrc(const std::uint8_t* p, std::size_t n) {
  return static_cast<std::uint32_t>(crc32(0L, p, static_cast<uInt>(n)));
}

// Words 5 to 132 of the reply are the page's 128 data words; each is split low byte first into 256
// bytes.
std::vector<std::uint8_t> ReadPageOverUsb(InstrumentTestBench& bench, std::uint16_t page) {
  const Reply r = bench.Send(7, {page});
  EXPECT_EQ(r.Status(), 0);
  std::vector<std::uint8_t> out;
  for (std::size_t i = 5; i < 133; ++i) {
    out.push_back(static_cast<std::uint8_t>(r.w[i]));
    out.push_back(static_cast<std::uint8_t>(r.w[i] >> 8));
  }
  return out;
}

TEST(FlashImage, FormattedFileSystemAt1600KiB) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  FlashImageBuilder::Directory dir;
  dir.generation = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  dir.createdUs = FlashImageBuilder::UNIX_EPOCH_US + 1000;
  dir.committedUs = dir.createdUs + 5;
  dir.commits = 3;
  // 700 bytes need three pages of 256, so the second file starts at data page 3 and page 4 is the
  // next free one.
  std::vector<std::uint8_t> big(700, 0x5A);
  const auto image = FlashImageBuilder::FileSystem(
      960, {{"CalTable.bin", big, dir.createdUs}, {"b", {1, 2, 3}, dir.createdUs + 1}}, dir);
  ASSERT_EQ(image.size(), 960u * 1024u);
  ASSERT_TRUE(bench.Firmware().SystemFlash().Load(1600 * 1024, image));
  bench.Send(11, {1});
  const std::uint16_t first = 1600 * 4;  // KiB / 4 sub-sectors x 16 pages
  const auto h = ReadPageOverUsb(bench, first);
  EXPECT_EQ(Le32(&h[4]), 0xDADADADAu);
  // The header's CRC sits in its first four bytes and covers the other 252.
  EXPECT_EQ(Le32(&h[0]), ZlibCrc(&h[4], 252));
  EXPECT_EQ(h[8], 1);
  EXPECT_EQ(h[23], 16);
  EXPECT_EQ(Le32(&h[24]), 256u);
  EXPECT_EQ(Le64(&h[40]), dir.createdUs);
  EXPECT_EQ(Le32(&h[60]), 4u) << "next free data page: 3 + 1 pages used";
  EXPECT_EQ(Le32(&h[64]), 0u);
  EXPECT_EQ(Le32(&h[68]), 4u);
  EXPECT_EQ(Le32(&h[72]), 32u);
  EXPECT_EQ(Le32(&h[76]), 8192u);
  // 960 KiB are 3840 pages; less the 32 before the data area, 3808 are left for files.
  EXPECT_EQ(Le32(&h[80]), 3808u);
  EXPECT_EQ(Le32(&h[88]), 2u);
  // Two table entries of 56 bytes each.
  EXPECT_EQ(Le32(&h[96]), 112u);
  EXPECT_EQ(Le64(&h[104]), 703u);
  EXPECT_EQ(Le32(&h[112]), 3u);
  EXPECT_EQ(Le32(&h[120]), 4096u);
  EXPECT_EQ(h[36], 0xFF) << "bytes not listed are 0xFF";
  const auto t = ReadPageOverUsb(bench, first + 1);
  // The table's CRC covers only the 112 bytes in use, not the 0xFF padding behind them.
  EXPECT_EQ(Le32(&h[100]), ZlibCrc(t.data(), 112));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&t[24])), "CalTable.bin");
  EXPECT_EQ(Le32(&t[8]), 0u);
  EXPECT_EQ(Le32(&t[12]), 700u);
  EXPECT_EQ(Le32(&t[16]), ZlibCrc(big.data(), big.size()));
  EXPECT_EQ(Le32(&t[56 + 8]), 3u) << "second file after the three pages of the first";
  EXPECT_EQ(t[112], 0xFF) << "table padded with 0xFF";
  // The data area starts 32 pages in. The third page of the first file holds its bytes 512 to 699,
  // so index 187 is the last data byte and 188 is padding.
  const auto d = ReadPageOverUsb(bench, first + 32 + 2);
  EXPECT_EQ(d[700 - 512 - 1], 0x5A);
  EXPECT_EQ(d[700 - 512], 0xFF);
  EXPECT_EQ(ReadPageOverUsb(bench, first + 32 + 3)[0], 1);
}

TEST(FlashImage, FileSystemRefusesWhatDoesNotFit) {
  FlashImageBuilder::Directory dir;
  // The name starts at byte 24 of a 56-byte entry, which leaves 32 bytes; 32 characters would
  // leave no room for a terminator.
  EXPECT_TRUE(FlashImageBuilder::FileSystem(960, {{std::string(32, 'n'), {1}, 0}}, dir).empty());
  EXPECT_TRUE(FlashImageBuilder::FileSystem(130, {}, dir).empty()) << "not a multiple of 4 KiB";
  // 12 KiB are 48 pages, 16 of them for data. That is 4096 bytes, one fewer than this file has.
  EXPECT_TRUE(FlashImageBuilder::FileSystem(
                  12, {{"x", std::vector<std::uint8_t>(4 * 1024 + 1), 0}}, dir).empty());
  // 69 entries of 56 bytes need 3864 bytes, more than the 3840 that follow the header page in its
  // 4 KiB sub-sector.
  std::vector<FlashImageBuilder::File> many(69, {"f", {1}, 0});
  EXPECT_TRUE(FlashImageBuilder::FileSystem(960, many, dir).empty());
}

TEST(FlashImage, StrongboxRegionAtTheTopOfTheSystemFlash) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  FlashMemory& flash = bench.Firmware().SystemFlash();
  // 65536 pages less 1024, so the region is the last 256 KiB of the 16 MiB flash.
  EXPECT_EQ(FlashImageBuilder::StrongboxFirstPage(flash), 64512u);
  std::vector<std::uint8_t> blob(300);
  for (std::size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<std::uint8_t>(i);
  ASSERT_TRUE(FlashImageBuilder::StrongboxBlob(flash, 1, blob, 7, FlashImageBuilder::UNIX_EPOCH_US));
  ASSERT_TRUE(FlashImageBuilder::StrongboxTimeStamp(flash, 0, {{1, 0x1122334455667788ull}, {2, 9}}));
  // 65280 bytes fill 255 pages exactly; one byte more is refused.
  EXPECT_FALSE(FlashImageBuilder::StrongboxBlob(flash, 0, std::vector<std::uint8_t>(65281), 1, 0));
  bench.Send(11, {1});
  const auto h = ReadPageOverUsb(bench, 64512 + 768);
  EXPECT_EQ(Le32(&h[0]), 7u);
  EXPECT_EQ(Le32(&h[8]), 300u);
  EXPECT_EQ(Le32(&h[12]), ZlibCrc(blob.data(), blob.size()));
  EXPECT_EQ(Le32(&h[16]), 2u);
  EXPECT_EQ(Le32(&h[20]), 1u);
  EXPECT_EQ(Le32(&h[24]), 0x5342F238u);
  EXPECT_EQ(Le32(&h[32]), 64512u + 768u);
  EXPECT_EQ(Le32(&h[36]), (64512u + 768u) / 16u);
  EXPECT_EQ(Le64(&h[40]), FlashImageBuilder::UNIX_EPOCH_US);
  // Unlike the file system header, this one keeps its CRC in the last four bytes.
  EXPECT_EQ(Le32(&h[252]), ZlibCrc(h.data(), 252));
  // The data follows the header page. 300 bytes are one full page and 44 bytes, so index 43 of the
  // second page is the last one written.
  const auto data = ReadPageOverUsb(bench, 64512 + 768 + 2);
  EXPECT_EQ(data[43], 299 & 0xFF);
  EXPECT_EQ(data[44], 0xFF);
  const auto ts = ReadPageOverUsb(bench, 64512);
  EXPECT_EQ(ts[0], 't');
  EXPECT_EQ(ts[1], 0xEA);
  EXPECT_EQ(ts[2], 0xEA);
  EXPECT_EQ(ts[3], 0xFF);
  EXPECT_EQ(Le64(&ts[20]), 0x1122334455667788ull);
  // A time-stamp slot is 16 bytes: four of number, eight of value and a CRC over those twelve. Two
  // slots are used, so the one at byte 48 is still erased.
  EXPECT_EQ(Le32(&ts[28]), ZlibCrc(&ts[16], 12));
  EXPECT_EQ(Le32(&ts[48]), 0xFFFFFFFFu) << "free slot";

  // Read back as written; a damaged header or data byte makes the copy unreadable.
  std::vector<std::uint8_t> back;
  std::uint32_t counter = 0;
  ASSERT_TRUE(FlashImageBuilder::ReadStrongboxBlob(flash, 1, back, counter));
  EXPECT_EQ(back, blob);
  EXPECT_EQ(counter, 7u);
  EXPECT_FALSE(FlashImageBuilder::ReadStrongboxBlob(flash, 0, back, counter)) << "erased copy";
  EXPECT_EQ((FlashImageBuilder::ReadStrongboxTimeStamps(flash, 0)),
            (std::vector<std::pair<std::uint32_t, std::uint64_t>>{{1, 0x1122334455667788ull}, {2, 9}}));
  std::uint8_t page[256];
  ASSERT_TRUE(flash.ReadPage(64512 + 768 + 1, page));
  // Programming can only clear bits, so going from 5 to 0 takes effect without an erase.
  page[5] = 0;  // was 5
  ASSERT_TRUE(flash.ProgramPage(64512 + 768 + 1, page));
  EXPECT_FALSE(FlashImageBuilder::ReadStrongboxBlob(flash, 1, back, counter)) << "data CRC";
}

}  // namespace
}  // namespace VYX_API
