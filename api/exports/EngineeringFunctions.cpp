// The engineering functions of the C interface, for manufacturing, service
// and diagnostics: the self tests, the calibration engineering calls, the
// 28 V source supply, the battery registers, the raw ADC capture, the
// RF-settings callback, the frame statistics of the data stream, the client's
// strongbox in the instrument's flash and the switch of the hardware
// configuration file.
//
// Most of them skip the connection check but need the device manager (101
// without one): a service tool reaches the self tests, the statistics and the
// supplies of an instrument whose connect did not finish.  Those that read or
// change the instrument's state through its calibration, its battery
// registers or its converter check the connection first, and so do the
// strongbox functions, so that only a client connected to the instrument
// rewrites or clears its data.
#include <cstdint>
#include <mutex>
#include <string>

#include "api/consumers/AbstractRevisionInfo.h"
#include "api/exports/ConnectedExport.h"
#include "api/exports/ExportText.h"
#include "api/exports/VYX_API.h"
#include "api/hardware/RFControlBase.h"
#include "api/manager/cDataManager.h"
#include "api/usb/FrameStats.h"
#include "api/usb/cUSBControlBase.h"
#include "devices/common/CalibrationBase.h"
#include "devices/common/CalibrationBaseConstants.h"
#include "devices/common/DataManagerProduct.h"
#include "devices/common/DiagnosticsBase.h"

using VYX_API::cDataManager;
using VYX_API::ConnectedStatus;
using VYX_API::DiagnosticsBase;
using VYX_API::FrameStats;
using VYX_API::ManagerStatus;
using VYX_API::Producer;

namespace {

// What the name and success queries answer without a self-test object.
constexpr const char* kNoTestName = "NA";

// body(diagnostics) of the manager's self-test object: 101 without a
// manager, 302 when the arguments are not valid (a result pointer or a folder
// name missing), 9901 while the manager has no self-test object (simulation,
// before a connect, a family without one).
template <class Body>
ReturnStatus DiagnosticsStatus(const char* name, bool argumentsValid, Body&& body) noexcept {
  return ManagerStatus(name, [&](cDataManager& m) -> ReturnStatus {
    if (!argumentsValid) return VYX_API::errorParameter;
    DiagnosticsBase* diagnostics = m.GetDiagnostics();
    if (diagnostics == nullptr) return VYX_API::errorNotSupported;
    return body(*diagnostics);
  });
}

// The self-test object's answer of a query without a status, or fallback
// without a manager or a self-test object.
template <class Result, class Body>
Result DiagnosticsAnswer(const char* name, Result fallback, Body&& body) noexcept {
  return VYX_API::GuardedExport<Result>(name, fallback, [&]() -> Result {
    cDataManager* manager = cDataManager::Current();
    DiagnosticsBase* diagnostics = manager != nullptr ? manager->GetDiagnostics() : nullptr;
    return diagnostics != nullptr ? body(*diagnostics) : fallback;
  });
}

// body(calibration) of the manager's calibration engine, after the
// connection check; 9901 without an engine.
template <class Body>
ReturnStatus CalibrationStatus(const char* name, Body&& body) noexcept {
  return ConnectedStatus(name, [&](cDataManager& m) -> ReturnStatus {
    VYX_API::CalibrationBase* calibration = m.GetCalibration();
    if (calibration == nullptr) return VYX_API::errorNotSupported;
    return body(*calibration);
  });
}

// body(statistics) on the frame statistics of the manager's producer,
// serialised with the producer thread's updates: 101 without a manager or a
// producer, 302 when the arguments are not valid (a result pointer missing),
// else 0.
template <class Body>
ReturnStatus FrameStatsStatus(const char* name, bool argumentsValid, Body&& body) noexcept {
  return ManagerStatus(name, [&](cDataManager& m) -> ReturnStatus {
    if (!argumentsValid) return VYX_API::errorParameter;
    Producer* producer = VYX_API::ProducerOf(m);
    if (producer == nullptr) return VYX_API::errorNotConnected;
    producer->WithFrameStats([&](FrameStats& stats) { body(stats); });
    return VYX_API::noError;
  });
}

// The counters reset with the statistics off, so that no frame counted in
// between leaves a value of the old period behind; then the level is level,
// or the one before for a negative level.  Tracing is left as it is.
ReturnStatus RestartFrameStats(const char* name, std::int32_t level) {
  return FrameStatsStatus(name, true, [&](FrameStats& stats) {
    const std::int32_t kept = FrameStats::Level();
    FrameStats::SetLevel(0);
    stats.ResetCounters();
    stats.ResetCounters();
    FrameStats::SetLevel(level < 0 ? kept : level);
  });
}

// The report FrameStatsGetString hands out: the library's, valid until the
// next call.  The formatter's report fits it whole.
constexpr std::size_t kFrameStatsTextBytes = 1024;
char g_frameStatsText[kFrameStatsTextBytes] = {};
std::mutex g_frameStatsTextLock;

}  // namespace

