// The GNSS_ functions of the C interface: the Bexel/Cazmir instrument's GNSS
// receiver (through RF control's receiver driver and the device manager's
// GNSS operations), the newest receiver text and 1PPS time stamp of the
// auxiliary-data monitor, and the GNSS handler's lock and external text.
// Each checks the connection first.
//
// Gates: "installed" answers 106 unless the hardware model reports a
// receiver and RF control has a receiver driver (the Orlin family has none);
// "enabled" is the installed gate and then 107 while the receiver is off.
// The functions that talk to the driver without a gate still answer 106
// without one.  The handler's functions answer 107 without a handler.
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>

#include "api/exports/ConnectedExport.h"
#include "api/exports/VYX_API.h"
#include "api/hardware/AuxDataMessage.h"
#include "api/hardware/AuxMonitor.h"
#include "api/hardware/GNSSHandler.h"
#include "api/hardware/iGPS.h"
#include "api/manager/cDataManager.h"
#include "devices/common/cHW.h"

using VYX_API::AuxMonitor;
using VYX_API::cDataManager;
using VYX_API::ConnectedStatus;
using VYX_API::errorFailed;
using VYX_API::errorParameter;
using VYX_API::noError;
using VYX_API::GNSSHandler;
using VYX_API::iGPS;

namespace {

constexpr ReturnStatus kGnssNotEnabled = cDataManager::kGnssNotEnabled;

// The receiver driver when the installed gate passes, else null with status 106.
iGPS* InstalledReceiver(cDataManager& m, ReturnStatus* status) {
  VYX_API::cHW* hw = m.GetHW();
  iGPS* receiver = m.GnssReceiver();
  if (hw == nullptr || receiver == nullptr || !hw->GetGNSSInstalled()) {
    *status = cDataManager::kGnssNotInstalled;
    return nullptr;
  }
  *status = noError;
  return receiver;
}

// The receiver driver when the enabled gate passes, else null with 106 or 107.
iGPS* EnabledReceiver(cDataManager& m, ReturnStatus* status) {
  iGPS* receiver = InstalledReceiver(m, status);
  if (receiver == nullptr) return nullptr;
  bool on = false;
  if (m.GetGnssEnable(&on) != noError || !on) {
    *status = kGnssNotEnabled;
    return nullptr;
  }
  return receiver;
}

// The driver's answer as a status: false is 3004.
ReturnStatus DriverStatus(bool ok) { return ok ? noError : errorFailed; }

// A client's time-out (microseconds): negative waits not at all.
std::uint32_t TimeoutUs(int timeout) { return timeout > 0 ? static_cast<std::uint32_t>(timeout) : 0u; }

// The driver as the ungated functions reach it: 106 without one.
template <class Body>
ReturnStatus WithReceiver(const char* name, Body&& body) {
  return ConnectedStatus(name, [&](cDataManager& m) -> ReturnStatus {
    iGPS* receiver = m.GnssReceiver();
    if (receiver == nullptr) return cDataManager::kGnssNotInstalled;
    return body(*receiver);
  });
}

}  // namespace

ReturnStatus GNSS_GetHwInstalled(bool* installed) {
  return ConnectedStatus("GNSS_GetHwInstalled", [&](cDataManager& m) -> ReturnStatus {
    if (installed == nullptr) return errorParameter;
    ReturnStatus gate = noError;
    *installed = InstalledReceiver(m, &gate) != nullptr;
    return noError;
  });
}

ReturnStatus GNSS_SetEnable(bool enable) {
  return ConnectedStatus("GNSS_SetEnable", [&](cDataManager& m) -> ReturnStatus {
    ReturnStatus status = noError;
    if (InstalledReceiver(m, &status) == nullptr) return status;
    // Text of the receiver's earlier life is not handed out as new.
    GNSS_ClearNavMessageData();
    return m.SetGnssEnable(enable);
  });
}

ReturnStatus GNSS_GetEnable(bool* enable) {
  return ConnectedStatus("GNSS_GetEnable", [&](cDataManager& m) -> ReturnStatus {
    if (enable == nullptr) return errorParameter;
    *enable = false;
    ReturnStatus status = noError;
    if (InstalledReceiver(m, &status) == nullptr) return status;
    return m.GetGnssEnable(enable);
  });
}

ReturnStatus GNSS_SetAntennaPower(bool powered) {
  return ConnectedStatus("GNSS_SetAntennaPower", [&](cDataManager& m) -> ReturnStatus {
    ReturnStatus status = noError;
    if (InstalledReceiver(m, &status) == nullptr) return status;
    return m.SetGnssAntennaPower(powered);
  });
}

