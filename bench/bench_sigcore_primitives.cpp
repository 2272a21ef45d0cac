// The hot primitives of the SigCore primitive layer against the matching VOLK
// kernels, on the same 64-byte-aligned data and one core.
#include <benchmark/benchmark.h>
#include <volk/volk.h>

#include <cmath>
#include <complex>
#include <random>

#include "sigcore/infra/DSPLMalloc.h"
#include "sigcore/infra/TargetLib.h"

using DSPL::Cplx32;
using DSPL::DSPLMalloc;
using DSPL::TargetLib;

namespace {

// Aligned input and output buffers shared by both sides of a pair.
struct Data {
    explicit Data(int n)
        : n(n),
          s16(DSPLMalloc::MallocInt16(n)),
          f1(DSPLMalloc::MallocReal32(n)),
          f2(DSPLMalloc::MallocReal32(n)),
          c1(DSPLMalloc::MallocCplx32(n)),
          c2(DSPLMalloc::MallocCplx32(n)),
          c3(DSPLMalloc::MallocCplx32(n)),
          out16(DSPLMalloc::MallocInt16(n)) {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> u(-30000.0f, 30000.0f);
        std::uniform_real_distribution<float> pos(1e-6f, 1e6f);
        for (int i = 0; i < n; ++i) {
            s16[i] = static_cast<short>(u(rng));
            f1[i] = u(rng);
            f2[i] = pos(rng);
            c1[i] = {u(rng) * 1e-4f, u(rng) * 1e-4f};
            c2[i] = {u(rng) * 1e-4f, u(rng) * 1e-4f};
        }
    }
    ~Data() {
        for (void* p : {static_cast<void*>(s16), static_cast<void*>(f1), static_cast<void*>(f2),
                        static_cast<void*>(c1), static_cast<void*>(c2), static_cast<void*>(c3),
                        static_cast<void*>(out16)})
            DSPLMalloc::Delete(p);
    }
    int n;
    short* s16;
    float* f1;
    float* f2;
    Cplx32* c1;
    Cplx32* c2;
    Cplx32* c3;
    short* out16;
};

lv_32fc_t* Lv(Cplx32* p) { return reinterpret_cast<lv_32fc_t*>(p); }

void Finish(benchmark::State& state, int n) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
}

void ours_Convert_16s32f(benchmark::State& state) {
    Data d(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TargetLib::Convert_16s32f(d.s16, d.f1, d.n);
        benchmark::ClobberMemory();
    }
    Finish(state, d.n);
}
void ref_volk_Convert_16s32f(benchmark::State& state) {
    Data d(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        volk_16i_s32f_convert_32f(d.f1, d.s16, 1.0f, d.n);
        benchmark::ClobberMemory();
    }
    Finish(state, d.n);
}

void ours_MulC_32f_I(benchmark::State& state) {
    Data d(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TargetLib::MulC_32f_I(1.0000001f, d.f1, d.n);
        benchmark::ClobberMemory();
    }
    Finish(state, d.n);
}
void ref_volk_MulC_32f_I(benchmark::State& state) {
    Data d(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        volk_32f_s32f_multiply_32f(d.f1, d.f1, 1.0000001f, d.n);
        benchmark::ClobberMemory();
    }
    Finish(state, d.n);
}

void ours_Mul_32fc(benchmark::State& state) {
    Data d(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TargetLib::Mul_32fc(d.c1, d.c2, d.c3, d.n);
        benchmark::ClobberMemory();
    }
    Finish(state, d.n);
}
void ref_volk_Mul_32fc(benchmark::State& state) {
    Data d(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        volk_32fc_x2_multiply_32fc(Lv(d.c3), Lv(d.c1), Lv(d.c2), d.n);
        benchmark::ClobberMemory();
    }
    Finish(state, d.n);
}

void ours_Convert_32f16s(benchmark::State& state) {
    Data d(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TargetLib::Convert_32f16s(d.f1, d.out16, d.n, TargetLib::ConvertRoundNearest, 0);
        benchmark::ClobberMemory();
    }
    Finish(state, d.n);
}
void ref_volk_Convert_32f16s(benchmark::State& state) {
    Data d(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        volk_32f_s32f_convert_16i(d.out16, d.f1, 1.0f, d.n);
        benchmark::ClobberMemory();
    }
    Finish(state, d.n);
}

void ours_Mag_32fc(benchmark::State& state) {
    Data d(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TargetLib::Mag_32fc(d.c1, d.f1, d.n);
        benchmark::ClobberMemory();
    }
    Finish(state, d.n);
}
void ref_volk_Mag_32fc(benchmark::State& state) {
    Data d(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        volk_32fc_magnitude_32f(d.f1, Lv(d.c1), d.n);
        benchmark::ClobberMemory();
    }
    Finish(state, d.n);
}