// ------------------------------------------------------------ self tests

ReturnStatus EST_RunTest(int testId, int* result) {
  return DiagnosticsStatus("EST_RunTest", result != nullptr,
                           [&](DiagnosticsBase& d) { return d.EST_RunTest(testId, result); });
}

ReturnStatus EST_QueryStatus(int testId, int* status, char* text) {
  return DiagnosticsStatus("EST_QueryStatus", status != nullptr && text != nullptr,
                           [&](DiagnosticsBase& d) { return d.EST_QueryStatus(testId, status, text); });
}

ReturnStatus EST_StartNewTestSet(const char* folder) {
  return DiagnosticsStatus("EST_StartNewTestSet", folder != nullptr,
                           [&](DiagnosticsBase& d) { return d.EST_StartNewTestSet(folder); });
}

ReturnStatus EST_RunPOST(int level) {
  return DiagnosticsStatus("EST_RunPOST", true, [&](DiagnosticsBase& d) { return d.EST_RunPOST(level); });
}

bool EST_GetPOSTSuccess(void) {
  return DiagnosticsAnswer("EST_GetPOSTSuccess", false, [](DiagnosticsBase& d) { return d.EST_GetPOSTSuccess(); });
}

ReturnStatus EST_SetAllDefaultLimits(void) {
  return DiagnosticsStatus("EST_SetAllDefaultLimits", true, [](DiagnosticsBase& d) {
    d.EST_SetAllDefaultLimits();
    return VYX_API::noError;
  });
}

ReturnStatus EST_SetTestLimit(int testId, int index, double value) {
  return DiagnosticsStatus("EST_SetTestLimit", true, [&](DiagnosticsBase& d) {
    d.EST_SetTestLimit(testId, index, value);
    return VYX_API::noError;
  });
}

ReturnStatus EST_GetTestLimit(int testId, int index, double* value) {
  return DiagnosticsStatus("EST_GetTestLimit", value != nullptr, [&](DiagnosticsBase& d) {
    d.EST_GetTestLimit(testId, index, value);
    return VYX_API::noError;
  });
}

ReturnStatus EST_SaveTestLimits(const char* folder) {
  return DiagnosticsStatus("EST_SaveTestLimits", folder != nullptr, [&](DiagnosticsBase& d) {
    d.EST_SaveTestLimits(folder);
    return VYX_API::noError;
  });
}

ReturnStatus EST_LoadTestLimits(const char* folder) {
  return DiagnosticsStatus("EST_LoadTestLimits", folder != nullptr,
                           [&](DiagnosticsBase& d) { return d.EST_LoadTestLimits(folder); });
}

const char* EST_GetTestName(int testId) {
  return DiagnosticsAnswer("EST_GetTestName", kNoTestName,
                           [&](DiagnosticsBase& d) { return d.EST_GetTestName(testId); });
}

// ------------------------------------------------------------ calibration engineering

