#pragma once
// The version record of a connected instrument: the USB device's serial
// number, the USB controller's model name and firmware version, the FPGA and
// board revisions from RF control and the calibration-file versions from the
// calibration constants.  An object the manager does not hold (before
// connect, after disconnect) answers the empty text, 0, or 101.
#include "api/consumers/AbstractRevisionInfo.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DataManagerBase;

class DEVICE_EXPORT VYXVersionInfo : public AbstractRevisionInfo {
 public:
  explicit VYXVersionInfo(DataManagerBase* manager) : m_manager(manager) {}  // borrowed

  std::wstring GetSerialNumber() override;
  std::wstring GetNomenclature() override;
  std::uint16_t GetFX3Version() override;
  std::uint16_t GetFPGAVersion() override;
  std::uint8_t GetHWVersion() override;
  ReturnStatus GetCalibConstantFilesVersion(char** names, char** versions, std::int32_t* count) override;

 private:
  DataManagerBase* m_manager;
};

}  // namespace VYX_API
