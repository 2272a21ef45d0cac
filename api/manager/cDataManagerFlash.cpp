// The device manager's flash file-system operations: the file systems that
// a connect makes for the Bexel/Cazmir product, and the operations the
// device libraries call to find and store their calibration files.  Each
// operation runs with the controller in flash mode and returns it to run
// mode afterwards.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "api/flash/FlashDevice.h"
#include "api/flash/FlashFileSystem.h"
#include "api/hardware/RFControlBase.h"
#include "api/manager/WideText.h"
#include "api/manager/cDataManager.h"
#include "api/usb/UsbCommandWords.h"
#include "api/usb/UsbLog.h"
#include "api/usb/cUSBController.h"
#include "devices/common/CalibrationBase.h"
#include "devices/common/HardwareRecords.h"
#include "devices/common/cHW.h"
#include "platform/os/EngineeringDir.h"
#include "platform/os/SafeFs.h"
#include "platform/usbkit/UsbKitTypes.h"

namespace VYX_API {

namespace {

using usbwords::kEraseFailed;
using usbwords::kFlashModeFailed;
using usbwords::kRunModeFailed;
// Placement of the file systems (KiB).
constexpr std::uint32_t kSystemStartKiB = 1600;
constexpr std::uint32_t kSystemSizeKiB = 960;
constexpr std::uint32_t kSystemSizeWithMfcInterfaceKiB = 8192;
// The MFC region fills its chip exactly: 576 + 1472 = 2048 KiB, which is the 2 MiB of
// kMfcFlashMiB. A change to the start, the size or the chip size has to keep that sum within the
// chip.
constexpr std::uint32_t kMfcStartKiB = 576;
constexpr std::uint32_t kMfcSizeKiB = 1472;
constexpr std::uint32_t kMfcFlashMiB = 2;
constexpr std::size_t kModelChars = 100;

}  // namespace

// Rebuilds both slots from scratch. The file systems are dropped before m_mfcFlash because slot 1
// holds a raw pointer to that device. Each early return leaves both slots empty, and later file
// operations then answer errorNotMounted.
void cDataManager::CreateFlashFileSystems(std::int32_t family) {
  m_fileSystems[0].reset();
  m_fileSystems[1].reset();
  m_mfcFlash.reset();
  if (!_usb || _usb->Device() == nullptr || !m_systemFlash || !m_rfControl) return;
  // Of the two products only the Bexel/Cazmir one keeps a file system in its flash.
  if (_usb->Device()->ProductId() != USB_PID_BEXEL || family != cUSBController::FAMILY_BEXEL) return;

  // Both sizes start at 1600 KiB, so the region ends at 2560 KiB without the MFC interface and at
  // 9792 KiB with it.
  const std::uint32_t sizeKiB = m_rfControl->IsMFCInterfacePresent() ? kSystemSizeWithMfcInterfaceKiB : kSystemSizeKiB;
  m_fileSystems[0] = std::make_unique<FlashFileSystem>(m_systemFlash.get(), kSystemStartKiB, sizeKiB);
  // A failed mount is logged and nothing more: slot 0 stays in place, so MountFlash can be called
  // on it again, and the MFC part below still runs.
  const ReturnStatus mounted = MountFlash(0, false);
  if (mounted != noError) {
    VYX_USB_LOG(LOG_ERROR, "Failed to mount system flash file system: %s (%d)", VYX_API::GetErrorString(mounted),
                mounted);
  }
  // Slot 1 is built here without a MountFlash call; slot 0 is the one mounted during the connect.
  if (m_rfControl->IsMFCPresent()) {
    const MfcBoardRevision revision = m_rfControl->GetMFCBoardRevision();
    m_mfcFlash = std::make_unique<FlashDevice>(FlashDevice::KIND_MFC, _usb.get(), kMfcFlashMiB,
                                               revision == Mfc32BoardRevision_RevA);
    m_fileSystems[1] = std::make_unique<FlashFileSystem>(m_mfcFlash.get(), kMfcStartKiB, kMfcSizeKiB);
    m_fileSystems[1]->SetMfcBoardRevision(revision);
  }
}

// Slot 1 is chosen by the value 1 alone; every other number, negative ones included, selects slot
// 0. The result is null when that slot was not created.
FlashFileSystem* cDataManager::FileSystem(std::int32_t fileSystem) const {
  return m_fileSystems[fileSystem == 1 ? 1 : 0].get();
}

// The slot is looked up after the switch to flash mode. An empty slot therefore still costs a mode
// round trip, and WithFlashMode returns the controller to run mode before errorNotMounted reaches
// the caller.
ReturnStatus cDataManager::WithFlashFileSystem(std::int32_t fileSystem,
                                               const std::function<ReturnStatus(FlashFileSystem&)>& op) {
  return WithFlashMode([&] {
    FlashFileSystem* fs = FileSystem(fileSystem);
    return fs != nullptr ? op(*fs) : FlashFileSystem::errorNotMounted;
  });
}

// Mode 1 is flash mode and mode 0 is run mode. If entry fails, op does not run and no return is
// attempted. If the return fails, kRunModeFailed replaces whatever op reported, even a success.
// Nothing counts nested use: an inner call asks for run mode as soon as its own op ends.
ReturnStatus cDataManager::WithFlashMode(const std::function<ReturnStatus()>& op) {
  if (!_usb || !_usb->ChangeControllerMode(1)) return kFlashModeFailed;
  const ReturnStatus status = op();
  if (!_usb->ChangeControllerMode(0)) return kRunModeFailed;
  return status;
}

// The model and serial number are read before WithFlashFileSystem enters flash mode, then handed
// to the mount. A serial number that cannot be read ends the call with that status and the file
// system is left untouched. The model is cut to 100 characters.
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
  // Null pointers become empty strings here, since building a std::wstring or std::string from
  // null is undefined. The lambda may capture these locals by reference because it runs before
  // this method returns.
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

// ------------------------------------------------------------ directory, files and archive

ReturnStatus cDataManager::GetFlashDirectory(std::int32_t fileSystem, char* buffer, std::int32_t length) {
  // Refused before any mode change, so a null buffer does not disturb the controller.
  if (buffer == nullptr) return errorParameter;
  return WithFlashFileSystem(fileSystem, [&](FlashFileSystem& fs) { return fs.GetFileList(buffer, length); });
}

ReturnStatus cDataManager::RetrieveFlashFile(std::int32_t fileSystem, const wchar_t* hostPath, const char* name) {
  const std::wstring path = hostPath != nullptr ? std::wstring(hostPath) : std::wstring();
  const std::string flashName = name != nullptr ? std::string(name) : std::string();
  return WithFlashFileSystem(fileSystem, [&](FlashFileSystem& fs) { return fs.RetrieveFile(path, flashName); });
}

ReturnStatus cDataManager::DeleteFlashFile(std::int32_t fileSystem, const char* name) {
  const std::string flashName = name != nullptr ? std::string(name) : std::string();
  return WithFlashFileSystem(fileSystem, [&](FlashFileSystem& fs) {
    // The first character alone decides: "*.bin" goes to RemoveFiles as a pattern, while "qz*.bin"
    // or an empty name goes to RemoveFile as a literal name.
    return !flashName.empty() && flashName[0] == '*' ? fs.RemoveFiles(flashName) : fs.RemoveFile(flashName, true);
  });
}

ReturnStatus cDataManager::ExistFlashFile(std::int32_t fileSystem, const char* name, bool* exists) {
  const std::string flashName = name != nullptr ? std::string(name) : std::string();
  return WithFlashFileSystem(fileSystem, [&](FlashFileSystem& fs) { return fs.ExistFile(flashName, exists); });
}

// Builds the list that ArchiveFactoryCal checks the flash against. Twelve names apply to every
// unit, and the hardware record adds the rest: one for the high band, three for the TG and seven
// for the MFC, so a fully equipped unit expects 23. Without a hardware record the twelve are
// returned alone.
std::vector<std::string> cDataManager::ExpectedFactoryCalFiles() {
  std::vector<std::string> names = {
      "qz_lo1OutputPowerCC.qzt", "qz_lo1VcoCC.bin",          "qz_refOscCC.bin",      "qz_rfspGainNormCC.bin",
      "qz_rfspIFAttenCC.bin",    "qz_rfspIFVGACC.bin",       "qz_prbsNormCalCC.bin", "qz_rfspRF1dBAttenCC.bin",
      "qz_ifChanRespCC.bin",     "qz_rfspRF20dBAttenCC.bin", "qz_lfspGainCC.bin",    "qz_rfChanRespCC.bin"};
  const HardwareInfo* info = m_hw ? m_hw->GetHardwareInfo() : nullptr;
  if (info == nullptr) return names;
  // The comparison is strict, so a unit whose maximum is exactly 4 GHz does not expect the
  // high-band file.
  if (info->MaxCenterFreq > 4e9) names.emplace_back("qz_prbsHighCalCC.bin");
  if (info->TgPresent) names.insert(names.end(), {"qz_tgVcoCC.bin", "qz_tgFlatnessCC.bin", "qz_vnaOnePortCC.bin"});
  if (info->MfcPresent) {
    names.insert(names.end(), {"jx_MFCGainConfig_A.csv", "jx_MFCGainConfig_B.csv", "jx_MFCGainConfig_C.csv",
                               "jx_MFCGainConfig_D.csv", "jx_MFCGainConfig_E.csv", "qz_rfspRF10dBAttenCC.bin",
                               "qz_lo1MFCVgaDacSetting.bin"});
  }
  return names;
}

// The missing list is cleared first, so a refused call does not leave old names in it. The
// expected names are collected before flash mode is entered, and the archive is taken from slot 0.
ReturnStatus cDataManager::ArchiveFactoryCal(const std::string& folder, std::string& missing) {
  missing.clear();
  if (!m_rfControl || m_rfControl->GetPlatformType() != 1) return errorNotSupported;
  const std::vector<std::string> expected = ExpectedFactoryCalFiles();
  return WithFlashFileSystem(0, [&](FlashFileSystem& fs) { return fs.Archive(folder, expected, missing); });
}

// ------------------------------------------------------------ flash tests

namespace {

constexpr std::size_t kMaxTestReport = 1000;

// An engineering folder (a c:\temp\... path) created ours and checked, never through a
// link: its path ending in '/', or empty when refused.
std::string EngineeringFolder(const char* windowsPath) {
  const std::string path = vyx::os::engineeringFilePath(windowsPath);
  if (path.empty()) return {};
  // The folder is opened without its trailing slash, and the slash is put back on return, so
  // callers can append a file name directly.
  const std::string folder = path.back() == '/' ? path.substr(0, path.size() - 1) : path;
  int fd = -1;
  if (vyx::os::openOwnedFolder(folder, fd) != 0) {
    VYX_USB_LOG(LOG_ERROR, "ERROR: engineering folder %s refused", folder.c_str());
    return {};
  }
  ::close(fd);
  return folder + "/";
}

}  // namespace

// The extra 1 counts the terminating NUL: a report of 999 characters passes and one of 1000 gives
// errorBufferTooSmall.
ReturnStatus cDataManager::TestReportStatus(const std::string& report) {
  return report.size() + 1 > kMaxTestReport ? FlashFileSystem::errorBufferTooSmall : noError;
}

// Runs one numbered test between a switch to flash mode and a switch back. An unknown channel
// skips the connection check and the tests, and returns noError if both switches succeed. Errors
// inside the switch are kept in status rather than returned, so that the return to run mode below
// is reached.
ReturnStatus cDataManager::TestFlash(std::int32_t channel) {
  if (!_usb || !_usb->ChangeControllerMode(1)) return kFlashModeFailed;
  const bool known = channel == 100 || channel == 101 || channel == 102 || channel == 200;
  ReturnStatus status = known ? CheckConnection() : noError;
  if (known && status == noError) {
    CalibrationBase* cal = m_calibration.get();
    switch (channel) {
      case 100: {
        const std::string folder = EngineeringFolder("c:\\temp\\testcso\\");
        // The folder is created and checked before the calibration object is looked at, so a
        // refused folder gives errorFailed even when there is no calibration object.
        status = folder.empty() ? errorFailed : cal != nullptr ? cal->CalGP_MFC_StoreCSOData(folder.c_str())
                                                               : errorNotSupported;
        break;
      }
      case 101:
        status = cal != nullptr ? cal->CalGP_MFC_CSOConvertCalData() : errorNotSupported;
        break;
      case 102: {
        const double frequency = 4620000000.0;
        const std::int32_t value = -2;
        const std::int32_t flag = 0;
        if (cal != nullptr) cal->CalLO1Level_SetCalibData(1, &frequency, &value, &flag);
        status = noError;
        break;
      }
      // The known check lets just four channels in, so this branch serves channel 200.
      default: {
        const std::string folder = EngineeringFolder("c:\\temp\\_pelterra\\");
        std::string missing;
        // EngineeringFolder ends its result in '/', and that one character is removed for the
        // archive call. ArchiveFactoryCal makes its own switches to flash and run mode inside the
        // ones made here.
        status = folder.empty() ? errorFailed : ArchiveFactoryCal(folder.substr(0, folder.size() - 1), missing);
        // The list of missing files is logged only if it passes the length limit; a longer one
        // turns the test result into errorBufferTooSmall.
        if (status == noError) status = TestReportStatus(missing);
        if (status == noError) VYX_USB_LOG(LOG_FFS, "%s", missing.c_str());
        break;
      }
    }
  }
  if (!_usb->ChangeControllerMode(0)) return kRunModeFailed;
  return status;
}

// ------------------------------------------------------------ product information

namespace {

constexpr std::int32_t kProductInfoBlock = 0;
constexpr std::size_t kFieldBytes = 256;
// Four fields of 256 bytes make a 1024-byte record, with nomenclature at 0, product at 256, serial
// at 512 and option at 768. The reader and the writer both rely on this order.
constexpr std::size_t kRecordBytes = 4 * kFieldBytes;
constexpr ReturnStatus kCalConfigCrc = 3005;
constexpr ReturnStatus kNoRecord = 3303;
constexpr std::int32_t kItemChars = 256;
constexpr std::int32_t kItemReadChars = 1000;

// text cut to length - 1 characters, NUL-terminated.
void CopyCut(char* out, std::int32_t length, const char* text, std::size_t available) {
  const std::size_t n = std::min<std::size_t>(::strnlen(text, available), static_cast<std::size_t>(length) - 1);
  std::memcpy(out, text, n);
  out[n] = '\0';
}

}  // namespace

// An erase that fails is held in status until run mode has been requested; a failed return to run
// mode takes precedence over it.
ReturnStatus cDataManager::EraseCalConfigBlock(std::int32_t block) {
  if (!_usb || !_usb->ChangeControllerMode(1)) return kFlashModeFailed;
  const ReturnStatus status = _usb->EraseBlockData(block) ? noError : kEraseFailed;
  if (!_usb->ChangeControllerMode(0)) return kRunModeFailed;
  return status;
}

ReturnStatus cDataManager::SetFlashProductInfoData(const char* nomenclature, const char* product, const char* serial,
                                                   const char* option) {
  if (nomenclature == nullptr || product == nullptr || serial == nullptr || option == nullptr) return errorParameter;
  if (!_usb) return errorNotConnected;
  std::vector<std::uint8_t> record(kRecordBytes, 0);
  const char* fields[] = {nomenclature, product, serial, option};
  for (std::size_t i = 0; i < 4; ++i) {
    // At most 255 bytes are copied into a zeroed field, so its last byte stays NUL and longer text
    // is cut silently.
    std::memcpy(record.data() + i * kFieldBytes, fields[i], ::strnlen(fields[i], kFieldBytes - 1));
  }
  return _usb->CalConfigWrite(kProductInfoBlock, static_cast<std::int32_t>(kRecordBytes), record.data());
}

// Each of the four outputs must have room for length characters. Once the arguments and the
// connection are accepted, every path fills all four with terminated text: the stored fields, the
// defaults or empty strings.
ReturnStatus cDataManager::GetFlashProductInfoData(char* nomenclature, char* product, char* serial, char* option,
                                                   std::int32_t length) {
  if (nomenclature == nullptr || product == nullptr || serial == nullptr || option == nullptr || length <= 0) {
    return errorParameter;
  }
  if (!_usb) return errorNotConnected;
  std::vector<std::uint8_t> record(kRecordBytes, 0);
  std::int32_t size = static_cast<std::int32_t>(kRecordBytes);
  ReturnStatus status = _usb->CalConfigRead(kProductInfoBlock, &size, record.data());
  char* outputs[] = {nomenclature, product, serial, option};
  // On a CRC mismatch the fields are still copied out, but the status is returned as it is, so the
  // caller gets both the text and the error.
  if (status == noError || status == kCalConfigCrc) {
    for (std::size_t i = 0; i < 4; ++i) {
      CopyCut(outputs[i], length, reinterpret_cast<const char*>(record.data() + i * kFieldBytes), kFieldBytes);
    }
  } else if (status == kNoRecord) {
    const char* defaults[] = {"vyxbxx", "noProduct", "noSerial", "noOption"};
    for (std::size_t i = 0; i < 4; ++i) CopyCut(outputs[i], length, defaults[i], std::strlen(defaults[i]));
    status = noError;
  } else {
    for (char* out : outputs) out[0] = '\0';
    VYX_USB_LOG(LOG_ERROR, "cDataManager::GetFlashProductInfoData returned error %s (%d)",
                VYX_API::GetErrorString(status), status);
    return status;
  }
  // The product line is logged once per manager object. A failed read returns above without
  // setting the flag, so a later successful call still logs it.
  if (!m_productInfoLogged) {
    m_productInfoLogged = true;
    VYX_USB_LOG(LOG_INFO_ALL, "model: %s,  product serial: %s,  board serial: %s,  options: %s", nomenclature,
                product, serial, option);
  }
  return status;
}

// The record is written whole, so the other three items are read first and written back unchanged.
// Any read error, a CRC mismatch included, stops the call before the write. On a block without a
// record, setting item 2 to "A123" stores "vyxbxx", "noProduct", "A123" and "noOption".
ReturnStatus cDataManager::SetFlashProductInfoItem(std::int32_t item, const char* text) {
  std::vector<std::vector<char>> items(4, std::vector<char>(kItemChars, '\0'));
  const ReturnStatus status =
      GetFlashProductInfoData(items[0].data(), items[1].data(), items[2].data(), items[3].data(), kItemChars);
  if (status != noError) return status;
  // Checked after the read, so a read error is reported ahead of a bad item number or a null text.
  if (item < 0 || item > 3 || text == nullptr) return errorParameter;
  CopyCut(items[static_cast<std::size_t>(item)].data(), kItemChars, text, std::strlen(text));
  return SetFlashProductInfoData(items[0].data(), items[1].data(), items[2].data(), items[3].data());
}

ReturnStatus cDataManager::GetFlashProductInfoItem(std::int32_t item, char* buffer, std::int32_t size) {
  // These buffers are larger than a 256-byte field, so the stored text is not cut here; the
  // caller's size sets the limit in CopyCut below. The buffer is left untouched on every error
  // return.
  std::vector<std::vector<char>> items(4, std::vector<char>(kItemReadChars, '\0'));
  const ReturnStatus status =
      GetFlashProductInfoData(items[0].data(), items[1].data(), items[2].data(), items[3].data(), kItemReadChars);
  if (status != noError) return status;
  if (item < 0 || item > 3 || buffer == nullptr || size <= 0) return errorParameter;
  const std::vector<char>& chosen = items[static_cast<std::size_t>(item)];
  CopyCut(buffer, size, chosen.data(), chosen.size());
  return noError;
}

}  // namespace VYX_API
