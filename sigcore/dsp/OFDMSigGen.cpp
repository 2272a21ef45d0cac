/*
 * Generates an OFDM burst: a gap, two training fields, a SIGNAL symbol that announces rate and
 * length, then data symbols with random points. SetParameters only records settings and sets
 * m_changed; Generate_Custom calls Rebuild for the FFT, preamble, carrier tables and resampler,
 * assembles the burst at m_ofdmSampleRate, then resamples it to m_sampleRate. The symbol methods
 * share those tables and the one FFT, so they work only after Rebuild. The transform is 128 points
 * long at twice the bandwidth, which leaves the subcarrier spacing at bandwidth / 64.
 */
#include "sigcore/dsp/OFDMSigGen.h"

#include "sigcore/infra/Complex.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/math/MathConstants.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace DSPL {

namespace {

// Must stay the base-2 logarithm of the m_fftLength that SetParameters stores, since Rebuild sizes
// the transform from this constant and the buffers from that member.
constexpr int FFT_ORDER = 7;  // 128 points
// Serves also as the number of data subcarriers in a symbol: SIGNAL puts one coded bit on each.
constexpr int CODED_SIGNAL_BITS = 48;
constexpr int SIGNAL_BITS = 24;
constexpr int MAX_LENGTH_BITS = 32760;  // LENGTH stays within 4095 octets

// RATE code, modulation order and data bits per symbol of each McsType.
struct McsEntry {
    int rateCode;
    int order;
    int ndbps;
};
// Indexed directly by McsType, so the rows must keep the order of that enumeration. As a check on
// a row, order 16 carries 4 bits on each of 48 subcarriers, 192 coded bits, of which 96 or 144 are
// data.
constexpr McsEntry MCS_TABLE[] = {{13, 2, 24}, {15, 2, 36}, {5, 4, 48},   {7, 4, 72},
                                  {9, 16, 96}, {11, 16, 144}, {1, 64, 192}, {3, 64, 216}};

// The short training sequence at subcarriers -24, -20, ..., -4, 4, ..., 24
// (each value v placed as v + vj).
constexpr int STF_CARRIERS[12] = {-24, -20, -16, -12, -8, -4, 4, 8, 12, 16, 20, 24};
constexpr float STF_VALUES[12] = {1, -1, 1, -1, -1, 1, -1, -1, 1, 1, 1, 1};
// The long training sequence at subcarriers -26 ... -1, 1 ... 26.
constexpr float LTF_VALUES[52] = {1, 1,  -1, -1, 1,  1,  -1, 1,  -1, 1,  1, 1,  1,  1,  1,  -1, -1, 1,
                                  1, -1, 1,  -1, 1,  1,  1,  1,  1,  -1, -1, 1, 1,  -1, 1,  -1, 1,  -1,
                                  -1, -1, -1, -1, 1, 1,  -1, -1, 1,  -1, 1,  -1, 1, 1,  1,  1};

constexpr int PILOT_CARRIERS[4] = {-21, -7, 7, 21};
constexpr float PILOT_VALUES[4] = {1, 1, 1, -1};

// The pilot polarity sequence: the scrambler x^7 + x^4 + 1 run from the
// all-ones state, an output bit 1 meaning -1.
std::array<signed char, 127> PolaritySequence() {
    std::array<signed char, 127> p{};
    unsigned state = 0x7F;
    for (int i = 0; i < 127; ++i) {
        // The all-ones start yields bits 0, 0, 0, 0, 1, so the sequence opens 1, 1, 1, 1, -1.
        const unsigned bit = ((state >> 6) ^ (state >> 3)) & 1u;
        state = ((state << 1) | bit) & 0x7Fu;
        p[static_cast<std::size_t>(i)] = bit ? -1 : 1;
    }
    return p;
}

int Parity(unsigned v) { return __builtin_parity(v); }

}  // namespace

OFDMSigGen::OFDMSigGen() {
    m_signalType = CUSTOM;
    // Makes the first generation run Rebuild.
    m_changed = true;
}

OFDMSigGen::OFDMSigGen(const OFDMSigGen& other) : BasebandSigGen(other) { CopyOfdmFrom(other); }

OFDMSigGen& OFDMSigGen::operator=(const OFDMSigGen& other) {
    // On self-assignment CopyOfdmFrom would delete the very FFT it then copies.
    if (this != &other) {
        BasebandSigGen::operator=(other);
        CopyOfdmFrom(other);
    }
    return *this;
}

OFDMSigGen::~OFDMSigGen() { delete m_fft; }

