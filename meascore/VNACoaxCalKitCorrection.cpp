/*
 * Turns the constants of a coaxial open and short into their reflection coefficients against Zr,
 * one per frequency. Init scales the caller's record to SI units once, and both public Compute
 * members then run through ComputeStandard. That checks the input, evaluates the terminator's
 * capacitance or inductance polynomial, converts it to an impedance and then to a reflection, and
 * finally moves this reflection through the lossy offset line. The helpers are static and pass
 * vectors with one entry per frequency, so the stored kit is the only state a computation reads.
 */
#include "meascore/VNACoaxCalKitCorrection.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "sigcore/infra/DSPLException.h"

namespace DSPL {

namespace {

using cd = std::complex<double>;
constexpr double PI = std::numbers::pi;

// The operators and polar used below belong to std::complex, so values are converted on entry and
// again when stored.
cd ToStd(Cplx64 z) { return {z.re, z.im}; }
Cplx64 FromStd(cd z) { return {z.real(), z.imag()}; }

}  // namespace

VNACoaxCalKitCorrection::VNACoaxCalKitCorrection() : m_kit{}, m_kitSet(false) {}

VNACoaxCalKitCorrection::VNACoaxCalKitCorrection(const VNACoaxCalKitInfo& kit) : m_kit{}, m_kitSet(false) {
    Init(kit);
}

// Stored fields keep their names but not their units: a delay of 30 in shortOffsetDelayPs becomes
// 3e-11 seconds. Passing the result of GetScaledKit back in would scale it twice. Impedances and
// losses are copied unscaled.
void VNACoaxCalKitCorrection::Init(const VNACoaxCalKitInfo& kit) {
    m_kit.shortOffsetDelayPs = kit.shortOffsetDelayPs * 1e-12;
    m_kit.shortOffsetZ0Ohm = kit.shortOffsetZ0Ohm;
    m_kit.shortOffsetLoss = kit.shortOffsetLoss;
    m_kit.shortL0 = kit.shortL0 * 1e-12;
    m_kit.shortL1 = kit.shortL1 * 1e-24;
    m_kit.shortL2 = kit.shortL2 * 1e-33;
    m_kit.shortL3 = kit.shortL3 * 1e-42;
    m_kit.openOffsetDelayPs = kit.openOffsetDelayPs * 1e-12;
    m_kit.openOffsetZ0Ohm = kit.openOffsetZ0Ohm;
    m_kit.openOffsetLoss = kit.openOffsetLoss;
    m_kit.openC0 = kit.openC0 * 1e-15;
    m_kit.openC1 = kit.openC1 * 1e-27;
    m_kit.openC2 = kit.openC2 * 1e-36;
    m_kit.openC3 = kit.openC3 * 1e-45;
    m_kitSet = true;
}

void VNACoaxCalKitCorrection::CheckInputs(const VecReal64& freqHz, double z0Ohm) {
    // A zero frequency divides by zero in the terminator and line models, a
    // negative one takes the root of a negative number, and the loss term
    // divides by the offset impedance.
    if (!(z0Ohm > 0.0) || !std::isfinite(z0Ohm))
        throw DSPLException(DSPL_ERR_INVALID_PARAMETER, "invalid offset impedance", __FILE__, __LINE__);
    // The negated comparison also refuses NaN, for which every ordering test is false. An empty
    // list passes and gives an empty result.
    for (int i = 0; i < freqHz.GetSize(); ++i) {
        if (!(freqHz[i] > 0.0) || !std::isfinite(freqHz[i]))
            throw DSPLException(DSPL_ERR_INVALID_PARAMETER, "invalid frequency", __FILE__, __LINE__);
    }
}

void VNACoaxCalKitCorrection::ComputeOpenReflectionCoefficient(VecCplx64& result, const VecReal64& freqHz) const {
    ComputeStandard(result, freqHz, true);
}

void VNACoaxCalKitCorrection::ComputeShortReflectionCoefficient(VecCplx64& result, const VecReal64& freqHz) const {
    ComputeStandard(result, freqHz, false);
}

void VNACoaxCalKitCorrection::ComputeStandard(VecCplx64& result, const VecReal64& freqHz, bool open) const {
    const VNACoaxCalKitInfo& k = m_kit;
    const double delayS = open ? k.openOffsetDelayPs : k.shortOffsetDelayPs;
    const double z0Ohm = open ? k.openOffsetZ0Ohm : k.shortOffsetZ0Ohm;
    const double loss = open ? k.openOffsetLoss : k.shortOffsetLoss;
    // Runs before result is touched. Only the chosen standard's impedance is checked, so an open
    // can be computed while the short's impedance is still 0.
    CheckInputs(freqHz, z0Ohm);
    VecReal64 reactance;
    VecCplx64 zt;
    VecCplx64 gammaT;
    if (open) {
        ComputeCalibrationReactance(reactance, freqHz, k.openC0, k.openC1, k.openC2, k.openC3);
        ComputeTerminatorOpenImpedance(zt, freqHz, reactance);
    } else {
        ComputeCalibrationReactance(reactance, freqHz, k.shortL0, k.shortL1, k.shortL2, k.shortL3);
        ComputeTerminatorShortImpedance(zt, freqHz, reactance);
    }
    ComputeLoadReflectionCoefficient(gammaT, zt);
    ComputeReflectionCoefficient(result, freqHz, delayS, loss, z0Ohm, gammaT);
}

// With scaled k0 = 5e-14, k1 = 1e-24 and the rest 0, 1 GHz gives 5e-14 + 1e-15 = 5.1e-14 F.
// Reordering the sum can change the last bits.
void VNACoaxCalKitCorrection::ComputeCalibrationReactance(VecReal64& out, const VecReal64& freqHz, double k0,
                                                          double k1, double k2, double k3) {
    const int n = freqHz.GetSize();
    out.Resize(n);
    for (int i = 0; i < n; ++i) {
        const double f = freqHz[i];
        out[i] = k3 * f * f * f + k0 + k1 * f + k2 * f * f;
    }
}

// 5.1e-14 F at 1 GHz gives about -j3121 ohms. A capacitance of 0 yields an infinite value, which
// ComputeLoadReflectionCoefficient handles.
void VNACoaxCalKitCorrection::ComputeTerminatorOpenImpedance(VecCplx64& zt, const VecReal64& freqHz,
                                                             const VecReal64& capacitance) {
    const int n = std::min(freqHz.GetSize(), capacitance.GetSize());
    zt.Resize(n);
    for (int i = 0; i < n; ++i) zt[i] = {0.0, -1.0 / (2.0 * PI * freqHz[i] * capacitance[i])};
}

// Zero inductance gives 0 ohms and hence a reflection of -1, the ideal short.
void VNACoaxCalKitCorrection::ComputeTerminatorShortImpedance(VecCplx64& zt, const VecReal64& freqHz,
                                                              const VecReal64& inductance) {
    const int n = std::min(freqHz.GetSize(), inductance.GetSize());
    zt.Resize(n);
    for (int i = 0; i < n; ++i) zt[i] = {0.0, 2.0 * PI * freqHz[i] * inductance[i]};
}

// The terminators are purely imaginary, so the denominator keeps a real part of 50 and cannot
// vanish, and the magnitude is 1 up to rounding.
void VNACoaxCalKitCorrection::ComputeLoadReflectionCoefficient(VecCplx64& gamma, const VecCplx64& z) {
    const int n = z.GetSize();
    gamma.Resize(n);
    const cd zr(Zr, 0.0);
    for (int i = 0; i < n; ++i) {
        const cd zi = ToStd(z[i]);
        // An open without capacitance has an infinite impedance, whose limit
        // reflection is +1 (the quotient itself would be inf/inf).
        if (std::isinf(zi.real()) || std::isinf(zi.imag()))
            gamma[i] = {1.0, 0.0};
        else
            gamma[i] = FromStd((zi - zr) / (zi + zr));
    }
}

void VNACoaxCalKitCorrection::ComputeCoaxialZc(VecCplx64& zc, const VecReal64& freqHz, double z0Ohm, double loss) {
    const int n = freqHz.GetSize();
    zc.Resize(n);
    for (int i = 0; i < n; ++i) {
        // The loss share shrinks as frequency rises; with zero loss the line impedance is exactly
        // z0Ohm.
        const double lossTerm = loss / (4.0 * PI * std::sqrt(freqHz[i]));
        zc[i] = {z0Ohm + lossTerm, -lossTerm};
    }
}

// These are one-way values; the caller doubles them for the round trip. A delay of 3e-11 s at 1
// GHz gives a phase of about 0.188 rad.
void VNACoaxCalKitCorrection::ComputePropogationConstantForLength(VecCplx64& gammaL, const VecReal64& freqHz,
                                                                  double delayS, double loss, double z0Ohm) {
    const int n = freqHz.GetSize();
    gammaL.Resize(n);
    for (int i = 0; i < n; ++i) {
        const double alphaL = loss * delayS * std::sqrt(freqHz[i]) / (2.0 * z0Ohm);
        gammaL[i] = {alphaL, 2.0 * PI * freqHz[i] * delayS + alphaL};
    }
}

// gammaT needs an entry for each frequency, since it is indexed without a size check.
void VNACoaxCalKitCorrection::ComputeReflectionCoefficient(VecCplx64& result, const VecReal64& freqHz,
                                                           double delayS, double loss, double z0Ohm,
                                                           const VecCplx64& gammaT) {
    VecCplx64 zc;
    VecCplx64 gammaL;
    ComputeCoaxialZc(zc, freqHz, z0Ohm, loss);
    ComputePropogationConstantForLength(gammaL, freqHz, delayS, loss, z0Ohm);
    const int n = freqHz.GetSize();
    result.Resize(n);
    const cd zr(Zr, 0.0);
    const cd one(1.0, 0.0);
    for (int i = 0; i < n; ++i) {
        const cd z = ToStd(zc[i]);
        const cd g1 = (z - zr) / (z + zr);
        const cd gt = ToStd(gammaT[i]);
        // exp(-2 gamma l): magnitude exp(-2 alpha l), angle -2 beta l.
        const cd e = std::polar(std::exp(-2.0 * gammaL[i].re), -2.0 * gammaL[i].im);
        // g1 is the mismatch between line and Zr. When it is 0 this reduces to e * gt: a lossless
        // 50 ohm line of 3e-11 s turns an ideal open at 1 GHz into about 0.930 - j0.368. With zero
        // delay e is 1 and the result is gt itself.
        result[i] = FromStd((g1 * (one - e - g1 * gt) + e * gt) / (one - g1 * (g1 * e + gt * (one - e))));
    }
}

}  // namespace DSPL