ReturnStatus Get_CAL_Warmup(bool* on) {
  return CalibrationStatus("Get_CAL_Warmup", [&](VYX_API::CalibrationBase& c) -> ReturnStatus {
    if (on == nullptr) return VYX_API::errorParameter;
    return c.Get_CAL_Warmup(on);
  });
}

ReturnStatus Set_CAL_Warmup(bool on) {
  return CalibrationStatus("Set_CAL_Warmup", [&](VYX_API::CalibrationBase& c) { return c.Set_CAL_Warmup(on); });
}

ReturnStatus CAL_LO1VCO_DeriveTuningTable(void) {
  return CalibrationStatus("CAL_LO1VCO_DeriveTuningTable",
                           [](VYX_API::CalibrationBase& c) { return c.CAL_LO1VCO_DeriveTuningTable(); });
}

ReturnStatus GetCalibConstantFilesVersion(char** names, char** versions, int* count) {
  return ManagerStatus("GetCalibConstantFilesVersion", [&](cDataManager& m) -> ReturnStatus {
    if (names == nullptr || versions == nullptr || count == nullptr) return VYX_API::errorParameter;
    VYX_API::AbstractRevisionInfo* info = m.GetVersionInfo();
    if (info == nullptr) return VYX_API::errorNotConnected;
    return info->GetCalibConstantFilesVersion(names, versions, count);
  });
}

ReturnStatus GetCalibConstantFilesErrorString(char* text, int size) {
  return ManagerStatus("GetCalibConstantFilesErrorString", [&](cDataManager& m) -> ReturnStatus {
    if (text == nullptr || size < 1) return VYX_API::errorParameter;
    text[0] = '\0';
    VYX_API::CalibrationBase* calibration = m.GetCalibration();
    VYX_API::CalibrationBaseConstants* constants =
        calibration != nullptr ? calibration->GetCalibrationConstants() : nullptr;
    // As the version list without tables (GetCalibConstantFilesVersion).
    if (constants == nullptr) return VYX_API::errorNotConnected;
    return constants->GetCalibConstantFilesErrorString(text, size);
  });
}

ReturnStatus GetLastElapsedExtRefLockTimeMilliseconds(int64_t* milliseconds) {
  return ManagerStatus("GetLastElapsedExtRefLockTimeMilliseconds", [&](cDataManager& m) -> ReturnStatus {
    if (milliseconds == nullptr) return VYX_API::errorParameter;
    VYX_API::DataManagerProduct* product = m.GetDataManagerProduct();
    if (product == nullptr) return VYX_API::errorNotSupported;
    *milliseconds = product->GetLastElapsedExtRefLockTimeMilliseconds();
    return VYX_API::noError;
  });
}

// ------------------------------------------------------------ hardware engineering

ReturnStatus Set28VoltSourceEnable(bool enable) {
  return ManagerStatus("Set28VoltSourceEnable", [&](cDataManager& m) -> ReturnStatus {
    VYX_API::RFControlBase* rf = m.GetRFControl();
    if (rf == nullptr) return VYX_API::errorNotSupported;
    // The supply's power first, so that its output never switches on unpowered.
    rf->Set28VoltPowerEnable(enable);
    rf->Set28VoltOutputEnable(enable);
    return VYX_API::noError;
  });
}

bool Get28VoltSourceEnable(void) {
  return VYX_API::GuardedExport<bool>("Get28VoltSourceEnable", false, []() {
    cDataManager* manager = cDataManager::Current();
    VYX_API::RFControlBase* rf = manager != nullptr ? manager->GetRFControl() : nullptr;
    return rf != nullptr && rf->Get28VoltOutputEnable();
  });
}

ReturnStatus ReadBatteryChargerRegisterValue(int reg, int* value) {
  return ConnectedStatus("ReadBatteryChargerRegisterValue",
                         [&](cDataManager& m) { return m.ReadBatteryChargerRegisterValue(reg, value); });
}

