/*
 * Forwards managed calls to a native Lumo engine, which the object either creates and owns or
 * merely wraps. Settings go in through the Set methods and Configure, samples through Apply, and
 * results come back as a frame buffer or as single high-resolution spectrogram lines. Operations
 * that need the engine ask Engine() first and do nothing or return zeros when it gives null.
 * Arrays are copied through the member vectors m_samples, m_flatness and m_line, which are
 * overwritten by the next call of the same kind.
 */
#include "meascore/managed/LumoProcessingDSP.h"

#include "sigcore/dsp/WaveformGenerator.h"
#include "sigcore/managed/DSPLExceptionCatcher.h"
#include "sigcore/managed/Helper.h"
#include "sigcore/managed/RuntimeExceptions.h"

namespace Quvenne::RF::Talsen::MeasCore {

using VYX::DSPLWrapper::DSPLExceptionCatcher;
using VYX::DSPLWrapper::Helper;

namespace {

// Converts by number, with no range check, so both enumerations must keep the same values for the
// same trace types. Changing one means changing the other.
DSPL::LumoProcessing::TraceType NativeTraceType(TraceType t) {
    return static_cast<DSPL::LumoProcessing::TraceType>(static_cast<int>(t));
}

}  // namespace

// Members are initialised in the order of their declaration, so m_owned must stay declared before
// m_engine, which is read from it here.
LumoProcessingDSP::LumoProcessingDSP()
    : m_owned(DSPLExceptionCatcher::Translated([] { return std::make_unique<DSPL::LumoProcessing>(); })),
      m_engine(m_owned.get()) {}

// m_owned stays empty, so the caller must keep the engine alive for as long as this object uses
// it.
LumoProcessingDSP::LumoProcessingDSP(DSPL::LumoProcessing* engine) : m_engine(engine) {}

LumoProcessingDSP::~LumoProcessingDSP() { Dispose(); }

void LumoProcessingDSP::Dispose() {
    if (m_disposed) return;
    // Cleared before the owned engine is destroyed, so m_engine does not point to a deleted object
    // in between.
    m_engine = nullptr;
    m_owned.reset();  // a wrapped engine stays with its owner
    m_disposed = true;
}

// Switches to an engine owned elsewhere and destroys the one created here, if there is one.
// Passing the engine already in use must return early: if it is the owned one, the reset below
// would delete it while m_engine still points to it. A null engine is accepted and leaves the
// object without one.
void LumoProcessingDSP::SetLumoProcessing(DSPL::LumoProcessing* engine) {
    if (m_disposed || engine == m_engine) return;  // the engine in use keeps its owner
    m_engine = engine;
    m_owned.reset();
}

void LumoProcessingDSP::InitSogram(int maxSogramBitmapLines, int maxSogramHiResLines,
                                   double minSogramHiResLineTimeResolution, int sogramBitmapWidth,
                                   int sogramBitmapPixelSteps) {
    // Without an engine the values are dropped and not kept for later. After SetLumoProcessing
    // brings in another engine, callers must make the settings on it again; this holds for the
    // other setters too.
    if (DSPL::LumoProcessing* e = Engine())
        DSPLExceptionCatcher::Translated([&] {
            e->InitSogram(maxSogramBitmapLines, maxSogramHiResLines, minSogramHiResLineTimeResolution,
                          sogramBitmapWidth, sogramBitmapPixelSteps);
        });
}

void LumoProcessingDSP::SetParameters(double fsamp, double fspan, double rbw, double fcenter, int bitmapWidth,
                                      int tracePtsPerPixel, VerticalUnitType yUnit, double yTop, double yBottom,
                                      bool infinitePersistence, double decayTimeSec, bool showOnlyTrigFrame) {
    if (DSPL::LumoProcessing* e = Engine())
        DSPLExceptionCatcher::Translated([&] {
            // The vertical unit is converted by number like the trace types, so its two
            // enumerations must match as well.
            e->SetParameters(fsamp, fspan, rbw, fcenter, bitmapWidth, tracePtsPerPixel,
                             static_cast<DSPL::LumoProcessing::VerticalUnitType>(static_cast<int>(yUnit)), yTop,
                             yBottom, infinitePersistence, decayTimeSec, showOnlyTrigFrame);
        });
}

void LumoProcessingDSP::SetSpectrumTraceType(int index, TraceType traceType) {
    // index is passed on as it is; no range is checked at this level.
    if (DSPL::LumoProcessing* e = Engine())
        DSPLExceptionCatcher::Translated([&] { e->SetSpectrumTraceType(index, NativeTraceType(traceType)); });
}

void LumoProcessingDSP::SetSogramParameters(double timePerBitmapLine, double timeResolution, double maxPower,
                                            double minPower) {
    if (DSPL::LumoProcessing* e = Engine())
        DSPLExceptionCatcher::Translated(
            [&] { e->SetSogramParameters(timePerBitmapLine, timeResolution, maxPower, minPower); });
}

void LumoProcessingDSP::SetSogramTraceType(TraceType traceType) {
    if (DSPL::LumoProcessing* e = Engine())
        DSPLExceptionCatcher::Translated([&] { e->SetSogramTraceType(NativeTraceType(traceType)); });
}

void LumoProcessingDSP::SetSignalPathGain(double signalPathGain) {
    if (DSPL::LumoProcessing* e = Engine())
        DSPLExceptionCatcher::Translated([&] { e->SetSignalPathGain(signalPathGain); });
}

void LumoProcessingDSP::SetFlatnessCorrection(const DoubleArray* flatness) {
    DSPL::LumoProcessing* e = Engine();
    // Leaves before the copy, so without an engine flatness is not even looked at.
    if (!e) return;
    Helper::CopyDouble(flatness, m_flatness);
    DSPLExceptionCatcher::Translated([&] { e->SetFlatnessCorrection(m_flatness); });
}

void LumoProcessingDSP::Configure(bool enableSpectrum, bool enableSpectrogram) {
    if (DSPL::LumoProcessing* e = Engine())
        DSPLExceptionCatcher::Translated([&] { e->Configure(enableSpectrum, enableSpectrogram); });
}

void LumoProcessingDSP::GetSettings(int& numTdPts, int& fftPerFrame, float& decayFactor, double& actualRBW) {
    // The outputs get defined values first, because without an engine nothing else writes them.
    numTdPts = fftPerFrame = 0;
    decayFactor = 0.0f;
    actualRBW = 0.0;
    if (DSPL::LumoProcessing* e = Engine()) e->GetSettings(numTdPts, fftPerFrame, decayFactor, actualRBW);
}

void LumoProcessingDSP::GetSettings(int& numTdPts, int& numFdPts, int& fftPerFrame, double& fftTime,
                                    AcqIntervalTypes& intervalType, float& decayFactor, double& actualRBW,
                                    int& bitmapWidth, int& bitmapHeight, int& traceLength, bool& enableSpectrum,
                                    bool& enableSpectrogram) {
    // The native call needs a variable of its own enumeration type, which is converted by number
    // at the end. The start value means that a caller without an engine gets Contiguous.
    DSPL::LumoProcessing::AcqIntervalTypes type = DSPL::LumoProcessing::Contiguous;
    numTdPts = numFdPts = fftPerFrame = bitmapWidth = bitmapHeight = traceLength = 0;
    fftTime = actualRBW = 0.0;
    decayFactor = 0.0f;
    enableSpectrum = enableSpectrogram = false;
    if (DSPL::LumoProcessing* e = Engine())
        e->GetSettings(numTdPts, numFdPts, fftPerFrame, fftTime, type, decayFactor, actualRBW, bitmapWidth,
                       bitmapHeight, traceLength, enableSpectrum, enableSpectrogram);
    intervalType = static_cast<AcqIntervalTypes>(static_cast<int>(type));
}

void LumoProcessingDSP::FindRBWRange(double fsamp, double fspan, double& minRBW, double& maxRBW) {
    // Without an engine both limits stay 0, which a caller can tell from a usable range by a
    // maxRBW of 0.
    minRBW = maxRBW = 0.0;
    if (DSPL::LumoProcessing* e = Engine()) e->FindRBWRange(fsamp, fspan, minRBW, maxRBW);
}

void LumoProcessingDSP::ResetLumo() {
    if (DSPL::LumoProcessing* e = Engine()) e->ResetLumo();
}

void LumoProcessingDSP::Apply(const FloatArray* samples, double timeStamp, bool triggered, double acqInterval,
                              unsigned int status) {
    DSPL::LumoProcessing* e = Engine();
    if (!e) return;
    // The managed samples are converted into m_samples before the engine sees them, so the
    // caller's array is not handed to native code.
    Helper::CopyFloat(samples, m_samples);
    DSPLExceptionCatcher::Translated([&] { e->Apply(m_samples, timeStamp, triggered, acqInterval, status); });
}

bool LumoProcessingDSP::IsFrameAvailable() {
    const DSPL::LumoProcessing* e = Engine();
    return e && e->IsFrameAvailable();
}

bool LumoProcessingDSP::IsFrameBufferAvailable() {
    const DSPL::LumoProcessing* e = Engine();
    return e && e->IsFrameBufferAvailable();
}

// The buffer still belongs to the engine, so callers must not delete it. LumoFrameBuffer calls
// this again at each read and compares the pointer with the one it took, so it must keep returning
// the same address while the engine's buffer is unchanged.
DSPL::LumoFrameBuffer* LumoProcessingDSP::GetFrameBuffer() {
    DSPL::LumoProcessing* e = Engine();
    return e ? e->GetFrameBuffer() : nullptr;
}

// To be called after the wanted values have been read through LumoFrameBuffer; the arrays filled
// there are copies and remain usable.
void LumoProcessingDSP::FinishFrameBuffer() {
    if (DSPL::LumoProcessing* e = Engine()) e->FinishFrameBuffer();
}

int LumoProcessingDSP::GetSogramHiResLineCount() {
    const DSPL::LumoProcessing* e = Engine();
    return e ? e->GetSogramHiResLineCount() : 0;
}

int LumoProcessingDSP::GetSogramHiResLineCountWithLatestFrame() {
    const DSPL::LumoProcessing* e = Engine();
    return e ? e->GetSogramHiResLineCountWithLatestFrame() : 0;
}

bool LumoProcessingDSP::GetSogramHiResLineTriggered(int lineIndex) {
    const DSPL::LumoProcessing* e = Engine();
    // False means either a line without a trigger or no engine.
    return e && e->GetSogramHiResLineTriggered(lineIndex);
}

double LumoProcessingDSP::GetSogramHiResLineTimestamp(int lineIndex) {
    const DSPL::LumoProcessing* e = Engine();
    return e ? e->GetSogramHiResLineTimestamp(lineIndex) : 0.0;
}

// Without an engine both data and sf keep what the caller put in, unlike GetSettings, which zeroes
// its outputs. If the native call throws, data is also untouched, because the line arrives in
// m_line first.
void LumoProcessingDSP::GetSogramHiResLine(ShortArray* data, int lineIndex, double& sf, int tracePoints,
                                           int firstValidPoint) {
    DSPL::LumoProcessing* e = Engine();
    if (!e) return;
    DSPLExceptionCatcher::Translated(
        [&] { e->GetSogramHiResLine(m_line, lineIndex, sf, tracePoints, firstValidPoint); });
    Helper::CopyShort(m_line, data);
}

// Uses no engine and no member, so it also works after Dispose. An n of 0 passes the check and
// goes to the generator. seed is handed on by reference, so the caller should keep the same
// variable across successive calls.
void LumoProcessingDSP::GenerateRandUniform(FloatArray* out, int n, float low, float high, unsigned int& seed) {
    if (n < 0)
        throw System::ArgumentOutOfRangeException("LumoProcessingDSP.GenerateRandUniform - n must not be negative");
    DSPL::VecReal32 values;
    DSPLExceptionCatcher::Translated([&] { DSPL::WaveformGenerator::RandUniform(values, n, low, high, seed); });
    Helper::CopyFloat(values, out);
}

void LumoProcessingDSP::WaitForDataReady(bool& ready) { ready = true; }

}  // namespace Quvenne::RF::Talsen::MeasCore
