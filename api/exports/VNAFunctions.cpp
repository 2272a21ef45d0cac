// The VNA_ family: the VNA measurement engine the device manager embeds
// (calibration, measurement, distance-to-fault planning) and the client's
// calibration records, whose handles are their addresses in the process's
// calibration registry.  A handle is looked up in the registry before the
// record is touched, so a handle that is stale (the manager went with
// DEVICE_Disconnect and took the records with it), unknown or NULL is 302
// and never followed or freed.  Reading and writing a record's fields take
// no lock: a client must not change a record the engine is calibrating into.
#include <sys/stat.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <type_traits>

#include "api/exports/ConnectedExport.h"
#include "api/exports/ExportText.h"
#include "api/exports/VYX_API.h"
#include "api/manager/WideText.h"
#include "api/swept/VNACalibration.h"
#include "api/swept/VNACalibrationRegistry.h"
#include "api/swept/VNADTFSetup.h"
#include "api/swept/VNAFrequencyList.h"
#include "api/swept/VNAMeas.h"
#include "api/swept/VNASweepRequest.h"
#include "devices/common/HardwareRecords.h"

using VYX_API::cDataManager;
using VYX_API::ConnectedStatus;
using VYX_API::GuardedStatus;
using VYX_API::VNACalibration;
using VYX_API::VNACalibrationRegistry;
using VYX_API::VNAMeas;

// The C records are the library's own, field for field.
static_assert(sizeof(VNA_CalKitData) == sizeof(VYX_API::VNACalKitData) && sizeof(VNA_CalKitData) == 1144);
// The entry points below cast a client's VNA_Settings straight to a VNASweepRequest, so the size
// and the positions of freqs and calType must agree; a change to only one struct that moves them
// stops the build here instead of misreading fields at run time.
static_assert(sizeof(VNA_Settings) == sizeof(VYX_API::VNASweepRequest) &&
              offsetof(VNA_Settings, freqs) == offsetof(VYX_API::VNASweepRequest, Freqs) &&
              offsetof(VNA_Settings, calType) == offsetof(VYX_API::VNASweepRequest, CalType));
static_assert(sizeof(VNA_MeasurementInfo) == sizeof(VYX_API::VNAMeasurementInfo) &&
              offsetof(VNA_MeasurementInfo, temperature) == offsetof(VYX_API::VNAMeasurementInfo, Temperature) &&
              offsetof(VNA_MeasurementInfo, maxDistance) == offsetof(VYX_API::VNAMeasurementInfo, MaxDistance));
static_assert(std::is_same_v<VNA_CalibrationStatusCallback, VYX_API::VNACalibrationStatusCallback> &&
              std::is_same_v<VNA_MeasurementFrequencyCallback, VYX_API::VNAMeasurementFrequencyCallback> &&
              std::is_same_v<VNA_MeasurementDistanceCallback, VYX_API::VNAMeasurementDistanceCallback> &&
              std::is_same_v<VNA_MeasurementCompleteCallback, VYX_API::VNAMeasurementCompleteCallback>);

