// Flash pages, sub-sector erase, multi-page reads and calibration-configuration blocks.
#include "platform/instrument/tests/InstrumentTestBench.h"

#include "platform/instrument/InstrumentCrc.h"
#include "platform/instrument/ProductInfoRecord.h"

namespace VYX_API {
namespace {

// Drives the flash, calibration-block and CRC code with known 256-byte patterns, mostly over the
// command channel. Pages travel as 128 words, low byte first, behind five header words, and the
// helpers here convert between both forms. Page and block commands answer status 3 outside flash
// mode, so most tests send command 11 with argument 1 first. Erased flash reads 0xFF, which is how
// the tests recognise a page that was never written.
std::vector<std::uint8_t> Pattern(std::uint8_t seed) {
  std::vector<std::uint8_t> page(256);
  for (int i = 0; i < 256; ++i) page[i] = static_cast<std::uint8_t>(seed + 7 * i);
  return page;
}

// Packs byte pairs low byte first: 0x01, 0x02 become 0x0201. An odd last byte is dropped, so
// callers pass an even count.
std::vector<std::uint16_t> WordsFromBytes(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint16_t> w;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    w.push_back(static_cast<std::uint16_t>(bytes[i] | (bytes[i + 1] << 8)));
  }
  return w;
}

// The reverse of WordsFromBytes for count words from index first. The indexes are not checked, so
// w must hold at least first + count words; page replies are read with 5 and 128.
std::vector<std::uint8_t> Bytes(const std::vector<std::uint16_t>& w, std::size_t first, std::size_t count) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = first; i < first + count; ++i) {
    out.push_back(static_cast<std::uint8_t>(w[i] & 0xFF));
    out.push_back(static_cast<std::uint8_t>(w[i] >> 8));
  }
  return out;
}

// Sends byte count, CRC, page number and then the 128 data words. data must hold 256 bytes, as the
// CRC is taken over that many. A non-zero crcOffset spoils the CRC on purpose, to test the
// refusal.
Reply WritePage(InstrumentTestBench& bench, std::uint16_t command, std::uint16_t page,
                const std::vector<std::uint8_t>& data, int crcOffset = 0) {
  std::vector<std::uint16_t> args = {256, static_cast<std::uint16_t>(TablePageCrc(data.data(), 256) + crcOffset), page};
  const auto w = WordsFromBytes(data);
  args.insert(args.end(), w.begin(), w.end());
  return bench.Send(command, args);
}

TEST(Flash, PageAndBlockCommandsNeedFlashMode) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  EXPECT_EQ(bench.Send(7, {0}).Status(), 3);
  EXPECT_EQ(bench.Send(17, {0}).Status(), 3);
  EXPECT_EQ(bench.Send(11, {1}).Status(), 0);
  EXPECT_EQ(bench.Send(7, {0}).Status(), 0);
  EXPECT_EQ(bench.Send(11, {0}).Status(), 0);
  EXPECT_EQ(bench.Send(10, {0, 0}).Status(), 3);
  // Flash mode is still off here; only the demand for it is lifted, so the same read now succeeds.
  bench.Firmware().SetRequireFlashMode(false);
  EXPECT_EQ(bench.Send(7, {0}).Status(), 0);
}

TEST(Flash, PageWriteChecksTheCrcAndReadsBack) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  bench.Send(11, {1});
  const auto data = Pattern(3);
  EXPECT_EQ(WritePage(bench, 6, 4100, data, 1).Status(), 4) << "wrong CRC refused";
  Reply r = bench.Send(7, {4100});
  EXPECT_EQ(Bytes(r.w, 5, 128), std::vector<std::uint8_t>(256, 0xFF)) << "nothing stored";

  EXPECT_EQ(WritePage(bench, 6, 4100, data).Status(), 0);
  r = bench.Send(7, {4100});
  ASSERT_EQ(r.Status(), 0);
  // 134 words: five of header, 128 of data and one more after them.
  EXPECT_EQ(r.w[1], 2 * 134);
  EXPECT_EQ(Bytes(r.w, 5, 128), data);
  // Programming again without an erase can only clear bits.
  const auto other = Pattern(90);
  // The command reports success although the page ends up as the AND of both patterns, so the
  // status alone does not prove that the data was stored as sent.
  EXPECT_EQ(WritePage(bench, 6, 4100, other).Status(), 0);
  r = bench.Send(7, {4100});
  std::vector<std::uint8_t> anded(256);
  for (int i = 0; i < 256; ++i) anded[i] = data[i] & other[i];
  EXPECT_EQ(Bytes(r.w, 5, 128), anded);
}

