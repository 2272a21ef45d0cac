#include "sigcore/dsp/InterpolatedGridDFT.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "sigcore/dsp/FFTSetup.h"
#include "sigcore/dsp/FFTWorkBuffer.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/infra/TargetLibFFT.h"
#include "sigcore/math/MathConstants.h"

namespace DSPL {

namespace {

constexpr int PHASES = 1 << TargetLibFFT::INTERP_PHASE_BITS;
constexpr double POSITION_SCALE = static_cast<double>(std::int64_t{1} << TargetLibFFT::INTERP_POSITION_BITS);
// Outputs per call of the interpolation: positions restart from double
// precision, so the fixed-point steps cannot drift.
constexpr int BLOCK = 1024;
// Grids of complex blocks keep every point's weights up to this many floats.
constexpr long long MAX_FIXED_WEIGHTS = 1LL << 22;
// Measured (ns): a complex FFT of P points takes about FFT_COST P log2 P, a
// real one half of that; one grid point POINT_COST plus TAP_COST per tap.
constexpr double FFT_COST = 0.08;
constexpr double POINT_COST = 1.0;
constexpr double TAP_COST = 0.1;

// The kernel k(x) = exp(beta (sqrt(1 - (2x/W)^2) - 1)) on |x| < W/2 and its
// transform K(t) = integral k(x) cos(2 pi x t) dx by the midpoint rule in
// theta, x = (W/2) sin theta, which leaves a smooth integrand.
class Kernel {
public:
    Kernel(int taps, double beta, int length) : m_taps(taps), m_beta(beta), m_length(length) {
        constexpr int NODES = 48;  // per half
        for (int q = 0; q < NODES; ++q) {
            const double theta = (q + 0.5) * (PI / 2) / NODES;
            // Both halves of the even integrand: twice the node's weight.
            m_weight.push_back(2.0 * (taps / 2.0) * (PI / 2 / NODES) * std::exp(beta * (std::cos(theta) - 1.0)) *
                               std::cos(theta));
            m_rate.push_back(PI * taps * std::sin(theta) / length);
        }
    }

    double Value(double x) const {
        const double z = 2.0 * x / m_taps;
        return std::fabs(z) >= 1.0 ? 0.0 : std::exp(m_beta * (std::sqrt(1.0 - z * z) - 1.0));
    }

    // K((s0 + i) / P) for i < count; the cosines by rotation, restarted
    // every few hundred samples.
    void Transform(int s0, int count, double* out) const {
        std::fill(out, out + count, 0.0);
        constexpr int RESTART = 256;
        for (std::size_t q = 0; q < m_weight.size(); ++q) {
            const double a = m_weight[q], b = m_rate[q];
            const double cr = std::cos(b), ci = std::sin(b);
            for (int i0 = 0; i0 < count; i0 += RESTART) {
                double zr = std::cos(b * (s0 + i0)), zi = std::sin(b * (s0 + i0));
                const int end = std::min(count, i0 + RESTART);
                for (int i = i0; i < end; ++i) {
                    out[i] += a * zr;
                    const double t = zr * cr - zi * ci;
                    zi = zr * ci + zi * cr;
                    zr = t;
                }
            }
        }
    }

