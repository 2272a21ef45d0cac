/*
 * Answers version queries from the live objects that the device manager holds: USB device, USB
 * controller, RF control and calibration. Each query fetches its object again instead of keeping
 * it, so the answer follows what the manager holds at that moment. The manager pointer itself is
 * used unchecked and must stay valid for the life of this object.
 */
#include "api/consumers/VYXVersionInfo.h"

#include "api/hardware/RFControlBase.h"
#include "api/manager/DataManagerBase.h"
#include "api/usb/cUSBController.h"
#include "api/usb/cUsbDevice.h"
#include "devices/common/CalibrationBase.h"
#include "devices/common/CalibrationBaseConstants.h"

namespace VYX_API {

std::wstring VYXVersionInfo::GetSerialNumber() {
  cUsbDevice* device = m_manager->GetUsbDevice();
  return device != nullptr ? device->SerialNumber() : std::wstring();
}

std::wstring VYXVersionInfo::GetNomenclature() {
  std::wstring name;
  cUSBControlBase* controller = m_manager->GetUSBController();
  // Clearing makes a failed query answer the empty text, whatever the call wrote to name.
  if (controller != nullptr && !controller->GetDeviceNomenclature(name, true)) name.clear();
  return name;
}

std::uint16_t VYXVersionInfo::GetFX3Version() {
  // Only the real controller (and its simulation) can ask the firmware.
  auto* controller = dynamic_cast<cUSBController*>(m_manager->GetUSBController());
  std::uint8_t major = 0, minor = 0;
  // A controller of another type casts to null, so it gives 0 just as a missing one does.
  if (controller == nullptr || !controller->GetVersion(&major, &minor)) return 0;
  return std::uint16_t(major << 8 | minor);
}

std::uint16_t VYXVersionInfo::GetFPGAVersion() {
  RFControlBase* rf = m_manager->GetRFControl();
  if (rf == nullptr) return 0;
  // The masks keep an oversized minor from spilling into the major byte: major 2 and minor 0x103
  // give 0x0203.
  return std::uint16_t((rf->GetFWMajorRev() & 0xFF) << 8 | (rf->GetFWMinorRev() & 0xFF));
}

std::uint8_t VYXVersionInfo::GetHWVersion() {
  RFControlBase* rf = m_manager->GetRFControl();
  return rf != nullptr ? rf->GetPCBRevision() : 0;
}

ReturnStatus VYXVersionInfo::GetCalibConstantFilesVersion(char** names, char** versions, std::int32_t* count) {
  CalibrationBase* calibration = m_manager->GetCalibration();
  CalibrationBaseConstants* constants = calibration != nullptr ? calibration->GetCalibrationConstants() : nullptr;
  // Unlike the playback record, missing constants are an error here.
  if (constants == nullptr) return errorNotConnected;
  return constants->GetCalibConstantFilesVersion(names, versions, count);
}

}  // namespace VYX_API
