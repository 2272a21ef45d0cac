// The client's external corrections against a connected device manager (fake
// family objects on the emulated bus): the stored tables with their end
// points at -1 MHz and the manager's maximum centre frequency, the flat
// extension, the sum of the enabled tables, the table mirrored about 0 Hz,
// the refusal of tables the interpolation cannot use, the recomputation of
// the channel corrections, the MATLAB plots through a recording server, and
// tables replaced while another thread reads gains.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "api/consumers/ExternalCorrection.h"
#include "api/tests/ManagerTestBench.h"
#include "api/tests/support/VtableSlot.h"
#include "sigcore/math/CubicHermiteInterpolation.h"
#include "sigcore/tests/RecordingMatlabServer.h"

namespace VYX_API::test {
namespace {

using DSPL::VecReal64;

// Sized once at construction and then filled by index. The casts are there because VecReal64 is
// sized and indexed with int, and an empty list gives a vector of size 0.
VecReal64 Vec(const std::vector<double>& v) {
  VecReal64 out(static_cast<int>(v.size()));
  for (std::size_t i = 0; i < v.size(); ++i) out[static_cast<int>(i)] = v[i];
  return out;
}

// Copies GetSize() elements starting at the address of element 0, so gtest can compare whole
// vectors with == and print both sides on a mismatch.
std::vector<double> Std(const VecReal64& v) { return std::vector<double>(v.GetPtr(0), v.GetPtr(0) + v.GetSize()); }

// A table descriptor over vectors the test keeps.
struct Table {
  // Frequencies in Hz and gains in dB, paired by index. The two need equal lengths, since
  // Descriptor() takes its count from f alone.
  std::vector<double> f, g;
  bool enabled = true;
  // The descriptor borrows the arrays and does not own them. Its pointers hold only while this
  // Table lives and neither vector is resized, so the tests keep each Table in a named variable
  // beside its descriptor.
  ExternalCorrectionTable Descriptor() const {
    return {enabled, static_cast<std::int32_t>(f.size()), f.data(), g.data()};
  }
};

// A valid descriptor of a table that is off. SetTables accepts it despite the null arrays, whereas
// a null pointer in place of a descriptor is refused.
const ExternalCorrectionTable kOff{false, 0, nullptr, nullptr};

class ExternalCorrectionTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no test builds its ExternalCorrection
  // from cDataManager::Current() without a connected device.
  void SetUp() override { ASSERT_EQ(DEVICE_Connect(0), noError); }
  FakeCalibration& Calibration() { return *bench.factory->calibration; }
  // Takes Hz and returns one summed gain per request, in request order. It uses EXPECT because
  // ASSERT can only be used in functions that return void.
  std::vector<double> Gains(ExternalCorrection& ec, const std::vector<double>& hz) {
    VecReal64 out;
    EXPECT_EQ(ec.GetCorrection(out, Vec(hz)), noError);
    return Std(out);
  }

