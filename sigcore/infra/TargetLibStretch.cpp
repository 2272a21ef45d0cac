// Bitmap resizing of TargetLib: one-channel 8-bit regions, nearest neighbour
// or bilinear, with a work buffer kept between calls.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "sigcore/infra/DSPLMalloc.h"
#include "sigcore/infra/KernelSupport.h"
#include "sigcore/infra/StretchBufferState.h"
#include "sigcore/infra/TargetLib.h"

namespace DSPL {

namespace {

constexpr int NEAREST = 1;
constexpr int BILINEAR = 2;

// The kept work buffer: the column tables of the resize.  Callers serialise
// StretchBitmap and DestroyStretchBuffer, so there is no lock.
struct StretchBuffer {
    unsigned char* data = nullptr;
    std::size_t bytes = 0;
    long allocations = 0;
};
StretchBuffer g_stretch;

// Per destination column: the first source column, and for the bilinear
// resize the second column and the weight of the second.
struct NearestColumn {
    std::int32_t x0;
};
struct BilinearColumn {
    std::int32_t x0;
    std::int32_t x1;
    float w1;
};

std::size_t BufferBytes(int dstRoiWidth, int interpolation) {
    const std::size_t perColumn = interpolation == NEAREST ? sizeof(NearestColumn) : sizeof(BilinearColumn);
    return perColumn * static_cast<std::size_t>(dstRoiWidth);
}

// Source coordinate of the centre of destination pixel d: pixel centres lie
// at half-integer coordinates in both images.
inline double SourceCoordinate(int d, double factor, double shift) { return (d + 0.5 - shift) / factor - 0.5; }

// A destination pixel is written when its centre falls inside the source
// region [roi, roi + len).
inline bool Inside(double s, int roi, int len) { return s + 0.5 >= roi && s + 0.5 < static_cast<double>(roi) + len; }

inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

struct Span {
    int first;  // first destination index written
    int end;    // one past the last
};

// The destination indices of [roi, roi + len) whose centres map inside the
// source region (the mapping is monotonic for a positive factor).
Span Written(int roi, int len, int srcRoi, int srcLen, double factor, double shift) {
    int first = roi;
    while (first < roi + len && !Inside(SourceCoordinate(first, factor, shift), srcRoi, srcLen)) ++first;
    int end = first;
    while (end < roi + len && Inside(SourceCoordinate(end, factor, shift), srcRoi, srcLen)) ++end;
    return {first, end};
}

void NearestRow(const unsigned char* __restrict srcRow, const NearestColumn* __restrict cols,
                unsigned char* __restrict dstRow, int count) {
    Kernel::OnPath([&](auto) SIGCORE_BODY {
        for (int i = 0; i < count; ++i) dstRow[i] = srcRow[cols[i].x0];
    });
}

void BilinearRow(const unsigned char* __restrict row0, const unsigned char* __restrict row1, float wy,
                 const BilinearColumn* __restrict cols, unsigned char* __restrict dstRow, int count) {
    Kernel::OnPath([&](auto) SIGCORE_BODY {
        const float wy0 = 1.0f - wy;
        for (int i = 0; i < count; ++i) {
            const BilinearColumn c = cols[i];
            const float top = row0[c.x0] + c.w1 * static_cast<float>(row0[c.x1] - row0[c.x0]);
            const float bottom = row1[c.x0] + c.w1 * static_cast<float>(row1[c.x1] - row1[c.x0]);
            const float v = wy0 * top + wy * bottom + 0.5f;
            dstRow[i] = static_cast<unsigned char>(v >= 255.0f ? 255.0f : (v <= 0.0f ? 0.0f : v));
        }
    });
}

}  // namespace

namespace Detail {
std::size_t StretchBufferBytes() { return g_stretch.bytes; }
long StretchBufferAllocations() { return g_stretch.allocations; }
}  // namespace Detail

void TargetLib::StretchBitmap(const unsigned char* src, int srcWidth, int srcHeight, int srcStep, int srcRoiX,
                              int srcRoiY, int srcRoiWidth, int srcRoiHeight, unsigned char* dst, int dstStep,
                              int dstRoiX, int dstRoiY, int dstRoiWidth, int dstRoiHeight, double xFactor,
                              double yFactor, double, double, double xShift, double yShift, int interpolation) {
    if (!src || !dst || srcWidth <= 0 || srcHeight <= 0 || srcStep < srcWidth || dstStep <= 0) return;
    if (dstRoiWidth <= 0 || dstRoiHeight <= 0 || dstRoiX < 0 || dstRoiY < 0 || dstRoiX + dstRoiWidth > dstStep) return;
    // The source region is clipped to the image.
    const int sx0 = std::max(srcRoiX, 0);
    const int sy0 = std::max(srcRoiY, 0);
    const int sx1 = static_cast<int>(std::max<long long>(std::min<long long>(static_cast<long long>(srcRoiX) + srcRoiWidth, srcWidth), sx0));
    const int sy1 = static_cast<int>(std::max<long long>(std::min<long long>(static_cast<long long>(srcRoiY) + srcRoiHeight, srcHeight), sy0));
    const int sw = sx1 - sx0;
    const int sh = sy1 - sy0;
    if (sw <= 0 || sh <= 0) return;
    if (!(xFactor > 0.0) || !(yFactor > 0.0) || !std::isfinite(xFactor) || !std::isfinite(yFactor) ||
        !std::isfinite(xShift) || !std::isfinite(yShift))
        return;

    // The work buffer: sized for the regions and the interpolation, replaced
    // only when that size changes.
    const std::size_t bytes = BufferBytes(dstRoiWidth, interpolation == NEAREST ? NEAREST : BILINEAR);
    if (bytes != g_stretch.bytes || !g_stretch.data) {
        DSPLMalloc::Delete(g_stretch.data);
        g_stretch.data = nullptr;
        g_stretch.bytes = 0;
        if (bytes > DSPLMalloc::MAX_ELEMENTS) return;
        g_stretch.data = DSPLMalloc::MallocUInt8(static_cast<int>(bytes));
        if (!g_stretch.data) return;
        g_stretch.bytes = bytes;
        ++g_stretch.allocations;
    }
    if (interpolation != NEAREST && interpolation != BILINEAR) return;  // the kernel's refusal

    const Span xs = Written(dstRoiX, dstRoiWidth, sx0, sw, xFactor, xShift);
    const Span ys = Written(dstRoiY, dstRoiHeight, sy0, sh, yFactor, yShift);
    const int count = xs.end - xs.first;
    if (count <= 0 || ys.end <= ys.first) return;

    if (interpolation == NEAREST) {
        auto* cols = reinterpret_cast<NearestColumn*>(g_stretch.data);
        for (int i = 0; i < count; ++i) {
            const double s = SourceCoordinate(xs.first + i, xFactor, xShift);
            cols[i].x0 = Clamp(static_cast<int>(std::floor(s + 0.5)), sx0, sx1 - 1);
        }
        for (int y = ys.first; y < ys.end; ++y) {
            const double s = SourceCoordinate(y, yFactor, yShift);
            const int sy = Clamp(static_cast<int>(std::floor(s + 0.5)), sy0, sy1 - 1);
            NearestRow(src + static_cast<std::ptrdiff_t>(sy) * srcStep, cols,
                       dst + static_cast<std::ptrdiff_t>(y) * dstStep + xs.first, count);
        }
        return;
    }

    auto* cols = reinterpret_cast<BilinearColumn*>(g_stretch.data);
    for (int i = 0; i < count; ++i) {
        const double s = SourceCoordinate(xs.first + i, xFactor, xShift);
        const double f = std::floor(s);
        cols[i].x0 = Clamp(static_cast<int>(f), sx0, sx1 - 1);
        cols[i].x1 = Clamp(static_cast<int>(f) + 1, sx0, sx1 - 1);
        cols[i].w1 = static_cast<float>(s - f);
    }
    for (int y = ys.first; y < ys.end; ++y) {
        const double s = SourceCoordinate(y, yFactor, yShift);
        const double f = std::floor(s);
        const int y0 = Clamp(static_cast<int>(f), sy0, sy1 - 1);
        const int y1 = Clamp(static_cast<int>(f) + 1, sy0, sy1 - 1);
        BilinearRow(src + static_cast<std::ptrdiff_t>(y0) * srcStep, src + static_cast<std::ptrdiff_t>(y1) * srcStep,
                    static_cast<float>(s - f), cols, dst + static_cast<std::ptrdiff_t>(y) * dstStep + xs.first, count);
    }
}

void TargetLib::DestroyStretchBuffer() {
    DSPLMalloc::Delete(g_stretch.data);
    g_stretch.data = nullptr;
    g_stretch.bytes = 0;
}

}  // namespace DSPL