void OFDMSigGen::CopyOfdmFrom(const OFDMSigGen& other) {
    m_ofdmSampleRate = other.m_ofdmSampleRate;
    m_fftLength = other.m_fftLength;
    m_guardFraction = other.m_guardFraction;
    m_mcsType = other.m_mcsType;
    m_rateCode = other.m_rateCode;
    m_modulationOrder = other.m_modulationOrder;
    m_dataBitsPerSymbol = other.m_dataBitsPerSymbol;
    m_dataSymbols = other.m_dataSymbols;
    m_symbolDuration = other.m_symbolDuration;
    m_symbolFftLength = other.m_symbolFftLength;
    m_cyclicPrefix = other.m_cyclicPrefix;
    m_symbolLength = other.m_symbolLength;
    m_preamble = other.m_preamble;
    m_signalConstellation = other.m_signalConstellation;
    m_pilotCarriers = other.m_pilotCarriers;
    m_pilotValues = other.m_pilotValues;
    m_dataCarriers = other.m_dataCarriers;
    m_dataConstellation = other.m_dataConstellation;
    m_outputScale = other.m_outputScale;
    delete m_fft;
    // Each object owns its FFT and deletes it in the destructor, so the copy needs its own
    // instance.
    m_fft = other.m_fft ? new FFT(*other.m_fft) : nullptr;
}

void OFDMSigGen::SetParameters(double bandwidthHz, McsType type, double guardFraction) {
    // A spacing of 312.5 kHz, given as -312500, becomes a bandwidth of 20 MHz.
    if (bandwidthHz < 0.0) bandwidthHz *= -64.0;  // a subcarrier spacing
    // Bandwidths below 1 kHz, zero included, fall back to 20 MHz, which gives a 40 MHz sample
    // rate.
    m_ofdmSampleRate = 2.0 * (bandwidthHz >= 1000.0 ? bandwidthHz : 20e6);
    m_fftLength = 128;
    const bool listed = type >= Mcs6Mbps && type <= Mcs54Mbps;
    m_mcsType = listed ? type : Mcs6Mbps;
    const McsEntry& e = MCS_TABLE[m_mcsType];
    m_rateCode = e.rateCode;
    m_modulationOrder = e.order;
    m_dataBitsPerSymbol = e.ndbps;
    m_guardFraction = guardFraction > 0.0 ? guardFraction : 0.25;
    m_changed = true;
}

// Repeats after 127 symbols, the full period of the seven-bit register; i must not be negative.
int OFDMSigGen::PilotPolarity(int i) {
    static const std::array<signed char, 127> sequence = PolaritySequence();
    return sequence[static_cast<std::size_t>(i % 127)];
}

void OFDMSigGen::Rebuild() {
    ReleaseAll();
    delete m_fft;
    m_fft = nullptr;
    const int N = m_fftLength;
    m_symbolFftLength = N;
    // With 128 points and a guard fraction of 0.25 the prefix is 32 samples and the symbol 160, or
    // 4 us at 40 MHz.
    m_cyclicPrefix = static_cast<int>(std::lround(N * m_guardFraction));
    m_symbolLength = N + m_cyclicPrefix;
    m_fft = new FFT(FFT_ORDER, FftScaleNone, DSPLAlgAccurate, false);
    m_symbolDuration = m_symbolLength / m_ofdmSampleRate;
    // Needs the new FFT and m_fftLength, so it cannot move above them.
    GeneratePreamble(m_preamble);

    // SIGNAL: bit 0 -> -1, bit 1 -> +1.
    m_signalConstellation.Resize(2);
    m_signalConstellation[0] = Complex::Cplx(static_cast<float>(PI));
    m_signalConstellation[1] = Complex::Cplx(0.0f);
    const SignalType dataType = m_modulationOrder == 2    ? BPSK
                                : m_modulationOrder == 4  ? QPSK
                                : m_modulationOrder == 16 ? QAM16
                                                          : QAM64;
    Construct_PSK_QAM_Constellation(m_dataConstellation, dataType, true);

    m_pilotCarriers.Resize(4);
    m_pilotValues.Resize(4);
    for (int k = 0; k < 4; ++k) {
        // Negative subcarriers sit in the upper half of the FFT's bins: -21 becomes 107.
        m_pilotCarriers[k] = PILOT_CARRIERS[k] < 0 ? PILOT_CARRIERS[k] + N : PILOT_CARRIERS[k];
        m_pilotValues[k] = Cplx32{PILOT_VALUES[k], 0.0f};
    }
    // -26 ... 26 without 0 and the pilots, in this order.
    m_dataCarriers.Resize(CODED_SIGNAL_BITS);
    // The 53 positions less the five skipped ones fill the 48 entries exactly.
    int k = 0;
    for (int s = -26; s <= 26; ++s) {
        if (s == 0 || s == -21 || s == -7 || s == 7 || s == 21) continue;
        m_dataCarriers[k++] = s < 0 ? s + N : s;
    }
    // 48 data and 4 pilot subcarriers of unit power add up to a mean power of 52 after an unscaled
    // inverse transform; this factor brings it to 1.
    m_outputScale = 1.0 / std::sqrt(52.0);

    const double ratio = m_sampleRate / m_ofdmSampleRate;
    // The fourth argument follows the rate ratio until it is capped: a ratio of 0.5 gives 0.625,
    // and from 0.784 upwards it stays at 0.98.
    m_resampler = new ArbRateResampler(ratio, 16.0f, 50, static_cast<float>(std::min(0.98, 1.25 * ratio)), 6.1422f);
    if (ratio < 1.0) m_resampler->UseAlternateResampler(true);
}

