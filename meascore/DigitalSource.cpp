/*
 * Moves a requested band of a sampled source to 0 Hz and decimates it by a power of two through a
 * half-band cascade. SetSource and then SetParameters must come before Apply or ApplyReal, as a
 * negative filterDelay marks the object as unplanned. The block methods differ in how they load
 * samples and deliver results, and share Process, which carries the oscillator phase and the
 * already shifted tail of the input from block to block.
 */
#include "meascore/DigitalSource.h"

#include <climits>
#include <cmath>

#include "sigcore/dsp/DSPUtils.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/TargetLib.h"

namespace DSPL {

namespace {

// The largest stage count whose filter delay, (50 + 26) * 2^S - 26 at most,
// still fits a 32-bit count.
constexpr int MAX_STAGES = 24;

}  // namespace

DigitalSource::DigitalSource() = default;

DigitalSource::DigitalSource(const DigitalSource&) = default;
DigitalSource& DigitalSource::operator=(const DigitalSource&) = default;
DigitalSource::~DigitalSource() = default;

// Unchanged values keep the plan. Otherwise requestedSpan becomes 0, which no valid request
// equals, so the next SetParameters cannot take its same-span shortcut and must plan anew.
void DigitalSource::SetSource(double origCenterFreq, double origSpan, double origSampFreq) {
    if (origCenterFreq == sourceCenterFreq && origSpan == sourceSpan && origSampFreq == sourceSampleRate) return;
    sourceCenterFreq = origCenterFreq;
    sourceSpan = origSpan;
    sourceSampleRate = origSampFreq;
    requestedCenterFreq = 0.0;
    requestedSpan = 0.0;
    finalHalfBand = false;
    filterDelay = -1;
}

int DigitalSource::SetParameters(double reqCenterFreq, double reqSpan) {
    const double fs = sourceSampleRate;
    if (!(fs > 0.0) || !std::isfinite(fs) || !(reqSpan > 0.0) || !std::isfinite(reqSpan))
        DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    // At the source's own span nothing is decimated, whatever the ratio of span to sample rate.
    if (reqSpan == sourceSpan) {
        outputSampleRate = fs;
        filterDelay = 0;
        stageCount = 0;
        finalHalfBand = false;
    } else if (reqSpan != requestedSpan) {
        // Halves the rate while it stays at least twice the span, then once more if the span fits
        // in 0.4 of that rate. At fs = 100 MHz a span of 8 MHz gives log2(6.25) = 2.64, so 2
        // stages and 25 MHz; 8/25 = 0.32 adds the final half-band, for 12.5 MHz out. A span of 12
        // MHz also gives 2 stages, but 0.48 leaves the output at 25 MHz.
        const double stages = std::trunc(std::log2(fs / reqSpan * 0.5));
        // Refused before any field is written, so the previous plan stays in force.
        if (stages > MAX_STAGES) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
        const int s = stages > 0.0 ? static_cast<int>(stages) : 0;
        double rate = fs / std::ldexp(1.0, s);
        const bool last = 0.4 >= reqSpan / rate;
        if (last) rate *= 0.5;
        stageCount = s;
        finalHalfBand = last;
        outputSampleRate = rate;
        filterDelay = static_cast<int>(HalfBandCascade::ImpulseSpan(s, last) - 1);
    }
    // A new centre frequency alone changes just the shift of the following blocks; stages, rate
    // and delay stay.
    requestedCenterFreq = reqCenterFreq;
    requestedSpan = reqSpan;
    return filterDelay;
}

void DigitalSource::GetOutputParameters(double& sampFreq, std::int64_t& outLen, std::int64_t inLen) const {
    sampFreq = outputSampleRate;
    outLen = HalfBandCascade::OutputLength(inLen, stageCount, finalHalfBand);
}

double DigitalSource::GetMaxSpanLimit(double samplingFrequency) const {
    if (!(samplingFrequency > 0.0) || !std::isfinite(samplingFrequency)) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    const double q = sourceSampleRate / samplingFrequency;
    if (!(q > 1.0)) return sourceSpan;
    if (!std::isfinite(q)) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    // p becomes the smallest power of two not below q, starting at 2.
    double p = 2.0;
    while (p < q) p *= 2.0;
    // Above 1 this tolerance is finer than double precision, so any fraction counts and takes p
    // one power down: q = 5.5 gives 8, then 4, and a limit of 0.2 times the source rate. q = 1.5
    // ends at 1 and returns the source span.
    if (std::fabs(q - std::trunc(q)) > 1e-40) p *= 0.5;
    return p > 1.0 ? 0.8 * sourceSampleRate / p : sourceSpan;
}

std::int64_t DigitalSource::GetRequiredOrigDataLen(std::int64_t outLen) const {
    return HalfBandCascade::InputLength(outLen, stageCount, finalHalfBand);
}

// Integer division turns the unplanned -1 into 0.
int DigitalSource::GetPreChargeTime() const { return filterDelay / 2; }

// Counts the trailing samples the next block needs again: the overlap between neighbouring output
// windows, span minus decimation, plus the inputs no output has used yet. With a span of 100, a
// decimation of 4 and 3 unused inputs, 99 are kept.
int DigitalSource::GetKeepLen(int n) const {
    const std::int64_t span = HalfBandCascade::ImpulseSpan(stageCount, finalHalfBand);
    const std::int64_t decimation = std::int64_t{1} << (stageCount + (finalHalfBand ? 1 : 0));
    const std::int64_t consumed = HalfBandCascade::InputLength(
        HalfBandCascade::OutputLength(n, stageCount, finalHalfBand), stageCount, finalHalfBand);
    const std::int64_t keep = span - decimation + (n - consumed);
    return keep > 0 ? static_cast<int>(keep) : 0;
}

// Clearing the running flag is the abort request. Process sets the flag at the start of a block,
// so a request made between blocks has no effect.
bool DigitalSource::RequestAbort() { return runningFlag.Exchange(false); }

void DigitalSource::SetRunningState(bool running) { runningFlag.Set(running); }

void DigitalSource::CheckAbortRequest() const {
    if (!runningFlag.Get()) throw DSPLException(AtomicFlag::kAbortCode, "Abort", __FILE__, __LINE__);
}

void DigitalSource::CheckPlanned() const {
    if (filterDelay < 0) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
}

void DigitalSource::Decimate(VecCplx32& out) { cascade.Run(out, stageCount, finalHalfBand, &runningFlag); }

void DigitalSource::Apply(VecCplx32& iqOut, const VecCplx32& iqIn, bool first, double firstPhaseOffset) {
    CheckPlanned();
    // The history counts towards the minimum length unless the stream restarts; the wide type
    // keeps the sum from overflowing.
    const long long available = static_cast<long long>(iqIn.GetSize()) + (first ? 0 : history.GetSize());
    if (available < filterDelay) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    // As a fraction of the source rate: a wanted centre 2 MHz below the source's at 50 MHz
    // sampling gives +0.04.
    const double shift = (sourceCenterFreq - requestedCenterFreq) / sourceSampleRate;
    const int n = iqIn.GetSize();
    Process(
        n, first, firstPhaseOffset, shift, [&](Cplx32* dst) { TargetLib::Copy_32fc(iqIn.DataPtr(), dst, n); },
        [&] { Decimate(iqOut); });
}

void DigitalSource::Apply(VecCplx32& iqOut, const VecReal32& realIn, bool first, double firstPhaseOffset) {
    CheckPlanned();
    // Unlike the complex overload, the new samples alone must reach the filter delay, even when
    // history exists.
    if (realIn.GetSize() < filterDelay) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    // The real samples' positive-frequency image moves to 0 Hz.
    const double shift = -(sourceCenterFreq - requestedCenterFreq) / sourceSampleRate;
    const int n = realIn.GetSize();
    Process(
        n, first, firstPhaseOffset, shift,
        [&](Cplx32* dst) { TargetLib::RealToCplx_32f(realIn.DataPtr(), nullptr, dst, n); }, [&] { Decimate(iqOut); });
    // The cascade removed the negative-frequency half: doubled, a real tone
    // of amplitude a comes out as a complex tone of amplitude a.
    TargetLib::MulC_32f_I(2.0f, reinterpret_cast<float*>(iqOut.DataPtr()), 2 * iqOut.GetSize());
}

// The callback writes its n samples straight into the working block, and the result goes to the
// caller's buffer. No factor of 2 is applied here, unlike in the real overload of Apply.
int DigitalSource::ApplyReal(Cplx32* out, int capacity, int n, const RealFill& fill, bool first,
                             double firstPhaseOffset) {
    CheckPlanned();
    if (n < filterDelay) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    const double shift = -(sourceCenterFreq - requestedCenterFreq) / sourceSampleRate;
    int m = 0;
    Process(
        n, first, firstPhaseOffset, shift, [&](Cplx32* dst) { fill(dst, n); },
        [&] { m = cascade.RunInto(out, capacity, stageCount, finalHalfBand, &runningFlag); });
    return m;
}

template <typename Load, typename Decimation>
void DigitalSource::Process(int n, bool first, double firstPhaseOffset, double shift, Load load,
                            Decimation decimate) {
    const int kept = first ? 0 : history.GetSize();
    // Subtracting on the right keeps the test itself, and the sum kept + n below, within int.
    if (n > INT_MAX - 1 - kept) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    SetRunningState(true);
    // Whatever ends the block, the flag is clear afterwards.
    struct ClearOnExit {
        DigitalSource* self;
        ~ClearOnExit() { self->SetRunningState(false); }
    } clear{this};

    // The working block: the history, then the block's samples shifted by
    // the oscillator, which continues from the previous block.
    if (first) oscillatorPhase = firstPhaseOffset;
    const int total = kept + n;
    VecCplx32& block = cascade.Block(total);
    // The history was saved after its shift, so it must not pass through the oscillator again.
    if (kept > 0) TargetLib::Copy_32fc(history.DataPtr(), block.DataPtr(), kept);
    if (n > 0) {
        load(block.DataPtr(kept));
        block.Truncate(kept, n);
        DSPUtils::FreqShift(block, shift, &oscillatorPhase);
        block.Resize(total);  // the window back over the whole block, contents kept
    }
    // Stopping here leaves the old history beside an oscillator that has already advanced, so the
    // two no longer match for a continued stream.
    CheckAbortRequest();

    const int keep = GetKeepLen(total);
    if (keep > total) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    // The tail is saved before decimation, so an abort inside the cascade finds history and phase
    // already moved on to the next block.
    history.Resize(keep);
    if (keep > 0) TargetLib::Copy_32fc(block.DataPtr(total - keep), history.DataPtr(), keep);

    decimate();
}

}  // namespace DSPL
