// Generator, convolution and bitmap-resize primitives of SigCore against
// references on the same data: the tone against VOLK's rotator, the
// convolution against liquid-dsp's FIR filter and a plain direct loop, and
// the bitmap resize against a plain per-pixel loop.
#include <benchmark/benchmark.h>
#include <liquid/liquid.h>
#include <volk/volk.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "sigcore/infra/DSPLMalloc.h"
#include "sigcore/infra/TargetLib.h"

using DSPL::Cplx32;
using DSPL::DSPLMalloc;
using DSPL::TargetLib;

namespace {

// In cycles per sample: Volk_Tone multiplies it by 2*pi to get radians, so one period spans about
// 81.3 samples.
constexpr float TONE_FREQ = 0.0123f;

// Counts n items per iteration. The callers pass output sizes: tone samples, the full convolution
// length or destination pixels. The iteration count is widened first because the product can
// outgrow 32 bits; at n = 262144 that takes only 8192 iterations.
void Finish(benchmark::State& state, int n) { state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n); }

// ---- tone ---------------------------------------------------------------------------
void Ours_Tone(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Cplx32* dst = DSPLMalloc::MallocCplx32(n);
    float phase = 0.0f;
    for (auto _ : state) {
        TargetLib::Tone_Direct_32fc(dst, n, 1.0f, TONE_FREQ, &phase);
        benchmark::DoNotOptimize(dst);
        // DoNotOptimize only makes the pointer escape; the clobber makes the compiler treat the
        // samples behind it as read, so the writes cannot be dropped.
        benchmark::ClobberMemory();
    }
    Finish(state, n);
    DSPLMalloc::Delete(dst);
}

// The rotator turns a constant input of ones into the tone, carrying its
// phase from block to block as the tone does.
void Volk_Tone(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    // Aligned to what VOLK asks for, so its dispatcher can pick aligned kernels. Memory from
    // volk_malloc has to go back through volk_free.
    auto* ones = static_cast<lv_32fc_t*>(volk_malloc(sizeof(lv_32fc_t) * n, volk_get_alignment()));
    auto* dst = static_cast<lv_32fc_t*>(volk_malloc(sizeof(lv_32fc_t) * n, volk_get_alignment()));
    for (int i = 0; i < n; ++i) ones[i] = lv_cmake(1.0f, 0.0f);
    const float w = 6.2831855f * TONE_FREQ;
    // The step per sample is a unit-length rotation by about 0.0773 radians, so the tone keeps
    // amplitude 1, the amplitude passed to Tone_Direct_32fc.
    const lv_32fc_t inc = lv_cmake(std::cos(w), std::sin(w));
    lv_32fc_t phase = lv_cmake(1.0f, 0.0f);
    for (auto _ : state) {
        volk_32fc_s32fc_x2_rotator_32fc(dst, ones, inc, &phase, static_cast<unsigned>(n));
        benchmark::DoNotOptimize(dst);
        benchmark::ClobberMemory();
    }
    Finish(state, n);
    volk_free(ones);
    volk_free(dst);
}

// ---- convolution ----------------------------------------------------------------------
struct ConvData {
    // The fixed seed gives every convolution benchmark the same input and taps for the same
    // arguments. Both arrays draw from one generator, so changing n also changes the taps.
    ConvData(int n, int taps) : x(static_cast<std::size_t>(n)), h(static_cast<std::size_t>(taps)) {
        std::mt19937 g(3);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        for (float& v : x) v = u(g);
        for (float& v : h) v = u(g);
        // Room for the full convolution: 16384 inputs and 100 taps give 16483 outputs. The sizes
        // are unsigned, so two empty arrays would wrap around here.
        out.resize(x.size() + h.size() - 1);
    }
    std::vector<float> x, h, out;
};

void Ours_Conv(benchmark::State& state) {
    ConvData d(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        TargetLib::Conv_32f(d.x.data(), static_cast<int>(d.x.size()), d.h.data(), static_cast<int>(d.h.size()), d.out.data());
        benchmark::DoNotOptimize(d.out.data());
        benchmark::ClobberMemory();
    }
    Finish(state, static_cast<int>(d.out.size()));
}