    // Row j of the table: the tap weights k(j / PHASES + W/2 - 1 - t), then
    // their steps to row j + 1, in the kernel's column order.
    void Rows(VecReal32& table) const {
        table.Resize(PHASES * 2 * m_taps);
        for (int j = 0; j < PHASES; ++j) {
            float* row = table.GetPtr(j * 2 * m_taps);
            for (int t = 0; t < m_taps; ++t) {
                const double x = static_cast<double>(j) / PHASES + m_taps / 2 - 1 - t;
                const float here = static_cast<float>(Value(x));
                const float next = static_cast<float>(Value(x + 1.0 / PHASES));
                const int c = TargetLibFFT::InterpColumn(m_taps, t);
                row[c] = here;
                row[m_taps + c] = next - here;
            }
        }
    }

private:
    int m_taps;
    double m_beta;
    int m_length;
    std::vector<double> m_weight, m_rate;
};

struct Design {
    int length = 0;
    int taps = 0;
    double beta = 0.0;
};

// The worst error over the fractions of a bin, relative to |sum w|: for
// sampled block positions s = i - c, |d(s) sum_t w_t e^(-j 2 pi t s / P) -
// e^(-j 2 pi delta s / P)| weighted by |w[i]|, the tap weights w_t as the
// interpolation forms them from the table (at mid-row, where the table's
// own interpolation errs most).  Also false when the correction raises the
// weighted block above twice the window's peak (its rounding would grow).
bool MeetsBound(const Kernel& kernel, const VecReal32& table, int taps, int length,
                const VecReal32& weights, int centre) {
    const int n = weights.GetSize();
    double sum = 0.0, magnitudes = 0.0, peak = 0.0;
    for (int i = 0; i < n; ++i) {
        sum += weights[i];
        magnitudes += std::fabs(weights[i]);
        peak = std::max(peak, static_cast<double>(std::fabs(weights[i])));
    }
    if (!(std::fabs(sum) > 0.0)) return false;
    // Sampled positions; the weighted mean of their errors times sum |w|
    // stands for the whole block's.
    const int stride = std::max(1, n / 2048);
    std::vector<int> at;
    for (int i = 0; i < n; i += stride) at.push_back(i);
    if (at.back() != n - 1) at.push_back(n - 1);
    std::vector<double> w, d, s;
    for (int i : at) {
        double k = 0.0;
        kernel.Transform(i - centre, 1, &k);
        if (!(k > 0.0)) return false;
        const double wi = std::fabs(weights[i]);
        if (wi / k > 2.0 * peak) return false;
        w.push_back(wi);
        d.push_back(1.0 / k);
        s.push_back(i - centre);
    }
    double sampled = 0.0;
    for (double wi : w) sampled += wi;
    if (!(sampled > 0.0)) return false;
    const double scale = magnitudes / (sampled * std::fabs(sum));
    constexpr int FRACTIONS = 32;
    std::vector<double> tapWeight(static_cast<std::size_t>(taps));
    for (int q = 0; q < FRACTIONS; ++q) {
        const int j = q * (PHASES / FRACTIONS);
        const float* row = table.GetPtr(j * 2 * taps);
        for (int t = 0; t < taps; ++t) {
            const int c = TargetLibFFT::InterpColumn(taps, t);
            tapWeight[static_cast<std::size_t>(t)] = row[c] + 0.5f * row[taps + c];
        }
        const double delta = (j + 0.5) / PHASES + taps / 2 - 1;
        double err = 0.0;
        for (std::size_t a = 0; a < w.size(); ++a) {
            const double angle = -2.0 * PI * s[a] / length;
            const double cr = std::cos(angle), ci = std::sin(angle);
            double zr = 1.0, zi = 0.0, vr = 0.0, vi = 0.0;
            for (int t = 0; t < taps; ++t) {
                vr += tapWeight[static_cast<std::size_t>(t)] * zr;
                vi += tapWeight[static_cast<std::size_t>(t)] * zi;
                const double u = zr * cr - zi * ci;
                zi = zr * ci + zi * cr;
                zr = u;
            }
            const double rr = d[a] * vr - std::cos(angle * delta);
            const double ri = d[a] * vi - std::sin(angle * delta);
            err += w[a] * std::hypot(rr, ri);
        }
        if (err * scale > InterpolatedGridDFT::ERROR_BOUND) return false;
    }
    return true;
}

}  // namespace

struct InterpolatedGridDFT::Setup {
    int n = 0;
    int m = 0;
    int length = 0;
    int taps = 0;
    int centre = 0;
    bool real = false;
    double binsPerHz = 0.0;  // P / fs
    double f0 = 0.0;
    double step = 0.0;       // bins per grid point
    double maxShift = 0.0;
    VecReal32 pre;           // real: d[i]; complex: w[i] d[i], each twice
    VecReal32 table;  // 64-byte aligned: every row on whole cache lines
    // Complex blocks: each point's first bin (in the spectrum with its
    // margins) and tap weights, each twice.
    std::vector<int> first;
    std::vector<float> weights;
    std::unique_ptr<FFTSetup> transform;
};

struct InterpolatedGridDFT::Work {
    VecReal32 realInput;  // the rotated, corrected block (real)
    VecCplx32 input;      // the same, complex
    VecCplx32 spectrum;   // real: bins 0 .. P/2; complex: taps bins, P bins, taps bins
    FFTWorkBuffer fft;