TEST(Flash, EraseFillsWholeSubSectorsWithOnes) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  bench.Send(11, {1});
  // Fills the pages just inside and just outside both ends of sub-sector 1, so an erase that
  // reaches one page too far or too short shows up.
  for (std::uint16_t page : {15, 16, 31, 32}) WritePage(bench, 6, page, Pattern(1));
  EXPECT_EQ(bench.Send(10, {1, 1}).Status(), 0);  // pages 16..31
  auto erased = [&](std::uint16_t page) {
    return Bytes(bench.Send(7, {page}).w, 5, 128) == std::vector<std::uint8_t>(256, 0xFF);
  };
  EXPECT_FALSE(erased(15));
  EXPECT_TRUE(erased(16));
  EXPECT_TRUE(erased(31));
  EXPECT_FALSE(erased(32));
  EXPECT_EQ(bench.Send(10, {2, 1}).Status(), 5) << "first after last";
  // A sub-sector is 16 pages of 256 bytes, or 4 KiB, so 16 MiB hold 4096 of them and 4095 is the
  // last valid number.
  EXPECT_EQ(bench.Send(10, {0, 4096}).Status(), 5) << "beyond 16 MiB";
}

TEST(Flash, OrlinFlashIsFourMegabytes) {
  InstrumentTestBench bench("orlin:O1");
  ASSERT_TRUE(bench.Open());
  bench.Send(11, {1});
  // 4 MiB / 256 bytes = 16384 pages, so 16383 is the last one.
  EXPECT_EQ(bench.Send(7, {16383}).Status(), 0);
  EXPECT_EQ(bench.Send(7, {16384}).Status(), 5);
}

TEST(Flash, ReadPagesReturnsUpToElevenPagesWithTheByteOrderFlag) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  bench.Send(11, {1});
  // Each page gets its own seed, so pages returned in the wrong order would not match.
  for (std::uint16_t p = 0; p < 11; ++p) WritePage(bench, 6, 200 + p, Pattern(static_cast<std::uint8_t>(p)));
  Reply r = bench.Send(29, {200, 11}, 3072);
  ASSERT_EQ(r.Status(), 0);
  EXPECT_EQ(r.w[5], 0);
  // Six words before the data, 11 * 128 of data and one after: 1415 words or 2830 bytes, within
  // the 3072 passed to Send. Twelve pages would come to 3086.
  EXPECT_EQ(r.w[1], 2 * (6 + 11 * 128 + 1));
  for (std::uint16_t p = 0; p < 11; ++p) {
    EXPECT_EQ(Bytes(r.w, 6 + 128 * p, 128), Pattern(static_cast<std::uint8_t>(p))) << p;
  }
  EXPECT_EQ(bench.Send(29, {200, 12}, 3072).Status(), 5);

  bench.Firmware().SetRdPagesByteSwap(true);
  r = bench.Send(29, {200, 1}, 3072);
  EXPECT_NE(r.w[5], 0);
  auto swapped = Bytes(r.w, 6, 128);
  // With the swap on, each group of four bytes arrives reversed: 0 1 2 3 comes as 3 2 1 0.
  // Exchanging the outer and the inner pair restores it.
  for (std::size_t i = 0; i < swapped.size(); i += 4) {
    std::swap(swapped[i], swapped[i + 3]);
    std::swap(swapped[i + 1], swapped[i + 2]);
  }
  EXPECT_EQ(swapped, Pattern(0));

  InstrumentTestBench small("bexel:B1,large=0");
  ASSERT_TRUE(small.Open());
  small.Send(11, {1});
  EXPECT_EQ(small.Send(29, {0, 1}).Status(), 1) << "only with large packets";
}

