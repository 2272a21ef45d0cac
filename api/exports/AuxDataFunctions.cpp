// The AUX_DATA_ functions of the C interface: the newest records of the
// auxiliary-data monitor of a Bexel/Cazmir instrument (battery, GNSS text
// and 1PPS time stamp, temperatures, ADC block), starting and stopping it,
// and the process-wide switch that starts it at connect.  Each checks the
// connection first, except the two on-connect functions; 3501 without a
// monitor (the Orlin family), 302 for a null record.
#include "api/exports/ConnectedExport.h"
#include "api/exports/VYX_API.h"
#include "api/hardware/AuxDataMessage.h"
#include "api/hardware/AuxMonitor.h"
#include "api/manager/cDataManager.h"

using VYX_API::AuxMonitor;
using VYX_API::cDataManager;
using VYX_API::ConnectedStatus;
using VYX_API::errorParameter;
using VYX_API::noError;

namespace {

// body(monitor) with the manager's monitor: 3501 without one.
template <class Body>
ReturnStatus WithMonitor(const char* name, Body&& body) {
  return ConnectedStatus(name, [&](cDataManager& m) -> ReturnStatus {
    AuxMonitor* monitor = m.GetAuxMonitor();
    // The connection has already passed here, so 3501 means a connected instrument without a
    // monitor, and each body gets a reference it need not test.
    if (monitor == nullptr) return cDataManager::kAuxMonitorMissing;
    return body(*monitor);
  });
}

}  // namespace

ReturnStatus AUX_DATA_ReadBattery(AUX_DATA_BatteryStatus* battery) {
  // The battery read is the manager's own method, so neither the monitor nor the pointer is tested
  // here.
  return ConnectedStatus("AUX_DATA_ReadBattery", [&](cDataManager& m) { return m.ReadBatteryAuxData(battery); });
}

ReturnStatus AUX_DATA_ReadGNSSMessage(AUX_DATA_GNSSMessage* message) {
  return ConnectedStatus("AUX_DATA_ReadGNSSMessage", [&](cDataManager& m) -> ReturnStatus {
    // Null is tested before the monitor because the next line writes through the pointer. A null
    // message without a monitor is therefore 302, where the time stamp read gives 3501.
    if (message == nullptr) return errorParameter;
    // Emptied before the lookup, so a 3501 or a failed read does not leave old text with the
    // client.
    message->text[0] = '\0';
    AuxMonitor* monitor = m.GetAuxMonitor();
    if (monitor == nullptr) return cDataManager::kAuxMonitorMissing;
    const ReturnStatus status = cDataManager::ReadAuxData(monitor, VYX_API::AUX_GNSS_MESSAGE, message);
    // A record that has not arrived yet is not an error here: kAuxDataMissing becomes 0. Other
    // failures pass through.
    return status == cDataManager::kAuxDataMissing ? noError : status;
  });
}

ReturnStatus AUX_DATA_ReadGNSSTimeStamp(AUX_DATA_GNSSTimeStamp* timestamp) {
  return WithMonitor("AUX_DATA_ReadGNSSTimeStamp", [&](AuxMonitor& monitor) -> ReturnStatus {
    if (timestamp == nullptr) return errorParameter;
    // A failure of whatever kind becomes an invalid stamp of 0 with status 0, so a client must
    // look at valid and not at the status.
    if (cDataManager::ReadAuxData(&monitor, VYX_API::AUX_GNSS_TIMESTAMP, timestamp) != noError) {
      timestamp->valid = false;
      timestamp->timestamp = 0;
    }
    return noError;
  });
}

ReturnStatus AUX_DATA_ReadTemperature(AUX_DATA_Temperature* temperature) {
  return WithMonitor("AUX_DATA_ReadTemperature", [&](AuxMonitor& monitor) {
    // The status goes back unchanged, so a missing record shows as an error here, unlike in the
    // two GNSS reads.
    return cDataManager::ReadAuxData(&monitor, VYX_API::AUX_TEMPERATURE, temperature);
  });
}

ReturnStatus AUX_DATA_ReadADC(AUX_DATA_ADCDataBlock* adc) {
  return WithMonitor("AUX_DATA_ReadADC", [&](AuxMonitor& monitor) {
    return cDataManager::ReadAuxData(&monitor, VYX_API::AUX_ADC_DIAGNOSTICS, adc);
  });
}

ReturnStatus AUX_DATA_ReadAllItems(AUX_DATA_BatteryStatus* battery, AUX_DATA_GNSSMessage* message,
                                   AUX_DATA_GNSSTimeStamp* timestamp, AUX_DATA_Temperature* temperature,
                                   AUX_DATA_ADCDataBlock* adc) {
  return ConnectedStatus("AUX_DATA_ReadAllItems", [&](cDataManager& m) -> ReturnStatus {
    // One null refuses the whole call before a record is filled.
    if (battery == nullptr || message == nullptr || timestamp == nullptr || temperature == nullptr ||
        adc == nullptr) {
      return errorParameter;
    }
    return m.ReadAllAuxDataItems(battery, message, timestamp, temperature, adc);
  });
}

ReturnStatus AUX_DATA_SetEnableOnConnect(bool enable) {
  // The switch is a static of AuxMonitor, so it can be set before there is a manager.
  AuxMonitor::SetStartAtConnect(enable);
  return noError;
}

ReturnStatus AUX_DATA_GetEnableOnConnect(bool* enable) {
  if (enable == nullptr) return errorParameter;
  *enable = AuxMonitor::GetStartAtConnect();
  return noError;
}

ReturnStatus AUX_DATA_StartMonitoring(void) {
  return WithMonitor("AUX_DATA_StartMonitoring", [](AuxMonitor& monitor) {
    // Nothing comes back from Start here; 0 means that there was a monitor to start.
    monitor.Start();
    return noError;
  });
}

ReturnStatus AUX_DATA_StopMonitoring(void) {
  return WithMonitor("AUX_DATA_StopMonitoring", [](AuxMonitor& monitor) {
    monitor.Stop();
    return noError;
  });
}
