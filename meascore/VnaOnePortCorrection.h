#pragma once
// One-port error correction of the tracking-generator bridge's reflection
// measurements.  Holds one calibration, the raw responses of an open, a short
// and a load standard at a list of calibration frequencies, derives from it
// the three error terms of the one-port model (directivity Ed, source match
// Es, reflection tracking Er), interpolates them to the frequencies of a
// measurement sweep and corrects measured data with them.  The VNA
// measurement engine of the interface library and the Bexel/Cazmir one-port
// calibration each own one.
//
// A standard of true reflection G is measured as M = Ed + Er G / (1 - Es G);
// correction inverts it: G = (M - Ed) / (Es (M - Ed) + Er).
//
// The terms at the measurement frequencies always hold one element per
// measurement frequency.  A segment table (rows of lower bound, exclusive,
// and upper bound, inclusive, in hertz) splits the interpolation into
// frequency bands, each band using only its own calibration points; a band
// with a single calibration point holds that point's terms, and measurement
// points in no band or in a band without calibration points get the terms
// that leave a measurement as it is (Ed 0, Es 0, Er 1).
//
// One thread at a time per object.
#include "meascore/MeasCoreExport.h"
#include "sigcore/infra/Cplx.h"
#include "sigcore/infra/MatReal64.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecReal64.h"

namespace DSPL {

class MEASCORE_EXPORT VnaOnePortCorrection {
public:
    // No calibration, ideal standards.
    VnaOnePortCorrection();
    // Construct empty, then Init with the same arguments.
    VnaOnePortCorrection(const VecReal64& calFreqHz, const VecCplx64& rawOpen, const VecCplx64& rawShort,
                         const VecCplx64& rawLoad, const MatReal64& segments);
    VnaOnePortCorrection(const VecReal64& calFreqHz, const MatReal64& rawRe, const MatReal64& rawIm,
                         const MatReal64& segments);
    VnaOnePortCorrection(const VnaOnePortCorrection&) = default;
    VnaOnePortCorrection& operator=(const VnaOnePortCorrection&) = default;
    ~VnaOnePortCorrection() = default;

    // Each form stores the calibration frequencies (hertz, strictly
    // ascending), the segment table (two or more columns when it has rows)
    // and the raw responses of the first N = calFreqHz.size points, then
    // derives the error terms.  The measurement list and its terms stay;
    // the next SetMeasurementFrequencies recomputes them even for the same
    // list.  Inputs shorter than N, a segment table of fewer than two
    // columns or frequencies out of order raise DSPLException 10002 with the
    // object unchanged.  A zero divisor in the terms (raw open equal to raw
    // short, a zero actual reflection) raises 12001 and leaves the object
    // without calibration.
    // Raw responses as complex vectors; ideal open +1 and short -1.
    void Init(const VecReal64& calFreqHz, const VecCplx64& rawOpen, const VecCplx64& rawShort,
              const VecCplx64& rawLoad, const MatReal64& segments);
    // Raw responses as rows 0 (open), 1 (short), 2 (load) of real and
    // imaginary parts; ideal open and short.
    void Init(const VecReal64& calFreqHz, const MatReal64& rawRe, const MatReal64& rawIm, const MatReal64& segments);
    // As above with the actual reflection of the open and the short at each
    // calibration frequency (from VNACoaxCalKitCorrection); the load is 0.
    void Init(const VecReal64& calFreqHz, const MatReal64& rawRe, const MatReal64& rawIm, const MatReal64& segments,
              const VecCplx64& actualOpen, const VecCplx64& actualShort);

    // Back to no calibration: every vector emptied, segment table freed,
    // ideal standards.
    void Reset();

    // Stores the sweep and, with a calibration, interpolates the terms to
    // it.  A list equal to the stored one whose terms are current costs
    // nothing.  An interpolation that fails raises DSPLException with the
    // list and terms as they were.
    void SetMeasurementFrequencies(const VecReal64& measFreqHz);

    // Corrects a whole vector: element i with element i of the terms at the
    // measurement frequencies (useMeasTerms) or at the calibration
    // frequencies.  out gets one element per input element; out may be in.
    // Input longer than those terms raises 10002; a zero divisor 12001
    // (after every element is computed).
    void ApplyCorrection(VecCplx64& out, const VecCplx64& in, bool useMeasTerms) const;
    // Corrects one point with the measurement-frequency terms at index; an
    // index outside those terms gives the input unchanged.  A zero divisor
    // raises 12001 with out unchanged.
    void ApplyCorrection(Cplx64& out, int index, const Cplx64& in) const;

    bool IsCalValid() const { return m_numCalPoints > 0; }

    const VecCplx64& GetCalEd() const { return m_calEd; }
    const VecCplx64& GetCalEs() const { return m_calEs; }
    const VecCplx64& GetCalEr() const { return m_calEr; }
    const VecCplx64& GetMeasEd() const { return m_measEd; }
    const VecCplx64& GetMeasEs() const { return m_measEs; }
    const VecCplx64& GetMeasEr() const { return m_measEr; }
    const VecReal64& GetMeasFreq() const { return m_measFreq; }

private:
    friend struct VnaOnePortCorrectionTestAccess;

    // Checks the common Init arguments; throws 10002.
    static void CheckCalibration(const VecReal64& calFreqHz, const MatReal64& segments);
    // Checks that both matrices hold rows 0..2 of n columns; throws 10002.
    static void CheckRawRows(int n, const MatReal64& rawRe, const MatReal64& rawIm);
    // Stores frequencies and table, the raw responses already copied.
    void StoreCalibration(const VecReal64& calFreqHz, const MatReal64& segments);
    // Copies rows 0..2 of the real and imaginary parts into the raw responses.
    void ImportRawRows(const MatReal64& rawRe, const MatReal64& rawIm);
    // Error terms at the calibration frequencies from the raw responses.
    void ComputeErrorTerms();
    // The terms at the measurement frequencies, into ed, es, er.
    void PiecewiseInterpolateCalCoefficients(VecCplx64& ed, VecCplx64& es, VecCplx64& er) const;
    // out: the terms inTerms (at inFreq) interpolated to outFreq, real and
    // imaginary parts separately.
    static void InterpolateCalCoefficients(VecCplx64& out, const VecReal64& outFreq, const VecCplx64& inTerms,
                                           const VecReal64& inFreq);
    // slice: the values from index start on that lie in (lower, upper],
    // scanning up to the first value above upper; start moves to the first
    // copied value.  Nothing found: empty slice, start as it was.
    static void SliceVectorByValue(double lower, double upper, const VecReal64& values, int& start,
                                   VecReal64& slice);
    void InitCalKitParameters(const VecCplx64& actualOpen, const VecCplx64& actualShort);
    void ClearCalKitParameters();

    int m_numCalPoints;
    VecReal64 m_calFreq;
    VecCplx64 m_rawOpen;
    VecCplx64 m_rawShort;
    VecCplx64 m_rawLoad;
    VecReal64 m_measFreq;
    MatReal64 m_segments;
    VecCplx64 m_calEd;
    VecCplx64 m_calEs;
    VecCplx64 m_calEr;
    VecCplx64 m_measEd;
    VecCplx64 m_measEs;
    VecCplx64 m_measEr;
    bool m_idealStandards;
    VecCplx64 m_actualOpen;
    VecCplx64 m_actualShort;
    // The measurement terms were made from an earlier calibration (or none).
    bool m_measTermsStale;

    // Monotone cubic Hermite instead of the natural cubic spline for the
    // interpolation of the terms; shared by every instance, false.
    static bool VNA_USE_PCHIP;
};

}  // namespace DSPL
