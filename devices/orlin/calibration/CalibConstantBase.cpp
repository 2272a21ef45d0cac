#include "devices/orlin/calibration/CalibConstantBase.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "api/hardware/RFControlBase.h"
#include "api/usb/cUSBControlBase.h"
#include "devices/orlin/cHWOrlin.h"
#include "platform/os/EngineeringDir.h"
#include "platform/os/SafeFs.h"

namespace VYXOrlin_API {

namespace {

// The debug files of blocks 1 to 8 (block 7 has none).
constexpr const char* kOrlinCalibDebugFiles[] = {
    "c:\\temp\\qx_refOscCC.bin",     "c:\\temp\\qx_lfspGainCC.bin", "c:\\temp\\qx_rfspIFVGACC.bin",
    "c:\\temp\\qx_rfspRFAttenCC.bin", "c:\\temp\\qx_rfspGainCC.bin", "c:\\temp\\qx_ifChanRespCC.bin",
    nullptr,                          "c:\\temp\\qx_ifChanRespNormCC.bin"};

// Firmware 0.6 and older keep no normalisation blocks.
constexpr unsigned kOrlinNormFirmwareMinor = 6;

// The drop of the gain tables' calibration levels on the boards whose
// calibration flag is set.
constexpr double kOrlinBoardFlagCalLevelDropDb = 6.0;

}  // namespace

CalibConstantBase::CalibConstantBase(cHWOrlin* hardware, VYX_API::cUSBControlBase* usb)
    : m_hw(hardware), m_usb(usb) {}

CalibConstantBase::~CalibConstantBase() = default;

const char* CalibConstantBase::DebugFileOf(std::int32_t blockId) {
  if (blockId < 1 || blockId > 8) return nullptr;
  return kOrlinCalibDebugFiles[blockId - 1];
}

ReturnStatus CalibConstantBase::LoadFromFile(const char* path) {
  int fd = -1;
  if (path == nullptr || vyx::os::openEngineeringFile(path, O_RDONLY | O_CLOEXEC, false, fd) != 0) {
    return kOpeningFile;
  }
  // One byte more than the largest payload tells a larger file apart.
  std::string bytes;
  const int readError = vyx::os::readUpTo(fd, static_cast<std::size_t>(m_maxPayloadBytes) + 1, bytes);
  ::close(fd);
  if (readError != 0) return kOpeningFile;
  if (bytes.size() > static_cast<std::size_t>(m_maxPayloadBytes)) return kInvalidFormat;
  return Deserialize(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::int32_t>(bytes.size()));
}

ReturnStatus CalibConstantBase::SaveToFile(const char* path) {
  int fd = -1;
  if (path == nullptr ||
      vyx::os::openEngineeringFile(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, false, fd) != 0) {
    return kOpeningFile;
  }
  std::uint8_t* raw = nullptr;
  std::int32_t length = 0;
  const ReturnStatus status = Serialize(&raw, &length);
  const std::unique_ptr<std::uint8_t[]> payload(raw);
  if (status != VYX_API::noError) {
    ::close(fd);
    return status;
  }
  // A write that does not reach the file (a full disk) leaves no debug copy:
  // say so rather than report a saved table.
  const bool written = length <= 0 || vyx::os::writeAll(fd, payload.get(), static_cast<std::size_t>(length)) == 0;
  const bool closed = ::close(fd) == 0;
  return written && closed ? VYX_API::noError : kOpeningFile;
}

ReturnStatus CalibConstantBase::ReadFromDevice() {
  if (m_usb == nullptr) return VYX_API::errorParameter;
  // The controller fills a buffer of the table's largest payload; a larger
  // block is refused by it before anything is read into the buffer.
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(m_maxPayloadBytes));
  std::int32_t length = m_maxPayloadBytes;
  const ReturnStatus status = m_usb->CalConfigRead(m_blockId, &length, buffer.data());
  if (status != VYX_API::noError) return status;
  if (length < 0 || length > m_maxPayloadBytes) return kInvalidFormat;
  return Deserialize(buffer.data(), length);
}

ReturnStatus CalibConstantBase::WriteToDevice() {
  if (m_usb == nullptr) return VYX_API::errorParameter;
  std::uint8_t* raw = nullptr;
  std::int32_t length = 0;
  ReturnStatus status = Serialize(&raw, &length);
  const std::unique_ptr<std::uint8_t[]> payload(raw);
  if (status != VYX_API::noError) return status;
  status = m_usb->CalConfigWrite(m_blockId, length, payload.get());
  if (status == VYX_API::noError) m_loaded = true;
  return status;
}

ReturnStatus CalibConstantBase::Deserialize(const std::uint8_t* bytes, std::int32_t length) {
  return VYX_API::noError;
}

ReturnStatus CalibConstantBase::LoadDebugFile() {
  const char* path = DebugFileOf(m_blockId);
  return path != nullptr ? LoadFromFile(path) : kOpeningFile;
}

ReturnStatus CalibConstantBase::SaveDebugFile() {
  const char* path = DebugFileOf(m_blockId);
  return path != nullptr ? SaveToFile(path) : kOpeningFile;
}

float CalibConstantBase::Interpolate2Point(float x0, float x1, float y0, float y1, float x) const {
  return m_line.At(x0, x1, y0, y1, x);
}

double CalibConstantBase::Interpolate2Point(double x0, double x1, double y0, double y1, double x) const {
  return m_line.At(x0, x1, y0, y1, x);
}

double CalibConstantBase::CalLevelDropDb() const {
  return m_hw != nullptr && m_hw->GetCalibrationBoardFlag() == 1 ? kOrlinBoardFlagCalLevelDropDb : 0.0;
}

bool CalibConstantBase::FirmwareTooOldForNormalisation() const {
  VYX_API::RFControlBase* rf = m_hw != nullptr ? m_hw->GetRFControl() : nullptr;
  if (rf == nullptr) return false;
  return rf->GetFWMajorRev() == 0 && rf->GetFWMinorRev() <= kOrlinNormFirmwareMinor;
}

}  // namespace VYXOrlin_API
