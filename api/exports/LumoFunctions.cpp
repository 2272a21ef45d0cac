// The LUMO_ functions of the C interface with their older names: the Lumo
// switch and configuration, the engine's parameters, settings and counters,
// the spectrogram's hi-res lines, and the frame buffer with its wait.  Each
// checks the connection first.  Every call that configures or reads the
// engine holds the manager's Lumo lock for its whole run, the lock the Lumo
// consumer's worker holds around each Apply; the availability test and the
// wait do not (the frame buffer's hand-off needs no lock).  A set-up the
// engine refuses is answered with 302.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <mutex>

#include "api/exports/ConnectedExport.h"
#include "api/exports/VYX_API.h"
#include "api/manager/LumoFrameRecord.h"
#include "api/manager/cDataManager.h"
#include "api/usb/UsbLog.h"
#include "meascore/LumoProcessing.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/VecInt16.h"

using VYX_API::cDataManager;
using VYX_API::ConnectedStatus;

// The frame record is handed over unchanged: the C struct has the manager's layout.
static_assert(sizeof(::LumoFrameBuffer) == sizeof(VYX_API::LumoFrameRecord));
static_assert(offsetof(::LumoFrameBuffer, fftCount) == offsetof(VYX_API::LumoFrameRecord, fftCount));
static_assert(offsetof(::LumoFrameBuffer, minSignalDurationOutOfRange) ==
              offsetof(VYX_API::LumoFrameRecord, minSignalDurationOutOfRange));
static_assert(offsetof(::LumoFrameBuffer, spectrumTraces) == offsetof(VYX_API::LumoFrameRecord, spectrumTraces));
static_assert(offsetof(::LumoFrameBuffer, sogramBitmapWidth) ==
              offsetof(VYX_API::LumoFrameRecord, sogramBitmapWidth));
static_assert(offsetof(::LumoFrameBuffer, sogramBitmapContainTriggerArray) ==
              offsetof(VYX_API::LumoFrameRecord, sogramBitmapContainTriggerArray));

namespace {

using DSPL::LumoProcessing;

// The engine's sample rate: the ADC's.
constexpr double kEngineSampleRate = 112e6;
// The largest RBW the display offers.
constexpr double kMaxRBW = 5e6;

// body(engine) under the Lumo lock after the connection check; an argument
// the engine refuses gives 302.
template <class Body>
ReturnStatus WithEngine(const char* name, Body&& body) {
  return ConnectedStatus(name, [&](cDataManager& m) -> ReturnStatus {
    std::lock_guard<std::mutex> lock(m.LumoLock());
    try {
      return body(m.Lumo());
    } catch (const DSPL::DSPLException& e) {
      VYX_USB_LOG(VYX_API::LOG_ERROR, "ERROR: %s: %s", name, e.GetMessage());
      return VYX_API::errorParameter;
    }
  });
}

ReturnStatus SetEnableBody(bool enable) {
  return ConnectedStatus("LUMO_SetEnable", [&](cDataManager& m) { return m.SetLUMOEnabled(enable); });
}

ReturnStatus GetEnableBody(bool* enabled) {
  return ConnectedStatus("GetLUMOEnabled", [&](cDataManager& m) { return m.GetLUMOEnabled(enabled); });
}

ReturnStatus RBWRangeBody(double span, double* minRBW, double* maxRBW) {
  return WithEngine("LUMO_FindRBWRange", [&](LumoProcessing& lumo) -> ReturnStatus {
    // The range follows the span: of a span that is no number there is none.
    if (minRBW == nullptr || maxRBW == nullptr || !std::isfinite(span)) return VYX_API::errorParameter;
    double low = 0.0, high = 0.0;
    lumo.FindRBWRange(kEngineSampleRate, span, low, high);
    *minRBW = low;
    *maxRBW = std::min(high, kMaxRBW);
    return VYX_API::noError;
  });
}

ReturnStatus ResetBody() {
  return WithEngine("LUMO_Reset", [](LumoProcessing& lumo) {
    lumo.ResetLumo();
    return VYX_API::noError;
  });
}

ReturnStatus LumoWait(int timeoutMs, bool* ready) {
  if (ready != nullptr) *ready = false;
  return ConnectedStatus("LUMO_WaitForDataReady",
                         [&](cDataManager& m) { return m.WaitForLUMODataReady(timeoutMs, ready); });
}

}  // namespace

