#pragma once
// Software zero span: an amplitude-versus-time trace from a block of complex
// baseband samples.  The block is decimated by a power of two with a fixed
// 65-tap low-pass cascade, filtered with the 40-tap resolution-bandwidth
// filter that RBWFilter designs, stripped of the filter's settling samples,
// and turned into magnitudes in volts or in dBm.  Its caller is the managed
// binding layer's amplitude-versus-time wrapper.
//
// Rates and spans are in one unit of the caller's choice (only ratios
// count).  Init plans the decimation for the requested bandwidth and
// designs the RBW taps; GetRequiredInputLength sizes the blocks.  Every
// ApplyRBW works on its block alone (the filters start cleared).  Init
// refuses (DSPLException 10002) an upstream decimation below 1, and the
// planning a bandwidth at or below 0; a filter input of 39 samples or fewer
// gives an empty trace when settling removal is on.  One thread at a time.
#include <cstdint>
#include <memory>

#include "meascore/MeasCoreExport.h"
#include "meascore/RBWFilter.h"
#include "sigcore/dsp/DecimationFilter.h"
#include "sigcore/dsp/FIRFilter.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/math/UnitConversion.h"

namespace DSPL {

class MEASCORE_EXPORT SWZeroSpan {
public:
    // Taps of the decimation low-pass (symmetric about index 32, sum 1).
    static constexpr int kDecimationTaps = 65;
    static const float m_decimationFilterCoef[kDecimationTaps];
    // Taps of the RBW filter, and the settling samples it leaves.
    static constexpr int kRBWTaps = 40;
    static constexpr int kSettling = kRBWTaps - 1;

    // Maximum span 40 and maximum frequency 50.
    SWZeroSpan();
    SWZeroSpan(double maxSpan, double maxFreq);
    SWZeroSpan(const SWZeroSpan& other);
    SWZeroSpan& operator=(const SWZeroSpan& other);
    ~SWZeroSpan();

    // Plans for the requested bandwidth on a path of inputRate that was
    // already decimated by upstreamDecimation (>= 1): the pre-charge (input
    // samples the filters settle on) and the output rate inputRate / Dt,
    // Dt the total power-of-two factor of the RBW planning.  Returns 0.
    int Init(std::int64_t& preCharge, double& outputRate, double bandwidth, std::int64_t upstreamDecimation,
             double inputRate);
    // The same, with the span at the output rate: maxSpan * outputRate / maxFreq.
    int Init(std::int64_t& preCharge, double& span, double& outputRate, double bandwidth,
             std::int64_t upstreamDecimation, double inputRate);

    // Input samples for n settled output samples (saturated at the int range).
    int GetRequiredInputLength(int n) const;

    // Magnitudes of the input, unfiltered: volts for PowerUnitInLinear, dBm
    // (peak volts, 20 log10 v + 10) for any other unit.
    void Apply(VecReal32& out, VecCplx32& in, PowerUnit unit);
    // Decimation, RBW filter, settling removal, magnitudes as Apply.
    void ApplyRBW(VecReal32& out, VecCplx32& in, PowerUnit unit);

    void EnableSettlingRemoval() { settlingRemoval = true; }
    void DisableSettlingRemoval() { settlingRemoval = false; }
    void SetPersistenceFlag(bool flag) { persistence = flag; }

    // maxFreq * 0.4 (the single-precision 0.4).
    double GetMaxRBW() const;
    static double GetMaxRBW(double sampleRate);
    static double GetMaxRBW(double sampleRate, double maxRate);
    // RBWFilter's planning with the maximum rate equal to the input rate.
    static int GetDecimationFactor(std::int64_t& factor, double& outputRate, double inputRate, double bandwidth);
    // The same, then span = maxSpan * outputRate / inputRate.
    static int GetDecimationFactor(std::int64_t& factor, double& span, double& outputRate, double inputRate,
                                   double bandwidth, double maxSpan);

private:
    void Magnitude(VecReal32& out, const VecCplx32& in, PowerUnit unit);

    bool persistence = false;
    std::int64_t decimation = 1;  // D: the factor left to this object
    VecReal32 magnitude;          // scratch
    VecReal32 decimationTaps;
    VecReal32 rbwTaps;
    int stageCount = 0;
    VecCplx32 decimated;
    VecCplx32 filtered;
    std::int64_t preChargeLength = 0;
    double maxSpan;
    double maxFrequency;
    bool settlingRemoval = true;
    std::unique_ptr<DecimationFilter> decimationFilter;  // only while D >= 2
    RBWFilter rbwFilter;
    FIRFilter firFilter;  // the RBW filter over one block, samples before it 0
};

}  // namespace DSPL
