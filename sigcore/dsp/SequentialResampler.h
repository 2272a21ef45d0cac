#pragma once
// Resamples a long signal (up to a 64-bit sample count) chunk by chunk with
// one ArbRateResampler in its streaming form, and keeps the bookkeeping that
// tells the caller which source samples each chunk needs and where the next
// chunk starts.
//
// The N source samples are planned as chunks of C samples, the last one
// holding the remainder.  For each chunk, in order, the caller passes the
// source samples from GetNextIndexInSrc() - GetNumOfPreSamples() to
// GetNextIndexInSrc() + n + GetNumOfPostSamples() (n: C, or
// GetLastChunkSize() for the last chunk); samples outside the source are the
// caller's to supply (zeros, for instance), so the first chunk begins with
// GetNumOfPreSamples() of them.  Chunk j resamples the output positions from
// the next index up to the end of its stretch of the source, (j + 1) C or N;
// below ratio 1 the next index may lie up to an output step beyond the
// previous stretch's end, and the chunk then resamples fewer samples than
// planned (none at all when no output position lies in its stretch).  So the
// outputs of all chunks together equal one streaming call over the whole
// source.  The fractional start of the next chunk runs on from chunk to
// chunk; SetFractTime moves it.
//
// Defaults of the filter: window 10 input samples, density 200, roll-off
// 0.95, Kaiser parameter 6.865.  Refused (DSPLException 10002): a negative
// N, a chunk size below 1, a plan of more chunks than an int counts, the
// resampler's own refused parameters, and chunk inputs without the margins.
// Copies are deep and continue the pass independently.  One thread at a
// time per object.
#include <cstdint>

#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/ArbRateResampler.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecReal32.h"

namespace DSPL {

class SIGCORE_EXPORT SequentialResampler {
public:
    // ratio: output rate / input rate; totalLength: N source samples;
    // chunkSize: C source samples per chunk.
    SequentialResampler(double ratio, int64_t totalLength, int chunkSize);
    SequentialResampler(double ratio, int64_t totalLength, int chunkSize, float windowLength, int tableDensity);
    SequentialResampler(double ratio, int64_t totalLength, int chunkSize, float windowLength, int tableDensity,
                        float rollOff, float kaiserParam);
    SequentialResampler(const SequentialResampler&) = default;
    SequentialResampler& operator=(const SequentialResampler&) = default;
    ~SequentialResampler() = default;

    // Plans the chunks for chunkSize and starts a new pass (first chunk at
    // source index 0, fractional time 0).
    void ComputeSeqParams(int chunkSize);

    // Resamples the next chunk: out receives its outputs.  After the last
    // planned chunk further calls use the full chunk size.
    void Apply(VecReal32& out, const VecReal32& in);
    void Apply(VecCplx32& out, const VecCplx32& in);

    int GetChunkSize() const { return chunkSize; }
    int GetNumOfChunks() const { return numOfChunks; }
    int GetLastChunkSize() const { return lastChunkSize; }
    int GetNumOfPreSamples() const { return preSamples; }
    int GetNumOfPostSamples() const { return postSamples; }
    int64_t GetNextIndexInSrc() const { return nextIndexInSrc; }
    // Fractional part of the next chunk's start, in input samples ([0, 1) in
    // normal use).
    void SetFractTime(double fractTime) { this->fractTime = fractTime; }
    // Selects the resampler's alternate engine when the ratio is below one.
    void EnableInternalResampler() { resampler.UseAlternateResampler(true); }

private:
    template <typename Vec>
    void ApplyChunk(Vec& out, const Vec& in);

    int64_t totalLength = 0;
    int chunkIndex = 0;  // chunks processed since the last planning
    int chunkSize = 0;
    int numOfChunks = 0;
    int lastChunkSize = 0;
    double ratio;
    float windowLength;
    int tableDensity;
    float rollOff;
    float kaiserParam;
    ArbRateResampler resampler;
    int history = 0;
    int startOffset = 0;  // position of the chunk's first output before the fractional part
    double fractTime = 0.0;
    int preSamples = 0;
    int postSamples = 0;
    int64_t nextIndexInSrc = 0;
};

}  // namespace DSPL
