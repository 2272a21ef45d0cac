// LumoProcessing: pacing and diagnostics.  The dynamic FFT interval (the
// FFT spacing the processing sustains, from the measured processing times
// and the caller's acquisition intervals), the table of processing times,
// the console dumps and the self tests, which drive the engine with
// synthetic blocks and print on the standard output.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "meascore/LumoProcessing.h"
#include "sigcore/dsp/WaveformGenerator.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/math/MathUtils.h"
#include "sigcore/math/UnitConversion.h"

namespace DSPL {

namespace {

// Labels of the processing-time entries, in entry order (the last has none
// and is not printed).
constexpr const char* ProcTimeLabels[] = {
    "Lumo Transform:",     "Lumo Transform (Max):", "Lumo Frame (decay, reset trace):",
    "Get Spectrum Bitmap:", "Get Spectrum Trace:",  "Get Frame:",
    "Ogram1:",             "Ogram2:",               "Ogram3:",
    "",
};

// Seconds of acquisition the caller's interval is allowed beyond the
// processing: 40,960 samples at 112 MS/s.
constexpr double AcqIntervalAllowance = 40960.0 / 112e6;

// Smallest acquisition interval of an empty history.
constexpr double NoAcqInterval = 1e99;

// Display parameters of the self tests.
constexpr double SelfTestTopDbm = 20.0;
constexpr double SelfTestBottomDbm = -120.0;
constexpr double SelfTestPersistenceSec = 10.0;
constexpr int SelfTestFlatnessPoints = 1000;
// Uniform noise between -0.001 and 0.001, against a tone of peak 1 in GetData().
constexpr float SelfTestNoise = 0.001f;

// Self-test acquisition: 112 MS/s, 40 MHz span centred at 38 MHz, 801
// columns.
constexpr double SelfTestFsamp = 112e6;
constexpr double SelfTestSpan = 40e6;
constexpr double SelfTestCentre = 38e6;
constexpr int SelfTestColumns = 801;
constexpr double SelfTestRbw = 400e3;

}  // namespace

// ---- processing times ------------------------------------------------------------------------

void LumoProcessing::InitProcTime() {
    // Gives each entry its printed label, then clears the measurements. ProcTimeLabels must supply
    // a string for each of the NumProcTime entries, since the text is dereferenced unchecked.
    for (int i = 0; i < NumProcTime; ++i) {
        std::array<char, ProcTimeLabelLength + 1>& label = m_procTimeLabels[static_cast<std::size_t>(i)];
        const char* text = ProcTimeLabels[i];
        // Non-empty labels are padded with blanks to the label width.
        if (*text) {
            // The buffer is one character longer than the label width for the terminator. A text
            // longer than the width is cut by snprintf rather than written past the end.
            std::snprintf(label.data(), label.size(), "%-*s", ProcTimeLabelLength, text);
        } else {
            // The empty label is what makes PrintProcTime() skip the entry.
            label[0] = '\0';
        }
        m_procTime[static_cast<std::size_t>(i)].Message(label.data());
    }
    ResetProcTime();
}

void LumoProcessing::ResetProcTime() {
    for (ProcessingTime& entry : m_procTime) entry.Clear();
}

// Elapsed time since a TimerCycles() reading. If the counter has not moved past the start value
// the result is 0, because the unsigned difference would otherwise wrap to a huge time.
float LumoProcessing::MicrosecondsSince(std::uint64_t startCycles) {
    const std::uint64_t now = TimerCycles();
    return m_timer.ConvertTimeToUs(now > startCycles ? now - startCycles : 0);
}

void LumoProcessing::PrintProcTime() const {
    std::printf("\nProcessing Time");
    for (const ProcessingTime& entry : m_procTime) {
        if (!*entry.Message()) continue;
        std::printf("\n%s %g us", entry.Message(), entry.AverageTime());
    }
}

// ---- pacing ---------------------------------------------------------------------------------------

void LumoProcessing::InitPacing() {
    // The history spans one frame of FFTs. The length must be at least 1, since
    // UpdateDynamicFFtInterval() takes remainders by it.
    m_historyLength = m_fftPerFrame;
    m_procTimeHistory.Resize(m_historyLength);
    m_acqIntervalHistory.Resize(m_historyLength);
    // A ring of FFT numbers that never holds more than one history length, so this size is enough
    // and no push has to allocate.
    m_acqMinQueue.assign(static_cast<std::size_t>(m_historyLength), 0);
    m_procTimeSum = 0.0;
    m_acqMinHead = 0;
    m_acqMinCount = 0;
    m_lastDecayTime = 0.0;
    // Until the first measurement arrives the nominal interval applies; it is also the lower bound
    // of all later values.
    m_dynamicFftInterval = m_fftInterval;
}

// Takes the times of one FFT and must run once per FFT, after m_fftCount has counted it: the slot,
// the running sum and the queue all follow from that number. A skipped or repeated number would
// leave the sum out of step with the history.
void LumoProcessing::UpdateDynamicFFtInterval(double procTimeSec, double acqInterval) {
    // The history holds the last m FFTs, m = min(n, history length): FFT
    // number n goes to slot (n - 1) mod length over FFT n - length.
    const std::int64_t n = std::max<std::int64_t>(m_fftCount, 1);
    const int len = m_historyLength;
    const int slot = static_cast<int>((n - 1) % len);
    if (n == 1) {
        // The first FFT after a reset: the history starts again.
        m_procTimeSum = 0.0;
        // Emptying the queue needs only the count. The head may stay where it is, because
        // positions are taken relative to it, modulo the length.
        m_acqMinCount = 0;
    } else if (n > len) {
        // Must come before the slot is overwritten. With a length of 10, FFT 11 lands in slot 0
        // and takes the time of FFT 1 out of the sum. Up to FFT 10 nothing is subtracted, as the
        // slot holds nothing that was added.
        m_procTimeSum -= m_procTimeHistory[slot];
    }
    m_procTimeHistory[slot] = procTimeSec;
    m_acqIntervalHistory[slot] = acqInterval;
    m_procTimeSum += procTimeSec;
    const int m = static_cast<int>(std::min<std::int64_t>(n, len));
    // Adding and subtracting lets rounding errors build up in the running sum, so it is recomputed
    // from the stored times once per pass through the history. At that moment n is a multiple of
    // the length, so m equals it and each slot is current.
    if (n % len == 0) TargetLib::Sum_64f(m_procTimeHistory.GetPtr(0), m, &m_procTimeSum);

    // Smallest acquisition interval: FFTs that left the history go from the
    // front; FFTs whose interval is not below this one's can never be the
    // smallest again and go from the back.
    auto at = [&](int i) -> std::int64_t& {
        return m_acqMinQueue[static_cast<std::size_t>((m_acqMinHead + i) % len)];
    };
    // Valid only for FFTs still in the history; an older number would read the slot of a newer
    // FFT.
    auto intervalOf = [&](std::int64_t fft) { return m_acqIntervalHistory[static_cast<int>((fft - 1) % len)]; };
    // With a length of 4 and n = 9, numbers up to 5 are dropped and 6 to 8 may stay. FFT 5 shares
    // its slot with FFT 9, whose interval has already been written there.
    while (m_acqMinCount > 0 && at(0) <= n - len) {
        m_acqMinHead = (m_acqMinHead + 1) % len;
        --m_acqMinCount;
    }
    while (m_acqMinCount > 0 && intervalOf(at(m_acqMinCount - 1)) >= acqInterval) --m_acqMinCount;
    // The new FFT is always added, so the queue is never empty when its front is read below. FFT
    // numbers and their intervals both rise from front to back: intervals 5, 3, 4 for FFTs 1 to 3
    // leave FFTs 2 and 3 queued, with 3 as the smallest.
    at(m_acqMinCount++) = n;
    const double smallest = std::min(intervalOf(at(0)), NoAcqInterval);

    // Time needed for the whole history, shared among its m FFTs. For example, 400 us of
    // processing, 40 us of decay and a smallest interval 200 us above the allowance of about 366
    // us give 640 us, or 160 us per FFT when m is 4. An interval below the allowance adds nothing
    // and never shortens the result.
    const double d = (m_procTimeSum + m_lastDecayTime + std::max(0.0, smallest - AcqIntervalAllowance)) / m;
    m_dynamicFftInterval = std::max(d, m_fftInterval);
}

// ---- console dumps ------------------------------------------------------------------------------

void LumoProcessing::PrintBuf(const VecReal32& buf) const {
    for (int i = 0; i < buf.GetSize(); ++i) std::printf("\n%d %g", i, static_cast<double>(buf[i]));
}

void LumoProcessing::PrintSpectrumTraces() const {
    for (int t = 0; t < NumSpectrumTraces; ++t) {
        std::printf("\nTrace %d", t);
        PrintBuf(m_traces[static_cast<std::size_t>(t)]);
    }
}

// Prints the matrix twice: first the non-zero cells of each row as (column,value), then a coarse
// picture of the same cells. The requested size is clipped to the matrix, so an oversized request
// is harmless.
void LumoProcessing::PrintHistogram(const MatReal32& bitmap, int width, int height) const {
    width = std::min(width, bitmap.GetCols());
    height = std::min(height, bitmap.GetRows());
    for (int r = 0; r < height; ++r) {
        std::printf("\n%d\t", r);
        const float* row = bitmap[r];
        for (int c = 0; c < width; ++c)
            if (row[c] != 0.0f) std::printf(" (%d,%f)", c, static_cast<double>(row[c]));
    }
    // One character per group of columns, at most 128 groups a row.
    const int group = std::max(1, (width + 127) / 128);
    // A width of 801 gives groups of 7 columns and 115 characters a row. A dot means at least one
    // non-zero cell in the group, so isolated hits stay visible.
    for (int r = 0; r < height; ++r) {
        std::printf("\n%d\t", r);
        const float* row = bitmap[r];
        for (int c0 = 0; c0 < width; c0 += group) {
            // The last group may be narrower than the others and must stop at the clipped width.
            const int c1 = std::min(c0 + group, width);
            const bool any = std::any_of(row + c0, row + c1, [](float v) { return v != 0.0f; });
            std::putchar(any ? '.' : ' ');
        }
    }
}

void LumoProcessing::PrintSogramTraces() {
    VecInt16 data;
    double sf = 0.0;
    const int count = GetSogramHiResLineCount();
    for (int i = 0; i < count; ++i) {
        // Each call refills data and sf for line i; the stored integers become levels only after
        // multiplication by that line's sf.
        GetSogramHiResLine(data, i, sf, m_traceLength, 0);
        std::printf("\nTrace %d", i);
        for (int k = 0; k < data.GetSize(); ++k) std::printf("\n%d %g", k, data[k] * sf);
    }
}

void LumoProcessing::PrintSogramBitmap() {
    const int rows = m_setupSogramBitmapLines;
    const int width = m_setupSogramBitmapWidth;
    // Sized for the full configured bitmap, while only the rows reported in valid are printed.
    std::vector<unsigned char> bitmap(static_cast<std::size_t>(rows) * static_cast<std::size_t>(width));
    VecReal64 timestamps;
    VecInt16 triggers;
    int valid = 0;
    // On failure no rows are printed, only the closing line break.
    if (!GetSogramBitmap(bitmap.data(), valid, timestamps, triggers)) valid = 0;
    // About 89 groups a row; each prints its largest level in tenths of the
    // level range.
    const int group = std::max(1, width / 89);
    // Kept at 1 or more because it is a divisor, and fewer than 10 steps would make it 0. With 200
    // steps a tenth is 20, so a level of 130 prints as 6.
    const int tenth = std::max(1, m_sogramBitmapPixelSteps / 10);
    for (int r = 0; r < valid; ++r) {
        std::printf("\n%03d ", r);
        const unsigned char* row = bitmap.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(width);
        // For 801 columns the group is 9 wide, which gives exactly 89 groups.
        for (int c0 = 0; c0 < width; c0 += group) {
            const unsigned char top = *std::max_element(row + c0, row + std::min(c0 + group, width));
            std::printf("%d", top / tenth);
        }
    }
    std::printf("\n");
}

// ---- self tests --------------------------------------------------------------------------------

void LumoProcessing::GetData(VecReal32& out, int n, std::int64_t index) {
    // The first five blocks carry a tone at a quarter of the sampling rate, 28 MHz at 112 MS/s and
    // so inside the self-test span. Later blocks are noise alone, which lets the persistence
    // display decay.
    out.Resize(n);
    if (index < 5) {
        // sin(2 pi (k mod 4) / 4): 0, 1, 0, -1 repeated.
        float pattern[4];
        for (int k = 0; k < 4; ++k) pattern[k] = static_cast<float>(std::sin(2.0 * std::numbers::pi * k / 4.0));
        // The mask takes k modulo 4, so the four computed values repeat along the block.
        for (int k = 0; k < n; ++k) out[k] = pattern[k & 3];
    } else {
        out.SetZero();
    }
    unsigned int seed = static_cast<unsigned int>(index);
    // m_testNoise is scratch shared with GetDataSogram() and refilled on each call. The seed comes
    // from the block index, so consecutive blocks use different seeds.
    WaveformGenerator::RandUniform(m_testNoise, n, -SelfTestNoise, SelfTestNoise, seed);
    out += m_testNoise;
}

void LumoProcessing::GetDataSogram(VecReal32& out, int n, std::int64_t index) {
    if (index < 0) {
        out.Resize(n);
        out.SetZero();
    } else {
        // At 112 MS/s a period of 4 samples is 28 MHz and 5.6 samples is 20 MHz. Block 0 and each
        // 1000th block after it carry the lower tone, a brief event against a steady line.
        const double period = index % 1000 == 0 ? 5.6 : 4.0;
        MathUtils::Sin(out, n, 2.0 * std::numbers::pi / period, 0.0);
    }
    unsigned int seed = static_cast<unsigned int>(index);
    WaveformGenerator::RandUniform(m_testNoise, n, -SelfTestNoise, SelfTestNoise, seed);
    out += m_testNoise;
}

void LumoProcessing::ConfigureSelfTest(double fsamp, double fspan, double rbw, double fcenter, int bitmapWidth,
                                       int tracePtsPerPixel, bool enableSpectrogram) {
    SetParameters(fsamp, fspan, rbw, fcenter, bitmapWidth, tracePtsPerPixel, dBm, SelfTestTopDbm, SelfTestBottomDbm,
                  false, SelfTestPersistenceSec, false);
    SetSpectrumTraceType(0, Max);
    SetSpectrumTraceType(1, Min);
    SetSpectrumTraceType(2, Average);
    SetSignalPathGain(1.0);
    VecReal64 flatness;
    // A flatness of 1.0 at all points, with the unit gain above, keeps the test levels free of
    // corrections.
    flatness.Set(1.0, SelfTestFlatnessPoints);
    SetFlatnessCorrection(flatness);
    if (enableSpectrogram) {
        SetSogramParameters(0.001, 0.001, 9.9, -90.1);
        SetSogramTraceType(Max);
    }
    // Comes last, once the parameters, trace types and corrections have been set.
    Configure(true, enableSpectrogram);
}

void LumoProcessing::ReadFrameForSelfTest() {
    // The clock starts before the buffers are declared, so the time of a frame includes allocating
    // them as well as reading the bitmap and all traces.
    const std::uint64_t start = TimerCycles();
    VecReal32 bitmap;
    GetSpectrumBitmap(bitmap);
    VecReal32 trace;
    for (int t = 0; t < NumSpectrumTraces; ++t) GetSpectrumTrace(t, trace);
    m_procTime[ProcGetFrame].Add(MicrosecondsSince(start));
}

void LumoProcessing::RunSelfTestFrames(int frames) {
    // Uses the FFT count per frame of the current configuration, so ConfigureSelfTest() has to run
    // first. The product is formed in 64 bits.
    const std::int64_t ffts = frames * static_cast<std::int64_t>(m_fftPerFrame);
    for (std::int64_t k = 0; k < ffts; ++k) {
        GetData(m_testInput, m_numTdPts, k);
        Apply(m_testInput);
        // Checked after each block, so a frame is read as soon as it is ready and before further
        // input is applied.
        if (IsFrameAvailable()) ReadFrameForSelfTest();
    }
}

void LumoProcessing::TestProcessingTime(double fsamp, double fspan, double rbw, double fcenter, int bitmapWidth,
                                        int tracePtsPerPixel) {
    ConfigureSelfTest(fsamp, fspan, rbw, fcenter, bitmapWidth, tracePtsPerPixel, false);
    // The sizes printed below are read back from the engine after configuration, so they show what
    // the arguments led to.
    RunSelfTestFrames(3);
    std::printf("\nSampling Freq: %g, Span: %g, RBW: %g", fsamp, fspan, rbw);
    std::printf("\nFFT/frame: %d, FFT time: %g sec, Sample count: %d, Freq bins: %d", m_fftPerFrame, m_fftInterval,
                m_numTdPts, numFdPts);
    std::printf("\nBitmap size: %d,%d", m_setupBitmapWidth, m_setupBitmapHeight);
    std::printf("\nTrace length: %d", m_traceLength);
    PrintProcTime();
    std::printf("\n");
}

void LumoProcessing::TestProcessingTime() {
    for (const double rbw : {400e3, 0.3e6, 40e3, 4e3, 1e3})
        TestProcessingTime(SelfTestFsamp, SelfTestSpan, rbw, SelfTestCentre, SelfTestColumns, 1);
    for (const int pointsPerColumn : {1, 3, 5, 13})
        TestProcessingTime(SelfTestFsamp, SelfTestSpan, SelfTestRbw, SelfTestCentre, SelfTestColumns, pointsPerColumn);
}

void LumoProcessing::TestLumoBitmapProcessing() {
    ConfigureSelfTest(SelfTestFsamp, SelfTestSpan, SelfTestRbw, SelfTestCentre, SelfTestColumns, 1, false);
    RunSelfTestFrames(2);
    std::printf("\nSampling Freq: %g, Span: %g, RBW: %g", SelfTestFsamp, SelfTestSpan, SelfTestRbw);
    std::printf("\nFFT/frame: %d, # samples: %d, # freq bins: %d", m_fftPerFrame, m_numTdPts, numFdPts);
    std::printf("\nBitmap size: %d,%d", m_setupBitmapWidth, m_setupBitmapHeight);
    std::printf("\nTrace length: %d", m_traceLength);
    PrintProcTime();
}

void LumoProcessing::TestLumoSogramProcessing() {
    ConfigureSelfTest(SelfTestFsamp, SelfTestSpan, SelfTestRbw, SelfTestCentre, SelfTestColumns, 1, true);
    std::int64_t k = 0;
    // The block counter runs on across rounds, so the 1000-block pattern of GetDataSogram() does
    // not restart. Each round feeds m_fftPerHiResLine blocks and then dumps all lines available so
    // far.
    for (int round = 0; round < 20; ++round) {
        for (int j = 0; j < m_fftPerHiResLine; ++j) {
            GetDataSogram(m_testInput, m_numTdPts, k++);
            Apply(m_testInput);
        }
        PrintSogramTraces();
        PrintSogramBitmap();
    }
    PrintProcTime();
    PrintSogramBitmap();
}

void LumoProcessing::TestUnitConversionTiming() {
    constexpr int Length = 26700;
    std::printf("\nLength: %d", Length);
    VecReal32 watts;
    watts.Set(0.0011f, Length);
    VecReal32 out;
    std::uint64_t start = TimerCycles();
    UnitConversion::Watt2Volt(out, watts);
    // Converts in place, so the first figure covers both steps from watts to amps.
    UnitConversion::Volts2Amps(out, out);
    std::printf("\nWatt2Amps: %g us", static_cast<double>(MicrosecondsSince(start)));
    // Restarted after the previous printf, which keeps console output out of the next measurement.
    start = TimerCycles();
    UnitConversion::Watt2dBm(out, watts);
    std::printf("\nWatt2dBm:  %g us", static_cast<double>(MicrosecondsSince(start)));
    start = TimerCycles();
    UnitConversion::Watt2Volt(out, watts);
    std::printf("\nWatt2Volt: %g us", static_cast<double>(MicrosecondsSince(start)));
}

}  // namespace DSPL