ReturnStatus GNSS_GetAntennaPower(bool* powered) {
  return ConnectedStatus("GNSS_GetAntennaPower", [&](cDataManager& m) -> ReturnStatus {
    if (powered == nullptr) return errorParameter;
    *powered = false;
    ReturnStatus status = noError;
    if (InstalledReceiver(m, &status) == nullptr) return status;
    return m.GetGnssAntennaPower(powered);
  });
}

ReturnStatus GNSS_ResetIO(bool asserted) {
  return ConnectedStatus("GNSS_ResetIO", [&](cDataManager& m) -> ReturnStatus {
    ReturnStatus status = noError;
    if (InstalledReceiver(m, &status) == nullptr) return status;
    return m.ResetGnssIO(asserted);
  });
}

ReturnStatus GNSS_SendControlMessage(const char* message, int timeout) {
  return ConnectedStatus("GNSS_SendControlMessage", [&](cDataManager& m) -> ReturnStatus {
    ReturnStatus status = noError;
    if (EnabledReceiver(m, &status) == nullptr) return status;
    return m.SendGnssControlMessage(message, TimeoutUs(timeout));
  });
}

ReturnStatus GNSS_RetrieveDataMessage(char* buffer, int length, int timeout) {
  return ConnectedStatus("GNSS_RetrieveDataMessage", [&](cDataManager& m) -> ReturnStatus {
    ReturnStatus status = noError;
    if (EnabledReceiver(m, &status) == nullptr) return status;
    return m.RetrieveGnssDataMessage(buffer, length, TimeoutUs(timeout));
  });
}

ReturnStatus GNSS_SetSatSystem(int selection) {
  return ConnectedStatus("GNSS_SetSatSystem", [&](cDataManager& m) -> ReturnStatus {
    ReturnStatus status = noError;
    iGPS* receiver = EnabledReceiver(m, &status);
    if (receiver == nullptr) return status;
    return DriverStatus(receiver->SetSatSystem(selection));
  });
}

ReturnStatus GNSS_GetSatSystem(int* selection) {
  return ConnectedStatus("GNSS_GetSatSystem", [&](cDataManager& m) -> ReturnStatus {
    if (selection == nullptr) return errorParameter;
    *selection = 0;
    ReturnStatus status = noError;
    iGPS* receiver = EnabledReceiver(m, &status);
    if (receiver == nullptr) return status;
    return DriverStatus(receiver->GetSatSystem(selection));
  });
}

ReturnStatus GNSS_SetEnableOutputNavMessages(int mask) {
  return WithReceiver("GNSS_SetEnableOutputNavMessages", [&](iGPS& receiver) {
    return DriverStatus(receiver.SetEnableOutputNavMessages(static_cast<std::uint32_t>(mask)));
  });
}

ReturnStatus GNSS_GetEnableOutputNavMessages(int* mask) {
  return WithReceiver("GNSS_GetEnableOutputNavMessages", [&](iGPS& receiver) {
    if (mask == nullptr) return errorParameter;
    return DriverStatus(receiver.GetEnableOutputNavMessages(mask));
  });
}

ReturnStatus GNSS_SetEnableAllNavMessagesInDataStream(bool enable) {
  return WithReceiver("GNSS_SetEnableAllNavMessagesInDataStream", [&](iGPS& receiver) {
    return DriverStatus(receiver.SetEnableAllNavMessagesInDataStream(enable));
  });
}

ReturnStatus GNSS_GetEnableAllNavMessagesInDataStream(bool* enable) {
  return WithReceiver("GNSS_GetEnableAllNavMessagesInDataStream", [&](iGPS& receiver) {
    if (enable == nullptr) return errorParameter;
    return DriverStatus(receiver.GetEnableAllNavMessagesInDataStream(enable));
  });
}

ReturnStatus GNSS_QueryRxFirmwareVersion(void) {
  return WithReceiver("GNSS_QueryRxFirmwareVersion",
                      [&](iGPS& receiver) { return DriverStatus(receiver.QueryRxFirmwareVersion()); });
}

ReturnStatus GNSS_SetSyncPPSNMEA(bool enable) {
  return WithReceiver("GNSS_SetSyncPPSNMEA",
                      [&](iGPS& receiver) { return DriverStatus(receiver.SetSyncPPSNMEA(enable)); });
}

