// The TRIG_ functions of the C interface (trigger mode, source, transition,
// IF-power level, position, forced and timed triggers) with their older
// unprefixed names.  Each checks the connection first, then makes one call
// into the device manager and returns its status unchanged.
#include <cmath>

#include "api/exports/ConnectedExport.h"
#include "api/exports/VYX_API.h"
#include "api/manager/cDataManager.h"
#include "api/usb/UsbLog.h"

using VYX_API::cDataManager;
using VYX_API::ConnectedStatus;

namespace {

// A stored trigger setting through out, with its log line (302 for a null out).
template <class T>
ReturnStatus ReportValue(T* out, T value, const char* line) {
  // The caller has already read the setting by now, so a null out costs the client only the
  // answer; nothing is written or logged.
  if (out == nullptr) return VYX_API::errorParameter;
  *out = value;
  // line is the format string, so its conversion must suit T: %d with int, %1.2f with double.
  VYX_USB_LOG(VYX_API::LOG_TRACE, line, value);
  return VYX_API::noError;
}

// Both exported names of the setting come through this one body, so the prefixed and the old name
// give ConnectedStatus the same operation name and cannot drift apart.
ReturnStatus SetModeBody(int mode) {
  return ConnectedStatus("TRIG_SetTriggerMode", [&](cDataManager& m) { return m.SetTriggerMode(mode); });
}

ReturnStatus GetModeBody(int* mode) {
  return ConnectedStatus("TRIG_GetTriggerMode", [&](cDataManager& m) {
    // The explicit <int> fixes T, so the getter's result is converted to int before it meets the
    // int* and the %d.
    return ReportValue<int>(mode, m.GetTriggerMode(), "-cDataManager::GetTriggerMode()=%d");
  });
}

ReturnStatus SetSourceBody(int source) {
  return ConnectedStatus("TRIG_SetTriggerSource", [&](cDataManager& m) { return m.SetTriggerSource(source); });
}

ReturnStatus GetSourceBody(int* source) {
  return ConnectedStatus("TRIG_GetTriggerSource", [&](cDataManager& m) {
    return ReportValue<int>(source, m.GetTriggerSource(), "-cDataManager::GetTriggerSource()=%d");
  });
}

// The number is passed on without a range test; which transitions are accepted is the manager's
// decision, reported in its status.
ReturnStatus SetTransitionBody(int transition) {
  return ConnectedStatus("TRIG_SetTriggerTransition",
                         [&](cDataManager& m) { return m.SetTriggerTransition(transition); });
}

ReturnStatus GetTransitionBody(int* transition) {
  return ConnectedStatus("TRIG_GetTriggerTransition", [&](cDataManager& m) {
    return ReportValue<int>(transition, m.GetTriggerTransition(), "-cDataManager::GetTriggerTransition()=%d");
  });
}

ReturnStatus SetPositionBody(double percent) {
  // The NaN test sits inside the connection check, so with no connection even a NaN gets the
  // connection status, not errorParameter.
  return ConnectedStatus("TRIG_SetTriggerPositionPercent", [&](cDataManager& m) {
    // A NaN passes no limit and is refused; the manager ignores any other position outside 0 .. 100 %.
    if (std::isnan(percent)) return VYX_API::errorParameter;
    return m.SetTriggerPositionPercent(percent);
  });
}

}  // namespace

