#pragma once
// The Orlin band tables as the series states them, for the tests to hold the
// model's tables and tunes against: one row a line, start and end (MHz), LF
// path, filter band, first-IF path (1 = IF1 high), second-LO setting, LO1
// above the signal, IQ swap.
#include <sstream>
#include <vector>

namespace VYXOrlin_API::test {

inline constexpr const char* kStatedTableA = R"(0 21 1 1 1 1 1 0
21 700 0 1 1 1 1 1
700 1700 0 2 1 1 1 1
1700 2380 0 3 1 1 1 1
2380 2470 0 3 0 0 1 1
2470 2550 0 3 1 1 1 1
2550 2700 0 3 0 0 1 1
2700 3000 0 4 1 1 1 1
3000 3700 0 4 0 0 1 1
3700 3800 0 5 1 1 0 0
3800 4570 0 5 1 1 0 0
4570 4630 0 5 0 0 0 0
4630 4750 0 5 1 1 0 0
4750 4960 0 5 0 0 0 0
4960 5700 0 6 1 1 0 0
5700 6000 0 7 1 1 0 0
6000 6200 0 7 0 0 0 0
6200 7400 0 7 1 1 0 0
7400 8100 0 8 1 1 0 0)";

inline constexpr const char* kStatedTableB = R"(0 22 1 1 1 1 1 0
22 700 0 1 1 1 1 1
700 1850 0 2 1 1 1 1
1850 2340 0 3 0 0 1 1
2340 2420 0 3 1 1 1 1
2420 2700 0 3 0 0 1 1
2700 3700 0 4 0 0 1 1
3700 4570 0 5 1 1 0 0
4570 4630 0 5 0 0 1 1
4630 4750 0 5 1 1 0 0
4750 4960 0 5 0 0 0 0
4960 5700 0 6 1 1 0 0
5700 5805 0 7 1 1 0 0
5805 6220 0 7 0 0 0 0
6220 7400 0 7 1 1 0 0
7400 8100 0 8 1 1 0 0)";

inline constexpr const char* kStatedTableC = R"(0 22 1 1 1 1 1 0
22 700 0 1 1 1 1 1
700 1850 0 2 1 1 1 1
1850 2700 0 3 0 0 1 1
2700 3700 0 4 0 0 1 1
3700 4175 0 5 0 0 1 1
4175 4225 0 5 1 1 0 0
4225 4750 0 5 0 0 1 1
4750 4960 0 5 0 0 0 0
4960 5700 0 6 0 0 0 0
5700 6220 0 7 0 0 0 0
6220 7400 0 7 1 1 0 0
7400 8100 0 8 1 1 0 0)";

struct StatedRow {
  double startMHz, stopMHz;
  int lf, band, firstIF, secondLO, lo1High, swap;
};

inline std::vector<StatedRow> ParseStated(const char* text) {
  std::vector<StatedRow> rows;
  std::istringstream in(text);
  StatedRow r{};
  while (in >> r.startMHz >> r.stopMHz >> r.lf >> r.band >> r.firstIF >> r.secondLO >> r.lo1High >> r.swap) {
    rows.push_back(r);
  }
  return rows;
}

}  // namespace VYXOrlin_API::test
