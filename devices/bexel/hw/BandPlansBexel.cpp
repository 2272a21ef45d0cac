/*
 * Expands compact band tables in MHz into the BandRecord lists that callers read as spans. Build
 * puts the shared low rows first, appends one module's high rows and passes each through Record,
 * which scales the limits and sets the constant fields. This runs once per plan during static
 * initialisation. A caller turns the fitted module into a BandPlan with BandPlanForModule and
 * hands that to BandPlanRows. Within a plan each row starts where the previous one stops, so a
 * moved limit has to change in both neighbours.
 */
#include "devices/bexel/hw/BandPlansBexel.h"
#include "devices/common/FrequencyUnits.h"

#include <array>
#include <vector>

namespace VYXBexel_API {

using VYX_API::kMHz;

using VYX_API::BandRecord;

namespace {

// A row in the plans' own terms (MHz; LO1 always on the high side, reserved 0).
struct PlanRow {
  double startMHz;
  double stopMHz;
  bool lf;
  int band;
  int secondLO;
  int lo1Output;
  int rfPath;
  bool swapIQ;
};

// Up to 7.5 GHz, the same in every plan.
constexpr std::array<PlanRow, 8> kLowRows = {{
    {0, 22, true, 0, 1, 0, 0, false},
    {22, 2180, false, 0, 1, 0, 0, true},
    {2180, 4000, false, 0, 1, 1, 0, true},
    {4000, 4900, false, 1, 0, 0, 1, true},
    {4900, 5540, false, 2, 0, 0, 1, true},
    {5540, 5800, false, 2, 0, 1, 1, true},
    {5800, 6750, false, 3, 0, 1, 1, true},
    {6750, 7500, false, 4, 0, 1, 1, true},
}};

// A band of the high-band module: LF off, the 4.48 GHz second LO, the high
// first IF; LO1 output 0 in the first such row and 1 in the others.
struct HighRow {
  double startMHz;
  double stopMHz;
  int band;
  bool swapIQ;
};

// Band 10 is split at 8,980 MHz because Build gives LO1 output 0 to the first row alone; merging
// the two rows would put 8,980 to 10,000 MHz on output 0 as well.
constexpr std::array<HighRow, 13> kDefaultHighRows = {{
    {7500, 8980, 10, true},    {8980, 10000, 10, true},   {10000, 11100, 11, true},
    {11100, 13000, 12, true},  {13000, 16100, 13, true},  {16100, 16500, 14, true},
    {16500, 20000, 15, true},  {20000, 20400, 16, false}, {20400, 23000, 17, false},
    {23000, 25400, 18, false}, {25400, 26000, 19, false}, {26000, 29000, 20, false},
    {29000, 31800, 21, false},
}};

constexpr std::array<HighRow, 15> kMfc32RevAHighRows = {{
    {7500, 8980, 22, true},    {8980, 10000, 23, true},   {10000, 11880, 24, true},
    {11880, 12580, 25, true},  {12580, 13000, 26, true},  {13000, 15380, 27, true},
    {15380, 16500, 28, true},  {16500, 16980, 29, true},  {16980, 20000, 30, true},
    {20000, 21120, 31, false}, {21120, 21820, 32, false}, {21820, 23500, 33, false},
    {23500, 24620, 34, false}, {24620, 26220, 35, false}, {26220, 31800, 36, false},
}};

constexpr std::array<HighRow, 7> kMfc18GHzHighRows = {{
    {7500, 8980, 39, true},   {8980, 10380, 40, true},  {10380, 10700, 41, true}, {10700, 12700, 42, true},
    {12700, 13780, 43, true}, {13780, 15200, 44, true}, {15200, 18000, 45, true},
}};

BandRecord Record(const PlanRow& r) {
  BandRecord b{};
  b.StartFreq = r.startMHz * kMHz;
  b.StopFreq = r.stopMHz * kMHz;
  b.LFPath = r.lf;
  b.FilterBand = r.band;
  b.Reserved = 0;
  b.SecondLOSetting = r.secondLO;
  b.Lo1RfOuputSelected = r.lo1Output;
  b.RFPathSelected = r.rfPath;
  b.LO1HighSide = true;
  b.SwapIQ = r.swapIQ;
  return b;
}

template <std::size_t N>
std::vector<BandRecord> Build(const std::array<HighRow, N>& high) {
  std::vector<BandRecord> rows;
  rows.reserve(kLowRows.size() + N);
  for (const PlanRow& r : kLowRows) rows.push_back(Record(r));
  for (std::size_t i = 0; i < N; ++i) {
    const HighRow& h = high[i];
    // The values match PlanRow's fields by position, and neighbouring fields are ints, so a
    // swapped pair could still compile.
    rows.push_back(Record({h.startMHz, h.stopMHz, false, h.band, VYX_API::SecondLO_4480MHz, i == 0 ? 0 : 1,
                           VYX_API::FirstIFPath_High, h.swapIQ}));
  }
  return rows;
}

// Never destroyed: library threads may still tune while the process exits.
const std::vector<BandRecord>& kDefaultPlan = *new std::vector<BandRecord>(Build(kDefaultHighRows));
const std::vector<BandRecord>& kMfc32RevAPlan = *new std::vector<BandRecord>(Build(kMfc32RevAHighRows));
const std::vector<BandRecord>& kMfc18GHzPlan = *new std::vector<BandRecord>(Build(kMfc18GHzHighRows));

}  // namespace

// The span points into a vector that is neither resized nor destroyed, so it may be kept.
std::span<const BandRecord> BandPlanRows(BandPlan plan) {
  switch (plan) {
    case BandPlan::Mfc32RevA:
      return kMfc32RevAPlan;
    case BandPlan::Mfc18GHz:
      return kMfc18GHzPlan;
    case BandPlan::Default:
      break;
  }
  // Default leaves the switch instead of returning, so a value outside the enumeration also gets a
  // usable plan.
  return kDefaultPlan;
}

BandPlan BandPlanForModule(bool mfcPresent, VYX_API::MfcBoardRevision revision) {
  // Presence is tested first because revision 0 is itself a 32 GHz board: an absent module
  // reported as 0 would otherwise select the 23-row plan.
  if (!mfcPresent) return BandPlan::Default;
  if (revision == VYX_API::Mfc32BoardRevision_RevA) return BandPlan::Mfc32RevA;
  if (revision == VYX_API::Mfc18BoardRevision_RevA || revision == VYX_API::Mfc18BoardRevision_RevB)
    return BandPlan::Mfc18GHz;
  return BandPlan::Default;
}

}  // namespace VYXBexel_API
