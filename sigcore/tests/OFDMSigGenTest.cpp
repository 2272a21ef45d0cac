// OFDM burst generator: parameters and the rate table, the training fields,
// the SIGNAL field against an encoder written here from the standard's
// equations (and decoded from the generated waveform), pilot polarities,
// the burst length arithmetic, determinism and resampling to other rates.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "sigcore/dsp/ArbRateResampler.h"
#include "sigcore/dsp/OFDMSigGen.h"
#include "sigcore/tests/SigGenTestSupport.h"

namespace DSPL {
using SigGenTest::Dft;
using SigGenTest::Identical;
using SigGenTest::OpenOfdm;
using SigGenTest::Samples;
using SigGenTest::ToSamples;

namespace {

using Bits = std::vector<int>;

// The 24 SIGNAL bits: RATE R1-R4, reserved 0, LENGTH (LSB first), even
// parity over bits 0-16, six tail zeros.
Bits SignalBits(int rate, int length) {
    Bits b;
    for (int i = 3; i >= 0; --i) b.push_back((rate >> i) & 1);
    b.push_back(0);
    for (int i = 0; i < 12; ++i) b.push_back((length >> i) & 1);
    int parity = 0;
    for (int v : b) parity ^= v;
    b.push_back(parity);
    b.resize(24, 0);
    return b;
}

// Rate-1/2 convolutional code written from the standard's output equations:
// A = x(n) + x(n-2) + x(n-3) + x(n-5) + x(n-6), B = x(n) + x(n-1) + x(n-2) +
// x(n-3) + x(n-6) (modulo 2), from a zero delay line; then the 48-bit
// interleaver i = 3 (k mod 16) + floor(k / 16).
Bits EncodeAndInterleave(const Bits& bits) {
    std::vector<int> x(6, 0);  // x(n-1) ... x(n-6)
    Bits coded;
    for (int b : bits) {
        coded.push_back((b + x[1] + x[2] + x[4] + x[5]) % 2);
        coded.push_back((b + x[0] + x[1] + x[2] + x[5]) % 2);
        x.insert(x.begin(), b);
        x.pop_back();
    }
    Bits out(48);
    for (int k = 0; k < 48; ++k)
        out[static_cast<std::size_t>(3 * (k % 16) + k / 16)] = coded[static_cast<std::size_t>(k)];
    return out;
}

// Data subcarriers in SIGNAL order and the pilots.
std::vector<int> DataCarriers() {
    std::vector<int> c;
    for (int s = -26; s <= 26; ++s)
        if (s != 0 && s != -21 && s != -7 && s != 7 && s != 21) c.push_back(s);
    return c;
}

// The pilot polarities p0 ... p19 as the standard lists them.
const int POLARITY[20] = {1, 1, 1, 1, -1, -1, -1, 1, -1, -1, -1, -1, 1, 1, -1, 1, -1, -1, 1, 1};

// The spectrum of one 128-point OFDM symbol whose useful part starts at
// sample `start` of the block.
Samples SymbolSpectrum(const VecCplx32& block, int start) { return Dft(ToSamples(block, start, 128)); }

std::complex<double> Carrier(const Samples& spectrum, int s) {
    return spectrum[static_cast<std::size_t>((s + 128) % 128)];
}

// A generator at the OFDM rate with random phase off and gain 1.
OpenOfdm AtOfdmRate(OFDMSigGen::McsType type = OFDMSigGen::Mcs6Mbps) {
    OpenOfdm g;
    g.SetParameters(20e6, type, 0.25);
    g.SetBasicParameters(40e6, 10.0, -60.0, 0.0, false);
    return g;
}

}  // namespace

TEST(OFDMSigGen, DefaultsGiveTheTwentyMegahertzFigures) {
    OpenOfdm g;
    EXPECT_EQ(g.GetSignalType(), BasebandSigGen::CUSTOM);
    EXPECT_TRUE(g.m_changed);
    g.SetBasicParameters(40e6, 10.0, -60.0, 0.0, false);
    VecCplx32 out;
    g.GenerateSignal(out, 4000, false);
    EXPECT_EQ(out.GetSize(), 4000);
    EXPECT_DOUBLE_EQ(g.m_ofdmSampleRate, 40e6);
    EXPECT_EQ(g.m_fftLength, 128);
    EXPECT_EQ(g.m_cyclicPrefix, 32);
    EXPECT_EQ(g.m_symbolLength, 160);
    EXPECT_DOUBLE_EQ(g.m_symbolDuration, 4e-6);
    EXPECT_EQ(g.m_preamble.GetSize(), 640);
    EXPECT_EQ(g.m_rateCode, 13);
    EXPECT_EQ(g.m_dataBitsPerSymbol, 24);
    EXPECT_EQ(g.m_dataConstellation.GetSize(), 2);
    EXPECT_EQ(g.m_resampler->GetHistory(), 9);
}

TEST(OFDMSigGen, ParametersAndTheRateTable) {
    const struct {
        double bandwidth;
        double ofdmRate;
    } widths[] = {{-156250.0, 20e6}, {500.0, 40e6}, {40e6, 80e6}, {5e6, 10e6}};
    for (const auto& w : widths) {
        OpenOfdm g;
        g.SetParameters(w.bandwidth, OFDMSigGen::Mcs6Mbps, 0.25);
        EXPECT_DOUBLE_EQ(g.m_ofdmSampleRate, w.ofdmRate) << w.bandwidth;
    }
    const struct {
        int type;
        int rate;
        int order;
        int ndbps;
    } table[] = {{0, 13, 2, 24},   {1, 15, 2, 36},    {2, 5, 4, 48},   {3, 7, 4, 72},  {4, 9, 16, 96},
                 {5, 11, 16, 144}, {6, 1, 64, 192},   {7, 3, 64, 216}, {42, 13, 2, 24}, {-1, 13, 2, 24}};
    for (const auto& t : table) {
        OpenOfdm g;
        g.SetParameters(20e6, static_cast<OFDMSigGen::McsType>(t.type), 0.25);
        EXPECT_EQ(g.m_rateCode, t.rate) << t.type;
        EXPECT_EQ(g.m_modulationOrder, t.order) << t.type;
        EXPECT_EQ(g.m_dataBitsPerSymbol, t.ndbps) << t.type;
    }
    // Guard fractions: 0 or less falls back to 0.25.
    for (const auto& [guard, prefix] : {std::pair{0.125, 16}, std::pair{0.0, 32}, std::pair{-1.0, 32}}) {
        OpenOfdm g;
        g.SetParameters(20e6, OFDMSigGen::Mcs6Mbps, guard);
        g.SetBasicParameters(40e6, 10.0, -60.0, 0.0, false);
        VecCplx32 out;
        g.GenerateSignal(out, 2000, false);
        EXPECT_EQ(g.m_cyclicPrefix, prefix) << guard;
        EXPECT_EQ(g.m_symbolLength, 128 + prefix) << guard;
    }
}

TEST(OFDMSigGen, DataSymbolCountIsCappedByTheLengthField) {
    OpenOfdm g = AtOfdmRate(OFDMSigGen::Mcs36Mbps);
    VecCplx32 out;
    g.GenerateSignal(out, 400000, false);
    EXPECT_EQ(g.m_dataSymbols, 227);  // 32760 / 144
    EXPECT_EQ(g.m_dataConstellation.GetSize(), 16);
    g.GenerateSignal(out, 16400, false);
    EXPECT_EQ(g.m_dataSymbols, 101);
}

TEST(OFDMSigGen, TrainingFieldsRepeatAsTheStandardPrescribes) {
    OpenOfdm g = AtOfdmRate();
    VecCplx32 out;
    g.GenerateSignal(out, 2000, false);
    const Samples p = ToSamples(g.m_preamble);
    ASSERT_EQ(p.size(), 640u);
    double stfPower = 0.0, ltfPower = 0.0;
    for (int i = 0; i < 320; ++i) {
        // The short symbol repeats every N / 4 samples; the long field is
        // half a symbol, then the symbol twice.
        if (i + 32 < 320) {
            EXPECT_LT(std::abs(p[static_cast<std::size_t>(i)] - p[static_cast<std::size_t>(i + 32)]), 1e-4) << i;
        }
        if (i < 64) {
            EXPECT_LT(std::abs(p[static_cast<std::size_t>(320 + i)] - p[static_cast<std::size_t>(320 + 128 + i)]),
                      1e-4);
        }
        if (i < 128) {
            EXPECT_LT(std::abs(p[static_cast<std::size_t>(384 + i)] - p[static_cast<std::size_t>(512 + i)]), 1e-4);
        }
        stfPower += std::norm(p[static_cast<std::size_t>(i)]) / 320.0;
        ltfPower += std::norm(p[static_cast<std::size_t>(320 + i)]) / 320.0;
    }
    // The unscaled inverse transform of 52 units of carrier power (the
    // STF's twelve carriers carry |1 + j|^2 * 13/6 each): a mean power of 52.
    EXPECT_NEAR(stfPower, 52.0, 1e-4);
    EXPECT_NEAR(ltfPower, 52.0, 1e-4);
    // The long field's carriers are the standard's sequence.
    const Samples ltf = SymbolSpectrum(g.m_preamble, 384);
    const int L[52] = {1, 1, -1, -1, 1, 1, -1, 1, -1, 1, 1, 1, 1, 1, 1, -1, -1, 1, 1, -1, 1, -1, 1, 1, 1, 1,
                       1, -1, -1, 1, 1, -1, 1, -1, 1, -1, -1, -1, -1, -1, 1, 1, -1, -1, 1, -1, 1, -1, 1, 1, 1, 1};
    for (int k = 0; k < 52; ++k) {
        const int s = k < 26 ? k - 26 : k - 25;
        EXPECT_NEAR(Carrier(ltf, s).real(), 128.0 * L[k], 1e-3) << s;
    }
    EXPECT_NEAR(std::abs(Carrier(ltf, 0)), 0.0, 1e-4);
}

TEST(OFDMSigGen, SignalBitsMatchAnIndependentEncoder) {
    OpenOfdm g = AtOfdmRate();
    VecCplx32 out;
    g.GenerateSignal(out, 1800, false);  // 1800 / 40 MHz / 4 us = 11.25: D = 10
    ASSERT_EQ(g.m_dataSymbols, 10);
    VecInt32 bits;
    g.GenerateSIGNALBits(bits);
    const Bits expected = SignalBits(13, 30);  // RATE 1101, LENGTH 10 * 24 / 8
    ASSERT_EQ(bits.GetSize(), 24);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(bits[i], expected[static_cast<std::size_t>(i)]) << i;
    // Written out: RATE 1101, reserved 0, LENGTH 30 = 0b11110 from its
    // lowest bit, parity 1 (three ones in RATE and four in LENGTH), tail.
    const int written[24] = {1, 1, 0, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 24; ++i) EXPECT_EQ(expected[static_cast<std::size_t>(i)], written[i]) << i;

    VecInt32 coded;
    g.GenerateSIGNALData(coded);
    const Bits encoded = EncodeAndInterleave(expected);
    ASSERT_EQ(coded.GetSize(), 48);
    for (int i = 0; i < 48; ++i) EXPECT_EQ(coded[i], encoded[static_cast<std::size_t>(i)]) << i;
}

TEST(OFDMSigGen, BurstCarriesItsSignalFieldWhereTheLengthArithmeticPutsIt) {
    // fs = 40 MHz, n = 16,400: D = 101, a gap of 1,640 samples, a burst of
    // 1,640 + 640 + 102 * 160 + 160 = 18,760 samples, 18,740 after the block
    // resampler (history 9): out holds its first 16,400.
    for (const auto type : {OFDMSigGen::Mcs6Mbps, OFDMSigGen::Mcs54Mbps}) {
        OpenOfdm g = AtOfdmRate(type);
        VecCplx32 out;
        g.GenerateSignal(out, 16400, false);
        ASSERT_EQ(out.GetSize(), 16400);
        ASSERT_EQ(g.m_dataSymbols, 101);
        const int h = g.m_resampler->GetHistory();
        ASSERT_EQ(h, 9);
        // Silence until the filter reaches the preamble.
        for (int i = 0; i < 1640 - 2 * h; ++i)
            ASSERT_EQ(std::abs(std::complex<double>(out[i].re, out[i].im)), 0.0) << i;
        EXPECT_GT(std::abs(std::complex<double>(out[1640 - h + 5].re, out[1640 - h + 5].im)), 1e-3);

        // The SIGNAL symbol's useful part, its carriers decided by sign; a
        // unit carrier comes back as 128 (the transform is unscaled) times
        // the burst scale 1 / sqrt(52).
        const double CARRIER = 128.0 / std::sqrt(52.0);
        const Samples spectrum = SymbolSpectrum(out, 1640 + 640 + 32 - h);
        const std::vector<int> carriers = DataCarriers();
        const int rate = type == OFDMSigGen::Mcs6Mbps ? 13 : 3;
        const int ndbps = type == OFDMSigGen::Mcs6Mbps ? 24 : 216;
        const Bits expected = EncodeAndInterleave(SignalBits(rate, 101 * ndbps / 8));
        for (int k = 0; k < 48; ++k) {
            const std::complex<double> c = Carrier(spectrum, carriers[static_cast<std::size_t>(k)]);
            EXPECT_EQ(c.real() > 0.0 ? 1 : 0, expected[static_cast<std::size_t>(k)]) << k;
            EXPECT_NEAR(std::abs(c), CARRIER, 0.02 * CARRIER);
        }
        // Pilots 1, 1, 1, -1 with polarity p0 = +1 on the SIGNAL symbol and
        // p1 ... on the data symbols.
        for (int i = 0; i < 20; ++i) {
            const Samples sym = SymbolSpectrum(out, 1640 + 640 + 160 * i + 32 - h);
            const double pilot = POLARITY[i] * CARRIER;
            EXPECT_NEAR(Carrier(sym, -21).real(), pilot, 0.02 * CARRIER) << i;
            EXPECT_NEAR(Carrier(sym, -7).real(), pilot, 0.02 * CARRIER) << i;
            EXPECT_NEAR(Carrier(sym, 7).real(), pilot, 0.02 * CARRIER) << i;
            EXPECT_NEAR(Carrier(sym, 21).real(), -pilot, 0.02 * CARRIER) << i;
            EXPECT_EQ(OpenOfdm::PilotPolarity(i), POLARITY[i]);
        }
    }
    EXPECT_EQ(OpenOfdm::PilotPolarity(127), OpenOfdm::PilotPolarity(0));
}

TEST(OFDMSigGen, TheResampledBurstRepeatsToFillTheBlock) {
    // n = 400,000 caps D at 32760 / 24 = 1365: the burst of 16,000 + 640 +
    // 1366 * 160 + 160 = 235,360 samples shrinks by 2 h + 2 in the resampler
    // and then repeats.
    OpenOfdm g = AtOfdmRate();
    VecCplx32 out;
    g.GenerateSignal(out, 400000, false);
    ASSERT_EQ(g.m_dataSymbols, 1365);
    const int period = 235360 - 2 * g.m_resampler->GetHistory() - 2;
    ASSERT_EQ(period, 235340);
    for (int i = 0; i + period < 400000; i += 37) {
        ASSERT_EQ(out[i].re, out[i + period].re) << i;
        ASSERT_EQ(out[i].im, out[i + period].im) << i;
    }
    // A shorter period would repeat the samples one earlier or later too.
    int equalAtOtherPeriods = 0;
    for (int i = 20000; i < 20100; ++i)
        if (out[i].re == out[i + period - 1].re || out[i].re == out[i + period + 1].re) ++equalAtOtherPeriods;
    EXPECT_LT(equalAtOtherPeriods, 5);
}

TEST(OFDMSigGen, ShortBlocksHoldOnlyTheGapPreambleAndClosingSymbol) {
    OpenOfdm g = AtOfdmRate();
    VecCplx32 out;
    g.GenerateSignal(out, 100, false);  // 100 / 40 MHz / 4 us < 1: D = -1
    EXPECT_EQ(g.m_dataSymbols, -1);
    ASSERT_EQ(out.GetSize(), 100);
    // The burst rebuilt here: a gap of 10, the preamble, one zero symbol,
    // through a resampler of the same design, scaled by 1 / sqrt(52).
    VecCplx32 burst(10 + 640 + 160);
    for (int i = 0; i < 640; ++i) burst[10 + i] = g.m_preamble[i];
    ArbRateResampler resampler(1.0, 16.0f, 50, 0.98f, 6.1422f);
    VecCplx32 expected;
    resampler.Apply(expected, burst);
    const float scale = static_cast<float>(1.0 / std::sqrt(52.0));
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(out[i].re, expected[i].re * scale) << i;
        EXPECT_EQ(out[i].im, expected[i].im * scale) << i;
    }
}

