// The hot primitives of the SigCore primitive layer against the matching VOLK
// kernels, on the same 64-byte-aligned data and one core, on every code path
// of our kernels that this processor has.
//
// ours:<kernel>/<path>/<n>          our kernel capped at <path> (avx512, avx2,
//                                   baseline; LimitCodePath).
// ref_volk:<kernel>/<path>/<n>      VOLK's own choice on this machine (its
//                                   best path), the same for every <path>:
//                                   the reference of the goals.
// ref_volk_isa:<kernel>/<path>/<n>  VOLK's best implementation within the
//                                   instruction set of <path> (the baseline
//                                   being x86-64's SSE2), for the paths below
//                                   the machine's best: the floor that the
//                                   same vector width sets.  Its label names
//                                   the implementation.
// Repeat and interleave the runs on a shared machine
// (--benchmark_repetitions=9 --benchmark_enable_random_interleaving=true,
// pinned with taskset to one core): the ratios are of the medians.
#include <benchmark/benchmark.h>
#include <volk/volk.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchCodePaths.h"
#include "sigcore/infra/DSPLMalloc.h"
#include "sigcore/infra/TargetLib.h"

using DSPL::Cplx32;
using DSPL::DSPLMalloc;
using DSPL::TargetLib;
using DSPL::TargetLibFIR;

namespace {

// Aligned input and output buffers shared by both sides of a pair, and the
// results of the reductions.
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
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;
    int n;
    short* s16;
    float* f1;
    float* f2;
    Cplx32* c1;
    Cplx32* c2;
    Cplx32* c3;
    short* out16;
    float dot = 0;
    Cplx32 dotC{};
    lv_32fc_t volkDotC{};
};

lv_32fc_t* Lv(Cplx32* p) { return reinterpret_cast<lv_32fc_t*>(p); }
unsigned U(int n) { return static_cast<unsigned>(n); }

constexpr int N = 16384;
// Real taps against complex samples and real dot products: every resampler
// phase and FIR output.  Short rows (90 taps, not a multiple of the vector
// width) show the cost of the partial last block.
constexpr int SHORT_ROW = 90;