ReturnStatus GNSS_ClearNavMessageData(void) {
  return ConnectedStatus("GNSS_ClearNavMessageData", [&](cDataManager& m) -> ReturnStatus {
    ReturnStatus status = noError;
    if (InstalledReceiver(m, &status) == nullptr) return status;
    // A reset pulse restarts the receiver's output; each edge only while the instrument is still there.
    for (bool asserted : {true, false}) {
      if (cDataManager::CheckConnection() != noError || InstalledReceiver(m, &status) == nullptr) break;
      m.ResetGnssIO(asserted);
    }
    AuxMonitor* monitor = m.GetAuxMonitor();
    if (monitor == nullptr) return cDataManager::kAuxMonitorMissing;
    monitor->Clear(VYX_API::AUX_GNSS_MESSAGE);
    return noError;
  });
}

ReturnStatus GNSS_GetNavMessageData(int* length, char** message) {
  return ConnectedStatus("GNSS_GetNavMessageData", [&](cDataManager& m) -> ReturnStatus {
    if (length == nullptr || message == nullptr) return errorParameter;
    *length = 0;
    *message = nullptr;
    ReturnStatus status = noError;
    if (EnabledReceiver(m, &status) == nullptr) return status;
    char* text = m.GnssNavMessageBuffer();
    text[0] = '\0';
    AuxMonitor* monitor = m.GetAuxMonitor();
    if (monitor == nullptr) return cDataManager::kAuxMonitorMissing;
    AUX_DATA_GNSSMessage item{};
    status = cDataManager::ReadAuxData(monitor, VYX_API::AUX_GNSS_MESSAGE, &item);
    if (status == cDataManager::kAuxDataMissing) status = noError;  // nothing new: an empty text
    if (status != noError) return status;
    // The record need not be terminated: the buffer has room for one more character.
    const std::size_t chars = strnlen(item.text, sizeof item.text);
    std::memcpy(text, item.text, chars);
    text[chars] = '\0';
    *length = static_cast<int>(chars);
    *message = text;
    return noError;
  });
}

ReturnStatus GNSS_Get1PPSTimestamp(bool* valid, uint64_t* timestamp) {
  return ConnectedStatus("GNSS_Get1PPSTimestamp", [&](cDataManager& m) -> ReturnStatus {
    if (valid == nullptr || timestamp == nullptr) return errorParameter;
    *valid = false;
    *timestamp = 0;
    ReturnStatus status = noError;
    if (EnabledReceiver(m, &status) == nullptr) return status;
    AuxMonitor* monitor = m.GetAuxMonitor();
    if (monitor == nullptr) return cDataManager::kAuxMonitorMissing;
    AUX_DATA_GNSSTimeStamp item{};
    if (cDataManager::ReadAuxData(monitor, VYX_API::AUX_GNSS_TIMESTAMP, &item) != noError) return noError;
    *valid = item.valid;
    *timestamp = static_cast<std::uint64_t>(item.timestamp);
    return noError;
  });
}

ReturnStatus GNSS_GetStatusRxLock(bool* locked) {
  return ConnectedStatus("GNSS_GetStatusRxLock", [&](cDataManager& m) -> ReturnStatus {
    if (locked == nullptr) return errorParameter;
    *locked = false;
    GNSSHandler* handler = m.GetGNSSHandler();
    if (handler == nullptr) return kGnssNotEnabled;
    *locked = handler->IsLocked();
    return noError;
  });
}

ReturnStatus GNSS_SetDataExternalNavMessage(const char* text) {
  return ConnectedStatus("GNSS_SetDataExternalNavMessage", [&](cDataManager& m) -> ReturnStatus {
    GNSSHandler* handler = m.GetGNSSHandler();
    if (handler == nullptr) return kGnssNotEnabled;
    if (text == nullptr) return errorParameter;
    // Nothing is kept while the handler's thread does not run; concurrent
    // callers are serialised inside, so the ring keeps its one writer.
    handler->AppendExternalNavText(text);
    return noError;
  });
}

ReturnStatus GNSS_SetEnableDebugOutput(int flags, const char* output) {
  return ConnectedStatus("GNSS_SetEnableDebugOutput", [&](cDataManager& m) -> ReturnStatus {
    GNSSHandler* handler = m.GetGNSSHandler();
    if (handler == nullptr) return kGnssNotEnabled;
    handler->SetEnableDebugOutput(flags, output);
    return noError;
  });
}
