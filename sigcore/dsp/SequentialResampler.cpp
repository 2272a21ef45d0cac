#include "sigcore/dsp/SequentialResampler.h"

#include <algorithm>
#include <limits>

#include "sigcore/infra/DSPLException.h"

namespace DSPL {

namespace {

constexpr float DEFAULT_WINDOW = 10.0f;
constexpr int DEFAULT_DENSITY = 200;
constexpr float DEFAULT_ROLL_OFF = 0.95f;
constexpr float DEFAULT_KAISER = 6.865f;

}  // namespace

SequentialResampler::SequentialResampler(double ratioArg, int64_t totalLengthArg, int chunkSizeArg)
    : SequentialResampler(ratioArg, totalLengthArg, chunkSizeArg, DEFAULT_WINDOW, DEFAULT_DENSITY, DEFAULT_ROLL_OFF,
                          DEFAULT_KAISER) {}

SequentialResampler::SequentialResampler(double ratioArg, int64_t totalLengthArg, int chunkSizeArg,
                                         float windowLengthArg, int tableDensityArg)
    : SequentialResampler(ratioArg, totalLengthArg, chunkSizeArg, windowLengthArg, tableDensityArg,
                          DEFAULT_ROLL_OFF, DEFAULT_KAISER) {}

SequentialResampler::SequentialResampler(double ratioArg, int64_t totalLengthArg, int chunkSizeArg,
                                         float windowLengthArg, int tableDensityArg, float rollOffArg,
                                         float kaiserParamArg)
    : ratio(ratioArg),
      windowLength(windowLengthArg),
      tableDensity(tableDensityArg),
      rollOff(rollOffArg),
      kaiserParam(kaiserParamArg),
      resampler(ratioArg, windowLengthArg, tableDensityArg, rollOffArg, kaiserParamArg),
      history(resampler.GetHistory()) {
    if (totalLengthArg < 0) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    totalLength = totalLengthArg;
    ComputeSeqParams(chunkSizeArg);
}

void SequentialResampler::ComputeSeqParams(int chunkSizeArg) {
    if (chunkSizeArg < 1) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    // Integer arithmetic: exact for every 64-bit length.
    const int64_t whole = totalLength / chunkSizeArg;
    const int64_t remainder = totalLength - whole * chunkSizeArg;
    const int64_t chunks = whole + (remainder != 0 ? 1 : 0);
    if (chunks > std::numeric_limits<int>::max()) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    chunkSize = chunkSizeArg;
    chunkIndex = 0;
    numOfChunks = static_cast<int>(chunks);
    lastChunkSize = remainder != 0 ? static_cast<int>(remainder) : chunkSizeArg;
    startOffset = history;
    fractTime = 0.0;
    nextIndexInSrc = 0;
    preSamples = history;
    postSamples = history;
}

// Chunk j covers the source samples from j C to (j + 1) C (N for the last
// planned chunk) and produces the outputs whose positions lie there.  Below
// ratio 1 an output step exceeds a sample, so the next index may lie up to a
// step beyond the chunk's end; the next chunk then counts from there to its
// own end, and the chunks never produce outputs beyond the source or repeat
// a source stretch.
template <typename Vec>
void SequentialResampler::ApplyChunk(Vec& out, const Vec& in) {
    const int64_t chunkEnd =
        chunkIndex == numOfChunks - 1 ? totalLength : (static_cast<int64_t>(chunkIndex) + 1) * chunkSize;
    const int64_t remaining = chunkEnd - nextIndexInSrc;
    ++chunkIndex;
    if (remaining < 1) {
        out.Resize(0);  // no output position lies in this chunk
        return;
    }
    const int n = static_cast<int>(std::min<int64_t>(remaining, chunkSize));
    const double t0 = startOffset + fractTime;
    const double t = resampler.Apply(out, in, t0, n);
    const double a = t - startOffset + static_cast<double>(nextIndexInSrc);
    nextIndexInSrc = static_cast<int64_t>(a);
    fractTime = a - static_cast<double>(nextIndexInSrc);
}

void SequentialResampler::Apply(VecReal32& out, const VecReal32& in) { ApplyChunk(out, in); }

void SequentialResampler::Apply(VecCplx32& out, const VecCplx32& in) { ApplyChunk(out, in); }

}  // namespace DSPL
