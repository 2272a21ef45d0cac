// FFTs per second of the Lumo engine's Apply against a plain FFTW-based
// persistence loop on the same blocks, on one thread.
//
// Cases: the worked example (112 MS/s, 40 MHz span, RBW 300 kHz: 833-point
// blocks on 801 columns of one trace point, frames of 1,700 FFTs; the display
// runs 24 frames a second, 40,800 FFTs/s) and an RBW of 1 kHz (249,671-point
// blocks, 90,513 transform points, frames of 9 FFTs), and RBWs of 3, 10, 30
// and 100 kHz between them (whatever transform the engine picks for each).
// Ours does the whole
// Apply: Kaiser window in place, the transform on the span grid with its
// sub-bin offset (one real FFT of 1,024 or 262,144 points and 8 or 16 taps a
// point), power with the gain vector, three traces, the hit bitmap in dBm
// rows, and per frame the decay and the frame-buffer copy (a reader releases
// every frame); the copy that restores the block it windows in place is not
// timed.  The reference does the core of it the
// plain way: window, one real FFT zero-padded to the power of two whose bin
// spacing is at least as fine as our grid step (4,096 and 262,144 points),
// |X|^2 of the bins inside the span (1,463 and 93,623 of them) and their
// logarithm by VOLK, dBm with the same gain, and the hit increment in the same
// rows (each bin to the column it falls in).  Neither side builds tables in the timed loop.
// Planning: ours asks for its grid transform as fast, which from 32,768
// points searches FFTW's plans longer than FFTW_MEASURE does (TargetLibFFT);
// the reference plans with FFTW_MEASURE, as a plain loop would (that longer
// search would take its 262,144-point transform from about 490 us to 380 us
// on the development machine).
// The cases named LumoApply/<path>/<case> run ours with the primitive
// kernels capped at a code path below the machine's best (avx2, baseline),
// as a machine without the better vector units runs them; the reference is
// the same loop (FFTW and VOLK choose their own paths).
// items_per_second is FFTs per second.
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <volk/volk.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchCodePaths.h"
#include "meascore/LumoProcessing.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/infra/VecReal32.h"

using DSPL::LumoProcessing;
using DSPL::VecReal32;