  // gtest builds a new fixture, and so a new bench, for each test. Locals of the test body are
  // destroyed first, so each ExternalCorrection is gone before the bench is.
  ManagerTestBench bench;
};

TEST(ExternalCorrectionBase, SlotOrderIsTheDeviceLibrariesContract) {
  using B = ExternalCorrectionBase;
  // Callers built against this class find the functions by position. Reordering the virtual
  // functions, or inserting one before them, would make such a caller run the wrong one.
  EXPECT_EQ(VtableSlot(&B::SetTables), 1);
  EXPECT_EQ(VtableSlot(&B::GetCorrectionAt), 2);
  EXPECT_EQ(VtableSlot(&B::GetCorrection), 3);
}

TEST_F(ExternalCorrectionTest, StoredTableGetsBothEndPointsAndIsExtendedFlat) {
  ExternalCorrection ec(cDataManager::Current());
  EXPECT_EQ(ec.UpperEndHz(), 6.2e9) << "the manager's maximum centre frequency";
  const Table t{{1e9, 2e9}, {2.0, 4.0}};
  const ExternalCorrectionTable d = t.Descriptor();
  // Read after the constructor, so that the difference below counts only what SetTables itself
  // triggers.
  const int updates = Calibration().channelCorrectionUpdates;
  ASSERT_EQ(ec.SetTables(&d, &kOff, &kOff), noError);
  EXPECT_EQ(Calibration().channelCorrectionUpdates, updates + 1) << "channel corrections recomputed";

  VecReal64 f, g;
  ec.GetTable(0, f, g);
  // Tables come in as Hz and are stored as MHz: 1e9 becomes 1000 and the upper end 6.2e9 becomes
  // 6200. Each added end point repeats the gain of its neighbour, 2.0 below and 4.0 above.
  EXPECT_EQ(Std(f), (std::vector<double>{-1.0, 1000.0, 2000.0, 6200.0}));
  EXPECT_EQ(Std(g), (std::vector<double>{2.0, 2.0, 4.0, 4.0}));
  EXPECT_TRUE(ec.IsTableEnabled(0));
  EXPECT_FALSE(ec.IsTableEnabled(1));
  // 0.5 GHz lies between the points at -1 and 1000 MHz, both 2.0, and 3 GHz between 2000 and 6200
  // MHz, both 4.0, so these are exact. At 1.5 GHz the curve is rising, and the test only bounds
  // it.
  const std::vector<double> one = Gains(ec, {0.5e9, 3e9, 1.5e9});
  EXPECT_DOUBLE_EQ(one[0], 2.0);
  EXPECT_DOUBLE_EQ(one[1], 4.0);
  EXPECT_GT(one[2], 2.0);
  EXPECT_LT(one[2], 4.0);

  // The same table as first and third: the gains add up, 2 + 2 = 4 and 4 + 4 = 8.
  ASSERT_EQ(ec.SetTables(&d, &kOff, &d), noError);
  const std::vector<double> two = Gains(ec, {0.5e9, 3e9, 1.5e9});
  EXPECT_DOUBLE_EQ(two[0], 4.0);
  EXPECT_DOUBLE_EQ(two[1], 8.0);
  EXPECT_DOUBLE_EQ(two[2], 2.0 * one[2]);
}

TEST_F(ExternalCorrectionTest, LastFrequencyAboveTheUpperEndMovesTheEndPointOneMegahertzBeyondIt) {
  ExternalCorrection ec(cDataManager::Current());
  // 7 GHz is beyond the 6.2 GHz upper end. An end point at 6200 MHz would come after 7000 and
  // break the rising order, so it goes to 7000 + 1 = 7001 MHz instead.
  const Table t{{1e9, 7e9}, {1.0, 5.0}};
  const ExternalCorrectionTable d = t.Descriptor();
  ASSERT_EQ(ec.SetTables(&kOff, &d, &kOff), noError);
  VecReal64 f, g;
  ec.GetTable(1, f, g);
  EXPECT_EQ(Std(f), (std::vector<double>{-1.0, 1000.0, 7000.0, 7001.0}));
  EXPECT_EQ(Std(g), (std::vector<double>{1.0, 1.0, 5.0, 5.0}));
}

TEST_F(ExternalCorrectionTest, RequestBelowZeroUsesTheTableMirroredAboutZero) {
  ExternalCorrection ec(cDataManager::Current());
  // A first frequency of 0 Hz is allowed because it still lies above the end point added at -1
  // MHz.
  const Table t{{0.0, 20e6}, {1.0, 3.0}};
  const ExternalCorrectionTable d = t.Descriptor();
  ASSERT_EQ(ec.SetTables(&d, &kOff, &kOff), noError);
  const std::vector<double> g = Gains(ec, {-10e6, 10e6});
  EXPECT_DOUBLE_EQ(g[0], g[1]);

  // The mirrored table: -U, -20, 0, 20, U MHz.
  DSPL::CubicHermiteInterpolation oracle;
  VecReal64 expected;
  // The oracle works in MHz, so the requests of ±10e6 Hz become ±10. The -1 MHz end point is left
  // out of the mirrored table and 0 occurs once, which keeps the points strictly rising and
  // symmetric; that is why both gains agree.
  oracle.Interpolate(expected, Vec({-6200.0, -20.0, 0.0, 20.0, 6200.0}), Vec({3.0, 3.0, 1.0, 3.0, 3.0}),
                     Vec({-10.0, 10.0}));
  EXPECT_DOUBLE_EQ(g[0], expected[0]);
  EXPECT_DOUBLE_EQ(g[1], expected[1]);
  EXPECT_GT(g[1], 1.0);
  EXPECT_LT(g[1], 3.0);
  // From 0 Hz upward the stored table itself: its -1 MHz end point shapes the curve.
  const std::vector<double> up = Gains(ec, {10e6, -10e6});
  // The same two frequencies in the other order. With 10 MHz leading, its gain comes from the
  // stored table, while after -10 MHz it came from the mirrored one. Only the leading value is
  // compared here.
  oracle.Interpolate(expected, Vec({-1.0, 0.0, 20.0, 6200.0}), Vec({1.0, 1.0, 3.0, 3.0}), Vec({10.0, -10.0}));
  EXPECT_DOUBLE_EQ(up[0], expected[0]);
}

TEST_F(ExternalCorrectionTest, NegativeFirstFrequencyStaysOutOfTheMirroredTable) {
  ExternalCorrection ec(cDataManager::Current());
  // -0.5 MHz is above the -1 MHz end point, so the table is accepted. Mirrored as well, it would
  // put +0.5 ahead of -0.5 and the frequencies would no longer rise.
  const Table t{{-0.5e6, 20e6}, {1.0, 3.0}};
  const ExternalCorrectionTable d = t.Descriptor();
  ASSERT_EQ(ec.SetTables(&d, &kOff, &kOff), noError);
  const std::vector<double> g = Gains(ec, {-10e6, 10e6});
  EXPECT_DOUBLE_EQ(g[0], g[1]);
  EXPECT_TRUE(std::isfinite(g[0]));
}

TEST_F(ExternalCorrectionTest, DisabledOrEmptyTablesGiveZeros) {
  ExternalCorrection ec(cDataManager::Current());
  EXPECT_EQ(Gains(ec, {-5e6, 0.0, 1e9}), (std::vector<double>{0.0, 0.0, 0.0})) << "after construction";
  const Table t{{1e9, 2e9}, {2.0, 4.0}};
  const ExternalCorrectionTable on = t.Descriptor();
  // All three tables are switched on first, so the zeros further down show that the next call
  // really replaced them.
  ASSERT_EQ(ec.SetTables(&on, &on, &on), noError);
  Table off = t;
  off.enabled = false;
  const ExternalCorrectionTable disabled = off.Descriptor();
  // Enabled, but with a count of zero or less. Such a table counts as off and is not an error,
  // even where its arrays are null.
  const ExternalCorrectionTable empty{true, 0, t.f.data(), t.g.data()};
  const ExternalCorrectionTable negative{true, -3, nullptr, nullptr};
  ASSERT_EQ(ec.SetTables(&disabled, &empty, &negative), noError);
  EXPECT_EQ(Gains(ec, {-5e6, 0.0, 1e9}), (std::vector<double>{0.0, 0.0, 0.0}));
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(ec.IsTableEnabled(i)) << i;
  // Starts with four elements, so a size of 0 afterwards shows that the output is resized to match
  // the request.
  VecReal64 out(4);
  EXPECT_EQ(ec.GetCorrection(out, VecReal64()), noError);
  EXPECT_EQ(out.GetSize(), 0) << "an empty request";
}

TEST_F(ExternalCorrectionTest, GetCorrectionAtIsTheVectorFormOfOneFrequency) {
  ExternalCorrection ec(cDataManager::Current());
  const Table a{{1e9, 2e9}, {2.0, 4.0}}, b{{0.1e9, 1.2e9, 5e9}, {-1.0, 0.5, 3.0}};
  const ExternalCorrectionTable da = a.Descriptor(), db = b.Descriptor();
  ASSERT_EQ(ec.SetTables(&da, &db, &kOff), noError);
  double at = 0.0;
  ASSERT_EQ(ec.GetCorrectionAt(&at, 1.5e9), noError);
  // Compared with EXPECT_EQ and not EXPECT_DOUBLE_EQ: the single and the vector form must give the
  // identical value, with no rounding tolerance. At 1.5 GHz both tables contribute, so the sum is
  // covered too.
  EXPECT_EQ(at, Gains(ec, {1.5e9})[0]);
  EXPECT_EQ(ec.GetCorrectionAt(nullptr, 1.5e9), errorParameter);
}

TEST_F(ExternalCorrectionTest, TablesTheInterpolationCannotUseAreRefusedAndNothingChanges) {
  ExternalCorrection ec(cDataManager::Current());
  const Table good{{1e9, 2e9}, {2.0, 4.0}};
  const ExternalCorrectionTable kept = good.Descriptor();
  ASSERT_EQ(ec.SetTables(&kept, &kOff, &kOff), noError);
  const int updates = Calibration().channelCorrectionUpdates;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    Table table;
    bool nullFrequencies, nullGains;
  };
  // A first frequency of exactly -1 MHz is refused because it would coincide with the end point
  // added there, and the interpolation needs strictly rising frequencies.
  const Case cases[] = {
      {"frequencies falling", {{2e9, 1e9}, {1.0, 2.0}}, false, false},
      {"a repeated frequency", {{1e9, 1e9, 2e9}, {1.0, 2.0, 3.0}}, false, false},
      {"first frequency at -1 MHz", {{-1e6, 1e9}, {1.0, 2.0}}, false, false},
      {"first frequency below -1 MHz", {{-5e6, 1e9}, {1.0, 2.0}}, false, false},
      {"a frequency that is not a number", {{1e6, nan}, {1.0, 2.0}}, false, false},
      {"an infinite gain", {{1e6, 2e6}, {1.0, inf}}, false, false},
      {"no frequency array", {{1e6, 2e6}, {1.0, 2.0}}, true, false},
      {"no gain array", {{1e6, 2e6}, {1.0, 2.0}}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExternalCorrectionTable bad = c.table.Descriptor();
    // The arrays are nulled in the descriptor and the count stays 2, so the missing pointer is the
    // only thing wrong with it.
    if (c.nullFrequencies) bad.frequencies = nullptr;
    if (c.nullGains) bad.gains = nullptr;
    // The bad table is tried last and first. One unusable table refuses the whole call, even when
    // the other two are acceptable.
    EXPECT_EQ(ec.SetTables(&kOff, &kOff, &bad), errorParameter);
    EXPECT_EQ(ec.SetTables(&bad, &kOff, &kOff), errorParameter);
  }
  EXPECT_EQ(ec.SetTables(nullptr, &kOff, &kOff), errorParameter) << "no descriptor";
  EXPECT_EQ(Calibration().channelCorrectionUpdates, updates);
  EXPECT_TRUE(ec.IsTableEnabled(0));
  EXPECT_DOUBLE_EQ(Gains(ec, {3e9})[0], 4.0) << "the earlier tables stay";
  // The log numbers the tables from 1, while IsTableEnabled and GetTable count from 0.
  EXPECT_TRUE(LogHas("ExternalCorrection::SetTables table 3 refused: frequencies not strictly increasing"));
  EXPECT_TRUE(LogHas("ExternalCorrection::SetTables table 1 refused: no table descriptor"));
}

TEST_F(ExternalCorrectionTest, MatlabOptionPlotsEveryEnabledTableThroughTheBridge) {
  // Declared before ec, which is handed the connector, so it is destroyed after ec.
  SigCoreTest::RecordingConnector connector;
  ExternalCorrection ec(cDataManager::Current(), connector);
  const Table a{{1e9, 2e9}, {2.0, 4.0}}, c{{0.5e9}, {-3.0}};
  const ExternalCorrectionTable da = a.Descriptor(), dc = c.Descriptor();
  ASSERT_EQ(ec.SetTables(&da, &kOff, &dc), noError);
  VecReal64 out;
  ASSERT_EQ(ec.GetCorrection(out, Vec({1e9, 3e9})), noError);
  EXPECT_TRUE(connector.server->commands.empty()) << "no plots without the option";

  GLOGGER().setCurrentOptionMask(OPT_VNA_MATLAB);
  ASSERT_EQ(ec.GetCorrection(out, Vec({1e9, 3e9})), noError);
  EXPECT_DOUBLE_EQ(out[0], 2.0 - 3.0);
  EXPECT_DOUBLE_EQ(out[1], 4.0 - 3.0);
  // rfind(text, 0) == 0 means "starts with". Only the plotting commands are kept, so other
  // commands sent to the server do not affect the comparison.
  std::vector<std::string> plotted;
  for (const std::string& command : connector.server->commands) {
    if (command.rfind("figure(1)", 0) == 0 || command.rfind("plot(", 0) == 0 || command.rfind("xlabel(", 0) == 0 ||
        command.rfind("title(", 0) == 0)
      plotted.push_back(command);
  }
  const std::vector<std::string> perTable = {"plot(tableFreq, tableMag, outFreq, interpMag); grid on;",
                                             "xlabel('Freq (MHz)'); ylabel('Mag (dB)');",
                                             "title('External Correction ');"};
  // The subplot row follows the table's position, not the number of enabled tables: the third
  // table is drawn in row 3 and row 2 stays empty.
  std::vector<std::string> expected = {"figure(1), subplot(3,1,1)"};
  expected.insert(expected.end(), perTable.begin(), perTable.end());
  expected.push_back("figure(1), subplot(3,1,3)");
  expected.insert(expected.end(), perTable.begin(), perTable.end());
  EXPECT_EQ(plotted, expected);
  // The workspace holds the last table's plot data.
  auto& vars = connector.server->variables;
  EXPECT_EQ(vars["outFreq"].re, (std::vector<double>{1000.0, 3000.0}));
  EXPECT_EQ(vars["interpMag"].re, (std::vector<double>{-3.0, -3.0}));
  EXPECT_EQ(vars["tableFreq"].re, (std::vector<double>{-1.0, 500.0, 6200.0}));
  EXPECT_EQ(vars["tableMag"].re, (std::vector<double>{-3.0, -3.0, -3.0}));
  // Each table overwrites the same workspace variables, so the calls are counted to show that the
  // first table was sent as well.
  int sends = 0;
  for (const std::string& call : connector.server->calls) sends += call.rfind("PutFullMatrix tableMag", 0) == 0;
  EXPECT_EQ(sends, 2) << "one set of vectors per enabled table";
}

TEST_F(ExternalCorrectionTest, MatlabBridgeThatCannotStartIsLoggedOnceAndSkipped) {
  ExternalCorrection ec(cDataManager::Current());  // this platform's connector: no server
  const Table a{{1e9, 2e9}, {2.0, 4.0}};
  const ExternalCorrectionTable da = a.Descriptor();
  ASSERT_EQ(ec.SetTables(&da, &kOff, &da), noError);
  GLOGGER().setCurrentOptionMask(OPT_VNA_MATLAB);
  // Three requests with two enabled tables each give repeated chances to log the failure. The gain
  // stays 4 + 4 = 8 although nothing can be plotted.
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(Gains(ec, {3e9})[0], 8.0);
  const std::string log = LogText();
  const std::string line = "ExternalCorrection: no MATLAB plots of the correction tables";
  const std::size_t first = log.find(line);
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(log.find(line, first + 1), std::string::npos) << "logged once";
}

TEST_F(ExternalCorrectionTest, TablesReplacedWhileAnotherThreadReadsGains) {
  ExternalCorrection ec(cDataManager::Current());
  // Each table has one gain throughout, so whatever the interpolation does, a request gives 2.0 or
  // 6.0. Any other value would come from a half-replaced table. The tables differ in length, and
  // the request at -20 MHz brings in the mirrored form.
  const Table low{{1e9, 2e9}, {2.0, 2.0}}, high{{1e6, 3e9, 4e9}, {6.0, 6.0, 6.0}};
  const ExternalCorrectionTable dl = low.Descriptor(), dh = high.Descriptor();
  // Set before the reader starts; otherwise it could see the zeros of a newly constructed object
  // and count them as unexpected.
  ASSERT_EQ(ec.SetTables(&dl, &kOff, &kOff), noError);
  std::atomic<bool> done{false};
  std::atomic<int> unexpected{0};
  std::thread reader([&] {
    VecReal64 out;
    const VecReal64 request = Vec({-20e6, 20e6, 1.5e9});
    while (!done.load()) {
      if (ec.GetCorrection(out, request) != noError) ++unexpected;
      for (int k = 0; k < out.GetSize(); ++k) {
        if (out[k] != 2.0 && out[k] != 6.0) ++unexpected;
      }
    }
  });
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(ec.SetTables(i % 2 ? &dl : &dh, &kOff, &kOff), noError);
  }
  // Has to come before join(), because the reader loops until it sees this flag.
  done.store(true);
  reader.join();
  EXPECT_EQ(unexpected.load(), 0);
}

}  // namespace
}  // namespace VYX_API::test
