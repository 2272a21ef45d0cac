// The coefficient tables of the audio demodulation against the figures that
// describe them: the designed tables against the rows their design program
// fits them to, the listed ones (D14, R2, R10, C3) against their own rows,
// which also catches a mistyped coefficient.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "api/consumers/AudioFilterTables.h"
#include "sigcore/dsp/design/AudioFilterRows.h"
#include "sigcore/dsp/design/FilterFigures.h"

namespace {

using VYX_API::AudioFilterTable;
using vyx::design::AudioFilterRow;
using vyx::design::FilterFigures;
namespace Tables = VYX_API::AudioFilterTables;

// The figures are rounded to three or four digits; a table meets its row
// when each figure is this close.
constexpr double kEdgeTolerance = 0.01;        // relative, both edge frequencies
constexpr double kPeakToleranceDb = 1.5;       // stop-band peak
constexpr double kDcTolerance = 2e-5;          // relative
constexpr double kCutDcTolerance = 1e-3;       // absolute, for the cut A151
// Looser: the leading coefficients within 1 % of the centre coefficient and
// the centre coefficient within 1 %.
constexpr double kLeadingTolerance = 0.01;
constexpr double kCentreTolerance = 0.01;

std::vector<double> Taps(const AudioFilterTable& t, int count = -1) {
  const int n = count < 0 ? t.length : count;
  return vyx::design::Widened(t.taps, n);
}

void ExpectMeetsRow(const std::vector<double>& h, const AudioFilterRow& row, double dcTolerance) {
  const FilterFigures f = vyx::design::MeasureFigures(h, row.rateHz);
  EXPECT_EQ(f.length, row.length);
  EXPECT_NEAR(f.dcGain, row.dcGain, dcTolerance);
  EXPECT_NEAR(f.minus3dBHz, row.minus3dBHz, kEdgeTolerance * row.minus3dBHz);
  EXPECT_NEAR(f.minus40dBHz, row.minus40dBHz, kEdgeTolerance * row.minus40dBHz);
  EXPECT_NEAR(f.stopBandPeakDb, row.stopBandPeakDb, kPeakToleranceDb);
}

struct DesignedCase {
  const AudioFilterTable* table;
  int row;  // index in kAudioFilterRows
};

class DesignedTable : public ::testing::TestWithParam<DesignedCase> {};

TEST_P(DesignedTable, MeetsItsRow) {
  const AudioFilterTable& t = *GetParam().table;
  const AudioFilterRow& row = vyx::design::kAudioFilterRows[GetParam().row];
  SCOPED_TRACE(row.name);
  ASSERT_EQ(t.length, row.length);
  const std::vector<double> h = Taps(t);
  ExpectMeetsRow(h, row, kDcTolerance * row.dcGain);
  EXPECT_TRUE(vyx::design::MeasureFigures(h, row.rateHz).symmetric);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(h[static_cast<std::size_t>(i)], row.leading[i], kLeadingTolerance * std::fabs(row.centre))
        << "coefficient " << i;
  }
  // For an even length the centre pair: both equal by symmetry.
  EXPECT_NEAR(h[static_cast<std::size_t>((row.length - 1) / 2)], row.centre, kCentreTolerance * row.centre);
}

INSTANTIATE_TEST_SUITE_P(Audio, DesignedTable,
                         ::testing::Values(DesignedCase{&Tables::S1, 0}, DesignedCase{&Tables::S2, 1},
                                           DesignedCase{&Tables::C121, 2}, DesignedCase{&Tables::C101, 3},
                                           DesignedCase{&Tables::C81, 4}, DesignedCase{&Tables::A121, 5},
                                           DesignedCase{&Tables::A151, 6}),
                         [](const auto& info) { return std::string(vyx::design::kAudioFilterRows[info.param.row].name); });

TEST(AudioFilterTables, A151CutToItsFirst121CoefficientsIsMode0sAudioFilter) {
  const AudioFilterRow& cut = vyx::design::kAudioA151Head;
  ASSERT_EQ(Tables::kMode0AudioTaps, cut.length);
  const std::vector<double> h = Taps(Tables::A151, cut.length);
  ExpectMeetsRow(h, cut, kCutDcTolerance);
  EXPECT_FALSE(vyx::design::MeasureFigures(h, cut.rateHz).symmetric);
  // The cut keeps the coefficients as they are.
  const DSPL::VecReal32 v = Tables::A151.ToVector(cut.length);
  ASSERT_EQ(v.GetSize(), cut.length);
  for (int i = 0; i < cut.length; ++i) EXPECT_EQ(v[i], Tables::A151.taps[i]);
}

TEST(AudioFilterTables, ListedTablesMeetTheirRows) {
  struct Listed {
    const AudioFilterTable* table;
    AudioFilterRow row;
  };
  const Listed listed[] = {
      {&Tables::D14, {"D14", nullptr, 41, 112e6, 1.003635, 2.24e6, 7.03e6, -40.0, {}, 0.057999942, nullptr}},
      {&Tables::R2, {"R2", nullptr, 21, 64e3, 1.0055, 13.9e3, 18.3e3, -40.0, {}, 0.4653, nullptr}},
      {&Tables::R10, {"R10", nullptr, 21, 320e3, 1.1486, 9.36e3, 24.2e3, -28.0, {}, 0.0914, nullptr}},
  };
  for (const Listed& l : listed) {
    SCOPED_TRACE(l.row.name);
    const std::vector<double> h = Taps(*l.table);
    ExpectMeetsRow(h, l.row, 1e-4);
    EXPECT_TRUE(vyx::design::MeasureFigures(h, l.row.rateHz).symmetric);
    EXPECT_FLOAT_EQ(static_cast<float>(h[static_cast<std::size_t>(l.row.length / 2)]), static_cast<float>(l.row.centre));
  }
  EXPECT_FLOAT_EQ(Tables::D14.taps[0], 0.0001728579f);
  EXPECT_FLOAT_EQ(Tables::R2.taps[0], 0.0062f);
  EXPECT_FLOAT_EQ(Tables::R10.taps[0], 0.0076f);
  // C3 only scales: flat, no band edge.
  const FilterFigures c3 = vyx::design::MeasureFigures(Taps(Tables::C3), 320e3);
  ASSERT_EQ(c3.length, 3);
  EXPECT_FLOAT_EQ(static_cast<float>(c3.dcGain), 0.99f);
  EXPECT_TRUE(std::isnan(c3.minus3dBHz));
  EXPECT_TRUE(std::isnan(c3.minus40dBHz));
  EXPECT_EQ(Tables::C3.taps[0], 0.0f);
  EXPECT_EQ(Tables::C3.taps[2], 0.0f);
}

}  // namespace