extern "C" {

ReturnStatus TRIG_SetTriggerMode(int mode) { return SetModeBody(mode); }
ReturnStatus SetTriggerMode(int mode) { return SetModeBody(mode); }
ReturnStatus TRIG_GetTriggerMode(int* mode) { return GetModeBody(mode); }
ReturnStatus GetTriggerMode(int* mode) { return GetModeBody(mode); }
ReturnStatus TRIG_SetTriggerSource(int source) { return SetSourceBody(source); }
ReturnStatus SetTriggerSource(int source) { return SetSourceBody(source); }
ReturnStatus TRIG_GetTriggerSource(int* source) { return GetSourceBody(source); }
ReturnStatus GetTriggerSource(int* source) { return GetSourceBody(source); }
ReturnStatus TRIG_SetTriggerTransition(int transition) { return SetTransitionBody(transition); }
ReturnStatus SetTriggerTransition(int transition) { return SetTransitionBody(transition); }
ReturnStatus TRIG_GetTriggerTransition(int* transition) { return GetTransitionBody(transition); }
ReturnStatus GetTriggerTransition(int* transition) { return GetTransitionBody(transition); }

ReturnStatus TRIG_SetIFPowerTriggerLevel(double dBm) {
  return ConnectedStatus("TRIG_SetIFPowerTriggerLevel", [&](cDataManager& m) {
    // Logged before the test, so a refused level still reaches the log call.
    VYX_USB_LOG(VYX_API::LOG_TRACE, "-cDataManager::SetIFPowerTriggerLevel(%1.2f)", dBm);
    // Stored as given: only a number is.
    if (!std::isfinite(dBm)) return VYX_API::errorParameter;
    // Reached only by a finite level: NaN and both infinities have been turned away by now. The
    // export reports success itself and takes no status from this call.
    m.SetIFPowerTriggerLevel(dBm);
    return VYX_API::noError;
  });
}
ReturnStatus SetIFPowerTriggerLevel(double dBm) { return TRIG_SetIFPowerTriggerLevel(dBm); }
ReturnStatus TRIG_GetIFPowerTriggerLevel(double* dBm) {
  return ConnectedStatus("TRIG_GetIFPowerTriggerLevel", [&](cDataManager& m) {
    // Rounding affects the log only: a level of -30.456 is formatted as -30.46 but reaches *dBm in
    // full.
    return ReportValue<double>(dBm, m.GetIFPowerTriggerLevel(), "-cDataManager::GetIFPowerTriggerLevel()=%1.2f");
  });
}
ReturnStatus GetIFPowerTriggerLevel(double* dBm) { return TRIG_GetIFPowerTriggerLevel(dBm); }

ReturnStatus TRIG_SetTriggerPositionPercent(double percent) { return SetPositionBody(percent); }
ReturnStatus SetTriggerPositionPercent(double percent) { return SetPositionBody(percent); }
ReturnStatus TRIG_GetTriggerPositionPercent(double* percent) {
  return ConnectedStatus("TRIG_GetTriggerPositionPercent", [&](cDataManager& m) {
    return ReportValue<double>(percent, m.GetTriggerPositionPercent(),
                               "-cDataManager::GetTriggerPositionPercent()=%1.2f percent");
  });
}
ReturnStatus GetTriggerPositionPercent(double* percent) { return TRIG_GetTriggerPositionPercent(percent); }

ReturnStatus TRIG_ForceTrigger(void) {
  return ConnectedStatus("TRIG_ForceTrigger", [](cDataManager& m) {
    // No status is taken from this call, so the noError below means that the trigger was
    // requested, not that one has occurred.
    m.ForceTrigger();
    return VYX_API::noError;
  });
}
ReturnStatus ForceTrigger(void) { return TRIG_ForceTrigger(); }

// The start time is split into seconds and nanoseconds; all three values go on as given, with no
// test here that startNanoseconds stays below one second.
ReturnStatus TRIG_SetTriggerTime(int64_t startSeconds, uint64_t startNanoseconds, uint64_t repeat) {
  return ConnectedStatus("TRIG_SetTriggerTime", [&](cDataManager& m) {
    return m.SetTriggerTime(startSeconds, startNanoseconds, repeat);
  });
}

ReturnStatus TRIG_GetTriggerTime(int64_t* startSeconds, uint64_t* startNanoseconds, uint64_t* repeat) {
  // The three pointers go to the manager as they are; ReportValue is not involved, so no null test
  // or log line is added here.
  return ConnectedStatus("TRIG_GetTriggerTime", [&](cDataManager& m) {
    return m.GetTriggerTime(startSeconds, startNanoseconds, repeat);
  });
}

ReturnStatus TRIG_SetTriggerEachStitch(void) {
  // The manager is left unnamed because no call is made on it: when connected, the function
  // returns noError and changes no trigger setting.
  return ConnectedStatus("TRIG_SetTriggerEachStitch", [](cDataManager&) { return VYX_API::noError; });
}

}  // extern "C"
