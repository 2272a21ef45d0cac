// The Lumo display functions of the C interface: density scaling, the
// colour-range mappings, the bitmap resize, Destroy and the synthetic
// spectrogram lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "meascore/LumoDisplayFunctions.h"
#include "sigcore/infra/StretchBufferState.h"
#include "sigcore/infra/TargetLib.h"

namespace {

// Round half to even, saturated to 0 .. 65535.
unsigned short Saturated16u(double v) {
    const double r = std::nearbyint(v);
    return static_cast<unsigned short>(std::clamp(r, 0.0, 65535.0));
}

}  // namespace

TEST(LumoDisplayFunctions, NormalizeDensityScalesInPlace) {
    std::vector<float> data = {1.0f, -2.0f, 0.5f, 0.0f};
    NormalizeDensity(3.0f, data.data(), 3);
    EXPECT_EQ(data, (std::vector<float>{3.0f, -6.0f, 1.5f, 0.0f}));  // the fourth is beyond the length
    // Nothing happens for an empty or negative length or a null array.
    NormalizeDensity(2.0f, data.data(), 0);
    NormalizeDensity(2.0f, data.data(), -5);
    NormalizeDensity(2.0f, nullptr, 3);
    EXPECT_EQ(data, (std::vector<float>{3.0f, -6.0f, 1.5f, 0.0f}));
}

struct DensityCase {
    float low, high;
    std::vector<float> src;
    std::vector<unsigned short> want;
};

TEST(LumoDisplayFunctions, MapDensityDataToColorRange) {
    const DensityCase cases[] = {
        // 0.5 of the range is 32768; the top and above saturate; below is 0.
        {0.0f, 1.0f, {0.5f, 1.0f, 2.0f, -0.1f, 0.0f, 0.25f, 0.9999f}, {32768, 65535, 65535, 0, 0, 16384, 65529}},
        {-100.0f, 0.0f, {-50.0f, -100.0f, -75.0f, 10.0f}, {32768, 0, 16384, 65535}},
    };
    for (const DensityCase& c : cases) {
        std::vector<unsigned short> dst(c.src.size() + 1, 7);
        MapDensityDataToColorRange(c.src.data(), c.low, c.high, dst.data(), static_cast<int>(c.src.size()));
        for (std::size_t i = 0; i < c.src.size(); ++i) EXPECT_EQ(dst[i], c.want[i]) << c.src[i];
        EXPECT_EQ(dst.back(), 7);  // nothing past the length
    }
    // Against the double oracle on a ramp.
    std::vector<float> ramp(1000);
    for (int i = 0; i < 1000; ++i) ramp[static_cast<std::size_t>(i)] = -20.0f + 0.123f * i;
    std::vector<unsigned short> dst(1000);
    MapDensityDataToColorRange(ramp.data(), -10.0f, 80.0f, dst.data(), 1000);
    for (int i = 0; i < 1000; ++i) {
        const double x = (static_cast<double>(ramp[static_cast<std::size_t>(i)]) + 10.0) / 90.0 * 65536.0;
        EXPECT_NEAR(dst[static_cast<std::size_t>(i)], Saturated16u(x), 1.0) << i;
    }
    // Destroy releases the work vector; the next call builds it again.
    Destroy();
    std::vector<unsigned short> again(3);
    const float half[] = {0.5f, 0.25f, 1.5f};
    MapDensityDataToColorRange(half, 0.0f, 1.0f, again.data(), 3);
    EXPECT_EQ(again, (std::vector<unsigned short>{32768, 16384, 65535}));
    // An empty or negative length does nothing.
    MapDensityDataToColorRange(half, 0.0f, 1.0f, again.data(), -1);
    MapDensityDataToColorRange(nullptr, 0.0f, 1.0f, again.data(), 3);
    EXPECT_EQ(again, (std::vector<unsigned short>{32768, 16384, 65535}));
}

struct HitCase {
    const char* name;
    float low, high;
    unsigned short offset, divisor;  // the 16-bit operands the mapping uses
};