    explicit Work(const Setup& s) {
        if (s.real) {
            realInput.Resize(s.length);
            realInput.SetZero();
            spectrum.Resize(s.length / 2 + 1);
        } else {
            input.Resize(s.length);
            input.SetZero();
            spectrum.Resize(s.length + 2 * s.taps);
        }
        fft.Reserve(s.transform->WorkBytes());
    }
};

InterpolatedGridDFT::InterpolatedGridDFT() = default;
InterpolatedGridDFT::~InterpolatedGridDFT() = default;

InterpolatedGridDFT::InterpolatedGridDFT(const InterpolatedGridDFT& other) : m_setup(other.m_setup) {
    if (m_setup) m_work = std::make_unique<Work>(*m_setup);
}

InterpolatedGridDFT& InterpolatedGridDFT::operator=(const InterpolatedGridDFT& other) {
    if (this == &other) return *this;
    std::unique_ptr<Work> work = other.m_setup ? std::make_unique<Work>(*other.m_setup) : nullptr;
    m_setup = other.m_setup;
    m_work = std::move(work);
    return *this;
}

int InterpolatedGridDFT::GetLength() const { return m_setup ? m_setup->length : 0; }
int InterpolatedGridDFT::GetTaps() const { return m_setup ? m_setup->taps : 0; }

bool InterpolatedGridDFT::SetParameters(const VecReal32& weights, double fs, int m, double f0, double df,
                                        bool realInput, double maxShift, int maxLength) {
    m_setup.reset();
    m_work.reset();
    const int n = weights.GetSize();
    if (n < 1 || m < 1 || !(fs > 0.0) || !std::isfinite(fs) || !(df >= 0.0) || !std::isfinite(df) ||
        !std::isfinite(f0) || !(maxShift >= 0.0) || !std::isfinite(maxShift))
        return false;
    const int limit = std::min(maxLength, MAX_LENGTH);
    int shortest = 16;
    while (shortest < n && shortest <= limit / 2) shortest *= 2;
    if (shortest < n) return false;
    const int centre = n / 2;

    // Candidates by their work, cheapest first.
    struct Candidate {
        int length, taps;
        double cost;
    };
    std::vector<Candidate> candidates;
    for (int length = shortest; length <= limit && length <= 2 * shortest; length *= 2) {
        for (int taps : {8, 16}) {
            const double binsPerHz = length / fs;
            if (realInput) {
                // The taps of every point within bins 0 .. P/2.
                const double lo = (f0 - maxShift) * binsPerHz;
                const double hi = (f0 + (m - 1.0) * df + maxShift) * binsPerHz;
                if (!(lo >= taps / 2.0 && hi <= length / 2.0 - taps / 2.0 - 1.0)) continue;
            }
            const double fft = FFT_COST * length * std::log2(length) * (realInput ? 0.5 : 1.0);
            candidates.push_back({length, taps, fft + (POINT_COST + TAP_COST * taps) * m});
        }
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.cost < b.cost; });

