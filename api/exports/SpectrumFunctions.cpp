// The SPECTRUM_ functions of the C interface: the spectrum measurement's
// switch, settings, trace table and limits, which read and write the
// measurement manager's SpectrumMeas, and the trace acquisition, wait and
// read-out.  Each checks the connection first.
#include <cstddef>

#include "api/exports/ConnectedExport.h"
#include "api/exports/VYX_API.h"
#include "api/manager/MeasurementManager.h"
#include "api/manager/SpectrumMeas.h"
#include "api/manager/cDataManager.h"

using VYX_API::cDataManager;
using VYX_API::ConnectedStatus;
using VYX_API::SpectrumMeas;

// The records are handed over unchanged: the C structs have the measurement's layout.
static_assert(sizeof(::SpectrumSettings) == 96);
// SPECTRUM_SetSettings and SPECTRUM_GetSettings cast the client's pointer to the measurement's
// type. Equal sizes alone would not reveal a shifted member, so a few offsets along the record are
// compared too. A member added to one struct has to be added to the other at the same place.
static_assert(sizeof(::SpectrumSettings) == sizeof(SpectrumMeas::Settings));
static_assert(offsetof(::SpectrumSettings, vbw) == offsetof(SpectrumMeas::Settings, vbw));
static_assert(offsetof(::SpectrumSettings, verticalUnit) == offsetof(SpectrumMeas::Settings, verticalUnit));
static_assert(offsetof(::SpectrumSettings, actualStartFreq) == offsetof(SpectrumMeas::Settings, actualStartFreq));
static_assert(offsetof(::SpectrumSettings, actualNumIQSamples) == offsetof(SpectrumMeas::Settings, actualNumIQSamples));
// Limits and trace info are copied member by member further down, so these checks keep the two
// declarations in step rather than support a cast.
static_assert(sizeof(::SpectrumLimits) == sizeof(SpectrumMeas::Limits));
static_assert(offsetof(::SpectrumLimits, maxTraceLength) == offsetof(SpectrumMeas::Limits, maxTraceLength));
static_assert(sizeof(::SpectrumTraceInfo) == sizeof(SpectrumMeas::TraceInfo));
static_assert(offsetof(::SpectrumTraceInfo, acqDataStatus) == offsetof(SpectrumMeas::TraceInfo, acqDataStatus));
static_assert(SPECTRUM_TRACES == SpectrumMeas::kTraces);

namespace {

// body(spectrum measurement) after the connection check.
template <class Body>
ReturnStatus WithSpectrum(const char* name, Body&& body) {
  // The measurement belongs to the manager, so it is looked up only once the connection check has
  // supplied one.
  return ConnectedStatus(name, [&](cDataManager& m) { return body(m.Measurement().Spectrum()); });
}

// Shared body of the two public waits. The flag is required because both outcomes report through
// it. With the measurement switched off the call returns at once with false and kNotEnabled,
// instead of waiting for a trace.
ReturnStatus SpectrumWait(const char* name, int timeoutMs, bool* ready) {
  return ConnectedStatus(name, [&](cDataManager& m) -> ReturnStatus {
    if (ready == nullptr) return VYX_API::errorParameter;
    if (!m.Measurement().Spectrum().IsEnabled()) {
      *ready = false;
      return SpectrumMeas::kNotEnabled;
    }
    // The wait belongs to the measurement manager, not to SpectrumMeas, which is why this helper
    // does not go through WithSpectrum.
    return m.Measurement().WaitForTraceReady(timeoutMs, ready);
  });
}

}  // namespace

