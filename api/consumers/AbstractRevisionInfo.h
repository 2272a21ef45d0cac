#pragma once
// The version record through which the device manager answers the identity
// and versions of the instrument: VYXVersionInfo asks the connected
// instrument, ReplayVersionInfo the header of the recording being played
// back.  The manager holds one (shared) and swaps it when a recording is
// opened, so its callers never know which one they talk to.
#include <cstdint>
#include <string>

#include "api/manager/ReturnStatus.h"

namespace VYX_API {

class AbstractRevisionInfo {
 public:
  virtual ~AbstractRevisionInfo() = default;
  virtual std::wstring GetSerialNumber() = 0;
  virtual std::wstring GetNomenclature() = 0;
  // Firmware version of the USB controller: major * 256 + minor (byte 0 the
  // minor, byte 1 the major).
  virtual std::uint16_t GetFX3Version() = 0;
  // FPGA version, in the same form.
  virtual std::uint16_t GetFPGAVersion() = 0;
  // Hardware (board) revision.
  virtual std::uint8_t GetHWVersion() = 0;
  // names: 200-character fields, versions: 100-character fields; count: out.
  virtual ReturnStatus GetCalibConstantFilesVersion(char** names, char** versions, std::int32_t* count) = 0;
};

}  // namespace VYX_API
