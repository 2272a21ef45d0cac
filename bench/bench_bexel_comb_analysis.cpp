// The DSP of the Bexel/Cazmir comb measurements (CombAnalysis, what MeasurePrbsComb and
// MeasureHdrComb do with a capture) against a plain reference in the same binary, on the
// same captures of FakeIQConsumer (no instrument): the PRBS comb's 409,400 samples (200
// sequences of 2,047) and the high-resolution comb's 3,276,600 (100 blocks of 32,766), the
// lines at the built-in references' phases.  The reference does the work any comb
// measurement must do: the mix by a phase recurrence in double precision, the coherent
// average over the blocks, one FFTW transform of a block through a plan made before the
// loop (FFTW_MEASURE), and the kept bins taken out.  Beyond it ours computes the levels
// and phases of the kept lines, relative to the centre line (PRBS), or against the
// 879-line HDR reference interpolated at the 587 lines, with the trend removed and both
// smoothed (HDR).  The reference's lines are checked against ours once before timing.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <vector>

#include "api/tests/support/FakeIQConsumer.h"
#include "devices/bexel/calibration/CombAnalysis.h"
#include "devices/bexel/calibration/ReferenceTables.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"

namespace {

using VYXBexel_API::CombAnalysis;

struct CombCase {
    CombAnalysis::Capture capture;
    std::int64_t firstLine;  // of the capture's comb
    int lines;
};

// The measurements' defaults (the PRBS table's and the HDR constant's records), tuned a
// little off.
const CombCase kPrbsCase{{.centreHz = 43e6,
                          .clockHz = 112e6,
                          .length = 2047,
                          .periods = 200,
                          .bandwidthHz = 50e6,
                          .sampleRateHz = 112e6,
                          .tuningOffsetHz = 1250.0},
                         786 - 457,
                         915};
const CombCase kHdrCase{{.centreHz = 23e6,
                         .clockHz = 56e6,
                         .length = 16383,
                         .periods = 100,
                         .samplesPerChip = 2,
                         .bandwidthHz = 2e6,
                         .sampleRateHz = 112e6,
                         .tuningOffsetHz = -700.0},
                        6288,
                        879};

// The capture: the lines at the references' phases, the PRBS comb flat at -55 dBm, the
// high-resolution comb at the HDR reference's levels as the measurement reads them.
DSPL::VecReal32 Capture(const CombCase& c) {
    DSPL::VecCplx64 channel, hdr;
    DSPL::VecReal64 hdrFreqs;
    VYXBexel_API::LoadChannelReference(channel);
    VYXBexel_API::LoadHdrReference(hdr, hdrFreqs);
    VYX_API::test::FakeIQConsumer iq;
    iq.signal = VYX_API::test::FakeIQConsumer::Signal::PRBSComb;
    iq.combSpacingHz = c.capture.clockHz / c.capture.length;
    iq.combFirstLineHz = c.capture.sampleRateHz / 4.0 - c.capture.tuningOffsetHz +
                         static_cast<double>(c.firstLine) * iq.combSpacingHz - c.capture.centreHz;
    iq.combLines = c.lines;
    const bool prbs = c.capture.samplesPerChip == 1;
    for (int k = 0; k < c.lines; ++k) {
        const double level = prbs ? -55.0 : 20.0 * std::log10(2.0 * std::pow(10.0, hdr[k].re / 20.0) / c.capture.periods) + 10.0;
        iq.combLevelsDbm.push_back(level);
        iq.combPhasesRad.push_back(prbs ? channel[k].im : hdr[k].im);
    }
    const std::vector<float> v = iq.Capture(c.capture.length * c.capture.samplesPerChip * c.capture.periods,
                                            1.0f / 32767.0f);
    DSPL::VecReal32 out;
    out.Import(v.data(), static_cast<int>(v.size()));
    return out;
}

// The plain comb measurement: every sample mixed by a phasor turned once a sample,
// summed into its place of a block, one transform of the block, the kept bins.
class PlainComb {
public:
    explicit PlainComb(const CombAnalysis::Capture& c)
        : m_capture(c),
          m_n(c.length * c.samplesPerChip),
          m_in(fftw_alloc_complex(static_cast<std::size_t>(m_n))),
          m_out(fftw_alloc_complex(static_cast<std::size_t>(m_n))) {
        CombAnalysis::MakeGeometry(c, m_geometry);
        m_plan = fftw_plan_dft_1d(m_n, m_in, m_out, FFTW_FORWARD, FFTW_MEASURE);
        m_kept.resize(static_cast<std::size_t>(2 * m_geometry.e + 1));
    }
    ~PlainComb() {
        fftw_destroy_plan(m_plan);
        fftw_free(m_out);
        fftw_free(m_in);
    }
    const std::vector<std::complex<double>>& operator()(const DSPL::VecReal32& x, bool lo1HighSide) {
        const double f = m_geometry.offsetHz + m_capture.sampleRateHz / 4.0 - m_capture.tuningOffsetHz;
        const double w = 2.0 * std::numbers::pi * (lo1HighSide ? -f : f) / m_capture.sampleRateHz;
        const double wr = std::cos(w), wi = std::sin(w);
        double pr = 1.0, pi = 0.0;
        for (int k = 0; k < m_n; ++k) m_in[k][0] = m_in[k][1] = 0.0;
        const float* s = x.DataPtr();
        for (int p = 0; p < m_capture.periods; ++p) {
            for (int k = 0; k < m_n; ++k) {
                const double v = s[p * m_n + k];
                m_in[k][0] += v * pr;
                m_in[k][1] += v * pi;
                const double r = pr * wr - pi * wi;
                pi = pr * wi + pi * wr;
                pr = r;
            }
        }
        fftw_execute(m_plan);
        const int e = m_geometry.e;
        for (int i = 0; i <= 2 * e; ++i) {
            const int bin = (i - e + m_n) % m_n;
            m_kept[static_cast<std::size_t>(i)] = {m_out[bin][0] / m_n, m_out[bin][1] / m_n};
        }
        return m_kept;
    }

private:
    CombAnalysis::Capture m_capture;
    CombAnalysis::Geometry m_geometry;
    int m_n;
    fftw_complex* m_in;
    fftw_complex* m_out;
    fftw_plan m_plan;
    std::vector<std::complex<double>> m_kept;
};

void OursPrbs(benchmark::State& state) {
    const CombCase& c = kPrbsCase;
    const DSPL::VecReal32 x = Capture(c);
    CombAnalysis analysis;
    DSPL::VecReal64 freqs;
    DSPL::VecReal32 levels, phases;
    if (analysis.ApplyPrbs(x, c.capture, freqs, levels, phases) != 0) state.SkipWithError("the measurement failed");
    PlainComb plain(c.capture);
    const std::vector<std::complex<double>>& kept = plain(x, true);
    for (int i = 0; i < levels.GetSize(); ++i) {
        const double level = 20.0 * std::log10(std::abs(kept[static_cast<std::size_t>(i)] / kept[457]));
        if (std::fabs(level - levels[i]) > 1e-3) state.SkipWithError("the reference disagrees with the measurement");
    }
    for (auto _ : state) {
        analysis.ApplyPrbs(x, c.capture, freqs, levels, phases);
        benchmark::DoNotOptimize(levels.DataPtr());
    }
}

// The reference on a case's capture.
void RefPlain(benchmark::State& state, const CombCase* c) {
    const DSPL::VecReal32 x = Capture(*c);
    PlainComb plain(c->capture);
    for (auto _ : state) benchmark::DoNotOptimize(plain(x, true).data());
}

void OursHdr(benchmark::State& state) {
    const CombCase& c = kHdrCase;
    const DSPL::VecReal32 x = Capture(c);
    DSPL::VecCplx64 reference;
    DSPL::VecReal64 refFreqs, refLevels, refPhases;
    VYXBexel_API::LoadHdrReference(reference, refFreqs);
    reference.GetReal(refLevels);
    reference.GetImag(refPhases);
    CombAnalysis analysis;
    DSPL::VecReal64 freqs, levels, phases;
    if (analysis.ApplyHdr(x, c.capture, refFreqs, refLevels, refPhases, freqs, levels, phases) != 0)
        state.SkipWithError("the measurement failed");
    // The comb lies at the reference: the reference's centre line reads the reference
    // level of its line, ours 0 dB.
    PlainComb plain(c.capture);
    const double centre = 20.0 * std::log10(std::abs(plain(x, true)[293]));
    if (std::fabs(centre - refLevels[6729 - 6288]) > 0.01 || std::fabs(levels[293]) > 0.01)
        state.SkipWithError("the reference disagrees with the measurement");
    for (auto _ : state) {
        analysis.ApplyHdr(x, c.capture, refFreqs, refLevels, refPhases, freqs, levels, phases);
        benchmark::DoNotOptimize(levels.DataPtr());
    }
}

BENCHMARK(OursPrbs)->Name("ours:PrbsComb_409400")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RefPlain, prbs, &kPrbsCase)->Name("ref_plain:PrbsComb_409400")->Unit(benchmark::kMicrosecond);
BENCHMARK(OursHdr)->Name("ours:HdrComb_3276600")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RefPlain, hdr, &kHdrCase)->Name("ref_plain:HdrComb_3276600")->Unit(benchmark::kMicrosecond);

}  // namespace
