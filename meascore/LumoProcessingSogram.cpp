// LumoProcessing: the spectrogram.  Per FFT the power spectrum, reduced to
// the trace length, joins the open hi-res line; a line completes when it
// spans the time resolution (or when the time stamps go back) and enters the
// hi-res ring.  Each completed hi-res line, reduced to the bitmap width,
// joins the open bitmap line; a bitmap line completes after
// hiResLinesPerBitmapLine hi-res lines and enters the bitmap ring as pixel
// levels.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "meascore/LumoProcessing.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/infra/VecUtils.h"
#include "sigcore/math/MathUtils.h"
#include "sigcore/math/UnitConversion.h"

namespace DSPL {

namespace {

// Records the file and line of the check that failed. Code after a check relies on Refuse not
// returning: ProcessSogramTrace, for instance, dereferences reduced straight after one.
#define LUMO_INVALID(what) Refuse((what), __FILE__, __LINE__)

// Counts of the hi-res line read-out per dB.
constexpr float HiResCountsPerDb = 163.835f;
// 32767 counts / 163.835 = 200 dB, so a 16-bit count spans about -200 to +200 dB. A reading of
// -100 dBm becomes -16383.5, is cut to -16383 and reads back as -99.997 dBm.
constexpr double HiResDbPerCount = 1.0 / 163.835;

// The largest pixel level a byte row can hold: 255 marks rows without data.
constexpr int MaxPixelSteps = 255;

bool IsSogramType(LumoProcessing::TraceType type) {
    return type == LumoProcessing::Average || type == LumoProcessing::Max || type == LumoProcessing::Min;
}

// x > lower, else lower (NaN gives lower).
double AtLeast(double x, double lower) { return x > lower ? x : lower; }

}  // namespace

// ---- limits and parameters -----------------------------------------------------------------

void LumoProcessing::InitSogram(int maxSogramBitmapLines, int maxSogramHiResLines,
                                double minSogramHiResLineTimeResolution, int sogramBitmapWidth,
                                int sogramBitmapPixelSteps) {
    // All checks come before the first assignment, so a refused call leaves the previous limits in
    // force. The negated comparison on the time resolution also refuses NaN.
    if (maxSogramBitmapLines < 1) LUMO_INVALID("invalid number of spectrogram bitmap lines");
    if (maxSogramHiResLines < 1) LUMO_INVALID("invalid number of spectrogram trace lines");
    if (!(minSogramHiResLineTimeResolution > 0.0)) LUMO_INVALID("invalid spectrogram time trace time resolution");
    if (sogramBitmapWidth < 1) LUMO_INVALID("invalid spectrogram bitamp width");
    // Pixels are bytes and 255 marks rows without data, so at most 255
    // levels (0 .. 254) fit.
    if (sogramBitmapPixelSteps < 1 || sogramBitmapPixelSteps > MaxPixelSteps)
        LUMO_INVALID("invalid number of steps in spectrogram bitmap pixel");
    // The new ring first: a refused allocation leaves the old one in force.
    std::vector<VecReal32> ring;
    try {
        ring.resize(static_cast<std::size_t>(maxSogramHiResLines));
    } catch (const std::bad_alloc&) {
        DSPL_THROW(DSPL_ERR_MEMORY_ALLOCATION);
    }
    // After the swap the local vector owns the old lines and frees them on return.
    m_hiResLineRing.swap(ring);
    m_maxSogramBitmapLines = maxSogramBitmapLines;
    m_maxSogramHiResLines = maxSogramHiResLines;
    m_minSogramHiResLineTimeResolution = minSogramHiResLineTimeResolution;
    m_sogramBitmapWidth = sogramBitmapWidth;
    m_sogramBitmapPixelSteps = sogramBitmapPixelSteps;
    // The lines of the old ring are gone; the slot tables and the bitmap
    // ring keep their old sizes until the next Configure, and a running
    // spectrogram processes nothing until then.
    ResetSogramTraces();
    ResetSogramBitmap();
    if (m_enableSpectrogram) m_configured = false;
}

// Stores the values unchecked; CalcSogramPlan judges the times. The power limits are read at each
// pixel conversion, so new limits affect the open line and later ones, while rows already in the
// bitmap ring keep their levels.
void LumoProcessing::SetSogramParameters(double timePerBitmapLine, double timeResolution, double maxPower,
                                         double minPower) {
    m_timePerBitmapLine = timePerBitmapLine;
    m_timeResolution = timeResolution;
    m_maxPower = maxPower;
    m_minPower = minPower;
}

void LumoProcessing::SetSogramTraceType(TraceType traceType) {
    if (!IsSogramType(traceType)) LUMO_INVALID("invalid trace type");
    m_sogramTraceType = traceType;
}

// The time resolution in force: a request below the minimum, or NaN, gives the minimum. InitSogram
// admits only a positive minimum, so the result can serve as a divisor.
double LumoProcessing::GetSogramTimeResolutionClipped() const {
    return AtLeast(m_timeResolution, m_minSogramHiResLineTimeResolution);
}

// ---- set-up ---------------------------------------------------------------------------------

void LumoProcessing::CalcSogramPlan(Plan& plan) const {
    // Each pixel reduces a whole number of trace points; a trace narrower
    // than the bitmap would leave pixels without points.
    if (plan.traceLength < m_sogramBitmapWidth) LUMO_INVALID("spectrogram bitmap width exceeds the trace length");
    const double r = GetSogramTimeResolutionClipped();
    // FFTs per second; the product is formed in 64 bits so that it cannot overflow an int.
    const double rate = static_cast<double>(static_cast<long long>(m_framesPerSec) * plan.fftPerFrame);
    // Rounded up so that the planned line spans at least r: 1000 FFTs per second and r = 0.0105 s
    // give 10.5, hence 11 FFTs and a line time of 0.011 s.
    const double fftPerHiResLine = MathUtils::Ceil(rate * r);
    // Also rounded up: 0.1 s per bitmap line at r = 0.03 s gives 3.33, hence 4 hi-res lines. A
    // bitmap line time shorter than r still gives one line, since the quotient is above zero.
    const double linesPerBitmapLine =
        MathUtils::Ceil(AtLeast(m_timePerBitmapLine, m_minSogramHiResLineTimeResolution) / r);
    constexpr double IntMax = std::numeric_limits<int>::max();
    // The limits are tested in double before the casts, because converting a value beyond the int
    // range is undefined. Written as negations, the tests refuse NaN too.
    if (!(fftPerHiResLine <= IntMax)) LUMO_INVALID("invalid spectrogram time resolution");
    // The product is tested as well as the factor, since fftPerBitmapLine below is multiplied in
    // int.
    if (!(linesPerBitmapLine <= IntMax) || !(linesPerBitmapLine * fftPerHiResLine <= IntMax))
        LUMO_INVALID("invalid spectrogram bitmap line time");
    plan.fftPerHiResLine = static_cast<int>(fftPerHiResLine);
    plan.hiResLineTime = plan.fftPerHiResLine / rate;
    // Integer division, at least 1 thanks to the width check above. 1001 points on 500 pixels give
    // 2 points per pixel, with one point left over.
    plan.tracePointsPerPixelColumn = plan.traceLength / m_sogramBitmapWidth;
    plan.hiResLinesPerBitmapLine = static_cast<int>(linesPerBitmapLine);
    plan.fftPerBitmapLine = plan.hiResLinesPerBitmapLine * plan.fftPerHiResLine;
    plan.bitmapLineTime = plan.hiResLinesPerBitmapLine * r;
}

// The slot tables run parallel to m_hiResLineRing, one entry per slot, and shrink to nothing while
// the spectrogram is off. The accumulator and its read-out copy hold one reduced trace each.
void LumoProcessing::InitSogramTraces() {
    const int slots = m_enableSpectrogram ? SogramHiResRingLength() : 0;
    m_hiResTimeStamps.Resize(slots);
    m_hiResTriggers.Resize(slots);
    m_hiResAcc.Resize(m_traceLength);
    m_hiResReadWork.Resize(m_traceLength);
}

// The m_setup copies freeze the bitmap geometry. InitSogram may change the limits later, and loops
// over rows and columns must still match the buffers sized here.
void LumoProcessing::InitSogramBitmap() {
    m_setupSogramBitmapLines = m_maxSogramBitmapLines;
    m_setupSogramBitmapWidth = m_sogramBitmapWidth;
    m_sogramBitmap.Resize(m_setupSogramBitmapLines, m_setupSogramBitmapWidth);
    m_bitmapTimeStamps.Resize(m_setupSogramBitmapLines);
    m_bitmapTriggers.Resize(m_setupSogramBitmapLines);
    m_bitmapAcc.Resize(m_setupSogramBitmapWidth);
    m_sogramLineWork.Resize(m_setupSogramBitmapWidth);
    m_sogramPixelWork.Resize(m_setupSogramBitmapWidth);
    // Sized for a whole trace, not for a bitmap row, because GetSogramHiResLine also uses it for
    // up to m_traceLength points.
    m_sogramDecimWork.Resize(m_traceLength);
}

// Only the counters go back. The stored lines stay in memory but can no longer be reached, because
// the kept count is zero.
void LumoProcessing::ResetSogramTraces() {
    m_fftInHiResLine = 0;
    m_hiResWritePos = 0;
    m_hiResKept = 0;
}

void LumoProcessing::ResetSogramBitmap() {
    m_hiResLinesInBitmapLine = 0;
    m_bitmapWriteRow = 0;
    m_bitmapKept = 0;
}

// The width and the number of lines are the limits last given to InitSogram, not the m_setup
// copies, so they can differ from the bitmap in use until the next set-up.
void LumoProcessing::GetSogramSettings(int& sogramBitmapWidth, int& maxSogramBitmapLines, int& fftPerHiResLine,
                                       int& hiResLinesPerBitmapLine, int& tracePointsPerPixelColumn,
                                       double& hiResLineTime, double& bitmapLineTime) const {
    sogramBitmapWidth = m_sogramBitmapWidth;
    maxSogramBitmapLines = m_maxSogramBitmapLines;
    fftPerHiResLine = m_fftPerHiResLine;
    hiResLinesPerBitmapLine = m_hiResLinesPerBitmapLine;
    tracePointsPerPixelColumn = m_tracePointsPerPixelColumn;
    hiResLineTime = m_hiResLineTime;
    bitmapLineTime = m_bitmapLineTime;
}

// ---- processing --------------------------------------------------------------------------------

void LumoProcessing::CombineSogramLine(VecReal32& acc, const VecReal32& reduced, int n) const {
    // The type test comes first, so an unsuitable type is refused before CombineTrace can touch
    // acc.
    if (!IsSogramType(m_sogramTraceType) || !CombineTrace(acc, reduced, m_sogramTraceType, n))
        LUMO_INVALID("invalid trace type");
}

// Takes one FFT: reduces it, starts or extends the open line, and on completion moves that line
// into the ring. ProcessSogramBitmap has to follow, before the next FFT opens another line.
void LumoProcessing::ProcessSogramTrace(const VecReal32& power) {
    const VecReal32* reduced = DecimSpectrum(power, m_sogramTraceType, m_decimation, m_sogramDecimWork);
    if (!reduced || !IsSogramType(m_sogramTraceType)) LUMO_INVALID("invalid trace type");
    if (IsPartialHiResLine()) {
        CombineSogramLine(m_hiResAcc, *reduced, m_traceLength);
        m_hiResOpenTrigger = m_hiResOpenTrigger || m_curTriggered;
    } else {
        // The first FFT overwrites the accumulator, so nothing has to be cleared between lines.
        VecUtils::Copy(m_hiResAcc, *reduced, 0, m_traceLength);
        m_hiResOpenStart = m_curTimeStamp;
        m_hiResOpenTrigger = m_curTriggered;
    }
    // Runs on across hi-res lines; ProcessSogramBitmap clears it when a bitmap line completes.
    ++m_fftInBitmapLine;
    ++m_fftInHiResLine;

    // Complete when the caller's clock went back, or when the line spans the
    // time resolution.
    const bool wentBack = m_hiResLineRef > m_curTimeStamp;
    // The reference is the end of the FFT that closed the previous line, and the FFT's own span is
    // added to reach its end. With a resolution of 0.025 s, a span of 0.01 s and stamps 0, 0.01
    // and 0.02 s after the reference, the sums are 0.01, 0.02 and 0.03, so the third FFT completes
    // the line.
    if (!wentBack && (m_curTimeStamp - m_hiResLineRef) / m_timeStampTicksPerSecond + m_fftTimeSpan <
                         GetSogramTimeResolutionClipped())
        return;
    // For Average the accumulator holds a sum. It is divided by the FFTs that really joined,
    // because time closes the line and the count can differ from m_fftPerHiResLine.
    if (m_sogramTraceType == Average)
        TargetLib::DivC_32f_I(static_cast<float>(m_fftInHiResLine), m_hiResAcc.GetPtr(0), m_traceLength);
    const int slot = m_hiResWritePos;
    m_hiResLineRing[static_cast<std::size_t>(slot)] = m_hiResAcc;
    // The middle between the first and the last FFT stamp of the line: 100 and 140 give 120.
    m_hiResTimeStamps[slot] = (m_hiResOpenStart + m_curTimeStamp) / 2.0;
    m_hiResTriggers[slot] = m_hiResOpenTrigger ? 1 : 0;
    // Zero marks the line as closed; ProcessSogramBitmap tests for this, and the next FFT then
    // starts a new line.
    m_fftInHiResLine = 0;
    const int n = SogramHiResRingLength();
    // Once the ring is full the kept count stays at n, and the write position is also the oldest
    // slot, the next to be overwritten.
    m_hiResKept = std::min(m_hiResKept + 1, n);
    m_hiResWritePos = slot + 1 == n ? 0 : slot + 1;
    m_hiResLineRef = m_curTimeStamp + m_fftTimeSpan * m_timeStampTicksPerSecond;
}

// Call it once after each ProcessSogramTrace: a second call with no line open would add the same
// hi-res line again.
void LumoProcessing::ProcessSogramBitmap() {
    // Acts right after a hi-res line completed.
    if (IsPartialHiResLine()) return;
    // The time is recorded only by calls that complete a bitmap line; earlier returns leave the
    // statistics alone.
    const std::uint64_t start = TimerCycles();
    const int slot = GetSogramLatestCompletedHiResLineIndex();
    const VecReal32& line = m_hiResLineRing[static_cast<std::size_t>(slot)];
    // The work vector can be reused here because the hi-res line already lies in the ring.
    const VecReal32* reduced = DecimSpectrum(line, m_sogramTraceType, m_tracePointsPerPixelColumn, m_sogramDecimWork);
    if (!reduced || !IsSogramType(m_sogramTraceType)) LUMO_INVALID("invalid trace type");
    // A trace that is not a multiple of the width reduces to more points
    // than a row holds: the row takes the first width of them.
    const int width = m_setupSogramBitmapWidth;
    const bool triggered = m_hiResTriggers[slot] != 0;
    if (IsPartialBitmapLine()) {
        CombineSogramLine(m_bitmapAcc, *reduced, width);
        m_bitmapOpenTrigger = m_bitmapOpenTrigger || triggered;
    } else {
        VecUtils::Copy(m_bitmapAcc, *reduced, 0, width);
        m_bitmapOpenStart = m_hiResTimeStamps[slot];
        m_bitmapOpenTrigger = triggered;
    }
    if (++m_hiResLinesInBitmapLine < m_hiResLinesPerBitmapLine) return;

    VecUtils::Copy(m_sogramLineWork, m_bitmapAcc, 0, width);
    // The hi-res lines are already means, so each one weighs the same whatever its number of FFTs:
    // means of 2 and 4 give 3.
    if (m_sogramTraceType == Average)
        TargetLib::DivC_32f_I(static_cast<float>(m_hiResLinesPerBitmapLine), m_sogramLineWork.GetPtr(0), width);
    ConvertSogramBitmapLinePowerToPixel(m_sogramPixelWork, m_sogramLineWork);
    const int row = m_bitmapWriteRow;
    m_sogramBitmap.Import(row, m_sogramPixelWork);
    m_bitmapTimeStamps[row] = (m_hiResTimeStamps[slot] + m_bitmapOpenStart) / 2.0;
    m_bitmapTriggers[row] = m_bitmapOpenTrigger ? 1 : 0;
    // Both counters restart together, so the next hi-res line overwrites m_bitmapAcc instead of
    // joining it.
    m_hiResLinesInBitmapLine = 0;
    m_fftInBitmapLine = 0;
    const int rows = m_setupSogramBitmapLines;
    m_bitmapKept = std::min(m_bitmapKept + 1, rows);
    m_bitmapWriteRow = row + 1 == rows ? 0 : row + 1;
    m_procTime[ProcOgram1].Add(MicrosecondsSince(start));
}

// The limits must be in the unit that ConvertPowerToUnit yields. With limits -100 and 0 and 12
// steps, top is 11 and step 10: -100 gives -0.5 and level 0, -94 gives 0.1 and level 1, 0 gives
// 9.5 and level 10, and 10 gives 10.5 and level 11.
void LumoProcessing::ConvertSogramBitmapLinePowerToPixel(VecReal32& pixels, const VecReal32& power) const {
    if (!ConvertPowerToUnit(pixels, power)) LUMO_INVALID("invalid unit type");
    // Levels 0 .. top; level k covers the half step on either side of
    // minPower + k step, so minPower gives 0 and maxPower top - 1.
    const int top = m_sogramBitmapPixelSteps - 1;
    const double step = (m_maxPower - m_minPower) / (top - 1);
    const int n = pixels.GetSize();
    float* p = pixels.GetPtr(0);
    TargetLib::AddC_32f_I(-static_cast<float>(step / 2.0 + m_minPower), p, n);
    TargetLib::MulC_32f_I(static_cast<float>(1.0 / step), p, n);
    MathUtils::Ceil(pixels);
    // NaN (a level step of 0 or infinity) counts as the lowest level.
    const float topLevel = static_cast<float>(top);
    // Clamping also keeps the later cast to a byte in range; the negated test catches NaN along
    // with zero and negative values.
    for (int i = 0; i < n; ++i) {
        if (!(p[i] > 0.0f)) {
            p[i] = 0.0f;
        } else if (p[i] > topLevel) {
            p[i] = topLevel;
        }
    }
}

// Expects levels already clamped by ConvertSogramBitmapLinePowerToPixel. The highest is the step
// count minus 1, at most 254, so no data pixel takes the value 255.
void LumoProcessing::PixelsToBytes(unsigned char* dst, const float* pixels, int n) {
    for (int i = 0; i < n; ++i) dst[i] = static_cast<unsigned char>(pixels[i]);
}

// ---- indices ------------------------------------------------------------------------------------

int LumoProcessing::GetSogramFirstHiResLineIndex() const {
    // The oldest kept slot. In a ring of 4 with write position 1 and 4 lines kept, 1 - 4 = -3
    // wraps to slot 1.
    const int first = m_hiResWritePos - m_hiResKept;
    return first < 0 ? first + SogramHiResRingLength() : first;
}

int LumoProcessing::GetSogramHiResArrayIndex(int lineIndex) const {
    const int slot = GetSogramFirstHiResLineIndex() + lineIndex;
    const int n = SogramHiResRingLength();
    return slot >= n ? slot - n : slot;
}

// Meaningful only once a line has completed; with an empty ring it gives the last slot, which
// holds no line yet.
int LumoProcessing::GetSogramLatestCompletedHiResLineIndex() const {
    const int slot = m_hiResWritePos - 1;
    return slot < 0 ? slot + SogramHiResRingLength() : slot;
}

bool LumoProcessing::IsValidHiResLineIndex(int lineIndex) const {
    return lineIndex >= 0 && lineIndex < GetSogramHiResLineCount();
}

// The open line comes after all kept lines, so it always has the highest index.
bool LumoProcessing::IsIndex2HiResPartialLine(int lineIndex) const {
    return IsPartialHiResLine() && lineIndex == GetSogramHiResLineCount() - 1;
}

double LumoProcessing::CalcHiResLineTimeStamp() const { return (m_hiResOpenStart + m_curTimeStamp) / 2.0; }

double LumoProcessing::CalcBitmapLineTimeStamp() const {
    // An open bitmap line holds at least one completed hi-res line, so the latest slot belongs to
    // it.
    return (m_hiResTimeStamps[GetSogramLatestCompletedHiResLineIndex()] + m_bitmapOpenStart) / 2.0;
}

// ---- read-out -----------------------------------------------------------------------------------

int LumoProcessing::GetSogramHiResLineCount() const {
    if (!IsValidSpectrogramOutput()) return 0;
    // Can reach the ring length plus one, since the open line lives in the accumulator and takes
    // no slot.
    return m_hiResKept + (IsPartialHiResLine() ? 1 : 0);
}

int LumoProcessing::GetSogramHiResLineCountWithLatestFrame() const {
    const int n = SogramHiResRingLength();
    const int first = GetSogramFirstHiResLineIndex();
    // 64-bit: the released write position is the caller's to keep.
    long long d = static_cast<long long>(m_releasedHiResLineWriteIndex) - first;
    // Equal positions mean a full ring, not an empty one. With n = 4 and first = 1, a released
    // position of 3 gives 2 lines and a position of 1 gives 4. For a truly empty ring the final
    // minimum brings the count down to 0.
    if (d < 1) d += n;
    const long long lines = d + (m_releasedHasPartialHiResLine ? 1 : 0);
    if (lines < 0) return 0;
    return static_cast<int>(std::min<long long>(lines, GetSogramHiResLineCount()));
}

bool LumoProcessing::GetSogramHiResLineTriggered(int lineIndex) const {
    if (!IsValidHiResLineIndex(lineIndex)) return false;
    if (IsIndex2HiResPartialLine(lineIndex)) return m_hiResOpenTrigger;
    return m_hiResTriggers[GetSogramHiResArrayIndex(lineIndex)] != 0;
}

double LumoProcessing::GetSogramHiResLineTimestamp(int lineIndex) const {
    if (!IsValidHiResLineIndex(lineIndex)) return 0.0;
    if (IsIndex2HiResPartialLine(lineIndex)) return CalcHiResLineTimeStamp();
    return m_hiResTimeStamps[GetSogramHiResArrayIndex(lineIndex)];
}

// Point 0 of data is trace point firstValidPoint. A value in dBm is count times sf, and sf is
// written only when a line is really delivered.
void LumoProcessing::GetSogramHiResLine(VecInt16& data, int lineIndex, double& sf, int tracePoints,
                                        int firstValidPoint) {
    // The range must lie inside the trace (formed in 64 bits: both come from
    // the client).
    if (tracePoints < 0 || firstValidPoint < 0 ||
        static_cast<long long>(firstValidPoint) + tracePoints > m_traceLength) {
        data.Resize(0);
        return;
    }
    // An unknown line yields zeros in the requested length, while a bad range above yields an
    // empty vector.
    if (!IsValidHiResLineIndex(lineIndex)) {
        data.Set(0, tracePoints);
        data.Resize(tracePoints);
        return;
    }
    // Valid for the open line too: its index leads to the write position, which lies inside the
    // ring, and the pointer is then replaced.
    const VecReal32* line = &m_hiResLineRing[static_cast<std::size_t>(GetSogramHiResArrayIndex(lineIndex))];
    if (IsIndex2HiResPartialLine(lineIndex)) {
        line = &m_hiResAcc;
        if (m_sogramTraceType == Average) {
            // The mean is formed on a copy, because m_hiResAcc must remain a plain sum for the
            // FFTs still to join.
            VecUtils::Copy(m_hiResReadWork, m_hiResAcc, 0, m_traceLength);
            TargetLib::DivC_32f_I(static_cast<float>(m_fftInHiResLine), m_hiResReadWork.GetPtr(0), m_traceLength);
            line = &m_hiResReadWork;
        }
    }
    // Borrows the work vector of the processing steps, so read-out and processing must not run at
    // the same time.
    VecReal32& dbm = m_sogramDecimWork;
    VecUtils::Copy(dbm, *line, firstValidPoint, tracePoints);
    UnitConversion::Watt2dBm(dbm, dbm);
    TargetLib::MulC_32f_I(HiResCountsPerDb, dbm.GetPtr(0), tracePoints);
    data.Resize(tracePoints);
    // Truncated toward zero and saturated to -32768 .. 32767.
    TargetLib::Convert_32f16s(dbm.GetPtr(0), data.GetPtr(0), tracePoints);
    sf = HiResDbPerCount;
}

// The caller's buffer must hold rows times width bytes. Row 0 is the newest line, the open one if
// there is one, and rows without data follow at the end.
bool LumoProcessing::GetSogramBitmap(unsigned char* bitmap, int& numValidLines, VecReal64& timestamps,
                                     VecInt16& triggers) {
    if (!IsValidSpectrogramOutput() || !bitmap) return false;
    const int rows = m_setupSogramBitmapLines;
    const int width = m_setupSogramBitmapWidth;
    timestamps.Resize(rows);
    triggers.Resize(rows);
    const bool open = IsPartialBitmapLine();
    // With a full ring the open line displaces the oldest one: 3 rows, 3 kept and one open give
    // the open line and the 2 newest completed ones.
    const int valid = std::min(m_bitmapKept + (open ? 1 : 0), rows);
    int row = 0;
    if (open) {
        // Works on a copy, as the open line goes on accumulating. An average is divided by the
        // lines joined so far, not by the planned number.
        VecUtils::Copy(m_sogramLineWork, m_bitmapAcc, 0, width);
        if (m_sogramTraceType == Average)
            TargetLib::DivC_32f_I(static_cast<float>(m_hiResLinesInBitmapLine), m_sogramLineWork.GetPtr(0), width);
        ConvertSogramBitmapLinePowerToPixel(m_sogramPixelWork, m_sogramLineWork);
        PixelsToBytes(bitmap, m_sogramPixelWork.GetPtr(0), width);
        timestamps[0] = CalcBitmapLineTimeStamp();
        triggers[0] = m_bitmapOpenTrigger ? 1 : 0;
        row = 1;
    }
    // The completed lines, newest first.
    int src = m_bitmapWriteRow;
    for (; row < valid; ++row) {
        // Steps back before reading, because the write row lies one past the newest line: with 3
        // rows and write row 0 the order is 2, 1, 0.
        src = src == 0 ? rows - 1 : src - 1;
        PixelsToBytes(bitmap + static_cast<std::ptrdiff_t>(row) * width, m_sogramBitmap[src], width);
        timestamps[row] = m_bitmapTimeStamps[src];
        triggers[row] = m_bitmapTriggers[src];
    }
    const std::ptrdiff_t filled = static_cast<std::ptrdiff_t>(valid) * width;
    TargetLib::Set_8u(InvalidSogramBitmapLineValue, bitmap + filled, (rows - valid) * width);
    for (; row < rows; ++row) {
        timestamps[row] = 0.0;
        triggers[row] = 0;
    }
    numValidLines = valid;
    return true;
}

int LumoProcessing::GetSogramNumFFtInLatestBitmapLine() const {
    // Includes the FFTs of the open hi-res line, which have not reached the bitmap accumulator
    // yet.
    return IsValidSpectrogramOutput() ? m_fftInBitmapLine : 0;
}

int LumoProcessing::GetSogramNumFFtInLatestHiResLine() const {
    if (!IsValidSpectrogramOutput()) return 0;
    // Between lines the planned count is returned, since the actual one was cleared when the line
    // completed.
    return IsPartialHiResLine() ? m_fftInHiResLine : m_fftPerHiResLine;
}

}  // namespace DSPL