extern "C" {

ReturnStatus SPECTRUM_SetEnable(bool enable) {
  return WithSpectrum("SPECTRUM_SetEnable", [&](SpectrumMeas& s) {
    s.SetEnable(enable);
    return VYX_API::noError;
  });
}

ReturnStatus SPECTRUM_GetEnable(bool* enable) {
  return WithSpectrum("SPECTRUM_GetEnable", [&](SpectrumMeas& s) { return VYX_API::WriteResult(enable, s.IsEnabled()); });
}

ReturnStatus SPECTRUM_SetDefault(void) {
  return WithSpectrum("SPECTRUM_SetDefault", [&](SpectrumMeas& s) {
    s.SetDefaults();
    return VYX_API::noError;
  });
}

ReturnStatus SPECTRUM_SetSettings(const SpectrumSettings* settings) {
  return WithSpectrum("SPECTRUM_SetSettings", [&](SpectrumMeas& s) -> ReturnStatus {
    if (settings == nullptr) return VYX_API::errorParameter;
    // SetSettings works on a local copy, so a change it makes to its argument cannot reach the
    // client's const record.
    SpectrumMeas::Settings copy = *reinterpret_cast<const SpectrumMeas::Settings*>(settings);
    return s.SetSettings(copy);
  });
}

ReturnStatus SPECTRUM_GetSettings(SpectrumSettings* settings) {
  return WithSpectrum("SPECTRUM_GetSettings", [&](SpectrumMeas& s) {
    // The measurement gets the client's own record through the cast, without a copy in between.
    return s.GetSettings(reinterpret_cast<SpectrumMeas::Settings*>(settings));
  });
}

// Trace number and detector are passed on as given; the client receives the status SpectrumMeas
// returns for them.
ReturnStatus SPECTRUM_SetTraceType(int trace, bool enable, int detector) {
  return WithSpectrum("SPECTRUM_SetTraceType", [&](SpectrumMeas& s) { return s.SetTraceType(trace, enable, detector); });
}

ReturnStatus SPECTRUM_GetTraceType(int trace, bool* enable, int* detector) {
  return WithSpectrum("SPECTRUM_GetTraceType", [&](SpectrumMeas& s) { return s.GetTraceType(trace, enable, detector); });
}

ReturnStatus SPECTRUM_GetLimits(SpectrumLimits* limits) {
  return WithSpectrum("SPECTRUM_GetLimits", [&](SpectrumMeas& s) -> ReturnStatus {
    if (limits == nullptr) return VYX_API::errorParameter;
    // The limits are taken once and then listed by position. The list must follow the member order
    // of the public struct, since two swapped neighbours of the same type would still compile.
    const SpectrumMeas::Limits l = s.GetLimits();
    *limits = SpectrumLimits{l.maxSpan, l.minSpan, l.maxRBW, l.minRBW, l.maxVBW, l.minVBW, l.maxTraceLength,
                             l.minTraceLength};
    return VYX_API::noError;
  });
}

// This and SPECTRUM_WaitForDataReady are the same wait; they differ only in the name handed to the
// connection check.
ReturnStatus SPECTRUM_WaitForTraceReady(int timeoutMs, bool* ready) {
  return SpectrumWait("SPECTRUM_WaitForTraceReady", timeoutMs, ready);
}

ReturnStatus SPECTRUM_WaitForDataReady(int timeoutMs, bool* ready) {
  return SpectrumWait("SPECTRUM_WaitForDataReady", timeoutMs, ready);
}

// The acquisition is run by the measurement manager. A client calls this first, then one of the
// waits, and reads the result with SPECTRUM_GetTrace and SPECTRUM_GetTraceInfo once the flag is
// true.
ReturnStatus SPECTRUM_AcquireTrace(void) {
  return ConnectedStatus("SPECTRUM_AcquireTrace", [](cDataManager& m) { return m.Measurement().Run(); });
}

ReturnStatus SPECTRUM_GetTrace(int trace, int maxPoints, float* data, int* points) {
  return WithSpectrum("SPECTRUM_GetTrace",
                      [&](SpectrumMeas& s) { return s.GetTrace(trace, maxPoints, data, points); });
}

ReturnStatus SPECTRUM_GetTraceInfo(SpectrumTraceInfo* info) {
  return WithSpectrum("SPECTRUM_GetTraceInfo", [&](SpectrumMeas& s) -> ReturnStatus {
    if (info == nullptr) return VYX_API::errorParameter;
    // Both members come from one returned record, so the time stamp and the status belong
    // together.
    const SpectrumMeas::TraceInfo t = s.GetTraceInfo();
    info->timestamp = t.timestamp;
    info->acqDataStatus = t.acqDataStatus;
    return VYX_API::noError;
  });
}

}  // extern "C"
