/*
 * Answers the GNSS handler's questions from the device manager, the auxiliary-data monitor and the
 * USB producer, and passes its commands on to the manager and the RF control. Nothing is cached,
 * so each call asks the source again. The getters that can fail give no error code: the handler
 * gets a default value or false instead. Without a monitor, controller or RF control, clearing the
 * text, taking the latch and switching the 1PPS quietly do nothing.
 */
#include "api/manager/DataManagerGNSSHost.h"

#include "api/hardware/AuxDataMessage.h"
#include "api/hardware/AuxMonitor.h"
#include "api/hardware/RFControlBase.h"
#include "api/manager/cDataManager.h"
#include "api/usb/Producer.h"
#include "api/usb/cUSBController.h"

namespace VYX_API {

DataManagerGNSSHost::DataManagerGNSSHost(cDataManager& manager, AuxMonitor* monitor)
    : m_manager(manager), m_monitor(monitor) {}

std::int32_t DataManagerGNSSHost::DeviceFamily() {
  std::int32_t family = cUSBController::FAMILY_OTHER;
  // The value is set again on failure, so that nothing a failed call may have written reaches the
  // handler.
  if (m_manager.GetDeviceFamily(&family) != noError) family = cUSBController::FAMILY_OTHER;
  return family;
}

std::uint8_t DataManagerGNSSHost::HardwareVersion() {
  std::uint8_t version = 0;
  if (m_manager.GetHWVersion(&version) != noError) version = 0;
  return version;
}

bool DataManagerGNSSHost::GnssEnabled() {
  bool on = false;
  // A failed read counts as disabled, whatever it left in the flag.
  return m_manager.GetGnssEnable(&on) == noError && on;
}

bool DataManagerGNSSHost::TakeGnssText(AUX_DATA_GNSSMessage& out) {
  // Terminated before the read and again after a failed one, so the caller finds an empty string
  // whenever this returns false.
  out.text[0] = '\0';
  if (cDataManager::ReadAuxData(m_monitor, AUX_GNSS_MESSAGE_STREAM2, &out) == noError) return true;
  out.text[0] = '\0';
  return false;
}

bool DataManagerGNSSHost::TakeGnssTimestamp(AUX_DATA_GNSSTimeStamp& out) {
  if (cDataManager::ReadAuxData(m_monitor, AUX_GNSS_TIMESTAMP_STREAM2, &out) == noError) return true;
  // Cleared only on failure: a false answer comes with a value-initialised record, not with the
  // caller's old one.
  out = AUX_DATA_GNSSTimeStamp{};
  return false;
}

void DataManagerGNSSHost::ClearGnssText() {
  if (m_monitor != nullptr) m_monitor->Clear(AUX_GNSS_MESSAGE_STREAM2);
}

bool DataManagerGNSSHost::TakePpsLatch(std::uint64_t& timestamp) {
  // Zeroed first, so the result is defined even when there is no controller to ask.
  timestamp = 0;
  cUSBController* usb = m_manager.USBController();
  return usb != nullptr && usb->GetProducer()->GetEventStatus(Producer::EVENT_PPS, &timestamp);
}

std::int64_t DataManagerGNSSHost::TimestampRate() {
  return static_cast<std::int64_t>(m_manager.ReferenceTime().Rate());
}

std::int32_t DataManagerGNSSHost::ReferenceTimeSource() { return m_manager.ReferenceTime().Source(); }

double DataManagerGNSSHost::SecondsSinceReferenceTimeSet() {
  // Stays 0.0 if the clock writes no interval; its answer is not looked at, so 0.0 can also mean
  // that nothing was written.
  double seconds = 0.0;
  m_manager.ReferenceTime().GetIntervalSinceRefTimeSet(&seconds);
  return seconds;
}

void DataManagerGNSSHost::SetReferenceTime(std::int64_t seconds, std::uint64_t nanoseconds, std::uint64_t timestamp,
                                           std::int32_t source) {
  m_manager.SetReferenceTime(seconds, nanoseconds, timestamp, source);
}

std::uint32_t DataManagerGNSSHost::RefOscDACCode() {
  return static_cast<std::uint32_t>(m_manager.GetRefOscDACCode());
}

void DataManagerGNSSHost::WriteRefOscDAC(std::uint32_t code) { m_manager.WriteRefOscDAC(code); }

void DataManagerGNSSHost::Set1PPsEnable(bool on) {
  if (RFControlBase* rf = m_manager.GetRFControl()) rf->Set1PPsEnable(on);
}

}  // namespace VYX_API