// VOLK has no base-10 logarithm; its base-2 logarithm is the matching kernel
// (the same argument reduction and polynomial, another final constant).
void ours_Log10_32f(benchmark::State& state) {
    Data d(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TargetLib::Log10_32f(d.f2, d.f1, d.n);
        benchmark::ClobberMemory();
    }
    Finish(state, d.n);
}
void ref_volk_Log10_32f(benchmark::State& state) {
    Data d(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        volk_32f_log2_32f(d.f1, d.f2, d.n);
        benchmark::ClobberMemory();
    }
    Finish(state, d.n);
}

// Dot products carry every FIR filter, decimator and correlator.
void ours_DotProd_32f(benchmark::State& state) {
    Data d(static_cast<int>(state.range(0)));
    float r = 0;
    for (auto _ : state) {
        TargetLib::DotProd_32f(d.f1, d.f2, d.n, &r);
        benchmark::DoNotOptimize(r);
    }
    Finish(state, d.n);
}
void ref_volk_DotProd_32f(benchmark::State& state) {
    Data d(static_cast<int>(state.range(0)));
    float r = 0;
    for (auto _ : state) {
        volk_32f_x2_dot_prod_32f(&r, d.f1, d.f2, d.n);
        benchmark::DoNotOptimize(r);
    }
    Finish(state, d.n);
}

// Real taps against complex samples: every resampler phase and real-tap FIR
// output.  Short rows (90 taps, not a multiple of the vector width) show the
// cost of the partial last block.
void ours_DotProd_32f32fc(benchmark::State& state) {
    Data d(static_cast<int>(state.range(0)));
    Cplx32 r{};
    for (auto _ : state) {
        TargetLib::DotProd_32f32fc(d.f1, d.c1, d.n, &r);
        benchmark::DoNotOptimize(r);
    }
    Finish(state, d.n);
}
void ref_volk_DotProd_32f32fc(benchmark::State& state) {
    Data d(static_cast<int>(state.range(0)));
    lv_32fc_t r{};
    for (auto _ : state) {
        volk_32fc_32f_dot_prod_32fc(&r, Lv(d.c1), d.f1, static_cast<unsigned>(d.n));
        benchmark::DoNotOptimize(r);
    }
    Finish(state, d.n);
}

constexpr int N = 16384;
constexpr int SHORT_ROW = 90;

}  // namespace

BENCHMARK(ours_Convert_16s32f)->Name("ours:Convert_16s32f")->Arg(N);
BENCHMARK(ref_volk_Convert_16s32f)->Name("ref_volk:Convert_16s32f")->Arg(N);
BENCHMARK(ours_MulC_32f_I)->Name("ours:MulC_32f_I")->Arg(N);
BENCHMARK(ref_volk_MulC_32f_I)->Name("ref_volk:MulC_32f_I")->Arg(N);
BENCHMARK(ours_Mul_32fc)->Name("ours:Mul_32fc")->Arg(N);
BENCHMARK(ref_volk_Mul_32fc)->Name("ref_volk:Mul_32fc")->Arg(N);
BENCHMARK(ours_Convert_32f16s)->Name("ours:Convert_32f16s")->Arg(N);
BENCHMARK(ref_volk_Convert_32f16s)->Name("ref_volk:Convert_32f16s")->Arg(N);
BENCHMARK(ours_Mag_32fc)->Name("ours:Mag_32fc")->Arg(N);
BENCHMARK(ref_volk_Mag_32fc)->Name("ref_volk:Mag_32fc")->Arg(N);
BENCHMARK(ours_Log10_32f)->Name("ours:Log10_32f")->Arg(N);
BENCHMARK(ref_volk_Log10_32f)->Name("ref_volk:Log10_32f")->Arg(N);
BENCHMARK(ours_DotProd_32f)->Name("ours:DotProd_32f")->Arg(SHORT_ROW)->Arg(N);
BENCHMARK(ref_volk_DotProd_32f)->Name("ref_volk:DotProd_32f")->Arg(SHORT_ROW)->Arg(N);
BENCHMARK(ours_DotProd_32f32fc)->Name("ours:DotProd_32f32fc")->Arg(SHORT_ROW)->Arg(N);
BENCHMARK(ref_volk_DotProd_32f32fc)->Name("ref_volk:DotProd_32f32fc")->Arg(SHORT_ROW)->Arg(N);