    Design design;
    VecReal32 table;
    for (const Candidate& c : candidates) {
        // The kernel's shape: beta near pi W (1 - 1 / (2 sigma)) and around.
        const double sigma = static_cast<double>(c.length) / n;
        const double nominal = PI * c.taps * (1.0 - 0.5 / sigma);
        for (double gamma : {1.1, 1.0, 1.2, 0.9, 1.3}) {
            const Kernel kernel(c.taps, gamma * nominal, c.length);
            kernel.Rows(table);
            if (MeetsBound(kernel, table, c.taps, c.length, weights, centre)) {
                design = {c.length, c.taps, gamma * nominal};
                break;
            }
        }
        if (design.length != 0) break;
    }
    if (design.length == 0) return false;

    auto setup = std::make_shared<Setup>();
    setup->n = n;
    setup->m = m;
    setup->length = design.length;
    setup->taps = design.taps;
    setup->centre = centre;
    setup->real = realInput;
    setup->binsPerHz = design.length / fs;
    setup->f0 = f0;
    setup->step = df * setup->binsPerHz;
    setup->maxShift = maxShift;
    setup->table = table;
    const Kernel kernel(design.taps, design.beta, design.length);
    std::vector<double> k(static_cast<std::size_t>(n));
    kernel.Transform(-centre, n, k.data());
    setup->pre.Resize(realInput ? n : 2 * n);
    for (int i = 0; i < n; ++i) {
        const double d = 1.0 / k[static_cast<std::size_t>(i)];
        if (realInput) {
            setup->pre[i] = static_cast<float>(d);
        } else {
            const float v = static_cast<float>(weights[i] * d);
            setup->pre[2 * i] = v;
            setup->pre[2 * i + 1] = v;
        }
    }
    if (!realInput && static_cast<long long>(m) * 2 * design.taps <= MAX_FIXED_WEIGHTS) {
        setup->first.resize(static_cast<std::size_t>(m));
        setup->weights.resize(static_cast<std::size_t>(m) * 2 * design.taps);
        const double length = design.length;
        for (int i = 0; i < m; ++i) {
            double nu = (f0 + i * df) * setup->binsPerHz;
            nu -= length * std::floor(nu / length);
            if (nu >= length) nu -= length;
            const double whole = std::floor(nu);
            const double frac = nu - whole;
            setup->first[static_cast<std::size_t>(i)] = static_cast<int>(whole) + design.taps - (design.taps / 2 - 1);
            float* w = setup->weights.data() + static_cast<std::size_t>(i) * 2 * design.taps;
            for (int t = 0; t < design.taps; ++t) {
                const float v = static_cast<float>(kernel.Value(frac + design.taps / 2 - 1 - t));
                w[2 * t] = v;
                w[2 * t + 1] = v;
            }
        }
    }
    // Real blocks run the transform on every block of a stream: worth the
    // longer plan search of the fast hint.
    setup->transform = std::make_unique<FFTSetup>(realInput ? TargetLibFFT::KindReal32 : TargetLibFFT::KindCplx32,
                                                  design.length, FftScaleNone, realInput ? DSPLAlgFast : DSPLAlgAccurate);
    auto work = std::make_unique<Work>(*setup);
    m_setup = std::move(setup);
    m_work = std::move(work);
    return true;
}

void InterpolatedGridDFT::Interpolate(Cplx32* out, const Cplx32* bins, double nu0, double step, int count) const {
    const Setup& s = *m_setup;
    const double length = s.length;
    for (int k0 = 0; k0 < count;) {
        double nu = nu0 + k0 * step;
        int block = std::min(BLOCK, count - k0);
        if (!s.real) {
            // Positions within one period, then past the leading margin; a
            // block ends where the grid wraps.
            nu -= length * std::floor(nu / length);
            if (nu >= length) nu -= length;
            if (step > 0.0 && nu + (block - 1) * step >= length)
                block = std::max(1, static_cast<int>(std::ceil((length - nu) / step)));
            nu += s.taps;
        }
        TargetLibFFT::InterpolateBins_32fc(bins, std::llround(nu * POSITION_SCALE), std::llround(step * POSITION_SCALE),
                                           block, s.table.GetPtr(0), s.taps, out + k0);
        k0 += block;
    }
}

