// The search functions of the C interface against the emulated bus: what is
// reported, the bound of 20 entries, the field sizes and the library-owned
// result tables.
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "api/tests/ManagerTestBench.h"

namespace VYX_API::test {
namespace {

// Arrays are filled with these values before a call. Neither is zero nor occurs in the serials and
// model names used here, so an untouched element can be told from a written character or
// terminator.
constexpr char kFill = 0x5A;
constexpr wchar_t kWideFill = L'#';

// Each item of the bench description names an instrument kind and its serial number, and the
// results are expected in that order. The count starts at -1, so a search that leaves it unwritten
// cannot pass as one that found nothing.
TEST(SearchExport, ReportsOneInstrumentOfEachFamily) {
  ManagerTestBench bench("bexel:B0000007;orlin:O0000009");
  int count = -1;
  int ids[DEVSRCH_MAX_NUM_DEVICES] = {};
  char serials[DEVSRCH_MAX_NUM_DEVICES][DEVSRCH_SERIAL_MAX_STRLEN];
  char types[DEVSRCH_MAX_NUM_DEVICES][DEVSRCH_TYPE_MAX_STRLEN];
  ASSERT_EQ(DEVICE_Search(&count, ids, serials, types), noError);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(ids[0], 0);
  EXPECT_EQ(ids[1], 1);
  EXPECT_STREQ(serials[0], "B0000007");
  EXPECT_STREQ(types[0], "VYXB01A");
  EXPECT_STREQ(serials[1], "O0000009");
  EXPECT_STREQ(types[1], "VYXO01");
  // The search never touches the process's manager.
  EXPECT_EQ(cDataManager::Current(), nullptr);
  EXPECT_TRUE(LogHas("-cDataManager::Search (sim mode=0) found 2 devices"));
}

// The count is the one output the four functions insist on. The arrays are filled beforehand to
// show that the refusal comes before any result is stored, and the factory counter shows that it
// also comes before a controller is made.
TEST(SearchExport, NullCountIsRefusedAndNothingIsWritten) {
  ManagerTestBench bench;
  int ids[DEVSRCH_MAX_NUM_DEVICES];
  std::memset(ids, kFill, sizeof ids);
  char serials[DEVSRCH_MAX_NUM_DEVICES][DEVSRCH_SERIAL_MAX_STRLEN];
  std::memset(serials, kFill, sizeof serials);
  EXPECT_EQ(DEVICE_Search(nullptr, ids, serials, nullptr), errorParameter);
  EXPECT_EQ(DEVICE_SearchW(nullptr, ids, nullptr, nullptr), errorParameter);
  EXPECT_EQ(DEVICE_SearchInt(nullptr, nullptr, nullptr, nullptr), errorParameter);
  EXPECT_EQ(DEVICE_SearchIntW(nullptr, nullptr, nullptr, nullptr), errorParameter);
  EXPECT_EQ(static_cast<unsigned char>(serials[0][0]), static_cast<unsigned char>(kFill));
  // Builds the int whose bytes are all kFill, the value an untouched id has after the memset.
  // Going through memset avoids writing out a constant that depends on the size of int.
  int fill;
  std::memset(&fill, kFill, sizeof fill);
  EXPECT_EQ(ids[0], fill);
  EXPECT_EQ(bench.factory->controllersMade, 0);
}

// Each array may be left out on its own; here all three are null and the count is still delivered.
// It is reset to -1 in between so that the wide variant cannot pass on the narrow one's result.
TEST(SearchExport, WithoutArraysItOnlyCounts) {
  ManagerTestBench bench("bexel;orlin;bootloader;cazmir");
  int count = -1;
  EXPECT_EQ(DEVICE_Search(&count, nullptr, nullptr, nullptr), noError);
  EXPECT_EQ(count, 3);  // the boot loader is not an instrument
  count = -1;
  EXPECT_EQ(DEVICE_SearchW(&count, nullptr, nullptr, nullptr), noError);
  EXPECT_EQ(count, 3);
}

// Puts 24 instruments on the bus, four more than can be reported. The surplus must be dropped
// without an error, and the count must give the number of slots filled, not the number present.
TEST(SearchExport, MoreThanTwentyInstrumentsReportTwenty) {
  std::vector<InstrumentSpec> specs;
  for (int i = 1; i <= 24; ++i) specs.push_back(InstrumentSpec::ForKind(InstrumentKind::Bexel, i));
  ManagerTestBench bench(specs);
  int count = -1;
  // One element more than the function may use. Ids 0 to 19 fill the first 20, and element 20 has
  // to keep the fill pattern.
  int ids[DEVSRCH_MAX_NUM_DEVICES + 1];
  std::memset(ids, kFill, sizeof ids);
  EXPECT_EQ(DEVICE_Search(&count, ids, nullptr, nullptr), noError);
  EXPECT_EQ(count, DEVSRCH_MAX_NUM_DEVICES);
  EXPECT_EQ(ids[19], 19);
  int fill;
  std::memset(&fill, kFill, sizeof fill);
  EXPECT_EQ(ids[20], fill) << "nothing beyond the 20 slots";
}

// Uses texts longer than their fields: 150 characters must come back as 99 plus the terminator,
// and the 16-character model as 15 plus the terminator. The second instrument has ordinary values
// and shows that the cut does not spill into the next row.
TEST(SearchExport, FieldsAreCutToTheirSlots) {
  std::vector<InstrumentSpec> specs = {InstrumentSpec::ForKind(InstrumentKind::Bexel, 1),
                                       InstrumentSpec::ForKind(InstrumentKind::Bexel, 2)};
  specs[0].serial = std::string(150, 'S');
  specs[0].model = "VYXB03A-EXTENDED";  // 16 characters: not a known model
  ManagerTestBench bench(specs);
  // The lengthened model name is not a known one, and this option lets the search report such an
  // instrument all the same.
  GLOGGER().setCurrentOptionMask(OPT_ALLOW_CONNECT_ALL_MODELS);

  // Narrow: one spare slot after the caller's arrays must stay untouched.
  struct {
    char serials[DEVSRCH_MAX_NUM_DEVICES][DEVSRCH_SERIAL_MAX_STRLEN];
    // Char arrays need no padding between them, so the guard begins at the byte right after the
    // last slot and catches a write past the end.
    char guard[8];
  } s;
  struct {
    char types[DEVSRCH_MAX_NUM_DEVICES][DEVSRCH_TYPE_MAX_STRLEN];
    char guard[8];
  } t;
  std::memset(&s, kFill, sizeof s);
  std::memset(&t, kFill, sizeof t);
  int count = 0;
  ASSERT_EQ(DEVICE_Search(&count, nullptr, s.serials, t.types), noError);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(std::string(s.serials[0]), std::string(99, 'S'));
  EXPECT_EQ(std::string(t.types[0]), "VYXB03A-EXTENDE");  // 15 characters
  EXPECT_STREQ(s.serials[1], "B0000002");
  // Two instruments were found, so the third row must keep its fill: unused rows are not cleared,
  // and a caller may read only the first count rows.
  EXPECT_EQ(static_cast<unsigned char>(s.serials[2][0]), static_cast<unsigned char>(kFill));
  EXPECT_EQ(static_cast<unsigned char>(s.guard[0]), static_cast<unsigned char>(kFill));
  EXPECT_EQ(static_cast<unsigned char>(t.guard[0]), static_cast<unsigned char>(kFill));

  // Wide: the same bounds.
  wchar_t wserials[DEVSRCH_MAX_NUM_DEVICES][DEVSRCH_SERIAL_MAX_STRLEN];
  wchar_t wtypes[DEVSRCH_MAX_NUM_DEVICES][DEVSRCH_TYPE_MAX_STRLEN];
  // wmemset counts wide characters, not bytes, so the element count is passed instead of sizeof.
  std::wmemset(&wserials[0][0], kWideFill, DEVSRCH_MAX_NUM_DEVICES * DEVSRCH_SERIAL_MAX_STRLEN);
  std::wmemset(&wtypes[0][0], kWideFill, DEVSRCH_MAX_NUM_DEVICES * DEVSRCH_TYPE_MAX_STRLEN);
  ASSERT_EQ(DEVICE_SearchW(&count, nullptr, wserials, wtypes), noError);
  EXPECT_EQ(std::wcslen(wserials[0]), 99u);
  EXPECT_EQ(std::wstring(wtypes[0]), L"VYXB03A-EXTENDE");
  // Element 16 lies behind the 15 characters and their terminator. It keeps its fill, so the rest
  // of a slot is not padded with zeros.
  EXPECT_EQ(wtypes[0][16], kWideFill);
}

// These variants return pointers to the library's tables instead of filling arrays of the caller,
// who must therefore not free them. The distance between two entries equals the slot size, which
// shows that the texts lie in one continuous block.
TEST(SearchExport, LibraryOwnedTablesPointIntoTheirSlots) {
  ManagerTestBench bench("bexel:B0000001;orlin:O0000002");
  int count = 0;
  int* ids = nullptr;
  char** serials = nullptr;
  char** types = nullptr;
  ASSERT_EQ(DEVICE_SearchInt(&count, &ids, &serials, &types), noError);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(ids[1], 1);
  EXPECT_STREQ(serials[1], "O0000002");
  EXPECT_STREQ(types[0], "VYXB01A");
  EXPECT_EQ(serials[1] - serials[0], DEVSRCH_SERIAL_MAX_STRLEN);

  wchar_t** wserials = nullptr;
  wchar_t** wtypes = nullptr;
  // A null ids argument is accepted here too; just the tables asked for are returned.
  ASSERT_EQ(DEVICE_SearchIntW(&count, nullptr, &wserials, &wtypes), noError);
  EXPECT_STREQ(wserials[0], L"B0000001");
  EXPECT_STREQ(wtypes[1], L"VYXO01");
  EXPECT_EQ(wtypes[1] - wtypes[0], DEVSRCH_TYPE_MAX_STRLEN);

  int oldIds[DEVSRCH_MAX_NUM_DEVICES] = {};
  const wchar_t* oldSerials[DEVSRCH_MAX_NUM_DEVICES] = {};
  // This older function takes the count last, and its serials argument is an array of pointers
  // that the call sets. The caller supplies room for the pointers but not for the text.
  ASSERT_EQ(Search(oldIds, oldSerials, &count), noError);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(oldSerials[1], L"O0000002");
  EXPECT_EQ(Search(oldIds, oldSerials, nullptr), errorParameter);
}

// The bus holds a real emulated instrument, yet the simulated search must report none.
TEST(SearchExport, SimulationSearchesThroughASimulatedController) {
  ManagerTestBench bench("bexel:B0000001");
  ASSERT_EQ(SetSimMode(), noError);
  int count = -1;
  EXPECT_EQ(DEVICE_Search(&count, nullptr, nullptr, nullptr), noError);
  // The simulated controller reads no calibration block, so no instrument
  // carries a known model name.
  EXPECT_EQ(count, 0);
  // The counter covers SetSimMode and the search together, so a change in how either one creates
  // controllers alters this number.
  EXPECT_EQ(bench.factory->simulatedControllersMade, 2);
  EXPECT_TRUE(LogHas("-cDataManager::Search (sim mode=1) found 0 devices"));
}

}  // namespace
}  // namespace VYX_API::test
