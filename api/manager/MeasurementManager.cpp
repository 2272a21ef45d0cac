#include "api/manager/MeasurementManager.h"

#include "api/manager/cDataManager.h"
#include "api/usb/UsbLog.h"

namespace VYX_API {

namespace {

template <class T>
void Take(CachedValue<T>& setting, T value) {
  if (setting.value == value) return;
  setting.value = value;
  setting.SetChanged();
}

}  // namespace

MeasurementManager::MeasurementManager(cDataManager& manager) : m_manager(&manager) {}

void MeasurementManager::Init(cDataManager& manager) {
  m_manager = &manager;
  m_clientSettingsHeld = false;
  UpdateClientSettings();
}

void MeasurementManager::UpdateClientSettings() {
  TakeCenterFreq();
  TakeIQBandwidth();
  TakeIQRecordLength();
}

void MeasurementManager::Preset() { UpdateClientSettings(); }

ReturnStatus MeasurementManager::SetCenterFreq(double cf) {
  const ReturnStatus status = m_manager->SetCenterFreq(cf);
  TakeCenterFreq();
  return status;
}

ReturnStatus MeasurementManager::SetCenterFreqInternal(double cf) {
  const ReturnStatus status = m_manager->SetCenterFreqInternal(cf);
  TakeCenterFreq();
  return status;
}

ReturnStatus MeasurementManager::SetIQBandwidth(double hz) {
  const ReturnStatus status = m_manager->SetIQBandwidth(hz);
  TakeIQBandwidth();
  return status;
}

ReturnStatus MeasurementManager::SetIQRecordLength(std::int32_t samples) {
  const ReturnStatus status = m_manager->SetIQRecordLength(samples);
  TakeIQRecordLength();
  return status;
}

void MeasurementManager::TakeCenterFreq() {
  double cf = 0.0;
  if (m_manager->GetCenterFreq(&cf) == noError) Take(m_clientCenterFreq, cf);
}

void MeasurementManager::TakeIQBandwidth() {
  double hz = 0.0;
  if (m_manager->GetIQBandwidth(&hz) == noError) Take(m_clientIQBandwidth, hz);
}

void MeasurementManager::TakeIQRecordLength() {
  const long samples = m_manager->GetIQRecordLength();
  VYX_USB_LOG(LOG_TRACE, "-cDataManager::GetIQRecordLength()=%ld", samples);
  Take(m_clientRecordLength, samples);
}

}  // namespace VYX_API
