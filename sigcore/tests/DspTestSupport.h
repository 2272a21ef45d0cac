#pragma once
// Helpers of the signal-processing tests: reproducible test signals held in
// double precision for the oracles, and the check of a refused call.
#include <gtest/gtest.h>

#include <complex>
#include <random>
#include <vector>

#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecReal32.h"

namespace DSPL::TestSupport {

// The instrument's ADC sample rate, the input rate of the digital stages.
inline constexpr double kAdcRateHz = 112e6;

// n samples; real ones have a zero imaginary part.
inline std::vector<std::complex<double>> RandomSignal(int n, bool real, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<std::complex<double>> x(static_cast<std::size_t>(n));
    for (auto& v : x) {
        const double re = u(gen);
        v = real ? std::complex<double>(re, 0.0) : std::complex<double>(re, u(gen));
    }
    return x;
}

// The test's double vectors as SigCore complex vectors, rounded to the
// element type (single precision unless said), and back.
template <typename VecC = VecCplx32>
VecC ToCplx(const std::vector<std::complex<double>>& x) {
    VecC v(static_cast<int>(x.size()));
    for (int i = 0; i < v.GetSize(); ++i) {
        v[i].re = static_cast<decltype(v[i].re)>(x[static_cast<std::size_t>(i)].real());
        v[i].im = static_cast<decltype(v[i].im)>(x[static_cast<std::size_t>(i)].imag());
    }
    return v;
}

template <typename VecC>
std::vector<std::complex<double>> FromCplx(const VecC& v) {
    std::vector<std::complex<double>> x(static_cast<std::size_t>(v.GetSize()));
    for (int i = 0; i < v.GetSize(); ++i) x[static_cast<std::size_t>(i)] = {v[i].re, v[i].im};
    return x;
}

// The real parts rounded to single precision.
inline VecReal32 ToReal(const std::vector<std::complex<double>>& x) {
    VecReal32 v(static_cast<int>(x.size()));
    for (int i = 0; i < v.GetSize(); ++i) v[i] = static_cast<float>(x[static_cast<std::size_t>(i)].real());
    return v;
}

// Reproducible signals of n samples, rounded to single precision.
inline VecReal32 RandomReal(int n, unsigned seed) { return ToReal(RandomSignal(n, true, seed)); }
inline VecCplx32 RandomCplx(int n, unsigned seed) { return ToCplx(RandomSignal(n, false, seed)); }

// Element i of a complex vector in double precision.
template <typename VecC>
std::complex<double> At(const VecC& v, int i) {
    return {v[i].re, v[i].im};
}
// Element i of a real vector as a complex value with no imaginary part.
inline std::complex<double> At(const VecReal32& v, int i) { return {v[i], 0.0}; }

// The full linear convolution, |h| + |x| - 1 points (empty when either is).
inline std::vector<std::complex<double>> FullConvolution(const std::vector<std::complex<double>>& h,
                                                         const std::vector<std::complex<double>>& x) {
    if (h.empty() || x.empty()) return {};
    std::vector<std::complex<double>> y(h.size() + x.size() - 1);
    for (std::size_t k = 0; k < h.size(); ++k)
        for (std::size_t n = 0; n < x.size(); ++n) y[k + n] += h[k] * x[n];
    return y;
}

// Runs call and expects it to raise DSPLException 10002 (invalid parameter).
template <typename Call>
void ExpectInvalidParameter(Call&& call) {
    try {
        call();
        ADD_FAILURE() << "the call was accepted";
    } catch (const DSPLException& e) {
        EXPECT_EQ(e.GetErrorCode(), DSPL_ERR_INVALID_PARAMETER);
    }
}

}  // namespace DSPL::TestSupport
