// The DEVICE_ functions of the C interface (connection, manager lifetime,
// run control, identity and versions, data-stream events) with their older
// unprefixed names.  Each checks the connection first unless it works
// without one, then makes one call into the device manager (or the
// controller's producer) and returns its status unchanged.
#include <cstdio>
#include <cstring>
#include <string>

#include "api/exports/ConnectedExport.h"
#include "api/exports/ExportGuard.h"
#include "api/exports/ExportText.h"
#include "api/exports/VYX_API.h"
#include "api/hardware/RFControlBase.h"
#include "api/manager/PostLevel.h"
#include "api/manager/WideText.h"
#include "api/manager/cDataManager.h"
#include "api/usb/cUSBController.h"
#include "devices/common/DataManagerProduct.h"

using VYX_API::cDataManager;
using VYX_API::CopyText;
using VYX_API::GuardedStatus;
using VYX_API::Producer;
using VYX_API::ProducerOf;

namespace {

// The text exports take a bare pointer, so a client's buffer must have room for this many
// characters. For the wide variant the count is in wchar_t and not in bytes.
constexpr std::size_t kTextChars = DEVINFO_MAX_STRLEN;
// Also the answer when the manager has no controller to reboot with.
constexpr ReturnStatus kRebootFailed = 105;
// GetDeviceTemperature returns a double and has no status, so this impossible reading, below
// absolute zero in Celsius, stands for a failure.
constexpr double kNoTemperature = -999.9;
// The nomenclature when the series constants are not there yet.
constexpr const wchar_t* kNomenclatureNotSet = L"Not Set";

// The process's manager after a passing connection check (null otherwise,
// with the check's status in *status).
cDataManager* Checked(ReturnStatus* status) {
  *status = cDataManager::CheckConnection();
  // A null result tells the caller to return *status as it is; the exports below follow this
  // pattern.
  return *status == VYX_API::noError ? cDataManager::Current() : nullptr;
}

// For the text-returning exports: text emptied first (302 for a null one),
// then the connection check.
cDataManager* CheckedText(char* text, ReturnStatus* status) {
  // Null is tested before the connection, so it gives 302 even without an instrument. Exports that
  // use Checked directly test their pointers after it.
  if (text == nullptr) {
    *status = VYX_API::errorParameter;
    return nullptr;
  }
  // Emptied before anything can fail, so a client that ignores the status reads an empty string
  // and not its old text.
  text[0] = '\0';
  return Checked(status);
}

// "V<major>.<minor>" of a version read into text (kTextChars); the read's status.
template <class Read>
ReturnStatus VersionText(char* text, Read read) {
  // Left without a value because CheckedText sets it on each of its paths.
  ReturnStatus status;
  cDataManager* manager = CheckedText(text, &status);
  if (manager == nullptr) return status;
  std::uint8_t major = 0, minor = 0;
  status = read(*manager, &major, &minor);
  // The text is still empty at this point, so a failed read does not show as "V0.0".
  if (status != VYX_API::noError) return status;
  // Two whole numbers and not a decimal fraction: major 1 with minor 5 gives "V1.5" and minor 10
  // gives "V1.10", which is the later version.
  std::snprintf(text, kTextChars, "V%d.%d", major, minor);
  return VYX_API::noError;
}

// Both calls in this file pass true, so the manager's threads stop before it is deleted.
ReturnStatus DeleteManager(bool disconnect) { return VYX_API::DeleteCurrentManager(disconnect); }

// The producer's event kind of an exported event number, -1 for none.
int EventKind(int eventID) {
  // The exported numbers are translated one by one, because the trigger and the PPS sit between
  // the two numbered events: exported 3 is EVENT_1. The -1 works as "none" because
  // DEVICE_GetEventStatus tests for a negative kind.
  switch (eventID) {
    case 0: return Producer::EVENT_0;
    case 1: return Producer::EVENT_TRIGGER;
    case 2: return Producer::EVENT_PPS;
    case 3: return Producer::EVENT_1;
    default: return -1;
  }
}

// The GNSS characters handed out by the last read of the data stream (owned
// by the library, valid until the next read, shared by every caller).  It
// lives with the library rather than with a manager, so that a client's
// pointer never dangles after a disconnect.
char g_gnssText[Producer::GNSS_RING_BYTES + 1] = {};

// The process's manager; an unconnected live one is made when there is none.
cDataManager* ManagerOrUnconnected() {
  cDataManager* manager = cDataManager::Current();
  if (manager == nullptr) {
    manager = new cDataManager();
    // The new manager stays as the process's one after the call. A later connect deletes it, and
    // until then SetSimMode finds it and changes nothing.
    cDataManager::SetCurrent(manager);
  }
  return manager;
}

}  // namespace