TEST(Flash, MfcFlashOnlyWhenFitted) {
  InstrumentTestBench without("bexel:B1");
  ASSERT_TRUE(without.Open());
  without.Send(11, {1});
  EXPECT_EQ(without.Send(28, {0}).Status(), 1);
  InstrumentTestBench with("bexel:B1,mfc");
  ASSERT_TRUE(with.Open());
  with.Send(11, {1});
  // Sub-sector 128 starts at page 128 * 16 = 2048, the page written next.
  EXPECT_EQ(with.Send(26, {128, 128}).Status(), 0);
  EXPECT_EQ(WritePage(with, 27, 2048, Pattern(5)).Status(), 0);
  EXPECT_EQ(Bytes(with.Send(28, {2048}).w, 5, 128), Pattern(5));
  EXPECT_EQ(with.Send(28, {8192}).Status(), 5) << "2 MiB";
  // Looks at the same page number in the system flash directly, to show that command 27 wrote to
  // the other memory.
  std::vector<std::uint8_t> page(256);
  with.Firmware().SystemFlash().ReadPage(2048, page.data());
  EXPECT_EQ(page, std::vector<std::uint8_t>(256, 0xFF)) << "system flash untouched";
}

// Writes one page twice without an erase between. Where the module replaces the page, the second
// pattern must read back; otherwise only bits set in both patterns survive.
TEST(Flash, TheModulesRewriteAPageExceptTheNorFlashOf18GHzRevisionB) {
  struct Case {
    const char* description;
    bool replaces;
  } cases[] = {{"bexel:B1,mfc", true}, {"bexel:B1,mfc=18a", true}, {"bexel:B1,mfc=32b", true},
               {"cazmir:C1,mfc=18b,pcb=15", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    InstrumentTestBench bench(c.description);
    ASSERT_TRUE(bench.Open());
    bench.Send(11, {1});
    ASSERT_EQ(WritePage(bench, 27, 2304, Pattern(3)).Status(), 0);
    ASSERT_EQ(WritePage(bench, 27, 2304, Pattern(90)).Status(), 0);
    std::vector<std::uint8_t> want = Pattern(90);
    if (!c.replaces) {
      const auto first = Pattern(3);
      // Byte 0, for example, becomes 90 & 3 = 2.
      for (int i = 0; i < 256; ++i) want[i] &= first[i];
    }
    EXPECT_EQ(Bytes(bench.Send(28, {2304}).w, 5, 128), want);
  }
}

TEST(CalibrationBlocks, HeaderDataAndErase) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  bench.Send(11, {1});
  EXPECT_EQ(bench.Send(17, {5}).Status(), 6) << "absent block";
  // The arguments are block, CRC, then the size as two words, low word first: 0x0102 and 0x0003
  // make 0x00030102.
  EXPECT_EQ(bench.Send(16, {5, 0xBEEF, 0x0102, 0x0003}).Status(), 0);
  Reply r = bench.Send(17, {5});
  ASSERT_EQ(r.Status(), 0);
  EXPECT_EQ(r.w[5], 0xBEEF);
  EXPECT_EQ(r.w[6] | (r.w[7] << 16), 0x00030102);
  std::vector<std::uint16_t> args = {5, 2};
  const auto data = WordsFromBytes(Pattern(9));
  args.insert(args.end(), data.begin(), data.end());
  EXPECT_EQ(bench.Send(18, args).Status(), 0);
  r = bench.Send(19, {5, 2});
  EXPECT_EQ(r.w[1], 2 * 134);
  EXPECT_EQ(Bytes(r.w, 5, 128), Pattern(9));
  // Page 1 of the same block was not written and must still read as erased.
  EXPECT_EQ(Bytes(bench.Send(19, {5, 1}).w, 5, 128), std::vector<std::uint8_t>(256, 0xFF));
  EXPECT_EQ(bench.Send(20, {5}).Status(), 0);
  EXPECT_EQ(bench.Send(17, {5}).Status(), 6);
  EXPECT_EQ(Bytes(bench.Send(19, {5, 2}).w, 5, 128), std::vector<std::uint8_t>(256, 0xFF));
  EXPECT_EQ(bench.Send(17, {20}).Status(), 5) << "blocks 0..19 only";
}