// Each kernel: its name, sizes, our call, VOLK's call (impl nullptr for
// VOLK's dispatcher) and VOLK's list of implementations.
struct Convert16s32f {
    static constexpr const char* NAME = "Convert_16s32f";
    static std::vector<int> Sizes() { return {N}; }
    static void Ours(Data& d) { TargetLib::Convert_16s32f(d.s16, d.f1, d.n); }
    static void Volk(Data& d, const char* impl) {
        if (impl == nullptr) {
            volk_16i_s32f_convert_32f(d.f1, d.s16, 1.0f, U(d.n));
        } else {
            volk_16i_s32f_convert_32f_manual(d.f1, d.s16, 1.0f, U(d.n), impl);
        }
    }
    static volk_func_desc_t Desc() { return volk_16i_s32f_convert_32f_get_func_desc(); }
};
struct MulC32fI {
    static constexpr const char* NAME = "MulC_32f_I";
    static std::vector<int> Sizes() { return {N}; }
    static void Ours(Data& d) { TargetLib::MulC_32f_I(1.0000001f, d.f1, d.n); }
    static void Volk(Data& d, const char* impl) {
        if (impl == nullptr) {
            volk_32f_s32f_multiply_32f(d.f1, d.f1, 1.0000001f, U(d.n));
        } else {
            volk_32f_s32f_multiply_32f_manual(d.f1, d.f1, 1.0000001f, U(d.n), impl);
        }
    }
    static volk_func_desc_t Desc() { return volk_32f_s32f_multiply_32f_get_func_desc(); }
};
struct Mul32fc {
    static constexpr const char* NAME = "Mul_32fc";
    static std::vector<int> Sizes() { return {N}; }
    static void Ours(Data& d) { TargetLib::Mul_32fc(d.c1, d.c2, d.c3, d.n); }
    static void Volk(Data& d, const char* impl) {
        if (impl == nullptr) {
            volk_32fc_x2_multiply_32fc(Lv(d.c3), Lv(d.c1), Lv(d.c2), U(d.n));
        } else {
            volk_32fc_x2_multiply_32fc_manual(Lv(d.c3), Lv(d.c1), Lv(d.c2), U(d.n), impl);
        }
    }
    static volk_func_desc_t Desc() { return volk_32fc_x2_multiply_32fc_get_func_desc(); }
};
struct Convert32f16s {
    static constexpr const char* NAME = "Convert_32f16s";
    static std::vector<int> Sizes() { return {N}; }
    static void Ours(Data& d) { TargetLib::Convert_32f16s(d.f1, d.out16, d.n, TargetLib::ConvertRoundNearest, 0); }
    static void Volk(Data& d, const char* impl) {
        if (impl == nullptr) {
            volk_32f_s32f_convert_16i(d.out16, d.f1, 1.0f, U(d.n));
        } else {
            volk_32f_s32f_convert_16i_manual(d.out16, d.f1, 1.0f, U(d.n), impl);
        }
    }
    static volk_func_desc_t Desc() { return volk_32f_s32f_convert_16i_get_func_desc(); }
};
struct Mag32fc {
    static constexpr const char* NAME = "Mag_32fc";
    static std::vector<int> Sizes() { return {N}; }
    static void Ours(Data& d) { TargetLib::Mag_32fc(d.c1, d.f1, d.n); }
    static void Volk(Data& d, const char* impl) {
        if (impl == nullptr) {
            volk_32fc_magnitude_32f(d.f1, Lv(d.c1), U(d.n));
        } else {
            volk_32fc_magnitude_32f_manual(d.f1, Lv(d.c1), U(d.n), impl);
        }
    }
    static volk_func_desc_t Desc() { return volk_32fc_magnitude_32f_get_func_desc(); }
};
// VOLK has no base-10 logarithm; its base-2 logarithm is the matching kernel
// (the same argument reduction and a polynomial, another final constant; a
// lower accuracy, about 1e-5 against our 2 units in the last place).
struct Log10_32f {
    static constexpr const char* NAME = "Log10_32f";
    static std::vector<int> Sizes() { return {N}; }
    static void Ours(Data& d) { TargetLib::Log10_32f(d.f2, d.f1, d.n); }
    static void Volk(Data& d, const char* impl) {
        if (impl == nullptr) {
            volk_32f_log2_32f(d.f1, d.f2, U(d.n));
        } else {
            volk_32f_log2_32f_manual(d.f1, d.f2, U(d.n), impl);
        }
    }
    static volk_func_desc_t Desc() { return volk_32f_log2_32f_get_func_desc(); }
};
// Dot products carry every FIR filter, decimator and correlator.
struct DotProd32f {
    static constexpr const char* NAME = "DotProd_32f";
    static std::vector<int> Sizes() { return {SHORT_ROW, N}; }
    static void Ours(Data& d) {
        TargetLib::DotProd_32f(d.f1, d.f2, d.n, &d.dot);
        benchmark::DoNotOptimize(d.dot);
    }
    static void Volk(Data& d, const char* impl) {
        if (impl == nullptr) {
            volk_32f_x2_dot_prod_32f(&d.dot, d.f1, d.f2, U(d.n));
        } else {
            volk_32f_x2_dot_prod_32f_manual(&d.dot, d.f1, d.f2, U(d.n), impl);
        }
        benchmark::DoNotOptimize(d.dot);
    }
    static volk_func_desc_t Desc() { return volk_32f_x2_dot_prod_32f_get_func_desc(); }
};
struct DotProd32f32fc {
    static constexpr const char* NAME = "DotProd_32f32fc";
    static std::vector<int> Sizes() { return {SHORT_ROW, N}; }
    static void Ours(Data& d) {
        TargetLib::DotProd_32f32fc(d.f1, d.c1, d.n, &d.dotC);
        benchmark::DoNotOptimize(d.dotC);
    }
    static void Volk(Data& d, const char* impl) {
        if (impl == nullptr) {
            volk_32fc_32f_dot_prod_32fc(&d.volkDotC, Lv(d.c1), d.f1, U(d.n));
        } else {
            volk_32fc_32f_dot_prod_32fc_manual(&d.volkDotC, Lv(d.c1), d.f1, U(d.n), impl);
        }
        benchmark::DoNotOptimize(d.volkDotC);
    }
    static volk_func_desc_t Desc() { return volk_32fc_32f_dot_prod_32fc_get_func_desc(); }
};

