// The device manager's GNSS receiver and auxiliary-data operations.
#include <exception>
#include <memory>

#include "api/hardware/AuxMonitor.h"
#include "api/hardware/RFControl.h"
#include "api/hardware/iGPS.h"
#include "api/manager/cDataManager.h"
#include "api/usb/UsbLog.h"

namespace VYX_API {

namespace {

constexpr ReturnStatus kMonitoringNotAvailable = 3501;
constexpr ReturnStatus kAuxDataNotAvailable = 3502;

}  // namespace

ReturnStatus cDataManager::GetGnssEnable(bool* on) {
  if (on == nullptr) return errorParameter;
  auto* rf = dynamic_cast<RFControl*>(m_rfControl.get());
  iGPS* receiver = rf != nullptr ? rf->GnssReceiver() : nullptr;
  *on = receiver != nullptr && receiver->GetEnable();
  return noError;
}

template <class T>
ReturnStatus cDataManager::ReadAuxData(AuxMonitor* monitor, int key, T* out) {
  if (monitor == nullptr) return kMonitoringNotAvailable;
  if (out == nullptr) return errorParameter;
  std::unique_ptr<AuxDataMessage> item;
  try {
    item = monitor->GetAuxData(key);
  } catch (const std::exception& e) {
    VYX_USB_LOG(LOG_AUX_DATA, "-cDataManager::ReadAuxData: %s", e.what());
    return kAuxDataNotAvailable;
  }
  if (!item) {
    VYX_USB_LOG(LOG_AUX_DATA, "-cDataManager::ReadAuxData: monitor->GetAuxData() returned a nullptr");
    return kAuxDataNotAvailable;
  }
  const auto* payload = dynamic_cast<const StatusMessageWithPayload<T>*>(item.get());
  if (payload == nullptr) {
    VYX_USB_LOG(LOG_AUX_DATA,
                "-cDataManager::ReadAuxData: dynamic cast of monitor->GetAuxData() to StatusMessageWithPayload failed");
    return kAuxDataNotAvailable;
  }
  *out = payload->Payload();
  return noError;
}

template DEVICE_EXPORT ReturnStatus cDataManager::ReadAuxData<AUX_DATA_GNSSMessage>(AuxMonitor*, int,
                                                                                   AUX_DATA_GNSSMessage*);
template DEVICE_EXPORT ReturnStatus cDataManager::ReadAuxData<AUX_DATA_GNSSTimeStamp>(AuxMonitor*, int,
                                                                                     AUX_DATA_GNSSTimeStamp*);
template DEVICE_EXPORT ReturnStatus cDataManager::ReadAuxData<AUX_DATA_BatteryStatus>(AuxMonitor*, int,
                                                                                     AUX_DATA_BatteryStatus*);
template DEVICE_EXPORT ReturnStatus cDataManager::ReadAuxData<AUX_DATA_Temperature>(AuxMonitor*, int,
                                                                                   AUX_DATA_Temperature*);
template DEVICE_EXPORT ReturnStatus cDataManager::ReadAuxData<AUX_DATA_ADCDataBlock>(AuxMonitor*, int,
                                                                                    AUX_DATA_ADCDataBlock*);

}  // namespace VYX_API
