// The Lumo display functions of the C interface.  They wrap primitives of
// TargetLib; MapDensityDataToColorRange keeps one work vector for the whole
// library.
#include "meascore/LumoDisplayFunctions.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>

#include "sigcore/infra/TargetLib.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/math/MathUtils.h"

using DSPL::TargetLib;
using DSPL::VecReal32;

namespace {

// Work vector of MapDensityDataToColorRange: made when the library is
// loaded, its storage released by Destroy; never destroyed, since a caller's
// thread may still map while the process exits.
VecReal32& g_work = *new VecReal32();

// Full scale of the 16-bit colour range.
constexpr double FullScale = 65535.0;
// Scale factor -16 of the conversions: times 65536.
constexpr int TimesTwoPow16 = -16;

// fraction x FullScale truncated toward zero and saturated to 0 .. 65535
// (NaN gives 0).
unsigned short FractionOfFullScale(double fraction) {
    const double v = std::trunc(fraction * FullScale);
    if (!(v > 0.0)) return 0;
    return v >= FullScale ? static_cast<unsigned short>(65535) : static_cast<unsigned short>(v);
}

}  // namespace

extern "C" {

void NormalizeDensity(float factor, float* data, int length) {
    if (!data || length <= 0) return;
    TargetLib::MulC_32f_I(factor, data, length);
}

void MapDensityDataToColorRange(const float* src, float low, float high, unsigned short* dst, int length) {
    if (!src || !dst || length <= 0) return;
    g_work.ResizeExactly(length, false);
    float* w = g_work.GetPtr(0);
    TargetLib::Copy_32f(src, w, length);
    TargetLib::SubC_32f_I(low, w, length);
    TargetLib::MulC_32f_I(1.0f / (high - low), w, length);
    TargetLib::Convert_32f16u(w, dst, length, TargetLib::ConvertRoundNearest, TimesTwoPow16);
}

void MapHitDataToColorRange(const unsigned short* src, float low, float high, unsigned short* dst, int length) {
    if (!src || !dst || length <= 0) return;
    const unsigned short offset = FractionOfFullScale(low);
    unsigned short divisor = FractionOfFullScale(static_cast<double>(high) - static_cast<double>(low));
    if (divisor == 0) divisor = 1;
    TargetLib::SubC_16u(src, offset, dst, length, 0);
    TargetLib::DivC_16u_I(divisor, dst, length, TimesTwoPow16);
}

void StretchBitmap(const unsigned char* src, int srcWidth, int srcHeight, int srcStep, int srcRoiX, int srcRoiY,
                   int srcRoiWidth, int srcRoiHeight, unsigned char* dst, int dstStep, int dstRoiX, int dstRoiY,
                   int dstRoiWidth, int dstRoiHeight, double xFactor, double yFactor, double unused1, double unused2,
                   double xShift, double yShift, int interpolation) {
    TargetLib::StretchBitmap(src, srcWidth, srcHeight, srcStep, srcRoiX, srcRoiY, srcRoiWidth, srcRoiHeight, dst,
                             dstStep, dstRoiX, dstRoiY, dstRoiWidth, dstRoiHeight, xFactor, yFactor, unused1,
                             unused2, xShift, yShift, interpolation);
}

void Destroy(void) {
    g_work.Release();
    TargetLib::DestroyStretchBuffer();
}

void SimulateLumoOgramTraces(short** buffers, int numBuffers, int bufferLength, int linesPerBuffer, int points,
                             float scale) {
    if (!buffers || numBuffers <= 0) return;
    for (int b = 0; b < numBuffers; ++b) buffers[b] = nullptr;
    // Every line must fit its buffer (formed in 64 bits: all three are the
    // caller's).
    if (bufferLength < 0 || linesPerBuffer < 0 || points < 0 ||
        static_cast<std::int64_t>(linesPerBuffer) * points > bufferLength)
        return;
    for (int b = 0; b < numBuffers; ++b) {
        buffers[b] = static_cast<short*>(std::calloc(bufferLength > 0 ? static_cast<std::size_t>(bufferLength) : 1,
                                                     sizeof(short)));
        if (!buffers[b]) {
            for (int i = 0; i <= b; ++i) {
                std::free(buffers[i]);
                buffers[i] = nullptr;
            }
            return;
        }
    }
    if (points == 0) return;

    const float step = static_cast<float>(std::numbers::pi * 10.0 / points);
    VecReal32 ramp;
    ramp.Ramp(points, 0.0f, step);
    VecReal32 arg(points);
    VecReal32 y(points);
    // The notch position, kept across buffers, and its direction.
    int shift = 0;
    int direction = 1;
    for (int b = 0; b < numBuffers; ++b) {
        for (int line = 0; line < linesPerBuffer; ++line) {
            const float offset = static_cast<float>(shift) * step;
            TargetLib::Copy_32f(ramp.GetPtr(0), arg.GetPtr(0), points);
            TargetLib::AddC_32f_I(-offset, arg.GetPtr(0), points);
            DSPL::MathUtils::Sin(y, arg);
            DSPL::MathUtils::Abs(y);
            DSPL::MathUtils::Log10(y, DSPL::MathUtils::Log0CheckOn);
            TargetLib::MulC_32f_I(20.0f * scale, y.GetPtr(0), points);
            TargetLib::Convert_32f16s(y.GetPtr(0), buffers[b] + static_cast<std::ptrdiff_t>(line) * points, points,
                                      TargetLib::ConvertRoundNearest, TimesTwoPow16);
            // Back and forth: leaving 0 .. points - 1 turns the direction and
            // moves back by two steps.
            shift += direction;
            if (shift < 0 || shift > points - 1) {
                direction = -direction;
                shift += 2 * direction;
            }
        }
    }
}

}  // extern "C"