extern "C" {

// ------------------------------------------------------------ connection

ReturnStatus ConnectAndInitialize(int deviceID, bool initialize) {
  return GuardedStatus("ConnectAndInitialize", [&]() -> ReturnStatus {
    // The old manager goes first, as the process has room for one. Its Disconnect status is
    // dropped, and if the new connect fails the earlier connection is gone as well.
    DeleteManager(true);
    auto* manager = new cDataManager();
    // Registered before Connect and left in place when Connect fails. The next connect or
    // disconnect deletes it, so no cleanup is needed on the failing path.
    cDataManager::SetCurrent(manager);
    // The conversion to unsigned wraps a negative number: -1 arrives as 4294967295.
    const ReturnStatus status = manager->Connect(static_cast<std::uint32_t>(deviceID), initialize);
    // The preset needs a successful connect and a request for initialization. It is left out for a
    // minimal connect, and for hardware already in use, whose settings it would change.
    if (status == VYX_API::noError && initialize && !VYX_USB_OPTION(VYX_API::OPT_MINIMAL_CONNECT) &&
        !manager->HardwareInUse()) {
      manager->Preset();
    }
    // The status is that of Connect alone; the result of the preset does not reach the client.
    return status;
  });
}

ReturnStatus DEVICE_Connect(int deviceID) { return ConnectAndInitialize(deviceID, true); }
ReturnStatus Connect(int deviceID) { return ConnectAndInitialize(deviceID, true); }

ReturnStatus DEVICE_Disconnect(void) {
  // There is no connection check, so disconnecting twice, or without having connected, gives 0.
  return GuardedStatus("DEVICE_Disconnect", [] { return DeleteManager(true); });
}
ReturnStatus Disconnect(void) { return DEVICE_Disconnect(); }

ReturnStatus DEVICE_Reset(int deviceID) {
  return GuardedStatus("DEVICE_Reset", [&]() -> ReturnStatus {
    // A reset has to work on an instrument that cannot be connected, so a manager is made when
    // there is none instead of failing the connection check.
    cDataManager* manager = ManagerOrUnconnected();
    VYX_API::cUSBController* controller = manager->USBController();
    // The controller is tested before the call, so a missing one and a failed reboot both end as
    // 105.
    return controller != nullptr && controller->Reboot(deviceID) ? VYX_API::noError : kRebootFailed;
  });
}
ReturnStatus ResetDevice(int deviceID) { return DEVICE_Reset(deviceID); }

ReturnStatus ResetDeviceOnConnect(int deviceID, bool* done) {
  return GuardedStatus("ResetDeviceOnConnect", [&]() -> ReturnStatus {
    if (done == nullptr) return VYX_API::errorParameter;
    // The outcome goes into done and not into the status: without a controller, or when its reset
    // fails, the call returns 0 with done false.
    cDataManager* manager = ManagerOrUnconnected();
    VYX_API::cUSBController* controller = manager->USBController();
    *done = controller != nullptr && controller->ResetDeviceOnConnect(deviceID);
    return VYX_API::noError;
  });
}

ReturnStatus SetSimMode(void) {
  return GuardedStatus("SetSimMode", []() -> ReturnStatus {
    // An existing manager is kept, connected or not, and the call still returns 0. Simulation must
    // therefore be chosen before a connect or a reset has made a manager.
    if (cDataManager::Current() != nullptr) return VYX_API::noError;
    // The null argument sets this manager apart from the live one that ManagerOrUnconnected makes
    // with the default constructor.
    cDataManager::SetCurrent(new cDataManager(nullptr));
    return VYX_API::noError;
  });
}

ReturnStatus DEVICE_SetAllocateConsumerBuffersAtConstruction(bool allocate) {
  return GuardedStatus("DEVICE_SetAllocateConsumerBuffersAtConstruction", [&]() -> ReturnStatus {
    ReturnStatus status;
    cDataManager* manager = Checked(&status);
    if (manager == nullptr) return status;
    // The shared state holds a number, so the flag is stored as 1 or 0.
    manager->SharedState().allocateBuffers.store(allocate ? 1 : 0);
    return VYX_API::noError;
  });
}

ReturnStatus DEVICE_AllowResetOnError(bool* allow) {
  return GuardedStatus("DEVICE_AllowResetOnError", [&]() -> ReturnStatus {
    ReturnStatus status;
    cDataManager* manager = Checked(&status);
    if (manager == nullptr) return status;
    // The connection comes first here, so null without an instrument gives the connection status
    // and not 302.
    if (allow == nullptr) return VYX_API::errorParameter;
    VYX_API::DataManagerProduct* product = manager->GetDataManagerProduct();
    // The manager may have no product object; the call is then answered as not supported.
    return product != nullptr ? product->AllowResetOnError(allow) : VYX_API::errorNotSupported;
  });
}

// ------------------------------------------------------------ run control
// Run and Stop go through the measurement manager: a plain run after a
// spectrum trace gets the client's IQ settings back first, and a stop ends a
// trace in progress.

ReturnStatus DEVICE_Run(void) {
  return GuardedStatus("DEVICE_Run", []() -> ReturnStatus {
    ReturnStatus status;
    cDataManager* manager = Checked(&status);
    // Calling the device manager's Run directly would skip the return of the client's IQ settings
    // after a trace.
    return manager == nullptr ? status : manager->Measurement().Run();
  });
}
ReturnStatus Run(void) { return DEVICE_Run(); }
// Another name for starting a run. It takes no buffer and hands back no data, so the samples have
// to be fetched by other calls.
ReturnStatus IQBLK_AcquireIQData(void) { return DEVICE_Run(); }

ReturnStatus DEVICE_Stop(void) {
  return GuardedStatus("DEVICE_Stop", []() -> ReturnStatus {
    ReturnStatus status;
    cDataManager* manager = Checked(&status);
    return manager == nullptr ? status : manager->Measurement().Stop();
  });
}
ReturnStatus Stop(void) { return DEVICE_Stop(); }

ReturnStatus DEVICE_PrepareForRun(void) {
  return GuardedStatus("DEVICE_PrepareForRun", []() -> ReturnStatus {
    ReturnStatus status;
    cDataManager* manager = Checked(&status);
    // This goes to the device manager directly, so the measurement manager is not asked to restore
    // the client's settings as it is in DEVICE_Run. With true the run is only prepared;
    // DEVICE_StartFrameTransfer then starts the transfer.
    return manager == nullptr ? status : manager->Run(true);
  });
}
ReturnStatus PrepareForRun(void) { return DEVICE_PrepareForRun(); }

ReturnStatus DEVICE_StartFrameTransfer(void) {
  return GuardedStatus("DEVICE_StartFrameTransfer", []() -> ReturnStatus {
    ReturnStatus status;
    cDataManager* manager = Checked(&status);
    return manager == nullptr ? status : manager->StartFrameTransfer();
  });
}
ReturnStatus StartFrameTransfer(void) { return DEVICE_StartFrameTransfer(); }

ReturnStatus DEVICE_GetEnable(bool* running) {
  return GuardedStatus("DEVICE_GetEnable", [&]() -> ReturnStatus {
    ReturnStatus status;
    cDataManager* manager = Checked(&status);
    if (manager == nullptr) return status;
    if (running == nullptr) return VYX_API::errorParameter;
    VYX_USB_LOG(VYX_API::LOG_TRACE, "-cDataManager::GetRunState");
    // Without a controller nothing can be running, so that case reads as false with status 0 and
    // not as an error.
    VYX_API::cUSBController* controller = manager->USBController();
    *running = controller != nullptr && controller->GetRunState();
    return VYX_API::noError;
  });
}

ReturnStatus GetRunState(int* state) {
  return GuardedStatus("GetRunState", [&]() -> ReturnStatus {
    ReturnStatus status;
    cDataManager* manager = Checked(&status);
    if (manager == nullptr) return status;
    if (state == nullptr) return VYX_API::errorParameter;
    std::int32_t running = 0;
    // Unlike DEVICE_GetEnable this asks the manager, which has a status of its own. The number is
    // written to the client even when that status is a failure, and is 0 if the manager wrote
    // none.
    status = manager->GetRunState(&running);
    *state = running;
    return status;
  });
}

// ------------------------------------------------------------ identity

ReturnStatus DEVICE_GetAPIVersion(char* text) {
  if (text == nullptr) return VYX_API::errorParameter;
  // The version is a constant of the library, so this works without an instrument and without the
  // guard.
  CopyText(text, kTextChars, cDataManager::kAPIVersion);
  return VYX_API::noError;
}
ReturnStatus GetAPIVersion(char* text) { return DEVICE_GetAPIVersion(text); }

ReturnStatus GetFirmwareVersion(char* text) {
  return GuardedStatus("GetFirmwareVersion", [&] {
    return VersionText(text, [](cDataManager& m, std::uint8_t* a, std::uint8_t* b) { return m.GetFirmwareVersion(a, b); });
  });
}
ReturnStatus DEVICE_GetFWVersion(char* text) { return GetFirmwareVersion(text); }

ReturnStatus GetFPGAVersion(char* text) {
  return GuardedStatus("GetFPGAVersion", [&] {
    return VersionText(text, [](cDataManager& m, std::uint8_t* a, std::uint8_t* b) { return m.GetFPGAVersion(a, b); });
  });
}
ReturnStatus DEVICE_GetFPGAVersion(char* text) { return GetFPGAVersion(text); }

ReturnStatus GetHWVersion(char* text) {
  return GuardedStatus("GetHWVersion", [&]() -> ReturnStatus {
    ReturnStatus status;
    cDataManager* manager = CheckedText(text, &status);
    if (manager == nullptr) return status;
    std::uint8_t version = 0;
    // A failed read is not reported: the text stays empty and the status is 0, unlike for the
    // firmware and FPGA versions. DEVICE_GetInfo depends on this to succeed without a hardware
    // version.
    if (manager->GetHWVersion(&version) == VYX_API::noError) std::snprintf(text, kTextChars, "V%d", version);
    return VYX_API::noError;
  });
}
ReturnStatus DEVICE_GetHWVersion(char* text) { return GetHWVersion(text); }

ReturnStatus GetDeviceSerialNumber(char* text) {
  return GuardedStatus("GetDeviceSerialNumber", [&]() -> ReturnStatus {
    ReturnStatus status;
    cDataManager* manager = CheckedText(text, &status);
    if (manager == nullptr) return status;
    std::u16string serial;
    status = manager->GetSerialNumber(serial);
    // The manager gives UTF-16, which goes through wide text to the client's char buffer, cut to
    // kTextChars. After a failed read the text stays empty and the client gets the status.
    if (status == VYX_API::noError) CopyText(text, kTextChars, VYX_API::NarrowText(VYX_API::WideText(serial)));
    return status;
  });
}
ReturnStatus DEVICE_GetSerialNumber(char* text) { return GetDeviceSerialNumber(text); }

ReturnStatus DEVICE_GetNomenclatureW(wchar_t* text) {
  return GuardedStatus("DEVICE_GetNomenclatureW", [&]() -> ReturnStatus {
    ReturnStatus status;
    cDataManager* manager = Checked(&status);
    if (manager == nullptr) return status;
    if (text == nullptr) return VYX_API::errorParameter;
    std::u16string name;
    // The series constants are tested first, so the nomenclature is not asked for without them.
    // Either failure gives "Not Set" with status 0, so a client cannot tell from the status that
    // the name is missing.
    if (manager->SeriesDefinitions() != nullptr && manager->GetNomenclature(name) == VYX_API::noError) {
      CopyText(text, kTextChars, VYX_API::WideText(name));
    } else {
      CopyText(text, kTextChars, kNomenclatureNotSet);
    }
    return VYX_API::noError;
  });
}

ReturnStatus DEVICE_GetNomenclature(char* text) {
  return GuardedStatus("DEVICE_GetNomenclature", [&]() -> ReturnStatus {
    if (text == nullptr) return VYX_API::errorParameter;
    text[0] = '\0';
    // Has the same number of characters as the client's buffer, as the wide export expects, and is
    // zeroed so that it is a valid string from the start.
    wchar_t wide[kTextChars] = {};
    // The connection check happens inside the wide export; a failing one comes back here with the
    // client's text already empty.
    const ReturnStatus status = DEVICE_GetNomenclatureW(wide);
    if (status != VYX_API::noError) return status;
    CopyText(text, kTextChars, VYX_API::NarrowText(wide));
    return VYX_API::noError;
  });
}
ReturnStatus GetDeviceNomenclature(char* text) { return DEVICE_GetNomenclature(text); }

ReturnStatus DEVICE_GetInfo(DeviceInfo* info) {
  return GuardedStatus("DEVICE_GetInfo", [&]() -> ReturnStatus {
    if (info == nullptr) return VYX_API::errorParameter;
    // The functions below check the connection too, but the first of them empties its text before
    // it does. Checking here leaves the whole record untouched without an instrument.
    ReturnStatus status = cDataManager::CheckConnection();
    if (status != VYX_API::noError) return status;
    // The calls stop at the first failure. If the FPGA version fails, the four fields before it
    // are filled, fpgaVersion is empty and hwVersion keeps what the client had in it.
    if ((status = DEVICE_GetNomenclature(info->nomenclature)) != VYX_API::noError) return status;
    if ((status = GetDeviceSerialNumber(info->serialNum)) != VYX_API::noError) return status;
    if ((status = DEVICE_GetAPIVersion(info->apiVersion)) != VYX_API::noError) return status;
    if ((status = GetFirmwareVersion(info->fwVersion)) != VYX_API::noError) return status;
    if ((status = GetFPGAVersion(info->fpgaVersion)) != VYX_API::noError) return status;
    // An unreadable hardware version leaves this field empty and still gives 0, so success does
    // not promise text in it.
    return GetHWVersion(info->hwVersion);
  });
}

ReturnStatus GetMFCFPGAVersion(char* text) {
  return GuardedStatus("GetMFCFPGAVersion", [&]() -> ReturnStatus {
    ReturnStatus status;
    cDataManager* manager = CheckedText(text, &status);
    if (manager == nullptr) return status;
    VYX_API::RFControlBase* rf = manager->GetRFControl();
    // A missing MFC is not an error here: the client gets an empty text and 0. GetMFCHWVersion
    // below reports kMfcNotPresent for the same case.
    if (rf == nullptr || !rf->IsMFCPresent()) return VYX_API::noError;
    // Three decimals are written: 1.5 gives "V1.500".
    std::snprintf(text, kTextChars, "V%1.3f", rf->GetMFCFPGAVersion());
    return VYX_API::noError;
  });
}

ReturnStatus GetMFCHWVersion(char* text) {
  return GuardedStatus("GetMFCHWVersion", [&]() -> ReturnStatus {
    ReturnStatus status;
    cDataManager* manager = CheckedText(text, &status);
    if (manager == nullptr) return status;
    VYX_API::RFControlBase* rf = manager->GetRFControl();
    if (rf == nullptr || !rf->IsMFCPresent()) return cDataManager::kMfcNotPresent;
    std::snprintf(text, kTextChars, "V%d", static_cast<int>(rf->GetMFCBoardRevision()));
    return VYX_API::noError;
  });
}

double GetDeviceTemperature(void) {
  return VYX_API::GuardedExport<double>("GetDeviceTemperature", kNoTemperature, []() -> double {
    ReturnStatus status;
    cDataManager* manager = Checked(&status);
    // The check's status is dropped because the return value has no room for it. The guard uses
    // the same number as its fallback when an exception is caught.
    return manager == nullptr ? kNoTemperature : manager->GetDeviceTemperature();
  });
}

ReturnStatus DEVICE_GetOverTemperatureStatus(bool* overTemperature) {
  return GuardedStatus("DEVICE_GetOverTemperatureStatus", [&]() -> ReturnStatus {
    ReturnStatus status;
    cDataManager* manager = Checked(&status);
    // The pointer is passed on untested, so the answer to a null one is the manager's.
    return manager == nullptr ? status : manager->GetOverTemperatureStatus(overTemperature);
  });
}

const char* DEVICE_GetErrorString(ReturnStatus status) { return VYX_API::GetErrorString(status); }
const char* GetErrorString(ReturnStatus status) { return VYX_API::GetErrorString(status); }

ReturnStatus DEVICE_POST_SetEnable(bool enable) {
  // The level belongs to the process and not to a manager, so it can be set before connecting. The
  // flag knows two levels: on is LOW, off is NONE.
  VYX_API::PostLevel::Set(enable ? VYX_API::PostLevel::LOW : VYX_API::PostLevel::NONE);
  return VYX_API::noError;
}

ReturnStatus DEVICE_POST_GetEnable(bool* enabled) {
  // Needs no connection either. A level other than NONE reads as enabled, so true does not by
  // itself mean LOW.
  if (enabled == nullptr) return VYX_API::errorParameter;
  *enabled = VYX_API::PostLevel::Get() != VYX_API::PostLevel::NONE;
  return VYX_API::noError;
}

// ------------------------------------------------------------ data-stream events
// The producer latches the events and the GNSS characters from the frame
// footers; the exports read them through the controller's producer.

ReturnStatus DEVICE_GetEventStatus(int eventID, bool* eventOccurred, uint64_t* eventTimestamp) {
  return GuardedStatus("DEVICE_GetEventStatus", [&]() -> ReturnStatus {
    ReturnStatus status;
    cDataManager* manager = Checked(&status);
    if (manager == nullptr) return status;
    if (eventOccurred == nullptr || eventTimestamp == nullptr) return VYX_API::errorParameter;
    Producer* producer = ProducerOf(*manager);
    const int kind = EventKind(eventID);
    // Both results are cleared before the error goes back. Event number 7 has kind -1 and gives
    // 302; without a producer the answer is errorNotConnected, even when the number is wrong too.
    if (kind < 0 || producer == nullptr) {
      *eventOccurred = false;
      *eventTimestamp = 0;
      return producer == nullptr ? VYX_API::errorNotConnected : VYX_API::errorParameter;
    }
    *eventOccurred = producer->GetEventStatus(kind, eventTimestamp);
    return VYX_API::noError;
  });
}

ReturnStatus DEVICE_GetGnssRxMessageDataFromDataStream(int* length, char** message) {
  return GuardedStatus("DEVICE_GetGnssRxMessageDataFromDataStream", [&]() -> ReturnStatus {
    ReturnStatus status;
    cDataManager* manager = Checked(&status);
    if (manager == nullptr) return status;
    if (length == nullptr || message == nullptr) return VYX_API::errorParameter;
    Producer* producer = ProducerOf(*manager);
    if (producer == nullptr) return VYX_API::errorNotConnected;
    // This overwrites the text of the previous read, so a client must copy what it wants to keep
    // before it calls again.
    const std::int32_t count = producer->ReadGnssBytes(g_gnssText, Producer::GNSS_RING_BYTES);
    // The buffer is one longer than the most that is read, so the terminator fits even when count
    // equals GNSS_RING_BYTES.
    g_gnssText[count] = '\0';
    *message = g_gnssText;
    *length = count;
    return VYX_API::noError;
  });
}

ReturnStatus SetDataTransferEventCallbacks(const DataTransferEventCallbacks* callbacks) {
  return GuardedStatus("SetDataTransferEventCallbacks", [&]() -> ReturnStatus {
    ReturnStatus status;
    cDataManager* manager = Checked(&status);
    if (manager == nullptr) return status;
    // Without a producer the hook is not installed and the call still returns 0. With one, only
    // resetEvent is taken from the client's structure, and a null structure removes the hook just
    // as ClearDataTransferEventCallbacks does.
    if (Producer* producer = ProducerOf(*manager)) {
      producer->SetResetEventHook(callbacks != nullptr ? callbacks->resetEvent : nullptr);
    }
    return VYX_API::noError;
  });
}

ReturnStatus ClearDataTransferEventCallbacks(void) {
  return GuardedStatus("ClearDataTransferEventCallbacks", []() -> ReturnStatus {
    ReturnStatus status;
    cDataManager* manager = Checked(&status);
    if (manager == nullptr) return status;
    // Clearing needs a connection like setting does; without one the client gets the check's
    // status and the hook is not touched.
    if (Producer* producer = ProducerOf(*manager)) producer->SetResetEventHook(nullptr);
    return VYX_API::noError;
  });
}

}  // extern "C"
