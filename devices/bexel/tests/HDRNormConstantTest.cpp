// The HDR normalisation constant through the interface the container hands
// out: its fixed settings, the row store and its frequency axis, and the
// refusal of rows and values outside the store.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "devices/bexel/calconst/HDRNormConstant.h"
#include "sigcore/infra/VecReal32.h"

namespace {

using VYX_API::test::FakeDataManager;
using VYX_API::test::FakeHW;
using VYXBexel_API::HDRNormConstant;

// Takes ownership of the arrays that GetCalibData hands out. The count starts at -1, which no
// stored row can have, so a test can tell that a refused call left it alone.
struct Row {
    std::int32_t points = -1;
    std::unique_ptr<double[]> freqs;
    std::unique_ptr<float[]> a, b;

    // The locals start null and are taken over whatever the return code, so a refused call leaves
    // the row empty and a second Get frees the arrays of the first.
    int Get(DSPL::iHDRNormConstant& c, std::int32_t row) {
        double* f = nullptr;
        float* pa = nullptr;
        float* pb = nullptr;
        const int rc = c.GetCalibData(row, &points, &f, &pa, &pb);
        freqs.reset(f);
        a.reset(pa);
        b.reset(pb);
        return rc;
    }
};

// Neighbouring values differ by 1, so a shifted or swapped row shows up in a comparison.
DSPL::VecReal32 Ramp32(int n, float start) {
    DSPL::VecReal32 v(n);
    for (int i = 0; i < n; ++i) v[i] = start + static_cast<float>(i);
    return v;
}

class HDRNormConstantTest : public ::testing::Test {
protected:
    // The order counts: hw is built on manager and constant on both, and destruction runs the
    // other way.
    FakeDataManager manager;
    FakeHW hw{manager, nullptr};
    HDRNormConstant constant{manager, hw};
    DSPL::iHDRNormConstant& face = constant;
};

TEST_F(HDRNormConstantTest, AFreshConstantHoldsOneEmptyRow) {
    Row r;
    EXPECT_FALSE(face.IsValid());
    // The row exists but holds no data, which gives 3004; a row index outside the store gives 302.
    EXPECT_EQ(r.Get(face, 0), 3004);
    EXPECT_EQ(r.Get(face, 1), 302);  // one row only
    EXPECT_EQ(r.Get(face, -1), 302);
    EXPECT_EQ(r.points, -1);
    EXPECT_EQ(face.Reserved3(), 9901);
    EXPECT_EQ(face.Reserved5(), 9901);
    EXPECT_FALSE(face.ReservedFalse());
}

TEST_F(HDRNormConstantTest, StoredRowComesBackWithItsFrequencyAxis) {
    face.Resize(2, 10);
    // Arguments five and six are the first frequency and the step: ten points run from -1.0e6 to
    // -1.0e6 + 9 * 0.25e6 = 1.25e6.
    ASSERT_EQ(face.SetCalibData(1, Ramp32(10, 1.0f), Ramp32(10, -5.0f), 0.5, -1.0e6, 0.25e6, 2.5, true), 0);
    EXPECT_TRUE(face.IsValid());

    Row r;
    ASSERT_EQ(r.Get(face, 1), 0);
    ASSERT_EQ(r.points, 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_DOUBLE_EQ(r.freqs[i], -1.0e6 + 0.25e6 * i) << i;
        EXPECT_EQ(r.a[i], 1.0f + i) << i;
        EXPECT_EQ(r.b[i], -5.0f + i) << i;
    }
    EXPECT_EQ(r.freqs[9], 1.25e6);

    // A row never stored answers from the store as it was sized, with a zero axis.
    Row zero;
    ASSERT_EQ(zero.Get(face, 0), 0);
    EXPECT_EQ(zero.points, 10);
    EXPECT_EQ(zero.freqs[9], 0.0);
}

TEST_F(HDRNormConstantTest, RowsAndValuesOutsideTheStoreAreRefused) {
    face.Resize(2, 10);
    // Two rows make 2 the first bad index. Below, 11 values against a width of 10 are refused in
    // either vector by itself.
    EXPECT_EQ(face.SetCalibData(2, Ramp32(10, 0.0f), Ramp32(10, 0.0f), 0, 0, 1, 0, false), 302);
    EXPECT_EQ(face.SetCalibData(-1, Ramp32(10, 0.0f), Ramp32(10, 0.0f), 0, 0, 1, 0, false), 302);
    EXPECT_EQ(face.SetCalibData(1, Ramp32(11, 0.0f), Ramp32(10, 0.0f), 0, 0, 1, 0, false), 302);
    EXPECT_EQ(face.SetCalibData(1, Ramp32(10, 0.0f), Ramp32(11, 0.0f), 0, 0, 1, 0, false), 302);
    EXPECT_FALSE(face.IsValid());

    Row r;
    double* f = nullptr;
    float* a = nullptr;
    // One null output is enough for a refusal, and it comes before any array is handed out, so
    // there is nothing to free.
    EXPECT_EQ(face.GetCalibData(0, &r.points, &f, &a, nullptr), 302);
    EXPECT_EQ(f, nullptr);

    face.Resize(-1, 5);  // changes nothing
    // Four values fit a row of ten. The count still reads 10 because it is the width of the store,
    // not the length last written; had the Resize above taken effect, it would be 5.
    ASSERT_EQ(face.SetCalibData(1, Ramp32(4, 0.0f), Ramp32(4, 0.0f), 0, 0, 1, 0, false), 0);
    ASSERT_EQ(r.Get(face, 1), 0);
    EXPECT_EQ(r.points, 10);
}

TEST_F(HDRNormConstantTest, SettingsRecord) {
    HDRNormConstant::HWSettings s{};
    EXPECT_EQ(constant.GetHWSettings(&s), &s);
    EXPECT_EQ(s.CaptureLength, 2 * 100 * 16383);
    EXPECT_EQ(s.PointsPerRow, 587);
    EXPECT_EQ(s.AcqSpan, 3.0e6);
    EXPECT_EQ(s.AnalysisSpan, 2.0e6);
    EXPECT_EQ(s.CenterFreq, 23.0e6);
    EXPECT_EQ(s.PrbsPeriods, 100);
    EXPECT_EQ(s.PrbsLength, 16383);
    EXPECT_EQ(s.PrbsClock, 56.0e6);
    EXPECT_EQ(s.RFAttenuation, 10.0);
    EXPECT_FALSE(s.Atten20dB || s.MFCAtten10dB || s.Preamp || s.MEAmp);
    EXPECT_EQ(s.IFVGA, 12.0);
    EXPECT_EQ(s.IFAttenuation, 27.0);
    // The points per row follow from the PRBS line spacing.
    const double spacing = s.PrbsClock / s.PrbsLength;
    // The spacing is 56e6 / 16383, about 3418 Hz. Half the analysis span, 1e6, covers 292.55
    // lines, rounded up to 293; both sides and the centre make 2 * 293 + 1 = 587.
    EXPECT_EQ(2 * static_cast<int>(std::ceil(s.AnalysisSpan / 2 / spacing)) + 1, s.PointsPerRow);

    Row r;
    face.Resize(1, s.PointsPerRow);
    ASSERT_EQ(face.SetCalibData(0, Ramp32(587, 0.0f), Ramp32(587, 0.0f), 0, 0, 1, 0, false), 0);
    ASSERT_EQ(r.Get(face, 0), 0);
    EXPECT_EQ(r.points, 587);
}

}  // namespace