extern "C" {

ReturnStatus LUMO_SetEnable(bool enable) { return SetEnableBody(enable); }
ReturnStatus SetLUMOEnabled(bool enable) { return SetEnableBody(enable); }
ReturnStatus LUMO_GetEnable(bool* enabled) { return GetEnableBody(enabled); }
ReturnStatus GetLUMOEnabled(bool* enabled) { return GetEnableBody(enabled); }

ReturnStatus LUMO_Configure(bool enableSpectrum, bool enableSpectrogram) {
  return ConnectedStatus("LUMO_Configure",
                         [&](cDataManager& m) { return m.LumoConfigure(enableSpectrum, enableSpectrogram); });
}

ReturnStatus LUMO_SetParameters(double fspan, double rbw, int bitmapWidth, int tracePtsPerPixel, int yUnit,
                                double yTop, double yBottom, bool infinitePersistence, double persistenceTimeSec,
                                bool showOnlyTrigFrame) {
  return WithEngine("LUMO_SetParameters", [&](LumoProcessing& lumo) -> ReturnStatus {
    // The engine stores the vertical range and the persistence time as given
    // (and compares the rest in ways a NaN passes): only numbers are taken.
    if (!std::isfinite(fspan) || !std::isfinite(rbw) || !std::isfinite(yTop) || !std::isfinite(yBottom) ||
        !std::isfinite(persistenceTimeSec)) {
      return VYX_API::errorParameter;
    }
    lumo.SetParameters(kEngineSampleRate, fspan, rbw, bitmapWidth, tracePtsPerPixel,
                       static_cast<LumoProcessing::VerticalUnitType>(yUnit), yTop, yBottom, infinitePersistence,
                       persistenceTimeSec, showOnlyTrigFrame);
    return VYX_API::noError;
  });
}

ReturnStatus LUMO_SetSpectrumTraceType(int traceIndex, int traceType) {
  return WithEngine("LUMO_SetSpectrumTraceType", [&](LumoProcessing& lumo) {
    lumo.SetSpectrumTraceType(traceIndex, static_cast<LumoProcessing::TraceType>(traceType));
    return VYX_API::noError;
  });
}

ReturnStatus LUMO_GetSettings(LumoSettings* settings) {
  return WithEngine("LUMO_GetSettings", [&](LumoProcessing& lumo) -> ReturnStatus {
    if (settings == nullptr) return VYX_API::errorParameter;
    int numTdPts = 0, numFdPts = 0, fftPerFrame = 0;
    double fftTime = 0.0;
    LumoProcessing::AcqIntervalTypes intervalType = LumoProcessing::Contiguous;
    lumo.GetSettings(numTdPts, numFdPts, fftPerFrame, fftTime, intervalType, settings->decayFactor,
                     settings->actualRBW, settings->bitmapWidth, settings->bitmapHeight, settings->traceLength,
                     settings->enableSpectrum, settings->enableSpectrogram);
    return VYX_API::noError;
  });
}

ReturnStatus LUMO_FindRBWRange(double span, double* minRBW, double* maxRBW) {
  return RBWRangeBody(span, minRBW, maxRBW);
}
ReturnStatus LUMO_GetRBWRange(double span, double* minRBW, double* maxRBW) {
  return RBWRangeBody(span, minRBW, maxRBW);
}

ReturnStatus LUMO_GetFrameInfo(int64_t* frameCount, int64_t* fftCount) {
  return WithEngine("LUMO_GetFrameInfo", [&](LumoProcessing& lumo) -> ReturnStatus {
    if (frameCount == nullptr || fftCount == nullptr) return VYX_API::errorParameter;
    std::int64_t frames = 0, ffts = 0;
    lumo.GetFrameInfo(frames, ffts);
    *frameCount = frames;
    *fftCount = ffts;
    return VYX_API::noError;
  });
}

ReturnStatus LUMO_Reset(void) { return ResetBody(); }
ReturnStatus LUMO_ResetLumo(void) { return ResetBody(); }

ReturnStatus LUMO_SetSogramParameters(double timePerBitmapLine, double timeResolution, double maxPower,
                                      double minPower) {
  return WithEngine("LUMO_SetSogramParameters", [&](LumoProcessing& lumo) -> ReturnStatus {
    // The engine takes these unchecked; a line time that is not a number or
    // an empty power range would make every pixel level undefined.
    if (!std::isfinite(timePerBitmapLine) || !std::isfinite(timeResolution) || !std::isfinite(maxPower) ||
        !std::isfinite(minPower) || !(maxPower > minPower)) {
      return VYX_API::errorParameter;
    }
    lumo.SetSogramParameters(timePerBitmapLine, timeResolution, maxPower, minPower);
    return VYX_API::noError;
  });
}

ReturnStatus LUMO_SetSogramTraceType(int traceType) {
  return WithEngine("LUMO_SetSogramTraceType", [&](LumoProcessing& lumo) {
    lumo.SetSogramTraceType(static_cast<LumoProcessing::TraceType>(traceType));
    return VYX_API::noError;
  });
}

ReturnStatus LUMO_GetSogramSettings(LumoSogramSettings* settings) {
  return WithEngine("LUMO_GetSogramSettings", [&](LumoProcessing& lumo) -> ReturnStatus {
    if (settings == nullptr) return VYX_API::errorParameter;
    int fftPerHiResLine = 0, hiResLinesPerBitmapLine = 0, tracePointsPerPixelColumn = 0;
    lumo.GetSogramSettings(settings->bitmapWidth, settings->bitmapHeight, fftPerHiResLine, hiResLinesPerBitmapLine,
                           tracePointsPerPixelColumn, settings->hiResLineTime, settings->bitmapLineTime);
    return VYX_API::noError;
  });
}

ReturnStatus LUMO_GetSogramHiResLineCountLatest(int* count) {
  return WithEngine("LUMO_GetSogramHiResLineCountLatest", [&](LumoProcessing& lumo) {
    return VYX_API::WriteResult(count, lumo.GetSogramHiResLineCountWithLatestFrame());
  });
}

ReturnStatus LUMO_GetSogramHiResLineTriggered(bool* triggered, int lineIndex) {
  return WithEngine("LUMO_GetSogramHiResLineTriggered", [&](LumoProcessing& lumo) {
    return VYX_API::WriteResult(triggered, lumo.GetSogramHiResLineTriggered(lineIndex));
  });
}

ReturnStatus LUMO_GetSogramHiResLineTimestamp(double* timestamp, int lineIndex) {
  return WithEngine("LUMO_GetSogramHiResLineTimestamp", [&](LumoProcessing& lumo) {
    return VYX_API::WriteResult(timestamp, lumo.GetSogramHiResLineTimestamp(lineIndex));
  });
}

ReturnStatus LUMO_GetSogramHiResLine(int16_t* data, int* dataSize, int lineIndex, double* scaleFactor,
                                     int tracePoints, int firstValidPoint) {
  if (dataSize != nullptr) *dataSize = 0;
  return WithEngine("LUMO_GetSogramHiResLine", [&](LumoProcessing& lumo) -> ReturnStatus {
    if (data == nullptr || dataSize == nullptr || scaleFactor == nullptr) return VYX_API::errorParameter;
    // The client's values are checked here: the engine answers a line it
    // does not keep with zeros and a range outside the trace with nothing.
    if (tracePoints < 1 || firstValidPoint < 0 || lineIndex < 0 || lineIndex >= lumo.GetSogramHiResLineCount()) {
      return VYX_API::errorParameter;
    }
    DSPL::VecInt16 line;
    double sf = 0.0;
    lumo.GetSogramHiResLine(line, lineIndex, sf, tracePoints, firstValidPoint);
    const int n = line.GetSize();
    if (n < 1 || n > tracePoints) return VYX_API::errorParameter;
    std::copy(line.GetPtr(0), line.GetPtr(0) + n, data);
    *dataSize = n;
    *scaleFactor = sf;
    return VYX_API::noError;
  });
}

ReturnStatus LUMO_GetFrameBuffer(LumoFrameBuffer* frameBuffer) {
  return ConnectedStatus("LUMO_GetFrameBuffer", [&](cDataManager& m) {
    return m.GetFrameBuffer(reinterpret_cast<VYX_API::LumoFrameRecord*>(frameBuffer));
  });
}

ReturnStatus LUMO_FinishFrameBuffer(void) {
  return WithEngine("LUMO_FinishFrameBuffer", [](LumoProcessing& lumo) {
    lumo.FinishFrameBuffer();
    return VYX_API::noError;
  });
}

ReturnStatus LUMO_IsFrameBufferAvailable(bool* available) {
  return ConnectedStatus("LUMO_IsFrameBufferAvailable",
                         [&](cDataManager& m) { return m.IsLumoFrameBufferAvailable(available); });
}

ReturnStatus LUMO_WaitForDataReady(int timeoutMs, bool* ready) { return LumoWait(timeoutMs, ready); }
ReturnStatus WaitForLUMODataReady(int timeoutMs, bool* ready) { return LumoWait(timeoutMs, ready); }

}  // extern "C"
