#include "meascore/DigitalIQDownconverter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <numbers>

#include "sigcore/dsp/WaveformGenerator.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/TargetLib.h"

namespace DSPL {

namespace {

// The longest filter a plan builds (taps).
constexpr std::int64_t MAX_FILTER_LENGTH = 134217727;  // 2^27 - 1
// Input samples mixed per piece: the piece's scratch stays in the cache.
constexpr int MIX_PIECE = 4096;
// Room in the delay line beyond the filter length: at least this many
// samples, and at least four decimation groups, so that moving the line to
// the front costs little against the samples that fill it again.
constexpr int MIN_LINE_ROOM = 16384;
constexpr double SINC_EPS = 9e-6;
constexpr double KAISER_BETA = 6.0;

}  // namespace

DigitalIQDownconverter::DigitalIQDownconverter() = default;
DigitalIQDownconverter::DigitalIQDownconverter(const DigitalIQDownconverter&) = default;
DigitalIQDownconverter& DigitalIQDownconverter::operator=(const DigitalIQDownconverter&) = default;
DigitalIQDownconverter::~DigitalIQDownconverter() = default;

double DigitalIQDownconverter::GetMinRequiredSpan(double inputSampleRate) {
    return inputSampleRate / 6710886.0 * 0.8;
}

void DigitalIQDownconverter::SetParameters(double& outputSampleRate, int& requiredInputSamples,
                                           double& preChargeInputSamples, double centerFreq, double inputSampleRate,
                                           double requiredSpan, int outputSamples, bool inquiry) {
    if (!inquiry) {
        // The same plan again keeps the stream going.  Only a plan that was
        // built counts: after a refused re-plan the same values build anew.
        if (initialised && centerFreq == centerFrequency && inputSampleRate == inputRate &&
            requiredSpan == requiredSpanHz && outputSamples == outputSampleCount) {
            outputSampleRate = planOutputSampleRate;
            requiredInputSamples = static_cast<int>(planRequiredInputSamples);
            preChargeInputSamples = planPreChargeInputSamples;
            return;
        }
        initialised = false;
    }
    if (!(inputSampleRate > 0.0) || !std::isfinite(inputSampleRate) || !(requiredSpan > 0.0) ||
        !std::isfinite(requiredSpan) || outputSamples < 0 || !std::isfinite(centerFreq))
        DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    // k = floor(fs / (span / 0.8)); below 1 there is no decimation factor,
    // and from 2^23 on the filter would be longer than the longest allowed.
    const double ratio = inputSampleRate / (requiredSpan / 0.8);
    if (!(ratio >= 1.0) || ratio >= 8388608.0) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    std::int64_t k = static_cast<std::int64_t>(std::floor(ratio));
    std::int64_t d = 1;
    while (k > 1) {
        k >>= 1;
        d <<= 1;
    }
    const std::int64_t length = 20 * d + 1;
    if (length > MAX_FILTER_LENGTH) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    const std::int64_t required = d * static_cast<std::int64_t>(outputSamples) - 1 + length;
    if (required > INT_MAX) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);

    outputSampleRate = inputSampleRate / static_cast<double>(d);
    requiredInputSamples = static_cast<int>(required);
    preChargeInputSamples = static_cast<double>((length - 1) / 2);
    if (inquiry) return;

    centerFrequency = centerFreq;
    inputRate = inputSampleRate;
    requiredSpanHz = requiredSpan;
    outputSampleCount = outputSamples;
    decimation = d;
    filterLength = static_cast<int>(length);
    planOutputSampleRate = outputSampleRate;
    planRequiredInputSamples = static_cast<double>(required);
    planPreChargeInputSamples = preChargeInputSamples;
    BuildFilter();
    Flush();
    initialised = true;
}

void DigitalIQDownconverter::BuildFilter() {
    const int n = filterLength;
    // x_i = t_i * (pi / D), t_i = -(L - 1)/2 + i, all in single precision.
    VecReal32 x(n);
    TargetLib::VectorSlope_32f(x.DataPtr(), n, -static_cast<float>((n - 1) / 2), 1.0f);
    TargetLib::MulC_32f_I(3.1415927f / static_cast<float>(decimation), x.DataPtr(), n);
    WaveformGenerator::Sinc(taps, x, static_cast<float>(SINC_EPS));
    WaveformGenerator::KaiserWindow(window, n, static_cast<float>(KAISER_BETA));
    TargetLib::Mul_32f_I(window.DataPtr(), taps.DataPtr(), n);
    // Taps summing to 2: the gain that restores a real tone's amplitude once
    // its negative-frequency half is filtered away.
    float sum = 0.0f;
    TargetLib::Sum_32f(taps.DataPtr(), n, &sum);
    TargetLib::DivC_32f_I(sum * 0.5f, taps.DataPtr(), n);
}

