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

// Receiver operations fetch the receiver through GnssReceiver() on each call and forward one
// request to it, so no pointer is cached between calls. Auxiliary data takes a separate path:
// ReadAllAuxDataItems hands the monitor and one key per item to ReadAuxData, which fetches the
// message, checks its payload type and copies the payload out. Nothing here takes a lock of the
// manager.
constexpr ReturnStatus kMonitoringNotAvailable = cDataManager::kAuxMonitorMissing;
constexpr ReturnStatus kAuxDataNotAvailable = cDataManager::kAuxDataMissing;
constexpr ReturnStatus kGnssNotInstalled = cDataManager::kGnssNotInstalled;
// SendGnssControlMessage answers this whenever the receiver's send returns false.
constexpr ReturnStatus kTimeoutError = 3001;

}  // namespace

// Null both when there is no RF control and when it is not an RFControl, since dynamic_cast passes
// a null pointer through. Callers therefore test one pointer for both cases.
iGPS* cDataManager::GnssReceiver() const {
  const auto* rf = dynamic_cast<const RFControl*>(m_rfControl.get());
  return rf != nullptr ? rf->GnssReceiver() : nullptr;
}

// A missing receiver reads as off with noError, unlike the antenna-power query, which answers
// kGnssNotInstalled and leaves *on unwritten.
ReturnStatus cDataManager::GetGnssEnable(bool* on) {
  if (on == nullptr) return errorParameter;
  iGPS* receiver = GnssReceiver();
  *on = receiver != nullptr && receiver->GetEnable();
  return noError;
}

ReturnStatus cDataManager::SetGnssEnable(bool on) {
  VYX_USB_LOG(LOG_TRACE | LOG_SETTINGS, "-cDataManager::SetGnssEnable(%d)", on ? 1 : 0);
  iGPS* receiver = GnssReceiver();
  if (receiver == nullptr) return kGnssNotInstalled;
  // The enable goes first and the satellite selection follows it on every switch-on, so a
  // selection made earlier is replaced by 1. Switching off leaves the selection alone.
  receiver->SetEnable(on);
  // Selection 1 (GPS and GLONASS): the receiver's own choice after a power-up is not relied on.
  if (on) receiver->SetSatSystem(1);
  return noError;
}

ReturnStatus cDataManager::GetGnssAntennaPower(bool* on) {
  if (on == nullptr) return errorParameter;
  iGPS* receiver = GnssReceiver();
  if (receiver == nullptr) return kGnssNotInstalled;
  *on = receiver->GetAntennaPower();
  return noError;
}

ReturnStatus cDataManager::SetGnssAntennaPower(bool on) {
  VYX_USB_LOG(LOG_TRACE | LOG_SETTINGS, "-cDataManager::SetGnssAntennaPower(%d)", on ? 1 : 0);
  iGPS* receiver = GnssReceiver();
  if (receiver == nullptr) return kGnssNotInstalled;
  receiver->SetAntennaPower(on);
  return noError;
}

ReturnStatus cDataManager::SendGnssControlMessage(const char* text, std::uint32_t timeoutUs) {
  if (text == nullptr) return errorParameter;
  iGPS* receiver = GnssReceiver();
  if (receiver == nullptr) return kGnssNotInstalled;
  return receiver->SendControlMessage(text, timeoutUs) ? noError : kTimeoutError;
}

ReturnStatus cDataManager::RetrieveGnssDataMessage(char* buffer, std::int32_t length, std::uint32_t timeoutUs) {
  // At least one character is needed because the terminator is written to buffer[0] below.
  if (buffer == nullptr || length < 1) return errorParameter;
  iGPS* receiver = GnssReceiver();
  if (receiver == nullptr) return kGnssNotInstalled;
  // Terminated before the driver runs, so that a retrieval that writes nothing leaves an empty
  // string. The result is noError in that case too: the caller has to look at the text.
  buffer[0] = '\0';
  // The driver writes at most length characters, the terminating zero included.
  receiver->RetrieveDataMessage(buffer, length, timeoutUs);
  return noError;
}

ReturnStatus cDataManager::ResetGnssIO(bool asserted) {
  iGPS* receiver = GnssReceiver();
  if (receiver == nullptr) return kGnssNotInstalled;
  receiver->ResetIO(asserted);
  return noError;
}

// The battery item alone decides the result: if it fails, a null battery included, the other four
// are not read. Their own failures are dropped, so a null pointer there just skips that item, and
// an item with nothing new keeps what the caller had in it.
ReturnStatus cDataManager::ReadAllAuxDataItems(AUX_DATA_BatteryStatus* battery, AUX_DATA_GNSSMessage* message,
                                               AUX_DATA_GNSSTimeStamp* timestamp, AUX_DATA_Temperature* temperature,
                                               AUX_DATA_ADCDataBlock* adc) {
  AuxMonitor* monitor = m_auxMonitor.get();
  if (monitor == nullptr) return kMonitoringNotAvailable;
  const ReturnStatus status = ReadAuxData(monitor, AUX_BATTERY_STATUS, battery);
  if (status != noError) return status;
  // The others may well have nothing new: what there is, is copied.
  ReadAuxData(monitor, AUX_GNSS_MESSAGE, message);
  ReadAuxData(monitor, AUX_GNSS_TIMESTAMP, timestamp);
  ReadAuxData(monitor, AUX_TEMPERATURE, temperature);
  ReadAuxData(monitor, AUX_ADC_DIAGNOSTICS, adc);
  return noError;
}

template <class T>
ReturnStatus cDataManager::ReadAuxData(AuxMonitor* monitor, int key, T* out) {
  if (monitor == nullptr) return kMonitoringNotAvailable;
  if (out == nullptr) return errorParameter;
  std::unique_ptr<AuxDataMessage> item;
  // An exception from the monitor becomes the same status as an absent message, so callers handle
  // one case.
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
  // Nothing ties key to T at compile time. A key whose message carries another payload type gives
  // null here instead of a wrong copy. The pointer refers into item, so the payload is copied
  // before item goes out of scope.
  const auto* payload = dynamic_cast<const StatusMessageWithPayload<T>*>(item.get());
  if (payload == nullptr) {
    VYX_USB_LOG(LOG_AUX_DATA,
                "-cDataManager::ReadAuxData: dynamic cast of monitor->GetAuxData() to StatusMessageWithPayload failed");
    return kAuxDataNotAvailable;
  }
  *out = payload->Payload();
  return noError;
}

// The template's body is in this source file, so other translation units can link only to the
// types instantiated here. A new payload type needs its own line.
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