TEST(OFDMSigGen, EqualGeneratorsAndCopiesGiveEqualBursts) {
    OpenOfdm a = AtOfdmRate(OFDMSigGen::Mcs24Mbps), b = AtOfdmRate(OFDMSigGen::Mcs24Mbps);
    a.SetEnableRandomPhase(true);
    b.SetEnableRandomPhase(true);
    a.SetFreqOffset(1.5e6);
    b.SetFreqOffset(1.5e6);
    VecCplx32 x, y;
    a.GenerateSignal(x, 20000, true);
    b.GenerateSignal(y, 20000, true);
    EXPECT_TRUE(Identical(x, y));
    SigGenTest::ExpectCopiesContinue(a, 20000, x);
}

TEST(OFDMSigGen, OtherSampleRatesKeepTheChannelInItsBand) {
    // A 20 MHz channel occupies +-26 * 312.5 kHz = +-8.125 MHz whatever the
    // output rate; below the OFDM rate the alternate engine decimates.
    for (const double fs : {30e6, 56e6}) {
        OpenOfdm g;
        g.SetParameters(20e6, OFDMSigGen::Mcs12Mbps, 0.25);
        g.SetBasicParameters(fs, 10.0, -60.0, 0.0, false);
        VecCplx32 out;
        g.GenerateSignal(out, 4096, false);
        ASSERT_EQ(out.GetSize(), 4096);
        EXPECT_EQ(g.m_resampler->IsAlternateResamplerInUse(), fs < 40e6);
        EXPECT_DOUBLE_EQ(g.m_resampler->GetRatio(), fs / 40e6);
        const Samples spectrum = Dft(ToSamples(out, 1024, 2048));
        double inside = 0.0, outside = 0.0;
        for (int k = 0; k < 2048; ++k) {
            const double f = (k < 1024 ? k : k - 2048) * fs / 2048;
            (std::fabs(f) < 8.6e6 ? inside : outside) += std::norm(spectrum[static_cast<std::size_t>(k)]);
        }
        EXPECT_LT(outside / inside, 0.02) << fs;
    }
}

}  // namespace DSPL
