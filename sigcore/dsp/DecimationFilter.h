#pragma once
// Half-band decimation cascade: reduces the sample rate of a block by 2^S
// with S identical stages, each a low-pass FIR (normally a half-band,
// supplied by the caller) that keeps every second settled sample.
//
// Every call works on its block alone: each stage drops its start-up
// transient (the first T - 1 filtered samples), so one stage maps L input
// samples to ceil((L - T + 1) / 2) outputs, the even-indexed settled ones,
// and a stage left with fewer than two settled samples ends the call with
// an empty output.  A caller sizes its block with GetRequiredInputLength;
// output m of a block is settled on inputs 2^S * m .. 2^S * m + charge
// time, so blocks that overlap by GetFilterChargeTime() samples and start
// at multiples of 2^S give, concatenated, the output of one long block.
// Because every kept sample is settled, the stages' delay lines never reach
// the output; Flush clears them all the same.
//
// The stages run on the decimating streaming FIR (SFIRFilterDec), which
// computes only the samples that are kept and skips zero taps.  For a
// half-band (every second tap from the centre zero) the rounding residue a
// design leaves at those taps, when below 2^-24 of the largest tap, is
// taken as the zero it stands for, so a half-band stage costs about half
// its taps.  Each stage's settled samples are narrowed to in place, not
// copied, so the output's window may start inside its buffer; the next
// resize of that vector moves it back.  The work vectors keep their
// buffers, so blocks of one length allocate nothing after the first call.
// A copy gets its own stages.  Refused: a stage count below 0 or above 30
// (2^S would not fit a block length), and stages without taps (DSPLException
// 10002 from the constructor).  One thread at a time.
#include <vector>

#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/SFIRFilterDec.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecReal32.h"

namespace DSPL {

class SIGCORE_EXPORT DecimationFilter {
public:
    // stageCount: S, the output rate is the input rate / 2^S; taps: the
    // low-pass of every stage (T taps).
    DecimationFilter(int stageCount, const VecReal32& taps);

    // out may be in.  S = 0 copies the block.
    void Apply(VecReal32& out, const VecReal32& in);
    void Apply(VecCplx32& out, const VecCplx32& in);

    // Input length that yields n output samples: n -> 2 * (n + (T - 1) / 2)
    // once per stage (saturated at the largest int).
    int GetRequiredInputLength(int n) const;
    // Input samples taken up by the stages' transients:
    // GetRequiredInputLength(0), that is 2 * ((T - 1) / 2) * (2^S - 1).
    int GetFilterChargeTime() const;

    // Zeroes every stage's delay lines.
    void Flush();

    int GetStageCount() const { return stageCount; }
    int GetTapCount() const { return tapCount; }

private:
    template <typename Vec>
    void Cascade(Vec& out, const Vec& in, Vec& filtered, Vec& work);

    std::vector<SFIRFilterDec> stages;
    int tapCount = 0;
    int stageCount = 0;
    VecReal32 filteredRe;
    VecReal32 workRe;
    VecCplx32 filteredCplx;
    VecCplx32 workCplx;
};

}  // namespace DSPL
