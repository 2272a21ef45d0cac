// Frame statistics: gap counting, the first frame after a reset, the trace and its file,
// the text and record reports, and the level that turns them off.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "api/usb/FrameStats.h"
#include "platform/os/EngineeringDir.h"

namespace VYX_API::test {
namespace {

FrameFooter Footer(std::uint32_t id, std::uint64_t stamp) {
  FrameFooter f;
  f.frameId = id;
  f.timeStamp = stamp;
  return f;
}

class FrameStatsTest : public ::testing::Test {
 protected:
  ~FrameStatsTest() override { FrameStats::SetLevel(0); }
  void Feed(const std::vector<std::uint32_t>& ids) {
    for (std::size_t k = 0; k < ids.size(); ++k) stats.AddFrame(Footer(ids[k], 1000 + 8178 * k), static_cast<int>(k % 16));
  }
  FrameStats stats;
};

struct GapCase {
  std::vector<std::uint32_t> ids;
  std::uint32_t errors, actual, expected, framesAtError;
};

TEST_F(FrameStatsTest, CountsFrameIdGaps) {
  const GapCase cases[] = {
      {{5, 6, 8}, 1, 8, 7, 2},
      {{0, 1, 2, 3}, 0, 0, 0, 0},
      {{900}, 0, 0, 0, 0},                       // the first frame is never an error
      {{7, 7}, 1, 7, 8, 1},                      // a repeated ID is a gap too
      {{10, 12, 13, 20}, 2, 20, 14, 3},          // the values of the last gap stay
      {{0xFFFFFFFFu, 0, 1}, 0, 0, 0, 0},         // the counter wraps
  };
  FrameStats::SetLevel(1);
  for (const GapCase& c : cases) {
    stats.Reset();
    Feed(c.ids);
    EXPECT_EQ(stats.FramesSeen(), c.ids.size());
    EXPECT_EQ(stats.FrameIdErrors(), c.errors);
    EXPECT_EQ(stats.ActualIdAtLastError(), c.actual);
    EXPECT_EQ(stats.ExpectedIdAtLastError(), c.expected);
    EXPECT_EQ(stats.FramesAtLastError(), c.framesAtError);
    EXPECT_EQ(stats.LatestTimeStamp(), 1000 + 8178 * (c.ids.size() - 1));
  }
}

TEST_F(FrameStatsTest, OffMeansNothingCountedOrReported) {
  FrameStats::SetLevel(0);
  stats.Reset();
  Feed({1, 5, 9});
  EXPECT_EQ(stats.FramesSeen(), 0u);
  EXPECT_EQ(stats.GetString(), "");
  FrameStats::DataCounts counts{9, 9, 9};
  FrameStats::DataCounters counters{};
  counters.framesSeen = 77;
  stats.GetData(&counts, &counters, nullptr, nullptr);
  EXPECT_EQ(counts.counters, 0u);
  EXPECT_EQ(counts.timeStamps, 0u);
  EXPECT_EQ(counts.times, 0u);
  EXPECT_EQ(counters.framesSeen, 77u);  // nothing else written
}

TEST_F(FrameStatsTest, ReportsTextAndRecordsAndMovesThePreviousCounts) {
  FrameStats::SetLevel(1);
  stats.Reset();
  Feed({5, 6, 8, 9});
  const std::string text = stats.GetString();
  EXPECT_EQ(text.rfind("FrameStats:\n  Time: ", 0), 0u) << text;
  EXPECT_NE(text.find("  FrameCountCurrent:4   TS-Current:25534\n"), std::string::npos) << text;
  // Last error at the third frame (time stamp 17,356): one frame of ticks to the latest.
  EXPECT_NE(text.find("  FrameCountAtLastError:2  TSAtLastError:17356  Nfrm:1 Telp:0.000073\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("  FrameIDErrorCount:1  FrameIDValue(Act/Exp):8/7\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  FrameCountAtPrevGet:0   FrameErrorCountAtPrevGet:0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  FramesSincePrevGet:4    FrameErrorSincePrevGet:1\n"), std::string::npos) << text;

  Feed({20});
  FrameStats::DataCounts counts{};
  FrameStats::DataCounters c{};
  FrameStats::DataTimeStamps s{};
  FrameStats::DataTimes t{};
  stats.GetData(&counts, &c, &s, &t);
  EXPECT_EQ(counts.counters, 7u);
  EXPECT_EQ(counts.timeStamps, 2u);
  EXPECT_EQ(counts.times, 4u);
  EXPECT_EQ(c.framesSeen, 5u);
  EXPECT_EQ(c.frameIdErrors, 2u);
  EXPECT_EQ(c.framesAtPrevReport, 4u);
  EXPECT_EQ(c.errorsAtPrevReport, 1u);
  EXPECT_EQ(c.framesAtLastError, 4u);
  EXPECT_EQ(c.actualIdAtLastError, 20u);
  EXPECT_EQ(c.expectedIdAtLastError, 10u);
  EXPECT_EQ(s.latest, 1000u);
  EXPECT_EQ(s.atLastError, 1000u);
  EXPECT_GE(t.stopWall, t.startWall);
  EXPECT_GE(t.stopClockMs, t.startClockMs);
  // The counts at the previous report moved on.
  stats.GetData(nullptr, &c, nullptr, nullptr);
  EXPECT_EQ(c.framesAtPrevReport, 5u);
  EXPECT_EQ(c.errorsAtPrevReport, 2u);
}

std::vector<std::string> Lines(const std::string& windowsPath) {
  std::ifstream in(vyx::os::engineeringFilePath(windowsPath));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(FrameStatsTest, TraceKeepsTheFirstRecordsAndMarksBreaks) {
  FrameStats::SetLevel(FrameStats::TRACE_LEVEL | FrameStats::FILE_MASK);
  stats.Reset();
  ASSERT_EQ(stats.TraceCount(), 0);
  const int n = FrameStats::TRACE_CAPACITY + 100;
  for (int k = 0; k < n; ++k) {
    const std::uint32_t id = k < 10 ? k : k + 3;  // a gap of three before the eleventh frame
    stats.AddFrame(Footer(id, 8178ull * k), k % 16);
  }
  EXPECT_EQ(stats.TraceCount(), FrameStats::TRACE_CAPACITY);
  EXPECT_EQ(stats.Trace()[FrameStats::TRACE_CAPACITY - 1].frameId,
            static_cast<std::uint32_t>(FrameStats::TRACE_CAPACITY - 1 + 3));
  EXPECT_EQ(stats.FramesSeen(), static_cast<std::uint32_t>(n));  // counting goes on

  stats.Report();
  EXPECT_EQ(stats.TraceCount(), -1);  // tracing stops until the next reset
  const auto trace = Lines(FrameStats::TRACE_FILE);
  ASSERT_EQ(trace.size(), static_cast<std::size_t>(FrameStats::TRACE_CAPACITY));
  // The first line is compared with itself, the gap breaks, the rest do not.
  EXPECT_NE(trace[0].find("-- BREAK --"), std::string::npos) << trace[0];
  EXPECT_EQ(trace[1].find("-- BREAK --"), std::string::npos) << trace[1];
  EXPECT_NE(trace[10].find("-- BREAK --"), std::string::npos) << trace[10];
  EXPECT_NE(trace[10].find("|          13 (4)  -- BREAK --"), std::string::npos) << trace[10];
  EXPECT_EQ(trace[1].rfind("     1/ 1: { t=", 0), 0u) << trace[1];
  EXPECT_NE(trace[1].find("}  | 0000000000001ff2 (      8178)  |           1 (1)  "), std::string::npos) << trace[1];
  const auto report = Lines(FrameStats::REPORT_FILE);
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(report[0], "FrameStats:");

  // Below the trace level a reset frees the trace.
  FrameStats::SetLevel(1);
  stats.Reset();
  EXPECT_EQ(stats.TraceCount(), -1);
  EXPECT_EQ(stats.Trace(), nullptr);
}

}  // namespace
}  // namespace VYX_API::test