void OFDMSigGen::Generate_Custom(VecCplx32& out, int n) {
    if (m_changed || !m_resampler) Rebuild();
    const double fs = m_sampleRate;
    // One symbol time is set aside for SIGNAL. For 4100 samples at 40 MHz and 4 us symbols, 25.6
    // rounds down to 25 and leaves 24 data symbols. The cap keeps LENGTH within its 12 bits: at 24
    // bits per symbol it is 1365 symbols, or 4095 octets. This must be set before symbol 0 is
    // generated, which encodes it.
    m_dataSymbols = std::min(static_cast<int>(std::floor(n / fs / m_symbolDuration)) - 1,
                             MAX_LENGTH_BITS / m_dataBitsPerSymbol);

    // zero gap, preamble, SIGNAL and data symbols 1 ... D, one zero symbol
    const int gap = std::max(0, std::min(100 * m_symbolLength, n / 10));
    // When n does not cover one symbol, m_dataSymbols is -1 and even SIGNAL is left out.
    const int symbols = std::max(0, m_dataSymbols + 1);
    // The gap and the last symbol are not written below; they rely on the vector starting as
    // zeros.
    VecCplx32 burst(gap + m_preamble.GetSize() + (symbols + 1) * m_symbolLength);
    TargetLib::Copy_32fc(m_preamble.GetPtr(), burst.GetPtr(gap), m_preamble.GetSize());
    VecCplx32 symbol;
    for (int i = 0; i < symbols; ++i) {
        GenerateSymbol(symbol, i);
        TargetLib::Copy_32fc(symbol.GetPtr(), burst.GetPtr(gap + m_preamble.GetSize() + i * m_symbolLength),
                             m_symbolLength);
    }

    VecCplx32 resampled;
    m_resampler->Apply(resampled, burst);
    const int length = resampled.GetSize();
    out.Resize(n);
    // A burst longer than n is cut off, a shorter one repeats until n samples are filled. The test
    // on length prevents an endless loop, as an empty result would not advance the position.
    for (int at = 0; at < n && length > 0; at += length)
        TargetLib::Copy_32fc(resampled.GetPtr(), out.GetPtr(at), std::min(length, n - at));
    // Runs over 2 n floats because real and imaginary parts alternate.
    TargetLib::MulC_32f_I(static_cast<float>(m_outputScale), reinterpret_cast<float*>(out.GetPtr()), 2 * n);
}

// Transforms spectrum in place, destroying its input, and lays out half a period followed by two
// whole ones: 64 + 128 + 128 = 320 samples. The leading half is the end of the period, so the
// waveform runs on without a break.
void OFDMSigGen::TrainingField(VecCplx32& out, VecCplx32& spectrum, float factor) {
    const int N = m_fftLength;
    m_fft->Inverse(spectrum);
    if (factor != 1.0f) TargetLib::MulC_32f_I(factor, reinterpret_cast<float*>(spectrum.GetPtr()), 2 * N);
    out.Resize(N / 2 + 2 * N);
    TargetLib::Copy_32fc(spectrum.GetPtr(N / 2), out.GetPtr(), N / 2);
    TargetLib::Copy_32fc(spectrum.GetPtr(), out.GetPtr(N / 2), N);
    TargetLib::Copy_32fc(spectrum.GetPtr(), out.GetPtr(N / 2 + N), N);
}

void OFDMSigGen::GenerateSTF(VecCplx32& out) {
    const int N = m_fftLength;
    VecCplx32 spectrum(N);
    for (int k = 0; k < 12; ++k) {
        const int s = STF_CARRIERS[k];
        spectrum[s < 0 ? s + N : s] = Cplx32{STF_VALUES[k], STF_VALUES[k]};
    }
    // Twelve carriers of v + vj have a total power of 24; 13/6 raises it to 52, equal to the long
    // field's 52 unit carriers. The root is taken because the factor scales amplitudes.
    TrainingField(out, spectrum, static_cast<float>(std::sqrt(13.0 / 6.0)));
}

