/*
 * Produces n complex baseband samples of the selected modulation, then applies level, frequency
 * offset and phase, and adds noise last so that its level does not follow the signal's. The
 * PSK/QAM and FSK paths work at a whole number of samples per symbol, resample to the requested
 * rate and repeat with more symbols until n samples exist. Their filter, resampler and
 * constellation stay cached in members, and the setters ask for a rebuild through m_changed. Data,
 * phase and noise draws each advance their own seed, so adding noise leaves the symbols unchanged.
 */
#include "sigcore/dsp/BasebandSigGen.h"

#include "sigcore/dsp/DSPUtils.h"
#include "sigcore/dsp/FIRFilterFactory.h"
#include "sigcore/dsp/RootRaisedCosineFilter.h"
#include "sigcore/infra/Complex.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/math/MathConstants.h"
#include "sigcore/math/MathUtils.h"

#include <algorithm>
#include <cmath>

namespace DSPL {

BasebandSigGen::BasebandSigGen() = default;

BasebandSigGen::BasebandSigGen(SignalType type) : m_signalType(type) {}

BasebandSigGen::BasebandSigGen(const BasebandSigGen& other) { CopyFrom(other); }

BasebandSigGen& BasebandSigGen::operator=(const BasebandSigGen& other) {
    if (this != &other) CopyFrom(other);
    return *this;
}

BasebandSigGen::~BasebandSigGen() { ReleaseAll(); }

// Clones the filter and resampler because each object deletes its own. Existing contents are
// released first, so the source must be a different object.
void BasebandSigGen::CopyFrom(const BasebandSigGen& other) {
    ReleaseAll();
    m_signalType = other.m_signalType;
    m_changed = other.m_changed;
    m_sampleRate = other.m_sampleRate;
    m_signalLevel = other.m_signalLevel;
    m_noiseLevel = other.m_noiseLevel;
    m_freqOffset = other.m_freqOffset;
    m_randomPhase = other.m_randomPhase;
    m_cwFrequency = other.m_cwFrequency;
    m_modulationRate = other.m_modulationRate;
    m_modulationIndex = other.m_modulationIndex;
    m_symbolRate = other.m_symbolRate;
    m_rollOff = other.m_rollOff;
    m_fskDeviation = other.m_fskDeviation;
    m_fskContinuous = other.m_fskContinuous;
    // The shaping filter is always a root-raised-cosine filter of the factory.
    if (const auto* rrc = dynamic_cast<const RootRaisedCosineFilter*>(other.m_filter))
        m_filter = new RootRaisedCosineFilter(*rrc);
    if (other.m_resampler) m_resampler = new ArbRateResampler(*other.m_resampler);
    m_samplesPerSymbol = other.m_samplesPerSymbol;
    m_samplesPerSymbolInt = other.m_samplesPerSymbolInt;
    m_extraSymbols = other.m_extraSymbols;
    m_blockMultiplier = other.m_blockMultiplier;
    m_constellationSize = other.m_constellationSize;
    m_constellationType = other.m_constellationType;
    m_constellation = other.m_constellation;
    m_pulseWidth = other.m_pulseWidth;
    m_pulsePeriod = other.m_pulsePeriod;
    m_chirpBandwidth = other.m_chirpBandwidth;
    m_dataSeed = other.m_dataSeed;
    m_phaseSeed = other.m_phaseSeed;
    m_noiseSeed = other.m_noiseSeed;
    m_noiseI = other.m_noiseI;
    m_noiseQ = other.m_noiseQ;
    m_noise = other.m_noise;
}

// ---- parameters ---------------------------------------------------------------------------

void BasebandSigGen::ChangeParam(double& first, double& second) {
    // NaN compares unequal, so it always counts as a change.
    if (!(first == second)) m_changed = true;
    second = first;
}

void BasebandSigGen::UpdateParam(double& first, double& second) { second = first; }

void BasebandSigGen::SetSampleRate(double sampleRateHz) { ChangeParam(sampleRateHz, m_sampleRate); }

void BasebandSigGen::SetBasicParameters(double sampleRateHz, double levelDb, double noiseLevelDb, double offsetHz,
                                        bool randomPhase) {
    SetSampleRate(sampleRateHz);
    m_signalLevel = levelDb;
    m_noiseLevel = noiseLevelDb;
    m_freqOffset = offsetHz;
    m_randomPhase = randomPhase;
}

void BasebandSigGen::SetParameters_AM_FM_PM(double rateHz, double index) {
    ChangeParam(rateHz, m_modulationRate);
    ChangeParam(index, m_modulationIndex);
}

void BasebandSigGen::SetParameters_PSK_QAM(double symbolRateHz, double rollOff) {
    ChangeParam(symbolRateHz, m_symbolRate);
    ChangeParam(rollOff, m_rollOff);
}

void BasebandSigGen::SetParameters_FSK(double symbolRateHz, double deviationHz, bool continuous) {
    ChangeParam(symbolRateHz, m_symbolRate);
    ChangeParam(deviationHz, m_fskDeviation);
    m_fskContinuous = continuous;
}

void BasebandSigGen::SetParameters_Pulse(double widthS, double periodS, double chirpBandwidthHz) {
    ChangeParam(widthS, m_pulseWidth);
    ChangeParam(periodS, m_pulsePeriod);
    ChangeParam(chirpBandwidthHz, m_chirpBandwidth);
}

// Drops the cached set-up and the noise buffers but leaves parameters and seeds alone. The
// pointers must become null: that prevents a double delete, and the PSK/QAM and FSK generators
// take a null pointer as the order to rebuild.
void BasebandSigGen::ReleaseAll() {
    delete m_filter;
    m_filter = nullptr;
    delete m_resampler;
    m_resampler = nullptr;
    m_constellation.Del();
    m_constellationSize = 0;
    m_noiseI.Del();
    m_noiseQ.Del();
    m_noise.Del();
}

// ---- random draws, noise, scaling ------------------------------------------------------------

double BasebandSigGen::GetPhase() {
    if (!m_randomPhase) return 0.0;
    float phase = 0.0f;
    TargetLib::RandUniform_Direct_32f(&phase, 1, 0.0f, TWO_PI_F, &m_phaseSeed);
    return phase;
}

void BasebandSigGen::GenerateRandomData(VecInt32& out, int M, int count) {
    VecReal32 uniform(count);
    // The upper bound lies just under M because truncation has to give 0 .. M - 1: for M = 4 a
    // draw of 3.7 becomes 3, while a 4 would index past the constellation.
    TargetLib::RandUniform_Direct_32f(uniform.GetPtr(), count, 0.0f, static_cast<float>(M - 0.00001), &m_dataSeed);
    out.Resize(count);
    TargetLib::Convert_32f32s(uniform.GetPtr(), out.GetPtr(), count);  // truncated toward zero
}

void BasebandSigGen::GenerateNoise(VecCplx32& out, int n) {
    // The noise level sets the peak of each part, not the power: -20 dB gives a = 0.1, parts
    // uniform in -0.1 .. 0.1 and a mean power of 2 a^2 / 3, about 0.0067.
    const float a = static_cast<float>(std::pow(10.0, m_noiseLevel / 20.0));
    m_noiseI.Resize(n);
    m_noiseQ.Resize(n);
    TargetLib::RandUniform_Direct_32f(m_noiseI.GetPtr(), n, -a, a, &m_noiseSeed);
    TargetLib::RandUniform_Direct_32f(m_noiseQ.GetPtr(), n, -a, a, &m_noiseSeed);
    out.Resize(n);
    TargetLib::RealToCplx_32f(m_noiseI.GetPtr(), m_noiseQ.GetPtr(), out.GetPtr(), n);
}

void BasebandSigGen::AddNoise(VecCplx32& x) {
    GenerateNoise(m_noise, x.GetSize());
    TargetLib::Add_32fc_I(m_noise.GetPtr(), x.GetPtr(), x.GetSize());
}

void BasebandSigGen::ScaleAndFreqAndPhaseOffset(VecCplx32& out) {
    // A level of 10 dB means unit gain; -10 dB gives 10^(-20/20) = 0.1.
    const double g = std::pow(10.0, (m_signalLevel - 10.0) / 20.0);
    double phase = GetPhase();
    if (m_freqOffset != 0.0) {
        DSPUtils::FreqShift(out, m_freqOffset / m_sampleRate, &phase);
        TargetLib::MulC_32f_I(static_cast<float>(g), reinterpret_cast<float*>(out.GetPtr()), 2 * out.GetSize());
    } else {
        const Cplx32 rotation{static_cast<float>(std::cos(phase)) * static_cast<float>(g),
                              static_cast<float>(std::sin(phase)) * static_cast<float>(g)};
        TargetLib::MulC_32fc_I(rotation, out.GetPtr(), out.GetSize());
    }
}

// ---- dispatch --------------------------------------------------------------------------------

void BasebandSigGen::GenerateSignal(VecCplx32& out, int n, bool addNoise) {
    switch (m_signalType) {
        case CW: Generate_CW(out, n); break;
        case AM:
        case FM:
        case PM: Generate_AM_FM_PM(out, n); break;
        case BPSK:
        case QPSK:
        case PSK8:
        case PSK16:
        case QAM16:
        case QAM64:
        case QAM256: Generate_PSK_QAM(out, n); break;
        case FSK2:
        case FSK4:
        case FSK8:
        case FSK16: Generate_FSK(out, n); break;
        case PULSECW:
        case PULSECHIRP: Generate_Pulse(out, n); break;
        case CUSTOM: Generate_Custom(out, n); break;
        default: break;  // no generator: out keeps its contents
    }
    ScaleAndFreqAndPhaseOffset(out);
    if (addNoise) AddNoise(out);
    m_changed = false;
}

// Leaves out as the caller filled it, so CUSTOM applies level, offset and noise to the caller's
// own samples; their number, not n, sets the length.
void BasebandSigGen::Generate_Custom(VecCplx32& /*out*/, int /*n*/) {}

// ---- generators -------------------------------------------------------------------------------

void BasebandSigGen::Generate_CW(VecCplx32& out, int n) {
    if (n > 0) out.Set(Cplx32{1.0f, 0.0f}, n);
    if (m_cwFrequency != 0.0) {
        double phase = GetPhase();
        DSPUtils::FreqShift(out, m_cwFrequency / m_sampleRate, &phase);
    }
}

// The sign of the rate picks the modulating wave m: a cosine at r Hz from zero up, a triangle at
// about -r Hz below zero. It stays within -1 .. 1 and drives the envelope, frequency or phase.
void BasebandSigGen::Generate_AM_FM_PM(VecCplx32& out, int n) {
    const double fs = m_sampleRate;
    const double r = m_modulationRate;
    const double k = m_modulationIndex;
    VecReal32 m;
    if (r >= 0.0) {
        MathUtils::Cos(m, n, 2.0 * PI * r / fs, GetPhase());
    } else {
        // Triangle of an even period P: a ramp from -1 up, then the same
        // ramp negated; the window starts at the random phase's share of P.
        int period = std::max(2, static_cast<int>(std::lround(fs / -r)));
        // The second half negates the first sample by sample, which needs an even period: fs =
        // 1000 and r = -150 give 6.67, rounded to 7 and raised to 8, so the wave runs -1, -0.5, 0,
        // 0.5, 1, 0.5, 0, -0.5.
        if (period % 2 != 0) ++period;
        const int half = period / 2;
        const float step = 2.0f / static_cast<float>(half);
        // The two additional periods leave room for a start up to one period in: n = 20 with
        // period 8 gives 3 + 2 = 5 periods, or 40 samples, of which at most the first 28 are
        // reached.
        const int periods = (n + period - 1) / period + 2;
        VecReal32 wave(period * periods);
        for (int i = 0; i < half; ++i) {
            wave[i] = -1.0f + step * static_cast<float>(i);
            wave[half + i] = -wave[i];
        }
        for (int p = 1; p < periods; ++p) TargetLib::Copy_32f(wave.GetPtr(), wave.GetPtr(p * period), period);
        const int start = static_cast<int>(std::floor(period * GetPhase() / TWO_PI_F));
        m.Resize(n);
        TargetLib::Copy_32f(wave.GetPtr(start), m.GetPtr(), n);
    }

    out.Resize(n);
    // For AM, k is a percentage: 50 gives an envelope of 0.5 .. 1.5, and above 100 the envelope
    // goes negative at the troughs, which inverts the carrier.
    if (m_signalType == AM) {
        // envelope 1 + (k / 100) m
        TargetLib::MulC_32f_I(static_cast<float>(k / 100.0), m.GetPtr(), n);
        TargetLib::AddC_32f_I(1.0f, m.GetPtr(), n);
        TargetLib::RealToCplx_32f(m.GetPtr(), nullptr, out.GetPtr(), n);
        return;
    }
    if (m_signalType == FM) {
        // phase: the running sum of m, times 2 pi k / fs
        DSPUtils::CumSum(m, m);
        TargetLib::MulC_32f_I(static_cast<float>(2.0 * PI * k / fs), m.GetPtr(), n);
    } else {
        // The PM index is in degrees when positive and in radians when negative: 90 gives pi / 2,
        // -1.5 gives 1.5.
        const double radians = k >= 0.0 ? k / 360.0 * 2.0 * PI : -k;
        TargetLib::MulC_32f_I(static_cast<float>(radians), m.GetPtr(), n);
    }
    TargetLib::Expj_32f(m.GetPtr(), out.GetPtr(), n);
}

void BasebandSigGen::Generate_PSK_QAM(VecCplx32& out, int n) {
    const double fs = m_sampleRate;
    // The type chooses the constellation: a type set directly, without a
    // parameter change, still gets its own table.
    if (m_changed || !m_filter || m_constellationType != m_signalType) {
        ReleaseAll();
        m_constellationType = m_signalType;
        m_samplesPerSymbol = fs / m_symbolRate;
        // Samples per symbol are rounded up to a whole S of at least 2, and the resampler undoes
        // the rounding: 2.5 samples per symbol give S = 3 and a ratio of 2.5 / 3 = 0.833.
        m_samplesPerSymbolInt = std::max(2, static_cast<int>(std::ceil(m_samplesPerSymbol)));
        const int S = m_samplesPerSymbolInt;
        // Root-raised-cosine shaping at S samples per symbol.
        const float shapingRate = static_cast<float>(S * m_symbolRate);
        const float symbolRate = static_cast<float>(m_symbolRate);
        const float rollOff = static_cast<float>(m_rollOff);
        m_filter = FIRFilterFactory::MakeFilter(FirRootRaisedCosine);
        const int taps = std::max(201, m_filter->GetRecommendedTapSize(shapingRate, symbolRate, rollOff));
        m_filter->SetParameters(shapingRate, symbolRate, rollOff, taps);
        m_blockMultiplier = 1.0;
        // Spare symbols cover the filter's transients: 201 taps at S = 3 span 67 symbols, which
        // gives 2 * 67 + 2 = 136.
        m_extraSymbols = 2 * (taps / S) + 2;
        m_resampler = new ArbRateResampler(fs / (S * m_symbolRate));
        Construct_PSK_QAM_Constellation(m_constellation, m_signalType, true);
        // Zero stuffing leaves one sample in S carrying a symbol, so the points are raised by S to
        // make up for the lower mean.
        TargetLib::MulC_32f_I(static_cast<float>(S), reinterpret_cast<float*>(m_constellation.GetPtr()),
                              2 * m_constellation.GetSize());
        m_constellationSize = m_constellation.GetSize();
    }
    const int S = m_samplesPerSymbolInt;
    VecInt32 indices;
    VecCplx32 symbols;
    VecCplx32 shaped;
    for (;;) {
        const int count =
            static_cast<int>(std::ceil((n / m_samplesPerSymbol + m_extraSymbols) * m_blockMultiplier));
        GenerateRandomData(indices, m_constellationSize, count);
        symbols.Resize(count);
        for (int i = 0; i < count; ++i) symbols[i] = m_constellation[indices[i]];
        // S - 1 zeros after each symbol, then the shaping filter.
        shaped.Resize(S * count);
        int length = 0;
        int phase = 0;
        TargetLib::SampleUp_32fc(symbols.GetPtr(), count, shaped.GetPtr(), &length, S, &phase);
        m_filter->Apply(shaped, shaped, false);
        Resample(out, shaped);
        if (out.GetSize() >= n) break;
        // A short result sets the multiplier from the shortfall plus a margin: 800 samples of 1000
        // give 1.25 + 0.5 = 1.75. An empty result offers no measure, so the multiplier doubles. It
        // is a member, so later calls start from the value reached.
        m_blockMultiplier = out.GetSize() > 0 ? static_cast<double>(n) / out.GetSize() + 0.5 : 2.0 * m_blockMultiplier;
    }
    // Keeping the last n samples discards the filter's build-up at the start.
    out.Truncate(out.GetSize() - n, n);
}

void BasebandSigGen::Resample(VecCplx32& out, const VecCplx32& in) {
    // The block form of Apply throws on a shorter input; the empty result tells the calling loop
    // to try again with more symbols.
    if (in.GetSize() < 2 * m_resampler->GetHistory() + 3) {
        out.Resize(0);
        return;
    }
    m_resampler->Apply(out, in);
}

void BasebandSigGen::Generate_FSK(VecCplx32& out, int n) {
    static constexpr int TONES[] = {2, 4, 8, 16};
    // This index needs the four FSK types to be consecutive enumerators in the order of TONES.
    const int M = TONES[m_signalType - FSK2];
    const double fs = m_sampleRate;
    if (m_changed || !m_resampler) {
        // This also deletes a PSK/QAM filter, and its absence makes the next PSK/QAM call set
        // itself up anew.
        ReleaseAll();
        m_samplesPerSymbol = fs / m_symbolRate;
        m_samplesPerSymbolInt = std::max(2, static_cast<int>(std::ceil(m_samplesPerSymbol)));
        m_extraSymbols = 0;
        m_blockMultiplier = 1.0;
        m_resampler = new ArbRateResampler(fs / (m_samplesPerSymbolInt * m_symbolRate));
    }
    const int S = m_samplesPerSymbolInt;
    VecInt32 indices;
    VecCplx32 tones;
    VecCplx32 buffer;
    for (;;) {
        // FSK has no shaping filter: no extra symbols (whatever a PSK set-up left).
        const int count = static_cast<int>(std::ceil(m_blockMultiplier * (n / m_samplesPerSymbol + 0)));
        GenerateRandomData(indices, M, count);
        tones.Resize(S * count);
        double phase = GetPhase();
        for (int i = 0; i < count; ++i) {
            // Without continuous phase, a change of tone starts at a fresh phase, which is 0
            // unless random phases are on; a repeated symbol runs on unbroken.
            if (!m_fskContinuous && i > 0 && indices[i] != indices[i - 1]) phase = GetPhase();
            // Tones are spaced evenly from -deviation to +deviation: M = 4 and 300 Hz give -300,
            // -100, 100 and 300 Hz.
            const double offset = m_fskDeviation * (2.0 * indices[i] / (M - 1) - 1.0);
            // FreqShift rotates the buffer in place, so each symbol starts from ones again; the
            // phase it advances carries over to the next symbol.
            buffer.Set(Cplx32{1.0f, 0.0f}, S);
            DSPUtils::FreqShift(buffer, offset / fs, &phase);
            TargetLib::Copy_32fc(buffer.GetPtr(), tones.GetPtr(i * S), S);
        }
        // A small n takes several passes: n = 10 at 4 samples per symbol starts with 12 samples,
        // but at ratio 1 the resampler's history of 46 demands 95. The multiplier doubles up to
        // 16, where 40 symbols give 160.
        Resample(out, tones);
        if (out.GetSize() >= n) break;
        m_blockMultiplier = out.GetSize() > 0 ? static_cast<double>(n) / out.GetSize() + 0.5 : 2.0 * m_blockMultiplier;
    }
    out.Truncate(out.GetSize() - n, n);
}

void BasebandSigGen::Generate_Pulse(VecCplx32& out, int n) {
    const double fs = m_sampleRate;
    const double width = std::fabs(m_pulseWidth);
    // A positive width gets an edge of 5 % added to the pulse length; a negative one means a
    // rectangular pulse of that magnitude. A width of 100 us gives a length of 105 us, with 100 us
    // between the half-amplitude points.
    const double edge = m_pulseWidth > 0.0 ? 0.05 * width : 0.0;
    const double length = width + edge;
    const double period = std::max(length, m_pulsePeriod);
    const int pulseSamples = static_cast<int>(std::lround(fs * length));
    const int periodSamples = static_cast<int>(std::lround(fs * period));
    const int p = std::min(n, periodSamples);
    if (p <= 0) {  // no period to fill: silence
        out.Resize(std::max(n, 0));
        out.SetZero();
        return;
    }
    const int k = std::min(p, pulseSamples);
    const int repetitions = (n + p - 1) / p;

    // The pulse body: a linear chirp from -B/2 to +B/2 over the pulse length,
    // or a plain carrier.
    VecCplx32 body;
    const float B = static_cast<float>(m_signalType == PULSECHIRP ? m_chirpBandwidth : 0.0);
    if (B != 0.0f) {
        VecReal32 angle(k);
        const float twoPi = static_cast<float>(2.0 * PI);
        const float slope = B / static_cast<float>(length);
        for (int i = 0; i < k; ++i) {
            const float t = static_cast<float>(i / fs);
            // The phase is the integral of the frequency -B/2 + slope t, hence the halved slope
            // term. A negative bandwidth sweeps downward.
            angle[i] = twoPi * t * (-B / 2.0f + slope * t / 2.0f);
        }
        MathUtils::Expj(body, angle);
    } else {
        body.Set(Cplx32{1.0f, 0.0f}, k);
    }

    // Raised-cosine edges of E samples at both ends.
    const int E = std::min(k, static_cast<int>(std::lround(fs * edge)));
    if (E > 0) {
        VecReal32 rise;
        // For E = 4 the rise becomes 0, 0.146, 0.5, 0.854, and the fall, taken as 1 minus it, 1,
        // 0.854, 0.5, 0.146.
        MathUtils::Cos(rise, E, PI / E, -PI);
        TargetLib::AddC_32f_I(1.0f, rise.GetPtr(), E);
        TargetLib::MulC_32f_I(0.5f, rise.GetPtr(), E);
        for (int i = 0; i < E; ++i) {
            body[i].re *= rise[i];
            body[i].im *= rise[i];
        }
        for (int i = 0; i < E; ++i) {
            const float fall = 1.0f - rise[i];
            body[k - E + i].re *= fall;
            body[k - E + i].im *= fall;
        }
    }

    out.Resize(p * repetitions);
    out.SetZero();
    for (int r = 0; r < repetitions; ++r) {
        if (m_randomPhase) {
            const Cplx32 rotation = Complex::Cplx(static_cast<float>(GetPhase()));
            // The body is rotated in place, so phases add up from pulse to pulse; the magnitude
            // does not change.
            TargetLib::MulC_32fc_I(rotation, body.GetPtr(), k);
        }
        // Each pulse sits at the end of its period: p = 400, k = 100 and n = 1000 put pulses at
        // 300, 700 and 1100, and the final resize cuts off the third.
        TargetLib::Copy_32fc(body.GetPtr(), out.GetPtr(p - k + r * p), k);
    }
    out.Resize(n);
}

// ---- constellations -------------------------------------------------------------------------

void BasebandSigGen::Construct_PSK_QAM_Constellation(VecCplx32& table, SignalType type, bool normalise) {
    VecCplx32 seed;
    Cplx32 q{0.0f, 1.0f};
    int copies = 4;
    switch (type) {
        case BPSK:
            seed.Set(Cplx32{1.0f, 0.0f}, 1);
            q = Cplx32{-1.0f, 0.0f};
            copies = 2;
            break;
        case QPSK: {
            const float c = 1.0f / 1.4142135f;
            seed.Set(Cplx32{c, c}, 1);
            break;
        }
        case PSK8:
        case PSK16:
            copies = type == PSK8 ? 8 : 16;
            seed.Set(Cplx32{1.0f, 0.0f}, 1);
            q = Complex::Cplx(static_cast<float>(2.0 * PI / copies));
            break;
        case QAM16:
            Construct_PSK_QAM_Constellation(seed, QPSK, true);
            // Undoing the unit scale of QPSK gives parts of +-1; the shift by 2 turns them into 1
            // and 3, one quadrant of 16-QAM.
            TargetLib::MulC_32f_I(1.4142135f, reinterpret_cast<float*>(seed.GetPtr()), 2 * seed.GetSize());
            TargetLib::AddC_32fc_I(Cplx32{2.0f, 2.0f}, seed.GetPtr(), seed.GetSize());
            break;
        case QAM64:
        case QAM256: {
            const float shift = type == QAM64 ? 4.0f : 8.0f;
            // The seed is taken unnormalised so that its parts stay odd integers and fit the
            // shift: -3 .. 3 plus 4 gives 1 .. 7, and -7 .. 7 plus 8 gives 1 .. 15.
            Construct_PSK_QAM_Constellation(seed, type == QAM64 ? QAM16 : QAM64, false);
            TargetLib::AddC_32fc_I(Cplx32{shift, shift}, seed.GetPtr(), seed.GetSize());
            break;
        }
        default:
            table.Resize(0);
            return;
    }

    // v, v q, v q^2, ...: each copy rotated in place from the previous one.
    const int m = seed.GetSize();
    table.Resize(m * copies);
    for (int c = 0; c < copies; ++c) {
        if (c > 0) TargetLib::MulC_32fc_I(q, seed.GetPtr(), m);
        TargetLib::Copy_32fc(seed.GetPtr(), table.GetPtr(c * m), m);
    }
    if (normalise) {
        double norm = 0.0;
        TargetLib::Norm_L2_32fc64f(table.GetPtr(), table.GetSize(), &norm);
        // The L2 norm is the root of the summed powers, so its square over the count is the mean
        // power: 10 for 16-QAM, whose points are then divided by 3.162.
        const double rms = std::sqrt(norm * norm / table.GetSize());
        TargetLib::DivC_32f_I(static_cast<float>(rms), reinterpret_cast<float*>(table.GetPtr()), 2 * table.GetSize());
    }
}

}  // namespace DSPL