// VOLK's implementations by the instruction sets they need, best first, for
// the instruction set of each of our paths below the best (the baseline is
// x86-64's SSE2; the AVX2 path has SSE4, AVX, AVX2 and FMA).
const char* const BASELINE_SETS[] = {"sse2", "sse_64", "sse", "generic"};
const char* const AVX2_SETS[] = {"avx2_fma", "avx2", "avx_fma", "avx", "sse4_1", "sse3",
                                 "sse2",     "sse_64", "sse",  "generic"};

// The name of VOLK's best aligned implementation (else unaligned) within the
// sets, or nullptr.
template <std::size_t S>
const char* VolkWithin(const volk_func_desc_t& desc, const char* const (&sets)[S]) {
    for (const char* set : sets) {
        for (const std::string& name : {std::string("a_") + set, std::string(set), std::string("u_") + set}) {
            for (std::size_t i = 0; i < desc.n_impls; ++i) {
                if (name == desc.impl_names[i]) return desc.impl_names[i];
            }
        }
    }
    return nullptr;
}
const char* VolkForPath(const volk_func_desc_t& desc, int path) {
    if (path == TargetLibFIR::PathAvx2) return VolkWithin(desc, AVX2_SETS);
    if (path == TargetLibFIR::PathBaseline) return VolkWithin(desc, BASELINE_SETS);
    return nullptr;
}

void Finish(benchmark::State& state, int n) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
}

template <typename K>
void RunOurs(benchmark::State& state, int path) {
    Data d(static_cast<int>(state.range(0)));
    const BenchSupport::CodePathCap cap(path);
    for (auto _ : state) {
        K::Ours(d);
        benchmark::ClobberMemory();
    }
    Finish(state, d.n);
}

template <typename K>
void RunVolk(benchmark::State& state, const char* impl) {
    Data d(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        K::Volk(d, impl);
        benchmark::ClobberMemory();
    }
    Finish(state, d.n);
    if (impl != nullptr) state.SetLabel(impl);
}

template <typename K>
void Register(const std::vector<BenchSupport::CodePath>& paths) {
    for (const BenchSupport::CodePath& p : paths) {
        const std::string name = std::string(K::NAME) + "/" + p.name;
        std::vector<benchmark::internal::Benchmark*> cases = {
            benchmark::RegisterBenchmark(("ours:" + name).c_str(), RunOurs<K>, p.path),
            benchmark::RegisterBenchmark(("ref_volk:" + name).c_str(), RunVolk<K>, nullptr)};
        if (const char* impl = VolkForPath(K::Desc(), p.path)) {
            cases.push_back(benchmark::RegisterBenchmark(("ref_volk_isa:" + name).c_str(), RunVolk<K>, impl));
        }
        for (benchmark::internal::Benchmark* b : cases) {
            for (int n : K::Sizes()) b->Arg(n);
        }
    }
}

const bool g_registered = [] {
    const std::vector<BenchSupport::CodePath> paths = BenchSupport::MachineCodePaths();
    Register<Convert16s32f>(paths);
    Register<MulC32fI>(paths);
    Register<Mul32fc>(paths);
    Register<Convert32f16s>(paths);
    Register<Mag32fc>(paths);
    Register<Log10_32f>(paths);
    Register<DotProd32f>(paths);
    Register<DotProd32f32fc>(paths);
    return true;
}();

}  // namespace