TEST(LumoDisplayFunctions, MapHitDataToColorRange) {
    const HitCase cases[] = {
        {"quarter to three quarters", 0.25f, 0.75f, 16383, 32767},
        {"whole range", 0.0f, 1.0f, 0, 65535},
        // Equal bounds divide by 1: everything above the bound saturates.
        {"equal bounds", 0.5f, 0.5f, 32767, 1},
        // Outside 0 .. 1 the operands saturate instead of wrapping.
        {"low below 0", -0.5f, 0.5f, 0, 65535},
        {"high above 1", 0.5f, 3.0f, 32767, 65535},
        {"high below low", 0.75f, 0.25f, 49151, 1},
    };
    const std::vector<unsigned short> src = {0, 1, 16383, 16384, 20000, 32767, 32768, 49150, 49151, 60000, 65535};
    for (const HitCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned short> dst(src.size() + 1, 7);
        MapHitDataToColorRange(src.data(), c.low, c.high, dst.data(), static_cast<int>(src.size()));
        for (std::size_t i = 0; i < src.size(); ++i) {
            const double above = std::max(0, static_cast<int>(src[i]) - c.offset);
            EXPECT_EQ(dst[i], Saturated16u(above / c.divisor * 65536.0)) << src[i];
        }
        EXPECT_EQ(dst.back(), 7);
    }
    // The equal-bound case in words: at the bound 0, above it full scale.
    std::vector<unsigned short> dst(3);
    const unsigned short at[] = {32767, 32768, 100};
    MapHitDataToColorRange(at, 0.5f, 0.5f, dst.data(), 3);
    EXPECT_EQ(dst, (std::vector<unsigned short>{0, 65535, 0}));
    // In place works too.
    std::vector<unsigned short> inPlace = {32767, 49150};
    MapHitDataToColorRange(inPlace.data(), 0.25f, 0.75f, inPlace.data(), 2);
    EXPECT_EQ(inPlace[0], Saturated16u((32767.0 - 16383) / 32767 * 65536));
    EXPECT_EQ(inPlace[1], 65535);
}

TEST(LumoDisplayFunctions, StretchBitmapForwardsToTheResize) {
    // 2 x 2 into 4 x 4, nearest neighbour: each pixel becomes a 2 x 2 block;
    // bilinear compared with the kernel itself.
    const unsigned char src[] = {10, 20, 30, 40};
    std::vector<unsigned char> dst(16, 0);
    StretchBitmap(src, 2, 2, 2, 0, 0, 2, 2, dst.data(), 4, 0, 0, 4, 4, 2.0, 2.0, 0.0, 0.0, 0.0, 0.0, 1);
    EXPECT_EQ(dst, (std::vector<unsigned char>{10, 10, 20, 20, 10, 10, 20, 20, 30, 30, 40, 40, 30, 30, 40, 40}));

    std::vector<unsigned char> image(40 * 30);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<unsigned char>(i * 7 % 251);
    std::vector<unsigned char> ours(100 * 70, 1), kernel(100 * 70, 1);
    StretchBitmap(image.data(), 40, 30, 40, 0, 0, 40, 30, ours.data(), 100, 0, 0, 100, 70, 2.5, 70.0 / 30, 0, 0,
                  0.0, 0.0, 2);
    DSPL::TargetLib::StretchBitmap(image.data(), 40, 30, 40, 0, 0, 40, 30, kernel.data(), 100, 0, 0, 100, 70, 2.5,
                                   70.0 / 30, 0, 0, 0.0, 0.0, 2);
    EXPECT_EQ(ours, kernel);
    EXPECT_GT(DSPL::Detail::StretchBufferBytes(), 0u);
    // Destroy frees the kept work buffer; a later resize works again.
    Destroy();
    EXPECT_EQ(DSPL::Detail::StretchBufferBytes(), 0u);
    std::fill(dst.begin(), dst.end(), 0);
    StretchBitmap(src, 2, 2, 2, 0, 0, 2, 2, dst.data(), 4, 0, 0, 4, 4, 2.0, 2.0, 0.0, 0.0, 0.0, 0.0, 1);
    EXPECT_EQ(dst[15], 40);
}