TEST(CalibrationBlocks, BlockZeroHoldsTheProductInformationRecord) {
  InstrumentTestBench bench("cazmir:C77,model=VYXC03A,board=PCB9,options=TG");
  ASSERT_TRUE(bench.Open());
  bench.Send(11, {1});
  const Reply header = bench.Send(17, {0});
  ASSERT_EQ(header.Status(), 0);
  const std::uint32_t size = header.w[6] | (header.w[7] << 16);
  ASSERT_EQ(size, 1024u);
  std::vector<std::uint8_t> record;
  // The 1024 bytes are fetched as four pages of 256.
  for (std::uint16_t p = 0; p < 4; ++p) {
    const auto page = Bytes(bench.Send(19, {0, p}).w, 5, 128);
    record.insert(record.end(), page.begin(), page.end());
  }
  EXPECT_EQ(ReferenceArc(record.data(), size), header.w[5]);
  // Each field fills a 256-byte slot. The string is built up to the first zero byte, so this
  // relies on every field keeping its terminator.
  auto field = [&](int f) { return std::string(reinterpret_cast<const char*>(&record[256 * f])); };
  EXPECT_EQ(field(0), "VYXC03A");
  EXPECT_EQ(field(1), "C77");
  EXPECT_EQ(field(2), "PCB9");
  EXPECT_EQ(field(3), "TG");
  EXPECT_EQ(record[255], 0);
}

TEST(CalibrationBlocks, EmptyModelLeavesBlockZeroAbsent) {
  InstrumentTestBench bench("bexel:B1,model=");
  ASSERT_TRUE(bench.Open());
  bench.Send(11, {1});
  EXPECT_EQ(bench.Send(17, {0}).Status(), 6);
}

TEST(InstrumentCrc, KnownAnswersAndTableAgreement) {
  const std::uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(InstrumentCrc::Arc(check, 9), 0xBB3D);  // CRC-16/ARC check value
  EXPECT_EQ(ReferenceArc(check, 9), 0xBB3D);
  for (std::uint8_t seed : {0, 1, 77, 255}) {
    const auto page = Pattern(seed);
    EXPECT_EQ(InstrumentCrc::Page(page.data(), 256), TablePageCrc(page.data(), 256));
  }
  // A lone 1 bit gives the low part of the polynomial itself: bits 7, 6, 4 and 3 add up to 0xD8.
  const std::uint8_t one = 0x01;
  EXPECT_EQ(InstrumentCrc::Page(&one, 1), 0x00D8) << "x^16 mod (x^16 + x^7 + x^6 + x^4 + x^3)";
}

TEST(ProductInfoRecord, FieldsAreCutToKeepTheirTerminator) {
  // The 300 characters are cut to 255, so the last byte of the slot stays zero. The empty third
  // field still takes its slot, which keeps the fourth at 768.
  const auto record = ProductInfoRecord::Build(std::string(300, 'M'), "S", "", "O");
  ASSERT_EQ(record.size(), 1024u);
  EXPECT_EQ(record[254], 'M');
  EXPECT_EQ(record[255], 0);
  EXPECT_EQ(record[256], 'S');
  EXPECT_EQ(record[512], 0);
  EXPECT_EQ(record[768], 'O');
}

}  // namespace
}  // namespace VYX_API