// The full convolution through a FIR filter: the input followed by taps - 1
// zeros, from a reset filter.
void Liquid_Conv(benchmark::State& state) {
    ConvData d(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::vector<float> padded(d.out.size(), 0.0f);
    std::copy(d.x.begin(), d.x.end(), padded.begin());
    firfilt_rrrf q = firfilt_rrrf_create(d.h.data(), static_cast<unsigned>(d.h.size()));
    for (auto _ : state) {
        // The reset sits inside the timed loop, so its cost counts in each pass.
        firfilt_rrrf_reset(q);
        firfilt_rrrf_execute_block(q, padded.data(), static_cast<unsigned>(padded.size()), d.out.data());
        benchmark::DoNotOptimize(d.out.data());
        benchmark::ClobberMemory();
    }
    firfilt_rrrf_destroy(q);
    Finish(state, static_cast<int>(d.out.size()));
}

void Direct_Conv(benchmark::State& state) {
    ConvData d(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    // Signed lengths matter here: k - lx + 1 below is negative for most k, and unsigned arithmetic
    // would wrap instead of being limited to 0.
    const int lx = static_cast<int>(d.x.size());
    const int lh = static_cast<int>(d.h.size());
    for (auto _ : state) {
        for (int k = 0; k < lx + lh - 1; ++k) {
            float s = 0.0f;
            // The bounds keep both h[j] and x[k - j] inside their arrays, so the inner loop needs
            // no test. With lx = 16384 and lh = 100, k = 0 uses only j = 0, and the last output, k
            // = 16482, has lo = hi = 99 and uses only h[99] * x[16383].
            const int lo = k - lx + 1 > 0 ? k - lx + 1 : 0;
            const int hi = k < lh - 1 ? k : lh - 1;
            for (int j = lo; j <= hi; ++j) s += d.h[static_cast<std::size_t>(j)] * d.x[static_cast<std::size_t>(k - j)];
            d.out[static_cast<std::size_t>(k)] = s;
        }
        benchmark::DoNotOptimize(d.out.data());
        benchmark::ClobberMemory();
    }
    Finish(state, static_cast<int>(d.out.size()));
}

// ---- bitmap resize ----------------------------------------------------------------------
constexpr int SRC_W = 1024, SRC_H = 512, DST_W = 801, DST_H = 256;

// One byte per pixel in rows without padding, so the row stride equals the width. The fixed seed
// gives both resize benchmarks the same source image.
struct Bitmaps {
    Bitmaps() : src(static_cast<std::size_t>(SRC_W * SRC_H)), dst(static_cast<std::size_t>(DST_W * DST_H)) {
        std::mt19937 g(5);
        for (auto& p : src) p = static_cast<unsigned char>(g());
    }
    std::vector<unsigned char> src, dst;
};

void Ours_Stretch(benchmark::State& state) {
    Bitmaps b;
    const int interpolation = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Maps the whole source onto the whole destination. The scale factors are destination over
        // source, about 0.782 across and 0.5 down, the same ratios as fx and fy in Direct_Stretch.
        TargetLib::StretchBitmap(b.src.data(), SRC_W, SRC_H, SRC_W, 0, 0, SRC_W, SRC_H, b.dst.data(), DST_W, 0, 0, DST_W,
                                 DST_H, static_cast<double>(DST_W) / SRC_W, static_cast<double>(DST_H) / SRC_H, 0, 0, 0,
                                 0, interpolation);
        benchmark::DoNotOptimize(b.dst.data());
        benchmark::ClobberMemory();
    }
    // Called once after the loop, so it is neither timed nor run between resizes.
    TargetLib::DestroyStretchBuffer();
    Finish(state, DST_W * DST_H);
}

// Every pixel computes its own source position and weights.
void Direct_Stretch(benchmark::State& state) {
    Bitmaps b;
    const bool nearest = state.range(0) == 1;
    const double fx = static_cast<double>(DST_W) / SRC_W;
    const double fy = static_cast<double>(DST_H) / SRC_H;
    for (auto _ : state) {
        for (int y = 0; y < DST_H; ++y) {
            // Maps pixel centres rather than corners. With fy = 0.5 this is 2y + 0.5, so the
            // bilinear branch weighs two source rows equally and the nearest branch, rounding
            // halves up, takes row 2y + 1.
            const double sy = (y + 0.5) / fy - 0.5;
            for (int x = 0; x < DST_W; ++x) {
                const double sx = (x + 0.5) / fx - 0.5;
                unsigned char v;
                if (nearest) {
                    // Adding 0.5 before the floor rounds to the nearest column. The clamp guards
                    // the image edges.
                    const int ix = std::min(std::max(static_cast<int>(std::floor(sx + 0.5)), 0), SRC_W - 1);
                    const int iy = std::min(std::max(static_cast<int>(std::floor(sy + 0.5)), 0), SRC_H - 1);
                    v = b.src[static_cast<std::size_t>(iy * SRC_W + ix)];
                } else {
                    const double x0 = std::floor(sx), y0 = std::floor(sy);
                    // At the present sizes sx runs from about 0.14 to 1022.86, so the clamps
                    // change nothing. When enlarging, x0 can be -1; both neighbours then become
                    // column 0.
                    const int ix0 = std::min(std::max(static_cast<int>(x0), 0), SRC_W - 1);
                    const int ix1 = std::min(std::max(static_cast<int>(x0) + 1, 0), SRC_W - 1);
                    const int iy0 = std::min(std::max(static_cast<int>(y0), 0), SRC_H - 1);
                    const int iy1 = std::min(std::max(static_cast<int>(y0) + 1, 0), SRC_H - 1);
                    // Taken from the unclamped floor, so both weights stay in [0, 1) even where
                    // the neighbours were clamped.
                    const double wx = sx - x0, wy = sy - y0;
                    const auto at = [&](int yy, int xx) { return static_cast<double>(b.src[static_cast<std::size_t>(yy * SRC_W + xx)]); };
                    const double top = at(iy0, ix0) + wx * (at(iy0, ix1) - at(iy0, ix0));
                    const double bottom = at(iy1, ix0) + wx * (at(iy1, ix1) - at(iy1, ix0));
                    // Blends the two row results, then adds 0.5 so that the truncating cast
                    // rounds: 10 and 13 at wy = 0.5 give 11.5, stored as 12. The blend never
                    // exceeds 255, so the cast cannot overflow.
                    v = static_cast<unsigned char>((1 - wy) * top + wy * bottom + 0.5);
                }
                b.dst[static_cast<std::size_t>(y * DST_W + x)] = v;
            }
        }
        benchmark::DoNotOptimize(b.dst.data());
        benchmark::ClobberMemory();
    }
    Finish(state, DST_W * DST_H);
}

}  // namespace

BENCHMARK(Ours_Tone)->Name("ours:Tone_Direct_32fc")->Arg(1024)->Arg(16384)->Arg(262144);
BENCHMARK(Volk_Tone)->Name("ref_volk:Tone_Direct_32fc")->Arg(1024)->Arg(16384)->Arg(262144);
// Arguments are input length and taps; all three convolution benchmarks need the same pairs to be
// comparable.
BENCHMARK(Ours_Conv)->Name("ours:Conv_32f")->Args({16384, 100})->Args({16384, 1000});
BENCHMARK(Liquid_Conv)->Name("ref_liquid:Conv_32f")->Args({16384, 100})->Args({16384, 1000});
BENCHMARK(Direct_Conv)->Name("ref_direct:Conv_32f")->Args({16384, 100})->Args({16384, 1000});
// The argument selects the interpolation: Direct_Stretch takes 1 as nearest pixel and any other
// value as bilinear.
BENCHMARK(Ours_Stretch)->Name("ours:StretchBitmap_1024x512_801x256")->Arg(1)->Arg(2);
BENCHMARK(Direct_Stretch)->Name("ref_direct:StretchBitmap_1024x512_801x256")->Arg(1)->Arg(2);
