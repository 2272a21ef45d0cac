// The device manager's flash file-system operations: the file systems that
// a connect makes for the Bexel/Cazmir product, and the operations the
// device libraries call to find and store their calibration files.  Each
// operation runs with the controller in flash mode and returns it to run
// mode afterwards.
#include <cwchar>
#include <string>

#include "api/flash/FlashDevice.h"
#include "api/flash/FlashFileSystem.h"
#include "api/hardware/RFControlBase.h"
#include "api/manager/WideText.h"
#include "api/manager/cDataManager.h"
#include "api/usb/UsbLog.h"
#include "api/usb/cUSBController.h"
#include "platform/usbkit/UsbKitTypes.h"

namespace VYX_API {

namespace {

constexpr ReturnStatus kFlashModeFailed = 3006;
constexpr ReturnStatus kRunModeFailed = 3007;
// Placement of the file systems (KiB).
constexpr std::uint32_t kSystemStartKiB = 1600;
constexpr std::uint32_t kSystemSizeKiB = 960;
constexpr std::uint32_t kSystemSizeWithMfcInterfaceKiB = 8192;
constexpr std::uint32_t kMfcStartKiB = 576;
constexpr std::uint32_t kMfcSizeKiB = 1472;
constexpr std::uint32_t kMfcFlashMiB = 2;
constexpr std::size_t kModelChars = 100;

}  // namespace

void cDataManager::CreateFlashFileSystems(std::int32_t family) {
  m_fileSystems[0].reset();
  m_fileSystems[1].reset();
  m_mfcFlash.reset();
  if (!_usb || _usb->Device() == nullptr || !m_systemFlash || !m_rfControl) return;
  // Of the two products only the Bexel/Cazmir one keeps a file system in its flash.
  if (_usb->Device()->ProductId() != USB_PID_BEXEL || family != cUSBController::FAMILY_BEXEL) return;

  const std::uint32_t sizeKiB = m_rfControl->IsMFCInterfacePresent() ? kSystemSizeWithMfcInterfaceKiB : kSystemSizeKiB;
  m_fileSystems[0] = std::make_unique<FlashFileSystem>(m_systemFlash.get(), kSystemStartKiB, sizeKiB);
  const ReturnStatus mounted = MountFlash(0, false);
  if (mounted != noError) {
    VYX_USB_LOG(LOG_ERROR, "Failed to mount system flash file system: %s (%d)", VYX_API::GetErrorString(mounted),
                mounted);
  }
  if (m_rfControl->IsMFCPresent()) {
    const MfcBoardRevision revision = m_rfControl->GetMFCBoardRevision();
    m_mfcFlash = std::make_unique<FlashDevice>(FlashDevice::KIND_MFC, _usb.get(), kMfcFlashMiB,
                                               revision == Mfc32BoardRevision_RevA);
    m_fileSystems[1] = std::make_unique<FlashFileSystem>(m_mfcFlash.get(), kMfcStartKiB, kMfcSizeKiB);
    m_fileSystems[1]->SetMfcBoardRevision(revision);
  }
}

FlashFileSystem* cDataManager::FileSystem(std::int32_t fileSystem) const {
  return m_fileSystems[fileSystem == 1 ? 1 : 0].get();
}

ReturnStatus cDataManager::WithFlashFileSystem(std::int32_t fileSystem,
                                               const std::function<ReturnStatus(FlashFileSystem&)>& op) {
  if (!_usb || !_usb->ChangeControllerMode(1)) return kFlashModeFailed;
  FlashFileSystem* fs = FileSystem(fileSystem);
  const ReturnStatus status = fs != nullptr ? op(*fs) : FlashFileSystem::errorNotMounted;
  if (!_usb->ChangeControllerMode(0)) return kRunModeFailed;
  return status;
}

ReturnStatus cDataManager::MountFlash(std::int32_t fileSystem, bool format) {
  std::wstring nomenclature;
  if (_usb) _usb->GetDeviceNomenclature(nomenclature, true);
  const std::string model = NarrowText(nomenclature).substr(0, kModelChars);
  std::string serial;
  if (const ReturnStatus status = GetSerialNumber(serial)) return status;
  return WithFlashFileSystem(fileSystem,
                             [&](FlashFileSystem& fs) { return fs.Mount(model, serial, format); });
}

ReturnStatus cDataManager::AddFlashFile(std::int32_t fileSystem, const wchar_t* hostPath, const char* name,
                                        bool commit) {
  const std::wstring path = hostPath != nullptr ? std::wstring(hostPath) : std::wstring();
  const std::string flashName = name != nullptr ? std::string(name) : std::string();
  return WithFlashFileSystem(fileSystem,
                             [&](FlashFileSystem& fs) { return fs.AddFile(path, flashName, commit); });
}

ReturnStatus cDataManager::RetrievePathToFlashFile(std::int32_t fileSystem, wchar_t* path, std::int32_t pathSize,
                                                   const char* name) {
  const std::string flashName = name != nullptr ? std::string(name) : std::string();
  return WithFlashFileSystem(fileSystem, [&](FlashFileSystem& fs) {
    return fs.RetrievePathToFlashFile(path, pathSize, flashName);
  });
}

}  // namespace VYX_API
