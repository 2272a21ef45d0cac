// The TRKGEN_ family and the older tracking-generator names: each forwards to
// the device manager's tracking-generator operation after the connection
// check, except the VNA path selection and the VNA mode, which need no
// connection check and do nothing on an instrument without a generator.
#include "api/exports/ConnectedExport.h"
#include "api/exports/VYX_API.h"
#include "api/hardware/RFControlBase.h"
#include "devices/common/cHW.h"

using VYX_API::cDataManager;
using VYX_API::ConnectedStatus;

namespace {

// The manager's hardware model when it has a tracking generator, else null.
VYX_API::cHW* TrkGenInstalledHW() {
  // The callers run without the connection check, so a missing manager is an ordinary case here
  // and yields null instead of a dereference.
  cDataManager* manager = cDataManager::Current();
  VYX_API::cHW* hw = manager != nullptr ? manager->GetHW() : nullptr;
  // GetTgInstalled is asked only once hw is known to be non-null; a model without a generator
  // gives the same null as no manager.
  return hw != nullptr && hw->GetTgInstalled() ? hw : nullptr;
}

}  // namespace

extern "C" {

// An instrument without a generator, or a manager without a hardware model, answers false rather
// than an error, so a client can tell it from a missing connection by the status.
ReturnStatus TRKGEN_GetHwInstalled(bool* installed) {
  return ConnectedStatus("TRKGEN_GetHwInstalled", [&](cDataManager& m) {
    VYX_API::cHW* hw = m.GetHW();
    return VYX_API::WriteResult(installed, hw != nullptr && hw->GetTgInstalled());
  });
}
ReturnStatus GetTgInstalled(bool* installed) { return TRKGEN_GetHwInstalled(installed); }

ReturnStatus TRKGEN_SetEnable(bool enable) {
  return ConnectedStatus("TRKGEN_SetEnable", [&](cDataManager& m) { return m.SetTgEnable(enable); });
}
ReturnStatus SetTgEnable(bool enable) { return TRKGEN_SetEnable(enable); }

// The pointer goes to the manager unexamined; the output-level and bridge getters below test
// theirs here first.
ReturnStatus TRKGEN_GetEnable(bool* enable) {
  return ConnectedStatus("TRKGEN_GetEnable", [&](cDataManager& m) { return m.GetTgEnable(enable); });
}
ReturnStatus GetTgEnable(bool* enable) { return TRKGEN_GetEnable(enable); }

ReturnStatus TRKGEN_SetOutputLevel(double dBm) {
  return ConnectedStatus("TRKGEN_SetOutputLevel", [&](cDataManager& m) { return m.SetTgOutputLevel(dBm); });
}
ReturnStatus SetTgOutputLevel(double dBm) { return TRKGEN_SetOutputLevel(dBm); }

ReturnStatus TRKGEN_GetOutputLevel(double* dBm) {
  return ConnectedStatus("TRKGEN_GetOutputLevel", [&](cDataManager& m) {
    // Refused before the manager is called but after the connection check, so with no connection
    // and a null pointer the client sees the connection status.
    if (dBm == nullptr) return VYX_API::errorParameter;
    return m.GetTgOutputLevel(dBm);
  });
}
ReturnStatus GetTgOutputLevel(double* dBm) { return TRKGEN_GetOutputLevel(dBm); }

ReturnStatus SetTgOutputLevelInternal(double dBm) {
  return ConnectedStatus("SetTgOutputLevelInternal", [&](cDataManager& m) { return m.SetTgOutputLevelInternal(dBm); });
}

ReturnStatus TRKGEN_SetBridgeSelect(int path) {
  return ConnectedStatus("TRKGEN_SetBridgeSelect", [&](cDataManager& m) { return m.SetTgBridgeSelect(path); });
}
ReturnStatus SetTgBridgeSelect(int path) { return TRKGEN_SetBridgeSelect(path); }

ReturnStatus TRKGEN_GetBridgeSelect(int* path) {
  return ConnectedStatus("TRKGEN_GetBridgeSelect", [&](cDataManager& m) {
    if (path == nullptr) return VYX_API::errorParameter;
    return m.GetTgBridgeSelect(path);
  });
}
ReturnStatus GetTgBridgeSelect(int* path) { return TRKGEN_GetBridgeSelect(path); }

ReturnStatus SetTgBridgeEnable(bool enable) {
  return ConnectedStatus("SetTgBridgeEnable", [&](cDataManager& m) { return m.SetTgBridgeEnable(enable); });
}

ReturnStatus GetTgBridgeEnable(bool* enable) {
  return ConnectedStatus("GetTgBridgeEnable", [&](cDataManager& m) {
    if (enable == nullptr) return VYX_API::errorParameter;
    return m.GetTgBridgeEnable(enable);
  });
}

ReturnStatus SetTgAttenuator(double dB) {
  return ConnectedStatus("SetTgAttenuator", [&](cDataManager& m) { return m.SetTgAttenuator(dB); });
}

ReturnStatus GetTgAttenuator(double* dB) {
  return ConnectedStatus("GetTgAttenuator", [&](cDataManager& m) {
    if (dB == nullptr) return VYX_API::errorParameter;
    return m.GetTgAttenuator(dB);
  });
}

ReturnStatus SetTgFreq(double hertz) {
  return ConnectedStatus("SetTgFreq", [&](cDataManager& m) { return m.SetTgFreq(hertz); });
}

ReturnStatus GetTgFreq(double* hertz) {
  return ConnectedStatus("GetTgFreq", [&](cDataManager& m) {
    if (hertz == nullptr) return VYX_API::errorParameter;
    return m.GetTgFreq(hertz);
  });
}

// locked becomes false when there is no RF control as well as when TGLocked() says so; the &&
// keeps the call from being made on a null pointer.
ReturnStatus GetTgLoLocked(bool* locked) {
  return ConnectedStatus("GetTgLoLocked", [&](cDataManager& m) {
    VYX_API::RFControlBase* rf = m.GetRFControl();
    return VYX_API::WriteResult(locked, rf != nullptr && rf->TGLocked());
  });
}

ReturnStatus SetTgEnableChangeCallback(TRKGEN_EnableChangeCallback callback) {
  return ConnectedStatus("SetTgEnableChangeCallback",
                         [&](cDataManager& m) { return m.SetTgEnableChangeCallback(callback); });
}

// TgSweepRun takes no arguments, so the range, points and dwell have to be given here before it is
// called. None of the four values is checked here.
ReturnStatus SetTgSweepParams(double start, double stop, int points, int dwellMs) {
  return ConnectedStatus("SetTgSweepParams",
                         [&](cDataManager& m) { return m.SetTgSweepParams(start, stop, points, dwellMs); });
}

ReturnStatus TgSweepRun(void) {
  return ConnectedStatus("TgSweepRun", [&](cDataManager& m) { return m.TgSweepRun(); });
}

ReturnStatus TgSweepStop(void) {
  return ConnectedStatus("TgSweepStop", [&](cDataManager& m) { return m.TgSweepStop(); });
}

// Returns noError whether or not the switch was made, so a client that must know asks
// TRKGEN_GetHwInstalled first.
ReturnStatus SetTGVNASelect(bool enable) {
  return VYX_API::GuardedStatus("SetTGVNASelect", [&]() -> ReturnStatus {
    VYX_API::cHW* hw = TrkGenInstalledHW();
    VYX_API::RFControlBase* rf = hw != nullptr ? hw->GetRFControl() : nullptr;
    if (rf != nullptr) rf->SetTGVNASelect(enable);
    return VYX_API::noError;
  });
}

// The state comes back both through enable, which may be null, and as the return value: 1 for
// selected, 0 for not. A return of 1 is therefore an answer, not an error code. Without a
// generator or RF control, noError is returned and *enable keeps its old value.
ReturnStatus GetTGVNASelect(bool* enable) {
  return VYX_API::GuardedStatus("GetTGVNASelect", [&]() -> ReturnStatus {
    VYX_API::cHW* hw = TrkGenInstalledHW();
    VYX_API::RFControlBase* rf = hw != nullptr ? hw->GetRFControl() : nullptr;
    if (rf == nullptr) return VYX_API::noError;
    const bool selected = rf->GetTGVNASelect();
    if (enable != nullptr) *enable = selected;
    return selected ? 1 : 0;
  });
}

ReturnStatus SetEnableVnaMode(bool enable) {
  return VYX_API::GuardedStatus("SetEnableVnaMode", [&]() -> ReturnStatus {
    // A non-null result also means that a current manager was found, which is why the next line
    // uses Current() without a test of its own.
    if (TrkGenInstalledHW() == nullptr) return VYX_API::noError;
    return cDataManager::Current()->SetEnableVnaMode(enable);
  });
}

// Returns the mode itself rather than a status: 1 for on, 0 for off, and 0 as well when there is
// no generator.
ReturnStatus GetEnableVnaMode(void) {
  return VYX_API::GuardedStatus("GetEnableVnaMode", [&]() -> ReturnStatus {
    if (TrkGenInstalledHW() == nullptr) return 0;
    // Starts as false because the getter's status is not looked at: if it writes nothing, the mode
    // reads as off.
    bool on = false;
    cDataManager::Current()->GetEnableVnaMode(&on);
    return on ? 1 : 0;
  });
}

}  // extern "C"