namespace {

// The value of point k of a line whose notch sits at shift s, in double:
// 20 scale log10(|sin(step (k - s))| + 1e-40) x 65536, rounded, saturated.
double SimulatedValue(int k, int s, int points, double scale) {
    const double step = std::numbers::pi * 10.0 / points;
    const double y = 20.0 * scale * std::log10(std::abs(std::sin(step * k - step * s)) + 1e-40) * 65536.0;
    return std::clamp(std::nearbyint(y), -32768.0, 32767.0);
}

}  // namespace

TEST(LumoDisplayFunctions, SimulatedTracesSweepTheNotch) {
    // 7 points a line: the notch (the one zero of the sine, saturated to
    // -32768) sits at point s.  Two buffers of 5 lines: s runs 0 .. 4, then
    // on in the second buffer 5, 6, back to 5, 4, 3.
    constexpr int Points = 7, Lines = 5, Length = 40;
    constexpr float Scale = 0.05f;
    short* buffers[2] = {nullptr, nullptr};
    SimulateLumoOgramTraces(buffers, 2, Length, Lines, Points, Scale);
    ASSERT_NE(buffers[0], nullptr);
    ASSERT_NE(buffers[1], nullptr);
    const int shifts[2][Lines] = {{0, 1, 2, 3, 4}, {5, 6, 5, 4, 3}};
    for (int b = 0; b < 2; ++b) {
        for (int l = 0; l < Lines; ++l) {
            const short* line = buffers[b] + l * Points;
            const int s = shifts[b][l];
            for (int k = 0; k < Points; ++k) {
                SCOPED_TRACE(testing::Message() << "buffer " << b << ", line " << l << ", point " << k);
                if (k == s) {
                    EXPECT_EQ(line[k], -32768);
                } else {
                    EXPECT_NEAR(line[k], SimulatedValue(k, s, Points, Scale), 1.0);
                    EXPECT_GT(line[k], -32768);
                }
            }
        }
        // The rest of the buffer stays zero.
        for (int i = Lines * Points; i < Length; ++i) EXPECT_EQ(buffers[b][i], 0) << i;
        std::free(buffers[b]);
    }

    // Three lines of four points: shifts 0, 1, 2 (then 3, 2 for a fourth and
    // fifth); at 10 pi / 4 a step the notch is the one exact zero.
    short* one[1] = {nullptr};
    SimulateLumoOgramTraces(one, 1, 20, 5, 4, 0.001f);
    ASSERT_NE(one[0], nullptr);
    const int shortShifts[] = {0, 1, 2, 3, 2};
    for (int l = 0; l < 5; ++l)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(one[0][l * 4 + k] == -32768, k == shortShifts[l]) << l << "," << k;
    std::free(one[0]);
}

TEST(LumoDisplayFunctions, SimulatedTracesRefuseWhatDoesNotFit) {
    short sentinel = 0;
    struct Request {
        const char* name;
        int numBuffers, bufferLength, lines, points;
    };
    const Request cases[] = {
        {"lines longer than the buffer", 2, 11, 3, 4},
        {"negative length", 2, -1, 0, 4},
        {"negative lines", 2, 10, -1, 4},
        {"negative points", 2, 10, 1, -4},
        {"product beyond int", 2, 0x7fffffff, 0x10000, 0x10000},
    };
    for (const Request& c : cases) {
        SCOPED_TRACE(c.name);
        short* buffers[2] = {&sentinel, &sentinel};
        SimulateLumoOgramTraces(buffers, c.numBuffers, c.bufferLength, c.lines, c.points, 1.0f);
        EXPECT_EQ(buffers[0], nullptr);
        EXPECT_EQ(buffers[1], nullptr);
    }
    // No buffers, or none asked for: nothing touched.
    SimulateLumoOgramTraces(nullptr, 2, 10, 1, 4, 1.0f);
    short* untouched[1] = {&sentinel};
    SimulateLumoOgramTraces(untouched, 0, 10, 1, 4, 1.0f);
    EXPECT_EQ(untouched[0], &sentinel);
    // Exactly fitting lines are fine.
    short* exact[1] = {nullptr};
    SimulateLumoOgramTraces(exact, 1, 12, 3, 4, 1.0f);
    ASSERT_NE(exact[0], nullptr);
    std::free(exact[0]);
}
