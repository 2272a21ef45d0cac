// The VNA band edges: eight contiguous bands from 10 MHz to 7.5 GHz, all
// fixed band edges, readable as the first start followed by the eight stops.
#include <gtest/gtest.h>

#include "devices/bexel/VnaBandEdges.h"

namespace VYXBexel_API {
namespace {

TEST(VnaBandEdges, EightContiguousBands) {
    const double wantHz[9] = {10e6, 22e6, 2.18e9, 4.0e9, 4.9e9, 5.54e9, 5.8e9, 6.75e9, 7.5e9};
    ASSERT_EQ(kVnaBandEdges.size(), 8u);
    for (std::size_t b = 0; b < kVnaBandEdges.size(); ++b) {
        EXPECT_EQ(kVnaBandEdges[b].start.freqHz, wantHz[b]) << b;
        EXPECT_EQ(kVnaBandEdges[b].stop.freqHz, wantHz[b + 1]) << b;
        EXPECT_EQ(kVnaBandEdges[b].start.origin, kVnaOriginBandEdge);
        EXPECT_EQ(kVnaBandEdges[b].stop.origin, kVnaOriginBandEdge);
        if (b > 0) {
            EXPECT_EQ(kVnaBandEdges[b].start.freqHz, kVnaBandEdges[b - 1].stop.freqHz) << b;
        }
    }
    EXPECT_EQ(kVnaOriginBandEdge, 1);
}

TEST(VnaBandEdges, SixteenPointsInOneArray) {
    static_assert(sizeof(VnaBand) == 2 * sizeof(VnaPoint));
    const VnaPoint* points = &kVnaBandEdges[0].start;
    EXPECT_EQ(points[0].freqHz, 10e6);
    for (int b = 0; b < 8; ++b) EXPECT_EQ(points[2 * b + 1].freqHz, kVnaBandEdges[b].stop.freqHz);
    EXPECT_EQ(points[15].freqHz, 7.5e9);
}

TEST(VnaBandEdges, UnfilledPoint) {
    const VnaPoint point;
    EXPECT_EQ(point.freqHz, -1.0);
    EXPECT_EQ(point.origin, 0);
}

}  // namespace
}  // namespace VYXBexel_API