void InterpolatedGridDFT::Apply(VecCplx32& out, const Cplx32* in) {
    if (!m_setup || m_setup->real || in == nullptr) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    const Setup& s = *m_setup;
    Work& w = *m_work;
    const int c = s.centre;
    // Sample i at position i - c (mod P): the block about sample 0.
    Cplx32* u = w.input.GetPtr(0);
    TargetLib::Mul_32f(&in[c].re, s.pre.GetPtr(2 * c), &u[0].re, 2 * (s.n - c));
    if (c > 0) TargetLib::Mul_32f(&in[0].re, s.pre.GetPtr(0), &u[s.length - c].re, 2 * c);
    Cplx32* bins = w.spectrum.GetPtr(0);
    s.transform->Complex(u, bins + s.taps, true, w.fft.Data());
    // The margins: the last bins before the first, the first after the last.
    TargetLib::Copy_32fc(bins + s.length, bins, s.taps);
    TargetLib::Copy_32fc(bins + s.taps, bins + s.taps + s.length, s.taps);
    out.Resize(s.m);
    if (!s.first.empty()) {
        TargetLibFFT::WeightedBins_32fc(bins, s.first.data(), s.weights.data(), s.m, s.taps, out.GetPtr(0));
    } else {
        Interpolate(out.GetPtr(0), bins, s.f0 * s.binsPerHz, s.step, s.m);
    }
}

void InterpolatedGridDFT::CheckWindowed(const float* block, double shift) const {
    if (!m_setup || !m_setup->real || block == nullptr || !(std::fabs(shift) <= m_setup->maxShift))
        DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
}

void InterpolatedGridDFT::ApplyWindowed(VecCplx32& out, const float* windowed, double shift) {
    CheckWindowed(windowed, shift);
    const Setup& s = *m_setup;
    const int c = s.centre;
    float* u = m_work->realInput.GetPtr(0);
    TargetLib::Mul_32f(windowed + c, s.pre.GetPtr(c), u, s.n - c);
    if (c > 0) TargetLib::Mul_32f(windowed, s.pre.GetPtr(0), u + s.length - c, c);
    TransformWindowed(out, shift);
}

void InterpolatedGridDFT::ApplyWindowed(VecCplx32& out, float* block, const float* window, double shift) {
    CheckWindowed(block, shift);
    if (window == nullptr) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    const Setup& s = *m_setup;
    const int c = s.centre;
    float* u = m_work->realInput.GetPtr(0);
    // Pieces small enough to be read back from the first-level cache; a
    // piece never straddles the centre (samples from c on open the
    // transform's input, those before it close it).
    constexpr int PIECE = 2048;
    for (int i = 0; i < s.n;) {
        const int end = std::min({s.n, i + PIECE, i < c ? c : s.n});
        const int count = end - i;
        TargetLib::Mul_32f_I(window + i, block + i, count);
        float* dst = i >= c ? u + (i - c) : u + (s.length - c + i);
        TargetLib::Mul_32f(block + i, s.pre.GetPtr(i), dst, count);
        i = end;
    }
    TransformWindowed(out, shift);
}

void InterpolatedGridDFT::TransformWindowed(VecCplx32& out, double shift) {
    const Setup& s = *m_setup;
    Work& w = *m_work;
    Cplx32* bins = w.spectrum.GetPtr(0);
    // Bins 0 .. P/2, which hold the grid: one complex FFT of P/2 points and
    // a pass that forms the bins runs faster than the library's real
    // transform of P points.
    s.transform->RealForwardLower(w.realInput.GetPtr(0), bins, w.fft.Data());
    out.Resize(s.m);
    Interpolate(out.GetPtr(0), bins, (s.f0 + shift) * s.binsPerHz, s.step, s.m);
}

}  // namespace DSPL
