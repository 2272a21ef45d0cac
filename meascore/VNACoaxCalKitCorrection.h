#pragma once
// Model of a coaxial calibration kit: the actual reflection coefficients of
// its open and short standards at a list of frequencies.  Each standard is an
// offset transmission line (delay, characteristic impedance, loss) ended by a
// frequency-dependent capacitance (open) or inductance (short); the load is
// taken as ideal.  The two coefficient vectors are what the one-port error
// correction (VnaOnePortCorrection) takes as its actual standards.  The VNA
// calibration data of the interface library and of the Bexel/Cazmir one-port
// calibration each build one of these from their kit record.
//
// One thread at a time per object.
#include "meascore/MeasCoreExport.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecReal64.h"

namespace DSPL {

class MEASCORE_EXPORT VNACoaxCalKitCorrection {
public:
    // The kit as the caller describes it, 14 doubles in this order and in
    // these units (Init scales them to seconds, henries and farads).  The
    // offset loss enters the line model as R*sqrt(f) with f in hertz.
    struct VNACoaxCalKitInfo {
        double shortOffsetDelayPs;   // picoseconds
        double shortOffsetZ0Ohm;     // ohms
        double shortOffsetLoss;
        double shortL0;              // picohenries
        double shortL1;              // 1e-24 H/Hz
        double shortL2;              // 1e-33 H/Hz^2
        double shortL3;              // 1e-42 H/Hz^3
        double openOffsetDelayPs;    // picoseconds
        double openOffsetZ0Ohm;      // ohms
        double openOffsetLoss;
        double openC0;               // femtofarads
        double openC1;               // 1e-27 F/Hz
        double openC2;               // 1e-36 F/Hz^2
        double openC3;               // 1e-45 F/Hz^3
    };

    // Reference impedance of the reflection coefficients, ohms.
    static constexpr int Zr = 50;

    // Kit not set; every value 0 (an offset impedance of 0 is refused by the
    // Compute members, so an unset kit is reported rather than computed).
    VNACoaxCalKitCorrection();
    explicit VNACoaxCalKitCorrection(const VNACoaxCalKitInfo& kit);
    VNACoaxCalKitCorrection(const VNACoaxCalKitCorrection&) = default;
    VNACoaxCalKitCorrection& operator=(const VNACoaxCalKitCorrection&) = default;
    VNACoaxCalKitCorrection& operator=(VNACoaxCalKitCorrection&&) = default;
    ~VNACoaxCalKitCorrection() = default;

    // Stores the kit scaled to SI units and marks it set.
    void Init(const VNACoaxCalKitInfo& kit);
    // Marks the kit not set; the values stay and are still used.
    void Reset() { m_kitSet = false; }
    bool IsKitSet() const { return m_kitSet; }

    // result: one coefficient per frequency (hertz, each positive and
    // finite).  A frequency that is not, or a standard whose offset
    // impedance is not positive and finite, raises DSPLException 10002 and
    // leaves result as it was.
    void ComputeOpenReflectionCoefficient(VecCplx64& result, const VecReal64& freqHz) const;
    void ComputeShortReflectionCoefficient(VecCplx64& result, const VecReal64& freqHz) const;

    // The stored, scaled values (the same layout as the caller's record).
    const VNACoaxCalKitInfo& GetScaledKit() const { return m_kit; }

private:
    // The reflection of the open (open) or the short at each frequency.
    void ComputeStandard(VecCplx64& result, const VecReal64& freqHz, bool open) const;
    // k3*f^3 + k0 + k1*f + k2*f^2 per frequency.
    static void ComputeCalibrationReactance(VecReal64& out, const VecReal64& freqHz, double k0, double k1, double k2,
                                            double k3);
    // Terminator impedances: open -j/(2 pi f C(f)), short j 2 pi f L(f).
    static void ComputeTerminatorOpenImpedance(VecCplx64& zt, const VecReal64& freqHz, const VecReal64& capacitance);
    static void ComputeTerminatorShortImpedance(VecCplx64& zt, const VecReal64& freqHz, const VecReal64& inductance);
    // (Z - Zr) / (Z + Zr); an infinite impedance (an open without
    // capacitance) gives +1.
    static void ComputeLoadReflectionCoefficient(VecCplx64& gamma, const VecCplx64& z);
    // Offset-line impedance Z0 + R/(4 pi sqrt f) - j R/(4 pi sqrt f).
    static void ComputeCoaxialZc(VecCplx64& zc, const VecReal64& freqHz, double z0Ohm, double loss);
    // gamma*l = alpha*l + j beta*l: alpha*l = R tau sqrt(f) / (2 Z0),
    // beta*l = 2 pi f tau + alpha*l.
    static void ComputePropogationConstantForLength(VecCplx64& gammaL, const VecReal64& freqHz, double delayS,
                                                    double loss, double z0Ohm);
    // The reflection of the offset line ended by the terminator of
    // reflection gammaT.
    static void ComputeReflectionCoefficient(VecCplx64& result, const VecReal64& freqHz, double delayS, double loss,
                                             double z0Ohm, const VecCplx64& gammaT);
    // Refuses frequencies and offset impedances the line model cannot take.
    static void CheckInputs(const VecReal64& freqHz, double z0Ohm);

    VNACoaxCalKitInfo m_kit;  // scaled to s, ohms, H and F
    bool m_kitSet;
};

}  // namespace DSPL