namespace {

constexpr double FS = 112e6;
constexpr double SPAN = 40e6;
constexpr double FCENTER = 28e6;
constexpr int WIDTH = 801;
constexpr int HEIGHT = 201;
constexpr double TOP_DBM = 20.0;
constexpr double BOTTOM_DBM = -120.0;
constexpr int BLOCKS = 8;
// Both sides time only the work on a block, with this clock (see ours_Lumo).
using Clock = std::chrono::steady_clock;

// Case 0 the worked example, 1 the narrowest RBW, then the decades between.
constexpr double RBWS[] = {0.3e6, 1e3, 3e3, 10e3, 30e3, 100e3};
const char* const LABELS[] = {"RBW 300 kHz (worked example)", "RBW 1 kHz", "RBW 3 kHz", "RBW 10 kHz", "RBW 30 kHz",
                              "RBW 100 kHz"};
double RbwOf(int64_t arg) { return RBWS[arg]; }
const char* LabelOf(int64_t arg) { return LABELS[arg]; }

// BLOCKS blocks of n samples: two tones in the span and noise at -70 dBm.
std::vector<VecReal32> Blocks(int n) {
    std::mt19937 gen(5);
    std::normal_distribution<float> noise(0.0f, 3e-3f);
    std::vector<VecReal32> blocks;
    for (int b = 0; b < BLOCKS; ++b) {
        VecReal32 x(n);
        const double f1 = (FCENTER + 3.3e6 + 1e5 * b) / FS, f2 = (FCENTER - 11.7e6) / FS;
        for (int k = 0; k < n; ++k)
            x[k] = static_cast<float>(0.1 * std::cos(2.0 * M_PI * f1 * k) + 0.01 * std::cos(2.0 * M_PI * f2 * k)) +
                   noise(gen);
        blocks.push_back(x);
    }
    return blocks;
}

void Configure(LumoProcessing& lumo, double rbw) {
    lumo.SetParameters(FS, SPAN, rbw, FCENTER, WIDTH, 1, LumoProcessing::dBm, TOP_DBM, BOTTOM_DBM, false, 10.0, false);
    lumo.Configure(true, false);
}

void ours_LumoOnPath(benchmark::State& state, int path) {
    const BenchSupport::CodePathCap cap(path);
    LumoProcessing lumo;
    Configure(lumo, RbwOf(state.range(0)));
    int n = 0, fftPerFrame = 0;
    float decay = 0;
    double rbw = 0;
    lumo.GetSettings(n, fftPerFrame, decay, rbw);
    const std::vector<VecReal32> blocks = Blocks(n);
    VecReal32 work(n);
    double t = 0.0;
    int b = 0;
    for (auto _ : state) {
        // Apply windows its block in place, so each iteration restores one
        // first; the copy stays outside the time (the reference reads its
        // blocks as they are).
        DSPL::TargetLib::Copy_32f(blocks[static_cast<std::size_t>(b)].GetPtr(0), work.GetPtr(0), n);
        b = (b + 1) % BLOCKS;
        t += 10.0;
        const auto start = Clock::now();
        lumo.Apply(work, t, false, 0.0, 0u);
        if (lumo.IsFrameBufferAvailable()) lumo.FinishFrameBuffer();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    benchmark::DoNotOptimize(lumo.GetFrameBuffer()->SpectrumBitmap.GetPtr(0));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetLabel(LabelOf(state.range(0)));
}

void ours_Lumo(benchmark::State& state) { ours_LumoOnPath(state, DSPL::TargetLibFIR::PathAvx512); }

// The plain persistence loop on bare FFTW.
class RefLumo {
public:
    RefLumo(int n, double stepHz) : m_n(n) {
        // The Kaiser window of the engine's shape (beta 16.71), unit sum.
        const double beta = 16.71;
        m_window.resize(static_cast<std::size_t>(n));
        double sum = 0.0;
        for (int k = 0; k < n; ++k) {
            const double u = n > 1 ? 2.0 * k / (n - 1) - 1.0 : 0.0;
            const double w = std::cyl_bessel_i(0.0, beta * std::sqrt(std::max(0.0, 1.0 - u * u)));
            m_window[static_cast<std::size_t>(k)] = static_cast<float>(w);
            sum += w;
        }
        for (float& w : m_window) w = static_cast<float>(w / sum);
        m_length = 1;
        while (m_length < FS / stepHz) m_length *= 2;
        const double bin = FS / m_length;
        m_first = static_cast<int>(std::ceil((FCENTER - SPAN / 2) / bin));
        const int last = static_cast<int>(std::floor((FCENTER + SPAN / 2) / bin));
        m_bins = last - m_first + 1;
        m_column.resize(static_cast<std::size_t>(m_bins));
        for (int i = 0; i < m_bins; ++i)
            m_column[static_cast<std::size_t>(i)] = static_cast<int>(static_cast<long long>(i) * WIDTH / m_bins);
        m_in = fftwf_alloc_real(static_cast<std::size_t>(m_length));
        m_out = fftwf_alloc_complex(static_cast<std::size_t>(m_length / 2 + 1));
        for (int k = 0; k < m_length; ++k) m_in[k] = 0.0f;
        m_plan = fftwf_plan_dft_r2c_1d(m_length, m_in, m_out, FFTW_MEASURE);
        for (int k = 0; k < m_length; ++k) m_in[k] = 0.0f;  // planning may scribble
        m_bitmap.assign(static_cast<std::size_t>(WIDTH * HEIGHT), 0.0f);
        m_level.resize(static_cast<std::size_t>(m_bins));
        m_step = static_cast<float>((TOP_DBM - BOTTOM_DBM) / (HEIGHT - 1));
    }
    ~RefLumo() {
        fftwf_destroy_plan(m_plan);
        fftwf_free(m_in);
        fftwf_free(m_out);
    }
    RefLumo(const RefLumo&) = delete;
    RefLumo& operator=(const RefLumo&) = delete;

    int Bins() const { return m_bins; }
    const float* Bitmap() const { return m_bitmap.data(); }

    void Run(const float* x) {
        for (int k = 0; k < m_n; ++k) m_in[k] = x[k] * m_window[static_cast<std::size_t>(k)];
        fftwf_execute(m_plan);
        // |X|^2 and its base-2 logarithm by VOLK, then dBm rows:
        // 10 log10(|X|^2 g) + 30 = (10 log10 2) log2|X|^2 + 10 log10 g + 30.
        float* v = m_level.data();
        volk_32fc_magnitude_squared_32f(v, reinterpret_cast<const lv_32fc_t*>(m_out + m_first),
                                        static_cast<unsigned>(m_bins));
        volk_32f_log2_32f(v, v, static_cast<unsigned>(m_bins));
        const float perLog2 = static_cast<float>(10.0 * std::log10(2.0));
        const float dbmOffset = static_cast<float>(10.0 * std::log10(2.0 / 50.0) + 30.0);
        const float offset = m_step / 2.0f + static_cast<float>(TOP_DBM);
        const float scale = -1.0f / m_step;
        for (int i = 0; i < m_bins; ++i) {
            const float r = (v[i] * perLog2 + dbmOffset - offset) * scale;
            if (r >= 0.0f && r < HEIGHT)
                m_bitmap[static_cast<std::size_t>(static_cast<int>(r) * WIDTH + m_column[static_cast<std::size_t>(i)])] += 1.0f;
        }
    }

private:
    int m_n;
    int m_length = 0;
    int m_first = 0;
    int m_bins = 0;
    float m_step = 0;
    std::vector<float> m_window;
    std::vector<int> m_column;
    std::vector<float> m_bitmap;
    std::vector<float> m_level;
    float* m_in = nullptr;
    fftwf_complex* m_out = nullptr;
    fftwf_plan m_plan;
};

void ref_fftw_Lumo(benchmark::State& state) {
    // The engine's block length and grid step for this RBW.
    LumoProcessing lumo;
    Configure(lumo, RbwOf(state.range(0)));
    int numFdPts = 0;
    double start = 0, stop = 0, step = 0;
    lumo.GetFreqSettings(numFdPts, start, stop, step);
    int n = 0, fftPerFrame = 0;
    float decay = 0;
    double rbw = 0;
    lumo.GetSettings(n, fftPerFrame, decay, rbw);
    RefLumo ref(n, step);
    const std::vector<VecReal32> blocks = Blocks(n);
    int b = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        ref.Run(blocks[static_cast<std::size_t>(b)].GetPtr(0));
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        b = (b + 1) % BLOCKS;
    }
    benchmark::DoNotOptimize(ref.Bitmap());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetLabel(LabelOf(state.range(0)));
}

}  // namespace

BENCHMARK(ours_Lumo)->Name("ours:LumoApply")->DenseRange(0, 5)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(ref_fftw_Lumo)->Name("ref_fftw:LumoApply")->DenseRange(0, 5)->UseManualTime()->Unit(benchmark::kMicrosecond);

namespace {

const bool g_pathCases = [] {
    // The machine's best path is the cases above.
    const std::vector<BenchSupport::CodePath> paths = BenchSupport::MachineCodePaths();
    for (std::size_t k = 1; k < paths.size(); ++k) {
        const std::string name = std::string("LumoApply/") + paths[k].name;
        benchmark::RegisterBenchmark(("ours:" + name).c_str(), ours_LumoOnPath, paths[k].path)
            ->DenseRange(0, 5)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("ref_fftw:" + name).c_str(), ref_fftw_Lumo)
            ->DenseRange(0, 5)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

}  // namespace
