#pragma once
// Helpers of the signal-generator tests: generators with their set-up
// figures opened for inspection, a plain double-precision DFT for the
// spectral checks, and conversions of generated blocks.
#include <gtest/gtest.h>

#include <complex>
#include <vector>

#include "sigcore/dsp/BasebandSigGen.h"
#include "sigcore/dsp/OFDMSigGen.h"
#include "sigcore/infra/VecCplx32.h"

namespace SigGenTest {

using Samples = std::vector<std::complex<double>>;

inline Samples ToSamples(const DSPL::VecCplx32& v, int first = 0, int count = -1) {
    if (count < 0) count = v.GetSize() - first;
    Samples x(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) x[static_cast<std::size_t>(i)] = {v[first + i].re, v[first + i].im};
    return x;
}

// X[k] = sum x[i] e^(-j 2 pi k i / N), straight from the definition.
inline Samples Dft(const Samples& x) {
    const std::size_t n = x.size();
    Samples out(n);
    const double w = -2.0 * 3.14159265358979323846 / static_cast<double>(n);
    for (std::size_t k = 0; k < n; ++k) {
        std::complex<double> sum = 0.0;
        for (std::size_t i = 0; i < n; ++i) sum += x[i] * std::polar(1.0, w * static_cast<double>((k * i) % n));
        out[k] = sum;
    }
    return out;
}

inline bool Identical(const DSPL::VecCplx32& a, const DSPL::VecCplx32& b) {
    if (a.GetSize() != b.GetSize()) return false;
    for (int i = 0; i < a.GetSize(); ++i)
        if (a[i].re != b[i].re || a[i].im != b[i].im) return false;
    return true;
}

// A copy made by construction and one made by assignment continue exactly
// where the original stands: the next n samples of all three are equal.
// previous: a block the original made before, which the next must differ
// from (the seeds moved on).
template <typename Generator>
void ExpectCopiesContinue(Generator& original, int n, const DSPL::VecCplx32& previous) {
    Generator constructed(original);
    Generator assigned;
    assigned = original;
    DSPL::VecCplx32 a, c, d;
    original.GenerateSignal(a, n, true);
    constructed.GenerateSignal(c, n, true);
    assigned.GenerateSignal(d, n, true);
    EXPECT_TRUE(Identical(a, c));
    EXPECT_TRUE(Identical(a, d));
    EXPECT_FALSE(Identical(a, previous));
}

// The baseband generator with its protected set-up opened to the tests.
class OpenBaseband : public DSPL::BasebandSigGen {
public:
    using BasebandSigGen::BasebandSigGen;
    using BasebandSigGen::Construct_PSK_QAM_Constellation;
    using BasebandSigGen::GenerateRandomData;
    using BasebandSigGen::m_blockMultiplier;
    using BasebandSigGen::m_constellation;
    using BasebandSigGen::m_constellationSize;
    using BasebandSigGen::m_extraSymbols;
    using BasebandSigGen::m_filter;
    using BasebandSigGen::m_resampler;
    using BasebandSigGen::m_samplesPerSymbol;
    using BasebandSigGen::m_samplesPerSymbolInt;
};

class OpenOfdm : public DSPL::OFDMSigGen {
public:
    using OFDMSigGen::GenerateSIGNALBits;
    using OFDMSigGen::GenerateSIGNALData;
    using OFDMSigGen::m_cyclicPrefix;
    using OFDMSigGen::m_dataBitsPerSymbol;
    using OFDMSigGen::m_dataConstellation;
    using OFDMSigGen::m_dataSymbols;
    using OFDMSigGen::m_fftLength;
    using OFDMSigGen::m_modulationOrder;
    using OFDMSigGen::m_ofdmSampleRate;
    using OFDMSigGen::m_preamble;
    using OFDMSigGen::m_rateCode;
    using OFDMSigGen::m_resampler;
    using OFDMSigGen::m_symbolDuration;
    using OFDMSigGen::m_symbolLength;
    using OFDMSigGen::PilotPolarity;
};

}  // namespace SigGenTest
