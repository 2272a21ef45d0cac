#pragma once
// Complex amplitude (phasor) of a continuous-wave tone of known frequency in
// a block of real samples: a single-bin discrete Fourier transform against
// precomputed cosine and negated sine tables.  The swept VNA processor and
// the Bexel/Cazmir VNA calibration run it on every reflection acquisition.
//
// A block A*cos(w*k + phi) holding a whole number of cycles gives
// (A/2)*e^(j*phi).  Sums run in double precision.  One thread at a time per
// object.
#include "meascore/MeasCoreExport.h"
#include "sigcore/infra/Cplx.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"

namespace DSPL {

class MEASCORE_EXPORT CWPhasorEstimator {
public:
    // Empty tables, 0 points, frequency and rate 0.
    CWPhasorEstimator();
    // Tables of numPoints points for a tone of toneHz sampled at
    // sampleRateHz.  A negative count, a rate that is not positive and
    // finite or a frequency that is not finite raise DSPLException 10002.
    CWPhasorEstimator(int numPoints, double toneHz, double sampleRateHz);
    CWPhasorEstimator(const CWPhasorEstimator&) = default;
    CWPhasorEstimator& operator=(const CWPhasorEstimator&) = default;
    ~CWPhasorEstimator() = default;

    // The phasor of the block with the stored tables.  An empty block, or
    // one longer than the tables, raises DSPLException 10002.
    Cplx64 EstimatePhasor(const VecReal32& block);
    // Refills the tables for toneHz and sampleRateHz with as many points as
    // the block has (the stored count, frequency and rate stay), then
    // estimates as above.  Invalid values as for the constructor, and an
    // empty block, raise DSPLException 10002 with the tables unchanged.
    Cplx64 EstimatePhasor(const VecReal32& block, double toneHz, double sampleRateHz);

    int GetNumPoints() const { return m_numPoints; }
    double GetToneFrequency() const { return m_toneHz; }
    double GetSampleRate() const { return m_sampleRateHz; }
    // Number of points the tables hold now.
    int GetTableSize() const { return m_cos.GetSize(); }

private:
    // (sum x[k] cos(w k), sum x[k] (-sin(w k))) / N over the block.
    Cplx64 MakeDotProducts(const VecReal32& block);
    // Tables of n points for w = (toneHz / sampleRateHz) * 2 pi.
    void ComputeSinCos(int n, double toneHz, double sampleRateHz);
    static void CheckTone(double toneHz, double sampleRateHz);

    int m_numPoints;
    VecReal64 m_cos;      // cos(w k)
    VecReal64 m_negSin;   // -sin(w k)
    double m_toneHz;
    double m_sampleRateHz;
};

}  // namespace DSPL