ReturnStatus ReadBatteryRegisterValue(int reg, int* value) {
  return ConnectedStatus("ReadBatteryRegisterValue",
                         [&](cDataManager& m) { return m.ReadBatteryRegisterValue(reg, value); });
}

ReturnStatus GetCaptureADCData(int16_t* buffer, int samples, uint16_t* status, bool freeRun, bool reset) {
  return ConnectedStatus("GetCaptureADCData", [&](cDataManager& m) -> ReturnStatus {
    VYX_API::cUSBControlBase* controller = m.GetUSBController();
    if (controller == nullptr) return VYX_API::errorNotConnected;
    return controller->GetCaptureADCData(buffer, samples, status, freeRun, reset);
  });
}

ReturnStatus RF_RegisterSettingsChangedCallback(RF_SettingsChangedCallback callback) {
  return ManagerStatus("RF_RegisterSettingsChangedCallback", [&](cDataManager& m) {
    m.RegisterSettingsChangedCallback(callback);
    return VYX_API::noError;
  });
}

// ------------------------------------------------------------ frame statistics

ReturnStatus FrameStatsEnable(int level) { return RestartFrameStats("FrameStatsEnable", level); }

ReturnStatus FrameStatsReset(void) { return RestartFrameStats("FrameStatsReset", -1); }

ReturnStatus FrameStatsGetData(FrameStatsCounts* counts, FrameStatsCounters* counters,
                               FrameStatsTimeStamps* timeStamps, FrameStatsTimes* times) {
  const bool valid = counts != nullptr && counters != nullptr && timeStamps != nullptr && times != nullptr;
  return FrameStatsStatus("FrameStatsGetData", valid,
                          [&](FrameStats& stats) { stats.GetData(counts, counters, timeStamps, times); });
}

ReturnStatus FrameStatsGetString(char** text) {
  return FrameStatsStatus("FrameStatsGetString", text != nullptr, [&](FrameStats& stats) {
    const std::string report = stats.GetString();
    std::lock_guard<std::mutex> lock(g_frameStatsTextLock);
    VYX_API::CopyText(g_frameStatsText, kFrameStatsTextBytes, report);
    *text = g_frameStatsText;
  });
}

// ------------------------------------------------------------ configuration file and strongbox

ReturnStatus SetHwConfigFileEnable(bool enable) {
  return ManagerStatus("SetHwConfigFileEnable", [&](cDataManager& m) { return m.SetHwConfigFileEnable(enable); });
}

ReturnStatus UpdateStrongbox(const void* data, int size) {
  return ConnectedStatus("UpdateStrongbox", [&](cDataManager& m) -> ReturnStatus {
    if (size < 0 || (data == nullptr && size > 0)) return VYX_API::errorParameter;
    return m.UpdateStrongbox(data, static_cast<std::uint32_t>(size));
  });
}

ReturnStatus UpdateStrongboxTimestamp(uint64_t value) {
  return ConnectedStatus("UpdateStrongboxTimestamp",
                         [&](cDataManager& m) { return m.UpdateStrongboxTimestamp(value); });
}

ReturnStatus ReadStrongboxTimestamp(uint64_t* value) {
  return ConnectedStatus("ReadStrongboxTimestamp", [&](cDataManager& m) -> ReturnStatus {
    if (value == nullptr) return VYX_API::errorParameter;
    return m.ReadStrongboxTimestamp(value);
  });
}

ReturnStatus ClearStrongbox(void) {
  return ConnectedStatus("ClearStrongbox", [](cDataManager& m) { return m.ClearStrongbox(); });
}

ReturnStatus ReadStrongbox(void* buffer, uint32_t* size) {
  return ConnectedStatus("ReadStrongbox", [&](cDataManager& m) -> ReturnStatus {
    if (buffer == nullptr || size == nullptr) return VYX_API::errorParameter;
    return m.ReadStrongbox(buffer, size);
  });
}