namespace {

// The factory calibration file's name in flash file system 0.
constexpr const char* kVnaFactoryCalFile = "qz_vnaOnePortCC.bin";
constexpr int kVnaFlashPathChars = 260;

// Only changes the type and proves nothing about the handle; go through VnaRegistered before
// following the pointer.
VNACalibration* VnaRecord(VNA_CalibrationHandle handle) { return reinterpret_cast<VNACalibration*>(handle); }

// The registered record handle names, or null.
VNACalibration* VnaRegistered(VNA_CalibrationHandle handle) {
  VNACalibration* cal = VnaRecord(handle);
  // The registry is asked about the address alone, so a stale handle can be tested without reading
  // freed memory. The answer holds for this moment only: look the handle up again in each call
  // rather than keeping the pointer.
  return cal != nullptr && VNACalibrationRegistry::Process().Contains(cal) ? cal : nullptr;
}

// The engine of the current manager, or null.
VNAMeas* VnaEngine() {
  // No connection check is made here: functions that run under GuardedStatus use this too and must
  // expect null.
  cDataManager* manager = cDataManager::Current();
  return manager != nullptr ? manager->GetVNAMeas() : nullptr;
}

// Deletes the registered record *handle names (the engine first lets go of
// it); *handle becomes null.  An unknown handle is left alone: 302.
ReturnStatus VnaDestroyRegistered(VNA_CalibrationHandle* handle) {
  // handle itself must not be null; both callers test it before they come here.
  VNACalibration* cal = VnaRegistered(*handle);
  if (cal == nullptr) return VYX_API::errorParameter;
  if (VNAMeas* engine = VnaEngine()) {
    const ReturnStatus status = engine->ReleaseCalibration(cal);
    // A refusal leaves the record, the registry and *handle as they were, so the client still
    // holds a usable handle and can try again.
    if (status != VYX_API::noError) return status;
  }
  // The order matters: were the record destroyed before ReleaseCalibration, the engine could be
  // left with a pointer to freed memory. Destroy gets the address of the local cal, so the
  // client's handle has to be cleared separately below.
  VNACalibrationRegistry::Process().Destroy(&cal);
  *handle = nullptr;
  return VYX_API::noError;
}

// The local-time text of a calendar time, as the C library writes it.
std::string VnaTimeText(std::time_t seconds) {
  // In the C locale the format yields 25 characters including the newline, as in "Thu Jan  1
  // 00:00:00 1970", so 64 leaves ample room.
  char text[64] = {};
  std::tm local{};
  // localtime_r fills the local variable, where localtime would share one static buffer between
  // threads. strftime returns 0 when the text does not fit, and the array's contents are then
  // unspecified, so either failure gives an empty string.
  if (localtime_r(&seconds, &local) == nullptr || std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y\n", &local) == 0)
    return {};
  return text;
}

// A text field of a registered record, at most limit characters.
template <class Field>
ReturnStatus VnaReadText(const char* name, VNA_CalibrationHandle handle, char* text, std::size_t limit, Field field) {
  // Runs without a connection check, so a record loaded by VNA_ReadCalibration can be examined
  // with no instrument attached. field picks the text and may return a reference or a temporary
  // string; a temporary lives until CopyText has returned.
  return GuardedStatus(name, [&]() -> ReturnStatus {
    VNACalibration* cal = VnaRegistered(handle);
    if (cal == nullptr || text == nullptr) return VYX_API::errorParameter;
    // The size passed counts the terminator, so the client's array must hold limit + 1 characters;
    // its real size cannot be checked here.
    VYX_API::CopyText(text, limit + 1, field(*cal));
    return VYX_API::noError;
  });
}

}  // namespace

extern "C" {

// ------------------------------------------------------------ callbacks and limits

ReturnStatus VNA_RegisterCalibrationStatusCallback(VNA_CalibrationStatusCallback callback) {
  // The callback goes to the engine of the connected manager, so a client has to connect before it
  // registers; without a connection nothing is stored.
  return ConnectedStatus("VNA_RegisterCalibrationStatusCallback", [&](cDataManager& m) {
    m.GetVNAMeas()->SetCalibrationStatusCallback(callback);
    return VYX_API::noError;
  });
}

ReturnStatus VNA_RegisterCalibrationCompleteCallback(VNA_CalibrationCompleteCallback callback) {
  return ConnectedStatus("VNA_RegisterCalibrationCompleteCallback", [&](cDataManager& m) {
    m.GetVNAMeas()->SetCalibrationCompleteCallback(callback);
    return VYX_API::noError;
  });
}

ReturnStatus VNA_RegisterMeasurementFrequencyCallback(VNA_MeasurementFrequencyCallback callback) {
  return ConnectedStatus("VNA_RegisterMeasurementFrequencyCallback", [&](cDataManager& m) {
    m.GetVNAMeas()->SetMeasurementFrequencyCallback(callback);
    return VYX_API::noError;
  });
}

ReturnStatus VNA_RegisterMeasurementDistanceCallback(VNA_MeasurementDistanceCallback callback) {
  return ConnectedStatus("VNA_RegisterMeasurementDistanceCallback", [&](cDataManager& m) {
    m.GetVNAMeas()->SetMeasurementDistanceCallback(callback);
    return VYX_API::noError;
  });
}

ReturnStatus VNA_RegisterMeasurementCompleteCallback(VNA_MeasurementCompleteCallback callback) {
  return ConnectedStatus("VNA_RegisterMeasurementCompleteCallback", [&](cDataManager& m) {
    m.GetVNAMeas()->SetMeasurementCompleteCallback(callback);
    return VYX_API::noError;
  });
}

ReturnStatus VNA_GetFreqResolution(double* hertz) {
  return ConnectedStatus("VNA_GetFreqResolution", [&](cDataManager& m) { return m.GetVNAFreqResolution(hertz); });
}

ReturnStatus VNA_GetMinMaxFreq(double* minHz, double* maxHz) {
  return ConnectedStatus("VNA_GetMinMaxFreq", [&](cDataManager& m) { return m.GetVNAMinMaxFreq(minHz, maxHz); });
}

ReturnStatus VNA_GetCalDeltaTempLimit(double* degrees) {
  // The value is a constant of the engine class, not read from the instrument; the manager is
  // unused, but the call still fails without a connection.
  return ConnectedStatus("VNA_GetCalDeltaTempLimit",
                         [&](cDataManager&) { return VYX_API::WriteResult(degrees, VNAMeas::kCalDeltaTempLimit); });
}

// ------------------------------------------------------------ calibration and measurement

ReturnStatus VNA_InitializeCalibration(VNA_CalibrationHandle handle, VNA_Settings* settings, const VNA_CalKitData* kit,
                                       int selection) {
  // Bad arguments are refused before the connection check, so they give errorParameter even with
  // no instrument. selection runs from 1 to 3: 0 and 4 are refused.
  if (handle == nullptr || settings == nullptr || kit == nullptr || selection < 1 || selection > 3)
    return VYX_API::errorParameter;
  return ConnectedStatus("VNA_InitializeCalibration", [&](cDataManager& m) -> ReturnStatus {
    // The lookup waits until the connection check has passed, because a disconnect removes the
    // records; a handle from before it is then unknown.
    VNACalibration* cal = VnaRegistered(handle);
    if (cal == nullptr) return VYX_API::errorParameter;
    // The casts rely on the size and offset asserts at the top. The engine is given the client's
    // own settings record, not a copy.
    return m.GetVNAMeas()->InitCalibration(cal, selection, *reinterpret_cast<VYX_API::VNASweepRequest*>(settings),
                                           *reinterpret_cast<const VYX_API::VNACalKitData*>(kit));
  });
}

ReturnStatus VNA_CalibrateStandard(void* context, int standard) {
  // context only has to be non-null and is not used after this test. The engine gets just the
  // standard's number, 0 to 2; the record to calibrate was given to VNA_InitializeCalibration, so
  // that call comes first.
  if (context == nullptr || standard < 0 || standard > 2) return VYX_API::errorParameter;
  return ConnectedStatus("VNA_CalibrateStandard",
                         [&](cDataManager& m) { return m.GetVNAMeas()->CalibrateStandard(standard); });
}

ReturnStatus VNA_CancelCalibration(void) {
  return ConnectedStatus("VNA_CancelCalibration", [&](cDataManager& m) {
    m.GetVNAMeas()->StopMeasurement();
    return VYX_API::noError;
  });
}

ReturnStatus VNA_InitializeMeasurement(VNA_CalibrationHandle handle, VNA_Settings* settings,
                                       VNA_MeasurementInfo* info) {
  if (settings == nullptr || settings->freqs == nullptr || info == nullptr) return VYX_API::errorParameter;
  return ConnectedStatus("VNA_InitializeMeasurement", [&](cDataManager& m) -> ReturnStatus {
    VNACalibration* cal = nullptr;
    // A null handle is allowed and leaves cal null, so the measurement is set up without a client
    // record. A handle that is given but not registered is an error and does not fall back to that
    // case. The && keeps the lookup from running for null.
    if (handle != nullptr && (cal = VnaRegistered(handle)) == nullptr) return VYX_API::errorParameter;
    auto& req = *reinterpret_cast<VYX_API::VNASweepRequest*>(settings);
    // req is the client's own record under another type, not a copy, so whatever
    // LimitFrequencyList changes in it is visible to the client. It has to run before InitMeas,
    // which gets the same req.
    const ReturnStatus limited = VYX_API::LimitFrequencyList(m, req);
    if (limited != VYX_API::noError) return limited;
    return m.GetVNAMeas()->InitMeas(*reinterpret_cast<VYX_API::VNAMeasurementInfo*>(info), req, cal);
  });
}

ReturnStatus VNA_StartMeasureReflectionCoef(void) {
  // RunMeasurement takes no arguments: the settings, info record and calibration reach the engine
  // through VNA_InitializeMeasurement, which has to be called first.
  return ConnectedStatus("VNA_StartMeasureReflectionCoef",
                         [&](cDataManager& m) { return m.GetVNAMeas()->RunMeasurement(); });
}

ReturnStatus VNA_StopMeasurement(void) {
  return ConnectedStatus("VNA_StopMeasurement", [&](cDataManager& m) { return m.GetVNAMeas()->StopMeasurement(); });
}

ReturnStatus VNA_Calibration_GetCalFreqs(double** freqs, int* count) {
  if (freqs == nullptr || count == nullptr) return VYX_API::errorParameter;
  return ConnectedStatus("VNA_Calibration_GetCalFreqs", [&](cDataManager& m) -> ReturnStatus {
    const DSPL::VecReal64& list = m.GetVNAMeas()->GetCalFreqs();
    const std::size_t n = static_cast<std::size_t>(list.GetSize());
    double* copy = nullptr;
    // An empty list is a success with *freqs null and *count 0; skipping malloc avoids a zero-size
    // request, whose result may be null and would look like a failure.
    if (n > 0) {
      // This pairs with the free in VNA_Calibration_FreeCalFreqs: the client must release the copy
      // through that function, so that both ends use the same C runtime. For 201 frequencies and
      // 8-byte doubles this asks for 201 * 8 = 1608 bytes.
      copy = static_cast<double*>(std::malloc(n * sizeof(double)));
      if (copy == nullptr) return VYX_API::errorFailed;
      for (std::size_t i = 0; i < n; ++i) copy[i] = list[i];
    }
    *freqs = copy;
    *count = static_cast<int>(n);
    return VYX_API::noError;
  });
}

ReturnStatus VNA_Calibration_FreeCalFreqs(double* freqs) {
  // free accepts null, so the empty result can be handed back as well. No connection is needed,
  // which lets a client free its list after a disconnect.
  std::free(freqs);
  return VYX_API::noError;
}

// ------------------------------------------------------------ distance-to-fault planning

ReturnStatus VNA_DTFSetup_GetResultsByDistanceReq(double wantedDistance, double centerFreq, double vp, double check,
                                                  int option, int* outOption, double* outFixed, double* outResolution,
                                                  double* outMaxDistance, double* outStart, double* outStop,
                                                  int* outNumPoints, int* outNumOptions) {
  return ConnectedStatus("VNA_DTFSetup_GetResultsByDistanceReq", [&](cDataManager& m) -> ReturnStatus {
    VYX_API::cHW* hw = m.GetHW();
    if (hw == nullptr) return VYX_API::errorNotSupported;
    return VYX_API::VNADTFSetup::Process().DTFResultsByDistanceReq(*hw, wantedDistance, centerFreq, vp, check, option,
                                                                   outOption, outFixed, outResolution, outMaxDistance,
                                                                   outStart, outStop, outNumPoints, outNumOptions);
  });
}

ReturnStatus VNA_DTFSetup_GetResultsByBandwidthLimit(float unused, double centerFreq, double vp, double spanLimit,
                                                     int option, int* outOption, double* outFixed,
                                                     double* outResolution, double* outMaxDistance, double* outStart,
                                                     double* outStop, int* outNumPoints, int* outNumOptions) {
  return ConnectedStatus("VNA_DTFSetup_GetResultsByBandwidthLimit", [&](cDataManager& m) -> ReturnStatus {
    VYX_API::cHW* hw = m.GetHW();
    if (hw == nullptr) return VYX_API::errorNotSupported;
    return VYX_API::VNADTFSetup::Process().DTFResultsByBandwidthLimit(
        *hw, unused, centerFreq, vp, spanLimit, option, outOption, outFixed, outResolution, outMaxDistance, outStart,
        outStop, outNumPoints, outNumOptions);
  });
}

ReturnStatus VNA_DTFSetup_GetMinMaxValuesReq(double* minDistance, double* maxDistance, double* minSpan,
                                             double* maxSpan, double* minCenter, double* maxCenter) {
  return ConnectedStatus("VNA_DTFSetup_GetMinMaxValuesReq", [&](cDataManager&) {
    return VYX_API::VNADTFSetup::Process().DTFMinMaxValuesReq(minDistance, maxDistance, minSpan, maxSpan, minCenter,
                                                              maxCenter);
  });
}

ReturnStatus VNA_DTFSetup_SetMinMaxDistValues(double minDistance, double maxDistance) {
  // The limits go to VNADTFSetup::Process(), which the planning calls and
  // VNA_DTFSetup_GetMinMaxValuesReq use too; the manager serves only for the connection check.
  return ConnectedStatus("VNA_DTFSetup_SetMinMaxDistValues", [&](cDataManager&) {
    return VYX_API::VNADTFSetup::Process().SetMinMaxDistValues(minDistance, maxDistance);
  });
}

ReturnStatus VNA_DTFSetup_SetMinMaxBandwidthValues(double minBandwidth, double maxBandwidth) {
  return ConnectedStatus("VNA_DTFSetup_SetMinMaxBandwidthValues", [&](cDataManager&) {
    return VYX_API::VNADTFSetup::Process().SetMinMaxBandwidthValues(minBandwidth, maxBandwidth);
  });
}

// ------------------------------------------------------------ factory calibration

ReturnStatus VNA_FactoryCalibration_Exists(int index, bool* exists) {
  return GuardedStatus("VNA_FactoryCalibration_Exists", [&]() -> ReturnStatus {
    if (exists == nullptr) return VYX_API::errorParameter;
    // With no manager, *exists becomes false and the call succeeds, so this function alone does
    // not tell a missing instrument from a missing factory calibration.
    VNAMeas* engine = VnaEngine();
    *exists = engine != nullptr && engine->FactoryCalibrationExists(index);
    return VYX_API::noError;
  });
}

ReturnStatus VNA_FactoryCalibration_GetDateTime(int index, char* text) {
  return GuardedStatus("VNA_FactoryCalibration_GetDateTime", [&]() -> ReturnStatus {
    if (text == nullptr) return VYX_API::errorParameter;
    cDataManager* manager = cDataManager::Current();
    VNAMeas* engine = VnaEngine();
    if (manager == nullptr || engine == nullptr || !engine->FactoryCalibrationExists(index))
      return VYX_API::errorParameter;
    wchar_t path[kVnaFlashPathChars] = {};
    if (manager->RetrievePathToFlashFile(0, path, kVnaFlashPathChars, kVnaFactoryCalFile) != VYX_API::noError)
      return VYX_API::errorParameter;
    struct stat info {};
    if (::stat(VYX_API::NarrowText(path).c_str(), &info) != 0) return VYX_API::errorParameter;
    // The date is the file's modification time; nothing inside the file is read for it.
    const std::string when = VnaTimeText(info.st_mtime);
    // Copies the terminator too, so an empty text still writes one character. The client passes no
    // size: text must hold at least 26 characters for the usual 25-character form.
    std::memcpy(text, when.c_str(), when.size() + 1);
    return VYX_API::noError;
  });
}

// ------------------------------------------------------------ calibration records

ReturnStatus VNA_CreateCalibration(VNA_CalibrationHandle* handle) {
  return GuardedStatus("VNA_CreateCalibration", [&]() -> ReturnStatus {
    if (handle == nullptr) return VYX_API::errorParameter;
    // The old value of *handle is read here, so the client must initialise it, to null if it has
    // no record yet. A value the registry does not know is ignored and overwritten below. With no
    // connection, the old record and *handle are kept.
    if (cDataManager::CheckConnection() == VYX_API::noError && VnaRegistered(*handle) != nullptr) {
      // If the engine does not let go of the old record, no new one is made and *handle still
      // names the old one.
      const ReturnStatus destroyed = VnaDestroyRegistered(handle);
      if (destroyed != VYX_API::noError) return destroyed;
    }
    const ReturnStatus status = cDataManager::CheckConnection();
    if (status != VYX_API::noError) return status;
    *handle = reinterpret_cast<VNA_CalibrationHandle>(VNACalibrationRegistry::Process().Create());
    return VYX_API::noError;
  });
}

ReturnStatus VNA_DestroyCalibration(VNA_CalibrationHandle* handle) {
  if (handle == nullptr) return VYX_API::errorParameter;
  return ConnectedStatus("VNA_DestroyCalibration", [&](cDataManager&) -> ReturnStatus {
    // Destroying an already cleared handle succeeds, so a repeated call with the same variable
    // does nothing. A second variable still holding the old address gets errorParameter from the
    // lookup.
    if (*handle == nullptr) return VYX_API::noError;
    return VnaDestroyRegistered(handle);
  });
}

ReturnStatus VNA_ReadCalibration(VNA_CalibrationHandle* handle, const char* fileName) {
  return GuardedStatus("VNA_ReadCalibration", [&]() -> ReturnStatus {
    if (handle == nullptr || fileName == nullptr) return VYX_API::errorParameter;
    // No connection is needed. The record has to exist before the file can be read into it, so a
    // failed read must take it out of the registry again.
    VNACalibration* cal = VNACalibrationRegistry::Process().Create();
    const ReturnStatus status = VYX_API::ReadCalibrationFile(*cal, fileName);
    if (status != VYX_API::noError) {
      // Without this, a failed read would leave a record in the registry whose handle the client
      // never received and so could not destroy.
      VNACalibrationRegistry::Process().Destroy(&cal);
      *handle = nullptr;
      return status;
    }
    *handle = reinterpret_cast<VNA_CalibrationHandle>(cal);
    return VYX_API::noError;
  });
}

ReturnStatus VNA_WriteCalibration(VNA_CalibrationHandle handle, const char* fileName) {
  return GuardedStatus("VNA_WriteCalibration", [&]() -> ReturnStatus {
    VNACalibration* cal = VnaRegistered(handle);
    if (cal == nullptr || fileName == nullptr) return VYX_API::errorParameter;
    return VYX_API::WriteCalibrationFile(*cal, fileName);
  });
}

ReturnStatus VNA_Calibration_GetSoftwareVersion(VNA_CalibrationHandle cal, char* text) {
  return VnaReadText("VNA_Calibration_GetSoftwareVersion", cal, text, VNA_CAL_TEXT_MAX_STRLEN,
                     [](const VNACalibration& c) -> const std::string& { return c.softwareVersion; });
}

ReturnStatus VNA_Calibration_GetNomenclature(VNA_CalibrationHandle cal, char* text) {
  return VnaReadText("VNA_Calibration_GetNomenclature", cal, text, VNA_CAL_TEXT_MAX_STRLEN,
                     [](const VNACalibration& c) -> const std::string& { return c.nomenclature; });
}

ReturnStatus VNA_Calibration_GetSerialNumber(VNA_CalibrationHandle cal, char* text) {
  return VnaReadText("VNA_Calibration_GetSerialNumber", cal, text, VNA_CAL_TEXT_MAX_STRLEN,
                     [](const VNACalibration& c) -> const std::string& { return c.serialNumber; });
}

ReturnStatus VNA_Calibration_GetUser(VNA_CalibrationHandle cal, char* text) {
  return VnaReadText("VNA_Calibration_GetUser", cal, text, VNA_CAL_USER_MAX_STRLEN,
                     [](const VNACalibration& c) -> const std::string& { return c.user; });
}

ReturnStatus VNA_Calibration_GetNotes(VNA_CalibrationHandle cal, char* text) {
  return VnaReadText("VNA_Calibration_GetNotes", cal, text, VNA_CAL_NOTES_MAX_STRLEN,
                     [](const VNACalibration& c) -> const std::string& { return c.notes; });
}

ReturnStatus VNA_Calibration_GetType(VNA_CalibrationHandle cal, char* text) {
  return VnaReadText("VNA_Calibration_GetType", cal, text, VNA_CAL_TEXT_MAX_STRLEN,
                     [](const VNACalibration& c) -> std::string {
                       // Any calType other than 0 or 1 gives an empty text, still with noError.
                       return c.calType == 0 ? "Full" : (c.calType == 1 ? "Custom" : "");
                     });
}

ReturnStatus VNA_Calibration_GetDateTime(VNA_CalibrationHandle cal, char* text) {
  // A time that cannot be converted gives an empty text; any other result ends in a newline, which
  // a client may want to strip.
  return VnaReadText("VNA_Calibration_GetDateTime", cal, text, VNA_CAL_TEXT_MAX_STRLEN,
                     [](const VNACalibration& c) { return VnaTimeText(static_cast<std::time_t>(c.calDateTime)); });
}

ReturnStatus VNA_Calibration_SetUser(VNA_CalibrationHandle handle, const char* user) {
  return GuardedStatus("VNA_Calibration_SetUser", [&]() -> ReturnStatus {
    VNACalibration* cal = VnaRegistered(handle);
    if (cal == nullptr || user == nullptr) return VYX_API::errorParameter;
    // The string takes its own copy, so the client may free its buffer afterwards. No length limit
    // applies here; VNA_Calibration_GetUser returns at most VNA_CAL_USER_MAX_STRLEN characters of
    // it.
    cal->user = user;
    return VYX_API::noError;
  });
}

ReturnStatus VNA_Calibration_SetNotes(VNA_CalibrationHandle handle, const char* notes) {
  return GuardedStatus("VNA_Calibration_SetNotes", [&]() -> ReturnStatus {
    VNACalibration* cal = VnaRegistered(handle);
    if (cal == nullptr || notes == nullptr) return VYX_API::errorParameter;
    cal->notes = notes;
    return VYX_API::noError;
  });
}

ReturnStatus VNA_Calibration_GetTemperature(VNA_CalibrationHandle handle, double* degrees) {
  return GuardedStatus("VNA_Calibration_GetTemperature", [&]() -> ReturnStatus {
    VNACalibration* cal = VnaRegistered(handle);
    if (cal == nullptr || degrees == nullptr) return VYX_API::errorParameter;
    // With no valid temperature the call still succeeds and *degrees keeps its old value, so a
    // client that must tell the cases apart presets it, for example to NaN.
    if (cal->body.temperatureValid) *degrees = cal->body.temperature;
    return VYX_API::noError;
  });
}

ReturnStatus VNA_Calibration_GetSourcePowerLevel(VNA_CalibrationHandle handle, int* level) {
  return GuardedStatus("VNA_Calibration_GetSourcePowerLevel", [&]() -> ReturnStatus {
    VNACalibration* cal = VnaRegistered(handle);
    if (cal == nullptr) return VYX_API::errorParameter;
    return VYX_API::WriteResult(level, cal->srcPowerLevelId);
  });
}

ReturnStatus VNA_Calibration_GetFrequencyInfo(VNA_CalibrationHandle handle, double* start, double* stop, int* count) {
  return GuardedStatus("VNA_Calibration_GetFrequencyInfo", [&]() -> ReturnStatus {
    VNACalibration* cal = VnaRegistered(handle);
    if (cal == nullptr || start == nullptr || stop == nullptr || count == nullptr) return VYX_API::errorParameter;
    const DSPL::VecReal64& freqs = cal->body.freqs;
    // An empty list cannot be indexed, so both ends then read as 0.0. Otherwise start and stop are
    // the first and last entries, not a computed minimum and maximum. count comes from numPoints,
    // not from the list: 201 gives 200, and both 1 and 0 give 0.
    const bool empty = freqs.GetSize() == 0;
    *start = empty ? 0.0 : freqs[0];
    *stop = empty ? 0.0 : freqs[freqs.GetSize() - 1];
    *count = cal->numPoints > 0 ? cal->numPoints - 1 : 0;
    return VYX_API::noError;
  });
}

ReturnStatus VNA_Calibration_GetCalKitData(VNA_CalibrationHandle handle, VNA_CalKitData* kit) {
  return GuardedStatus("VNA_Calibration_GetCalKitData", [&]() -> ReturnStatus {
    VNACalibration* cal = VnaRegistered(handle);
    if (cal == nullptr || kit == nullptr) return VYX_API::errorParameter;
    // Copies the whole 1144-byte record; the assert at the top ties the client's and the library's
    // kit types to that one size.
    std::memcpy(kit, &cal->body.calKit, sizeof(VNA_CalKitData));
    return VYX_API::noError;
  });
}

ReturnStatus VNA_Calibration_SetCalKitData(VNA_CalibrationHandle handle, const VNA_CalKitData* kit) {
  return GuardedStatus("VNA_Calibration_SetCalKitData", [&]() -> ReturnStatus {
    VNACalibration* cal = VnaRegistered(handle);
    if (cal == nullptr || kit == nullptr) return VYX_API::errorParameter;
    // Replaces the stored kit as a whole, so a client that wants to change one field reads the kit
    // with VNA_Calibration_GetCalKitData first. Nothing is recalculated here.
    std::memcpy(&cal->body.calKit, kit, sizeof(VNA_CalKitData));
    return VYX_API::noError;
  });
}

}  // extern "C"
