#pragma once
// The half-band decimation cascade shared by the digital source and the
// digital zoom: S stages of a 27-tap half-band low-pass, optionally followed
// by one 51-tap half-band, each halving the sample rate of one block.
//
// A stage of T taps (h = (T - 1) / 2) keeps only settled outputs: N inputs
// give (N - 2h + 1) >> 1 outputs (none when that is below 1), output j
// centred on input h + 2j, y[j] = sum_k t[k] * x[2j + k].  Nothing carries
// over between calls; a caller that joins blocks keeps the samples the next
// block needs itself (see ImpulseSpan and the length maps).
//
// The stages run on the decimating FIR kernel of the primitive layer, which
// leaves the zero taps at even distance from the centre out of its sums (an
// output costs one multiply-add per non-zero tap).  The two working blocks
// are kept by the object, so blocks of one size allocate nothing after the
// first.  A copy gets its own buffers.  One thread at a time; only the
// running flag handed to Run may be cleared from another thread.
#include <cstdint>

#include "meascore/AtomicFlag.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecUInt8.h"

namespace DSPL {

class HalfBandCascade {
public:
    // The stored half-coefficients: the centre tap first, then the taps at
    // distance 1, 3, 5, ... from it (the taps at even distance are zero).
    static constexpr int kStageTaps = 27;
    static constexpr float kStageCoefs[8] = {0.5f,          0.31062388f,   -0.08499213f,      0.033999402f,
                                             -0.012833981f, 0.003986688f,  -0.00089236535f,   0.000108955915f};
    static constexpr int kLastTaps = 51;
    static constexpr float kLastCoefs[14] = {0.5f,          0.31658554f,     -0.101028204f,  0.055518925f,
                                             -0.034698665f, 0.022507071f,    -0.014587939f,  0.0092433095f,
                                             -0.00563097f,  0.003244698f,    -0.0017337203f, 0.000834167f,
                                             -0.00034296513f, 0.00011074543f};

    HalfBandCascade();

    // Cascade quantities for `stages` 27-tap stages and, with `last`, the
    // 51-tap stage (64-bit, saturated at the int64 range):
    // input samples that one output sample spans (odd; 1 for no stage),
    static std::int64_t ImpulseSpan(int stages, bool last);
    // outputs that n inputs give (below 1 for inputs shorter than the span),
    static std::int64_t OutputLength(std::int64_t n, int stages, bool last);
    // inputs that m outputs need.
    static std::int64_t InputLength(std::int64_t m, int stages, bool last);

    // The working block that Run decimates, resized to n samples (contents
    // not kept); the caller fills it.
    VecCplx32& Block(int n);

    // Decimates the working block into out (resized by the callee; with no
    // stage at all out becomes a copy of the block).  With a running flag,
    // the flag is tested after every piece of outputs of every stage, and a
    // cleared flag raises DSPLException 1 "Abort".
    void Run(VecCplx32& out, int stages, bool last, const AtomicFlag* running);
    // As Run, the last stage's first min(its output count, capacity) outputs
    // going to out[0 ..) (the rest are not computed); returns their count.
    int RunInto(Cplx32* out, int capacity, int stages, bool last, const AtomicFlag* running);

private:
    // Outputs of a stage of src.
    static int StageOutputs(const VecCplx32& src, bool lastStage);
    // One stage from src into dst (dst resized; a spare sample is kept
    // behind it for the read-ahead of the next stage).
    void Stage(VecCplx32& dst, const VecCplx32& src, bool lastStage, const AtomicFlag* running);
    // The first numOut outputs of a stage of src into dst[0 .. numOut).
    void StageInto(Cplx32* dst, int numOut, const VecCplx32& src, bool lastStage, const AtomicFlag* running);
    // The first total - 1 stages of the block (27-tap ones); the vector that
    // the last stage reads.
    const VecCplx32& EarlyStages(int total, const AtomicFlag* running);
    // Resizes v to n samples with a zeroed spare one behind them.
    static void ResizeWithSpare(VecCplx32& v, int n);

    VecCplx32 blockA;
    VecCplx32 blockB;
    VecUInt8 stageSpec;  // kernel set-up of the 27-tap stage
    VecUInt8 lastSpec;   // kernel set-up of the 51-tap stage
    VecUInt8 work;       // kernel work buffer, sized for the larger set-up
    VecReal32 lineRe;    // delay line handed to the kernel: real parts
    VecReal32 lineIm;    // imaginary parts
};

}  // namespace DSPL
