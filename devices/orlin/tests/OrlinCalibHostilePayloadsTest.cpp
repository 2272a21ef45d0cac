// Payloads that the Orlin tables of blocks 1 to 8 must refuse with 3307
// without reading beyond them (each parsed from a heap buffer of exactly its
// size, so the address sanitizer sees any such read): every truncation of
// the golden blocks, offsets and counts that point past the end, counts whose
// byte size overflows 32 and 64 bits, negative ones, and an empty file.
// Each table holds its golden data before and must hold it after.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devices/orlin/calibration/IFChanRespCalibConstant.h"
#include "devices/orlin/calibration/IFChanRespNormCalibConstant.h"
#include "devices/orlin/calibration/LFPathGainCalibConstant.h"
#include "devices/orlin/calibration/RFPathGainCalibConstant.h"
#include "devices/orlin/calibration/RFPathGainNormCalibConstant.h"
#include "devices/orlin/calibration/RFPathIFVGACalibConstant.h"
#include "devices/orlin/calibration/RFPathRFAttenCalibConstant.h"
#include "devices/orlin/calibration/RefOscCalibConstant.h"
#include "devices/orlin/tests/OrlinCalibBench.h"
#include "devices/orlin/tests/OrlinCalibGolden.h"

namespace {

using VYXOrlin_API::CalibConstantBase;
using VYXOrlin_API::IFChanRespCalibConstant;
using VYXOrlin_API::IFChanRespNormCalibConstant;
using VYXOrlin_API::LFPathGainCalibConstant;
using VYXOrlin_API::RFPathGainCalibConstant;
using VYXOrlin_API::RFPathGainNormCalibConstant;
using VYXOrlin_API::RFPathIFVGACalibConstant;
using VYXOrlin_API::RFPathRFAttenCalibConstant;
using VYXOrlin_API::RefOscCalibConstant;
using VYXOrlin_API::test::CalibBytes;
using VYXOrlin_API::test::DeserializeExact;
using VYXOrlin_API::test::OrlinCalibBench;
using VYXOrlin_API::test::OrlinCalibFolderTest;
using VYXOrlin_API::test::SerializedBytes;
using VYXOrlin_API::test::WithWord;
using VYXOrlin_API::test::kGoldenIFChanResp;
using VYXOrlin_API::test::kGoldenIFChanRespNorm;
using VYXOrlin_API::test::kGoldenGainNorm;
using VYXOrlin_API::test::kGoldenIFVGA;
using VYXOrlin_API::test::kGoldenLFPathGain;
using VYXOrlin_API::test::kGoldenRFAtten;
using VYXOrlin_API::test::kGoldenRFPathGain;
using VYXOrlin_API::test::kGoldenRefOscV0;
using VYXOrlin_API::test::kGoldenRefOscV1;

// One input that must be refused: what names it in the failure trace, and bytes is the complete
// payload handed to the parser, not a patch to apply.
struct HostilePayload {
  std::string what;
  CalibBytes bytes;
};

// Every shorter prefix of golden.
void AddTruncations(std::vector<HostilePayload>& out, const CalibBytes& golden, const char* name) {
  // Starts at 0, so the empty payload is covered, and stops one short of the full size, because
  // the complete block is valid and would be accepted. A 124 byte block gives 124 entries, of 0 to
  // 123 bytes.
  for (std::size_t n = 0; n < golden.size(); ++n) {
    out.push_back({std::string(name) + " cut to " + std::to_string(n) + " bytes",
                   CalibBytes(golden.begin(), golden.begin() + static_cast<std::ptrdiff_t>(n))});
  }
}

// The payloads of the shared layout of blocks 6 and 8 (two rows of three).
std::vector<HostilePayload> HostileChanRespPayloads(const CalibBytes& golden) {
  // Signed 32 bits like the header words, so that offsets computed from it can go straight into
  // WithWord. The two rows take 40 bytes each in the records and 3 x 4 bytes each in the response.
  // Records placed at size - 79 = 45 therefore end at 45 + 80 = 125, and a response at size - 23 =
  // 101 ends at 101 + 24 = 125, both one byte too far.
  const auto size = static_cast<std::int32_t>(golden.size());  // 124
  std::vector<HostilePayload> out;
  AddTruncations(out, golden, "golden");
  // The two 32 bit overflow values are chosen so that a truncated product looks harmless:
  // 0x40000000 rows x 40 bytes is 10 x 2^32, and 2 rows x 0x20000000 values x 4 bytes is 2^32.
  // Both leave 0 in 32 bits, which would pass a size check done in that width.
  const struct {
    const char* what;
    // Byte offset of the header word, not its index: 4 is the row count, 8 the values per row, 12
    // the records offset and 16 the response offset.
    std::size_t word;
    std::int32_t value;
  } edits[] = {
      {"records one byte past the end", 12, size - 79},
      {"records at the end", 12, size},
      {"records far past the end", 12, 0x7FFFFFFF},
      {"records at a negative offset", 12, -40},
      {"response one byte past the end", 16, size - 23},
      {"response at the end", 16, size},
      {"response at a negative offset", 16, -4},
      {"response far past the end", 16, 0x7FFFFFFF},
      {"negative rows", 4, -1},
      {"negative values per row", 8, -1},
      {"more rows than the records hold", 4, 4},
      {"more values than the response holds", 8, 7},
      {"rows whose records overflow 32 bits", 4, 0x40000000},
      {"the largest row count", 4, 0x7FFFFFFF},
      {"values whose bytes overflow 32 bits", 8, 0x20000000},
      {"the largest value count", 8, 0x7FFFFFFF},
  };
  // Each edit starts again from the untouched golden block, so a payload has just one wrong word
  // and no earlier edit can be the reason for its refusal.
  for (const auto& e : edits) out.push_back({e.what, WithWord(golden, e.word, e.value)});
  // rows x values overflowing 32 bits together, and 64 bits with the element size.
  out.push_back({"rows x values = 2^32", WithWord(WithWord(golden, 4, 0x10000), 8, 0x10000)});
  out.push_back({"rows x values x 4 beyond 2^64", WithWord(WithWord(golden, 4, 0x7FFFFFFF), 8, 0x7FFFFFFF)});
  // With both offsets at 0 no offset is out of range by itself, so only the row count, measured
  // against the payload size, can cause the refusal.
  out.push_back({"records and response at 0 with huge rows",
                 WithWord(WithWord(WithWord(golden, 4, 0x7FFFFFFF), 12, 0), 16, 0)});
  return out;
}

// One header word (at byte offset word) replaced, or several at once.
struct HeaderEdit {
  const char* what;
  // Pairs of byte offset and new value, applied in order to the same copy. Several are needed
  // where two words must stay consistent, since otherwise a check comparing them could refuse the
  // payload before the bounds check under test is reached.
  std::vector<std::pair<std::size_t, std::int32_t>> words;
};

// Every truncation of golden, then golden with each edit.
std::vector<HostilePayload> HostileEditsOf(const CalibBytes& golden, const std::vector<HeaderEdit>& edits) {
  std::vector<HostilePayload> out;
  AddTruncations(out, golden, "golden");
  for (const HeaderEdit& e : edits) {
    // A fresh copy for every edit. Within one edit the words accumulate, as each WithWord result
    // is the input of the next.
    CalibBytes bytes = golden;
    for (const auto& [word, value] : e.words) bytes = WithWord(bytes, word, value);
    out.push_back({e.what, bytes});
  }
  return out;
}

// Block 5 (192 bytes): records at 40 (2), frequencies at 120 (3), gains at
// 144 (4 x 3).
std::vector<HostilePayload> HostileRFPathGainPayloads() {
  // Records take 40 bytes, so two at 113 end at 193, one past the 192. Four are needed to overrun
  // from offset 40 (40 + 160 = 200), since three would end at 160, still inside. 0x06666667 x 40
  // is 2^32 + 24, which 32 bits would see as 24 bytes. The frequency count at 16 and the gain
  // count at 28 are raised together, except in the one entry where their disagreement is the
  // point.
  return HostileEditsOf(kGoldenRFPathGain, {
      {"records one byte past the end", {{4, 113}}},
      {"records at a negative offset", {{4, -40}}},
      {"records far past the end", {{4, 0x7FFFFFFF}}},
      {"more records than the payload holds", {{8, 4}}},
      {"records whose bytes overflow 32 bits", {{8, 0x06666667}}},
      {"the largest record count", {{8, 0x7FFFFFFF}}},
      {"a negative record count", {{8, -1}}},
      {"frequencies past the end", {{12, 180}}},
      {"frequencies at a negative offset", {{12, -8}}},
      {"gains one byte past the end", {{20, 145}}},
      {"gains at a negative offset", {{20, -4}}},
      {"more frequencies and gains than the payload holds", {{16, 4}, {28, 4}}},
      {"frequencies and gains whose bytes overflow 32 bits", {{16, 0x20000000}, {28, 0x20000000}}},
      {"the largest frequency and gain counts", {{16, 0x7FFFFFFF}, {28, 0x7FFFFFFF}}},
      {"negative frequency and gain counts", {{16, -1}, {28, -1}}},
      {"more gains than frequencies", {{28, 4}}},
      {"all at 0 with huge counts", {{4, 0}, {8, 0x7FFFFFFF}, {12, 0}, {16, 0x7FFFFFFF}, {20, 0}, {28, 0x7FFFFFFF}}},
  });
}

// Block 2 (188 bytes): 12 settings at 36 and 84, identifiers at 132,
// frequencies at 140 (3), response at 164 (2 x 3).
std::vector<HostilePayload> HostileLFPathGainPayloads() {
  // The 12 settings take 48 bytes, so an array at 141 ends at 189, one past the 188. A fourth
  // frequency still fits where the frequencies are (140 + 32 = 172), but the response then needs 2
  // x 4 x 4 bytes from 164 and ends at 196. The entry thus tests that the response is checked with
  // the new count too.
  return HostileEditsOf(kGoldenLFPathGain, {
      {"nominal gains past the end", {{16, 141}}},
      {"nominal gains at a negative offset", {{16, -4}}},
      {"measured gains past the end", {{20, 141}}},
      {"identifiers one byte past the end", {{24, 181}}},
      {"identifiers at a negative offset", {{24, -8}}},
      {"frequencies one byte past the end", {{28, 165}}},
      {"response one byte past the end", {{32, 165}}},
      {"response far past the end", {{32, 0x7FFFFFFF}}},
      {"more settings than the payload holds", {{4, 40}}},
      {"settings whose bytes overflow 32 bits", {{4, 0x40000000}}},
      {"the largest setting count", {{4, 0x7FFFFFFF}}},
      {"a negative setting count", {{4, -1}}},
      {"more frequencies than the payload holds", {{12, 4}}},
      {"frequencies whose response overflows 32 bits", {{12, 0x20000000}}},
      {"the largest frequency count", {{12, 0x7FFFFFFF}}},
      {"a negative frequency count", {{12, -1}}},
      {"all at 0 with huge counts", {{4, 0x7FFFFFFF}, {12, 0x7FFFFFFF}, {16, 0}, {20, 0}, {24, 0}, {28, 0}, {32, 0}}},
  });
}

// Block 3 (272 bytes): 32 settings at 16, 32 gains at 144.
std::vector<HostilePayload> HostileIFVGAPayloads() {
  // Only the two offset words are edited here. Each array takes 128 bytes, so offset 145 ends at
  // 273, one past the 272. Gains at -128 end exactly at 0, which a check of the end alone would
  // let through: the start must be checked as well.
  return HostileEditsOf(kGoldenIFVGA, {
      {"settings one byte past the end", {{8, 145}}},
      {"settings at a negative offset", {{8, -4}}},
      {"settings far past the end", {{8, 0x7FFFFFFF}}},
      {"gains one byte past the end", {{12, 145}}},
      {"gains at a negative offset", {{12, -128}}},
      {"both at the end", {{8, 272}, {12, 272}}},
  });
}

// Block 4 (192 bytes): 9 settings at 24, 3 frequencies at 60, 9 x 3 gains at 84.
std::vector<HostilePayload> HostileRFAttenPayloads() {
  // The gains depend on both counts, so raising either one overruns them first: 10 settings end at
  // 84 + 10 x 3 x 4 = 204 and 4 frequencies at 84 + 9 x 4 x 4 = 228, while the settings and
  // frequencies themselves still lie inside the 192 bytes.
  return HostileEditsOf(kGoldenRFAtten, {
      {"settings past the end", {{12, 160}}},
      {"settings at a negative offset", {{12, -4}}},
      {"frequencies one byte past the end", {{16, 169}}},
      {"frequencies at a negative offset", {{16, -24}}},
      {"gains one byte past the end", {{20, 85}}},
      {"gains far past the end", {{20, 0x7FFFFFFF}}},
      {"more settings than the gains hold", {{4, 10}}},
      {"a negative setting count", {{4, -1}}},
      {"the largest setting count", {{4, 0x7FFFFFFF}}},
      {"more frequencies than the gains hold", {{8, 4}}},
      {"a negative frequency count", {{8, -9}}},
      {"the largest frequency count", {{8, 0x7FFFFFFF}}},
      {"settings x frequencies = 2^32", {{4, 0x10000}, {8, 0x10000}}},
      {"settings x frequencies x 4 beyond 2^64", {{4, 0x7FFFFFFF}, {8, 0x7FFFFFFF}}},
      {"all at 0 with huge counts", {{4, 0x7FFFFFFF}, {8, 0x7FFFFFFF}, {12, 0}, {16, 0}, {20, 0}}},
  });
}

// Block 7 (160 bytes): 3 rows, 2 points; frequencies at 24, records at 40,
// levels at 136.
std::vector<HostilePayload> HostileGainNormPayloads() {
  // Each point has a 48 byte record, so two at 65 end at 161, one past the 160. 0x05555556 points
  // x 48 is 2^32 + 32, only 32 bytes if truncated. A fourth row overruns only the levels (136 + 4
  // x 2 x 4 = 168), and a third point already overruns the records (40 + 144 = 184).
  return HostileEditsOf(kGoldenGainNorm, {
      {"version 1", {{0, 1}}},
      {"version -1", {{0, -1}}},
      {"frequencies one byte past the end", {{12, 145}}},
      {"frequencies at a negative offset", {{12, -8}}},
      {"records one byte past the end", {{16, 65}}},
      {"records at a negative offset", {{16, -48}}},
      {"levels one byte past the end", {{20, 137}}},
      {"levels far past the end", {{20, 0x7FFFFFFF}}},
      {"more rows than the levels hold", {{4, 4}}},
      {"a negative row count", {{4, -1}}},
      {"more points than the payload holds", {{8, 3}}},
      {"a negative point count", {{8, -1}}},
      {"points whose records overflow 32 bits", {{8, 0x05555556}}},
      {"the largest point count", {{8, 0x7FFFFFFF}}},
      {"rows x points = 2^32", {{4, 0x10000}, {8, 0x10000}}},
      {"rows x points x 4 beyond 2^64", {{4, 0x7FFFFFFF}, {8, 0x7FFFFFFF}}},
      {"all at 0 with huge counts", {{4, 0x7FFFFFFF}, {8, 0x7FFFFFFF}, {12, 0}, {16, 0}, {20, 0}}},
  });
}

// Block 1 has two golden layouts, and both are cut at every length. A version 1 prefix must not be
// taken for a shorter valid block.
std::vector<HostilePayload> HostileRefOscPayloads() {
  std::vector<HostilePayload> out;
  AddTruncations(out, kGoldenRefOscV0, "version 0");
  for (std::size_t n = 0; n < kGoldenRefOscV1.size(); ++n) {
    out.push_back({"version 1 cut to " + std::to_string(n) + " bytes",
                   CalibBytes(kGoldenRefOscV1.begin(), kGoldenRefOscV1.begin() + static_cast<std::ptrdiff_t>(n))});
  }
  // The foreign versions sit on blocks of full length, so the version word is the only reason to
  // refuse them.
  out.push_back({"version 2", WithWord(kGoldenRefOscV1, 0, 2)});
  out.push_back({"version -1", WithWord(kGoldenRefOscV0, 0, -1)});
  return out;
}

// One table with everything both tests need. The payloads are built from the same golden data that
// the table is loaded with.
struct HostileCase {
  const char* table;
  // Builds a new table on the given bench. The table is constructed with pointers into that bench,
  // so the bench must outlive it.
  std::function<std::unique_ptr<CalibConstantBase>(OrlinCalibBench&)> make;
  CalibBytes golden;
  bool keepsLoaded;  // block 6 clears its loaded flag before checking
  std::vector<HostilePayload> payloads;
};

std::vector<HostileCase> HostileCases() {
  std::vector<HostileCase> cases;
  cases.push_back({"block 1",
                   [](OrlinCalibBench& b) {
                     auto t = std::make_unique<RefOscCalibConstant>(b.Hardware(), &b.usb);
                     t->Reset();
                     return std::unique_ptr<CalibConstantBase>(std::move(t));
                   },
                   kGoldenRefOscV0, true, HostileRefOscPayloads()});
  // Blocks 6 and 8 share a layout and hence a payload generator, each with its own golden data,
  // but they differ in the loaded flag expected after a refusal.
  cases.push_back({"block 6",
                   [](OrlinCalibBench& b) {
                     return std::unique_ptr<CalibConstantBase>(
                         std::make_unique<IFChanRespCalibConstant>(b.Hardware(), &b.usb));
                   },
                   kGoldenIFChanResp, false, HostileChanRespPayloads(kGoldenIFChanResp)});
  cases.push_back({"block 8",
                   [](OrlinCalibBench& b) {
                     return std::unique_ptr<CalibConstantBase>(
                         std::make_unique<IFChanRespNormCalibConstant>(b.Hardware(), &b.usb));
                   },
                   kGoldenIFChanRespNorm, true, HostileChanRespPayloads(kGoldenIFChanRespNorm)});
  // The gain tables as the container has them: reset before loading.
  const auto reset = [](auto table) {
    // Reset runs on the concrete type, before ownership passes to the base pointer that the tests
    // work with.
    table->Reset();
    return std::unique_ptr<CalibConstantBase>(std::move(table));
  };
  // The helper is captured by copy because the stored function is called after this function has
  // returned, when a reference to the local would dangle.
  cases.push_back({"block 2",
                   [reset](OrlinCalibBench& b) { return reset(std::make_unique<LFPathGainCalibConstant>(b.Hardware(), &b.usb)); },
                   kGoldenLFPathGain, true, HostileLFPathGainPayloads()});
  cases.push_back({"block 3",
                   [reset](OrlinCalibBench& b) { return reset(std::make_unique<RFPathIFVGACalibConstant>(b.Hardware(), &b.usb)); },
                   kGoldenIFVGA, true, HostileIFVGAPayloads()});
  cases.push_back({"block 4",
                   [reset](OrlinCalibBench& b) { return reset(std::make_unique<RFPathRFAttenCalibConstant>(b.Hardware(), &b.usb)); },
                   kGoldenRFAtten, true, HostileRFAttenPayloads()});
  cases.push_back({"block 5",
                   [reset](OrlinCalibBench& b) { return reset(std::make_unique<RFPathGainCalibConstant>(b.Hardware(), &b.usb)); },
                   kGoldenRFPathGain, true, HostileRFPathGainPayloads()});
  cases.push_back({"block 7",
                   [reset](OrlinCalibBench& b) { return reset(std::make_unique<RFPathGainNormCalibConstant>(b.Hardware(), &b.usb)); },
                   kGoldenGainNorm, true, HostileGainNormPayloads()});
  return cases;
}

TEST(OrlinCalibHostilePayloads, EveryTableRefusesThemAndKeepsItsData) {
  for (const HostileCase& c : HostileCases()) {
    SCOPED_TRACE(c.table);
    // Declared before the table so that it is destroyed after it.
    OrlinCalibBench bench;
    std::unique_ptr<CalibConstantBase> table = c.make(bench);
    ASSERT_EQ(DeserializeExact(*table, c.golden), 0);
    // The reference is what the table itself writes after loading, not the golden block, so this
    // test does not depend on the two being byte for byte the same.
    const CalibBytes held = SerializedBytes(*table);
    // An empty reference would match an equally empty result later and prove nothing.
    ASSERT_FALSE(held.empty());
    // Counted after the golden parse, so any codes written by that parse are not held against the
    // refused payloads.
    const std::size_t dacWrites = bench.dac.codes.size();
    for (const HostilePayload& p : c.payloads) {
      SCOPED_TRACE(p.what);
      // Set again before every payload, so the flag read afterwards shows what this one parse did.
      // Without it, a flag cleared by one refusal would stay cleared for the rest.
      table->SetLoaded(true);
      EXPECT_EQ(DeserializeExact(*table, p.bytes), 3307);
      EXPECT_EQ(table->IsLoaded(), c.keepsLoaded);
      // The same table takes all payloads in turn without reloading, so a partial overwrite shows
      // up at the payload that caused it.
      EXPECT_EQ(SerializedBytes(*table), held);
    }
    EXPECT_EQ(bench.dac.codes.size(), dacWrites) << "a refused payload programs nothing";
  }
}

class OrlinCalibHostileFiles : public OrlinCalibFolderTest {};

TEST_F(OrlinCalibHostileFiles, AnEmptyFileIsRefusedByEveryTable) {
  WriteFile(HostPath("c:\\temp\\empty.bin"), {});
  for (const HostileCase& c : HostileCases()) {
    SCOPED_TRACE(c.table);
    OrlinCalibBench bench;
    // Unlike in the test above, no golden data is loaded first, so the table must still be
    // unloaded with no stored version after the refusal.
    std::unique_ptr<CalibConstantBase> table = c.make(bench);
    EXPECT_EQ(table->LoadFromFile("c:\\temp\\empty.bin"), 3307);
    EXPECT_FALSE(table->IsLoaded());
    EXPECT_EQ(table->GetStoredVersion(), -1) << "no version word to keep";
    // The last payload of each list is an edited block of full length, not a truncation, so the
    // controller has a complete block to deliver and the refusal has to come from the parser.
    // Stored under the table's own block number, which is where its read looks.
    bench.usb.blocks[table->GetBlockId()] = c.payloads.back().bytes;
    EXPECT_EQ(table->ReadFromDevice(), 3307) << "the same refusal from the instrument";
  }
}

}  // namespace