void OFDMSigGen::GenerateLTF(VecCplx32& out) {
    const int N = m_fftLength;
    VecCplx32 spectrum(N);
    for (int k = 0; k < 52; ++k) {
        const int s = k < 26 ? k - 26 : k - 25;  // -26 ... -1, 1 ... 26
        spectrum[s < 0 ? s + N : s] = Cplx32{LTF_VALUES[k], 0.0f};
    }
    TrainingField(out, spectrum, 1.0f);
}

void OFDMSigGen::GeneratePreamble(VecCplx32& out) {
    VecCplx32 stf, ltf;
    GenerateSTF(stf);
    GenerateLTF(ltf);
    out.Resize(stf.GetSize() + ltf.GetSize());
    TargetLib::Copy_32fc(stf.GetPtr(), out.GetPtr(), stf.GetSize());
    TargetLib::Copy_32fc(ltf.GetPtr(), out.GetPtr(stf.GetSize()), ltf.GetSize());
}

// Symbol 0 is SIGNAL, later ones carry random points. The same index selects the pilot polarity,
// so SIGNAL uses the first entry of the sequence.
void OFDMSigGen::GenerateSymbol(VecCplx32& out, int i) {
    const int N = m_fftLength;
    const int C = m_cyclicPrefix;
    VecInt32 indices;
    const VecCplx32* points = &m_dataConstellation;
    if (i != 0) {
        GenerateRandomData(indices, m_dataConstellation.GetSize(), CODED_SIGNAL_BITS);
    } else {
        GenerateSIGNALData(indices);
        points = &m_signalConstellation;
    }
    VecCplx32 spectrum(N);
    const float polarity = static_cast<float>(PilotPolarity(i));
    for (int k = 0; k < 4; ++k)
        spectrum[m_pilotCarriers[k]] = Cplx32{m_pilotValues[k].re * polarity, m_pilotValues[k].im * polarity};
    for (int k = 0; k < CODED_SIGNAL_BITS; ++k) spectrum[m_dataCarriers[k]] = (*points)[indices[k]];
    m_fft->Inverse(spectrum);
    out.Resize(N + C);
    // The prefix repeats the symbol's end: with N = 128 and C = 32, samples 96 to 127 come first.
    TargetLib::Copy_32fc(spectrum.GetPtr(N - C), out.GetPtr(), C);
    TargetLib::Copy_32fc(spectrum.GetPtr(), out.GetPtr(C), N);
}

// Bit 4 and the six bits from 18 on stay zero; those last six return the seven-bit encoder to its
// zero state.
void OFDMSigGen::GenerateSIGNALBits(VecInt32& out) const {
    out.Resize(SIGNAL_BITS);
    out.SetZero();
    for (int b = 0; b < 4; ++b) out[b] = (m_rateCode >> (3 - b)) & 1;  // R1 first
    // 24 symbols of 24 bits give 72 octets, which sets out[8] and out[11].
    const int length = m_dataSymbols * m_dataBitsPerSymbol / 8;
    for (int b = 0; b < 12; ++b) out[5 + b] = (length >> b) & 1;  // LSB first
    int parity = 0;
    for (int b = 0; b < 17; ++b) parity ^= out[b];
    // Makes the number of ones in bits 0 to 17 even. Rate code 13 has three ones and length 72 has
    // two, so the parity bit is 1.
    out[17] = parity;
}

void OFDMSigGen::GenerateSIGNALData(VecInt32& out) {
    VecInt32 bits;
    GenerateSIGNALBits(bits);
    // Rate-1/2 convolutional code, constraint length 7, generators 133 and
    // 171 (octal); bit 6 of the register is the newest input.
    int coded[CODED_SIGNAL_BITS];
    unsigned reg = 0;
    for (int b = 0; b < SIGNAL_BITS; ++b) {
        reg = (reg >> 1) | (static_cast<unsigned>(bits[b]) << 6);
        // From the zero state, input bits 1, 1 give the coded pairs 1 1 and 1 0.
        coded[2 * b] = Parity(reg & 0133u);
        coded[2 * b + 1] = Parity(reg & 0171u);
    }
    // The first interleaver permutation for 48 coded bits (the second is the
    // identity for BPSK).
    out.Resize(CODED_SIGNAL_BITS);
    // Coded bits 0, 1 and 2 go to positions 0, 3 and 6, and bit 16 to position 1, so neighbouring
    // bits land on separated subcarriers. Each position is written once, and its 0 or 1 serves as
    // the index into m_signalConstellation.
    for (int k = 0; k < CODED_SIGNAL_BITS; ++k) out[3 * (k % 16) + k / 16] = coded[k];
}

}  // namespace DSPL
