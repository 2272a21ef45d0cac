#include "devices/orlin/BandTablesOrlin.h"

#include <algorithm>
#include <cmath>

#include "devices/orlin/cHWOrlin.h"

namespace VYXOrlin_API {

using VYX_API::BandRecord;
using VYX_API::FreqGridRecord;

namespace {

// One band: edges in MHz, then LF path, filter band, first-IF path (1 = IF1
// high), second-LO setting (1 = high), LO1 above the signal, IQ swap.  The
// word after the second-LO setting is 1 in every row, the one after it 0.
constexpr BandRecord OrlinBandRow(double startMHz, double stopMHz, int lf, int band, int firstIF, int secondLO,
                                  int lo1High, int swap) {
  return BandRecord{startMHz * 1e6, stopMHz * 1e6, lf != 0, band, firstIF, secondLO, 1, 0, lo1High != 0, swap != 0};
}

constexpr BandRecord kOrlinTableA[] = {
    OrlinBandRow(0, 21, 1, 1, 1, 1, 1, 0),       OrlinBandRow(21, 700, 0, 1, 1, 1, 1, 1),
    OrlinBandRow(700, 1700, 0, 2, 1, 1, 1, 1),   OrlinBandRow(1700, 2380, 0, 3, 1, 1, 1, 1),
    OrlinBandRow(2380, 2470, 0, 3, 0, 0, 1, 1),  OrlinBandRow(2470, 2550, 0, 3, 1, 1, 1, 1),
    OrlinBandRow(2550, 2700, 0, 3, 0, 0, 1, 1),  OrlinBandRow(2700, 3000, 0, 4, 1, 1, 1, 1),
    OrlinBandRow(3000, 3700, 0, 4, 0, 0, 1, 1),  OrlinBandRow(3700, 3800, 0, 5, 1, 1, 0, 0),
    OrlinBandRow(3800, 4570, 0, 5, 1, 1, 0, 0),  OrlinBandRow(4570, 4630, 0, 5, 0, 0, 0, 0),
    OrlinBandRow(4630, 4750, 0, 5, 1, 1, 0, 0),  OrlinBandRow(4750, 4960, 0, 5, 0, 0, 0, 0),
    OrlinBandRow(4960, 5700, 0, 6, 1, 1, 0, 0),  OrlinBandRow(5700, 6000, 0, 7, 1, 1, 0, 0),
    OrlinBandRow(6000, 6200, 0, 7, 0, 0, 0, 0),  OrlinBandRow(6200, 7400, 0, 7, 1, 1, 0, 0),
    OrlinBandRow(7400, 8100, 0, 8, 1, 1, 0, 0),
};

constexpr BandRecord kOrlinTableB[] = {
    OrlinBandRow(0, 22, 1, 1, 1, 1, 1, 0),       OrlinBandRow(22, 700, 0, 1, 1, 1, 1, 1),
    OrlinBandRow(700, 1850, 0, 2, 1, 1, 1, 1),   OrlinBandRow(1850, 2340, 0, 3, 0, 0, 1, 1),
    OrlinBandRow(2340, 2420, 0, 3, 1, 1, 1, 1),  OrlinBandRow(2420, 2700, 0, 3, 0, 0, 1, 1),
    OrlinBandRow(2700, 3700, 0, 4, 0, 0, 1, 1),  OrlinBandRow(3700, 4570, 0, 5, 1, 1, 0, 0),
    OrlinBandRow(4570, 4630, 0, 5, 0, 0, 1, 1),  OrlinBandRow(4630, 4750, 0, 5, 1, 1, 0, 0),
    OrlinBandRow(4750, 4960, 0, 5, 0, 0, 0, 0),  OrlinBandRow(4960, 5700, 0, 6, 1, 1, 0, 0),
    OrlinBandRow(5700, 5805, 0, 7, 1, 1, 0, 0),  OrlinBandRow(5805, 6220, 0, 7, 0, 0, 0, 0),
    OrlinBandRow(6220, 7400, 0, 7, 1, 1, 0, 0),  OrlinBandRow(7400, 8100, 0, 8, 1, 1, 0, 0),
};

constexpr BandRecord kOrlinTableC[] = {
    OrlinBandRow(0, 22, 1, 1, 1, 1, 1, 0),       OrlinBandRow(22, 700, 0, 1, 1, 1, 1, 1),
    OrlinBandRow(700, 1850, 0, 2, 1, 1, 1, 1),   OrlinBandRow(1850, 2700, 0, 3, 0, 0, 1, 1),
    OrlinBandRow(2700, 3700, 0, 4, 0, 0, 1, 1),  OrlinBandRow(3700, 4175, 0, 5, 0, 0, 1, 1),
    OrlinBandRow(4175, 4225, 0, 5, 1, 1, 0, 0),  OrlinBandRow(4225, 4750, 0, 5, 0, 0, 1, 1),
    OrlinBandRow(4750, 4960, 0, 5, 0, 0, 0, 0),  OrlinBandRow(4960, 5700, 0, 6, 0, 0, 0, 0),
    OrlinBandRow(5700, 6220, 0, 7, 0, 0, 0, 0),  OrlinBandRow(6220, 7400, 0, 7, 1, 1, 0, 0),
    OrlinBandRow(7400, 8100, 0, 8, 1, 1, 0, 0),
};

static_assert(std::size(kOrlinTableA) == cHWOrlin::kBandTableARows);
static_assert(std::size(kOrlinTableB) == cHWOrlin::kBandTableBRows);
static_assert(std::size(kOrlinTableC) == cHWOrlin::kBandTableCRows);

// The grid's steps, MHz.
constexpr double kGridStepMHz = 40.0;
constexpr double kGridFirstStepMHz = 40.0;
constexpr double kGridLastMHz = 6200.0;

// v0 at f0, v1 at f1 and linear between them (MHz); held at the nearer end outside.
double GridRamp(double fMHz, double f0, double v0, double f1, double v1) {
  const double t = std::clamp((fMHz - f0) / (f1 - f0), 0.0, 1.0);
  return std::lerp(v0, v1, t);
}

// The preselector band of a grid row above the LF row.
std::int32_t GridFilterBand(double fMHz) {
  constexpr double kBandStartsMHz[] = {720, 1840, 2720, 3720, 4640, 5640};
  std::int32_t band = 1;
  for (double start : kBandStartsMHz) {
    if (fMHz >= start) ++band;
  }
  return band;
}

// The rows whose first IF is IF1 low (1.25 GHz), MHz, both ends included.
bool GridOnLowFirstIF(double fMHz) {
  constexpr double kStretchesMHz[][2] = {{2440, 2680}, {3000, 3680}, {3800, 4880}};
  for (const auto& s : kStretchesMHz) {
    if (fMHz >= s[0] && fMHz <= s[1]) return true;
  }
  return false;
}

FreqGridRecord GridRow(double startMHz) {
  FreqGridRecord row{};
  row.Frequency = startMHz * 1e6;
  const std::int32_t band = GridFilterBand(startMHz);
  const bool lowIF = GridOnLowFirstIF(startMHz);
  row.Value = band;
  row.Values[cHWOrlin::kGridIF1Freq] = lowIF ? 1.25e9 : 2.442e9;
  row.Values[cHWOrlin::kGridInputPathLoss] = GridRamp(startMHz, kGridFirstStepMHz, 0.1, kGridLastMHz, 15.0);
  row.Values[cHWOrlin::kGridTwentyDbLoss] = 20.0;
  row.Values[cHWOrlin::kGridPreampGain] = GridRamp(startMHz, kGridFirstStepMHz, -0.01, kGridLastMHz, -1.0);
  row.Values[cHWOrlin::kGridRFAttenError] = 0.0;
  row.Values[cHWOrlin::kGridMEAmpGain] =
      startMHz >= 6040.0 ? 11.3 : GridRamp(startMHz, kGridFirstStepMHz, 12.5, 6000.0, 8.52);
  // 2.0 in band 1, 0.1 more per band (in tenths, so that each is the nearest double).
  row.Values[cHWOrlin::kGridIFPathLossDelta] = (19 + band) / 10.0;
  row.Values[cHWOrlin::kGridIFGainError] = lowIF ? 2.0 : 0.0;
  return row;
}

}  // namespace

std::span<const BandRecord> OrlinBandTableRows(OrlinBandTable table) {
  switch (table) {
    case OrlinBandTable::A: return kOrlinTableA;
    case OrlinBandTable::B: return kOrlinTableB;
    case OrlinBandTable::C: break;
  }
  return kOrlinTableC;
}

// The grid of the gain plan's reference values is not stored: its rows follow
// from a few end values, linear between them (the gain plan does not read it;
// only the hardware configuration file's dump prints it).  Row 0 is the LF row
// at 20 MHz, row 1 the RF path from 20 MHz (with the values of the 40 MHz
// row), then 40 MHz to 6.2 GHz in 40 MHz steps.
std::vector<FreqGridRecord> MakeOrlinFreqGrid() {
  std::vector<FreqGridRecord> rows;
  rows.reserve(cHWOrlin::kFreqGridRows);
  FreqGridRecord lf{};
  lf.Frequency = 20e6;
  lf.Value = 0;
  lf.Values[cHWOrlin::kGridIF1Freq] = 20e6;
  lf.Values[cHWOrlin::kGridTwentyDbLoss] = 20.0;
  rows.push_back(lf);
  rows.push_back(GridRow(20.0));
  for (double mhz = kGridFirstStepMHz; mhz <= kGridLastMHz; mhz += kGridStepMHz) rows.push_back(GridRow(mhz));
  return rows;
}

}  // namespace VYXOrlin_API