void DigitalIQDownconverter::Flush() {
    if (inputRate == -1.0) return;
    writeCount = 0;
    lineFill = 0;
    windowStart = 0;
    oscillatorIndex = static_cast<std::int64_t>(planPreChargeInputSamples);
    const std::int64_t room = std::max<std::int64_t>(MIN_LINE_ROOM, 4 * decimation);
    line.Resize(static_cast<int>(filterLength + room));
    mixArgument.Resize(MIX_PIECE);
    mixSine.Resize(MIX_PIECE);
    mixCos32.Resize(MIX_PIECE);
    mixSin32.Resize(MIX_PIECE);
}

int DigitalIQDownconverter::Apply(VecCplx32& out, const VecReal32& in) {
    abortRequest.Set(false);
    try {
        ApplyInternal(out, in);
    } catch (const DSPLException& e) {
        return e.GetErrorCode();
    }
    return 0;
}

void DigitalIQDownconverter::Mix(const float* in, int n) {
    // Sample m becomes (float(cos(m w)) x, float(sin(m w)) x), w = -2 pi fc / fs,
    // that is x e^(-j 2 pi fc m / fs); m counts exactly in double precision.
    const double w = -2.0 * std::numbers::pi * centerFrequency / inputRate;
    for (int start = 0; start < n; start += MIX_PIECE) {
        const int len = std::min(MIX_PIECE, n - start);
        double* arg = mixArgument.DataPtr();
        TargetLib::VectorSlope_64f(arg, len, static_cast<double>(oscillatorIndex), 1.0);
        TargetLib::MulC_64f_I(w, arg, len);
        TargetLib::Sin_64f(arg, mixSine.DataPtr(), len);
        TargetLib::Cos_64f(arg, arg, len);
        TargetLib::Convert_64f32f(arg, mixCos32.DataPtr(), len);
        TargetLib::Convert_64f32f(mixSine.DataPtr(), mixSin32.DataPtr(), len);
        TargetLib::Mul_32f_I(in + start, mixCos32.DataPtr(), len);
        TargetLib::Mul_32f_I(in + start, mixSin32.DataPtr(), len);
        TargetLib::RealToCplx_32f(mixCos32.DataPtr(), mixSin32.DataPtr(), line.DataPtr(lineFill), len);
        lineFill += len;
        oscillatorIndex += len;
        writeCount += len;
    }
}

void DigitalIQDownconverter::ApplyInternal(VecCplx32& out, const VecReal32& in) {
    if (!initialised) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    const int n = in.GetSize();
    const int length = filterLength;
    if (writeCount == 0 && n < length) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    const int d = static_cast<int>(decimation);
    const std::int64_t collected = static_cast<std::int64_t>(lineFill - windowStart) + n;
    const std::int64_t count = collected >= length ? (collected - length) / d + 1 : 0;
    out.Resize(static_cast<int>(count));
    const int capacity = line.GetSize();
    int made = 0;
    int taken = 0;
    for (;;) {
        while (lineFill - windowStart >= length) {
            if (abortRequest.Get()) {
                out.Resize(made);
                throw DSPLException(AtomicFlag::kAbortCode, "Abort", __FILE__, __LINE__);
            }
            TargetLib::DotProd_32f32fc(taps.DataPtr(), line.DataPtr(windowStart), length, out.DataPtr(made));
            ++made;
            windowStart += d;
        }
        if (taken == n) break;
        if (lineFill == capacity) {
            // Full: the samples from the next output's window on move to the front.
            const int kept = lineFill - windowStart;
            std::memmove(static_cast<void*>(line.DataPtr()), line.DataPtr(windowStart),
                         static_cast<std::size_t>(kept) * sizeof(Cplx32));
            lineFill = kept;
            windowStart = 0;
        }
        const int len = std::min(n - taken, capacity - lineFill);
        Mix(in.DataPtr(taken), len);
        taken += len;
    }
}

}  // namespace DSPL
