#pragma once
// The version record of a recording being played back: serial number, model
// name and firmware versions come from the recording's header block, read
// with the typed getters (an item newer than the file's format counts as
// absent); the calibration-file versions from the device manager's
// calibration constants.  Never throws for a missing item: it answers the
// defaults (empty text, "VYXOrlin" for a file without a model name, 0).
#include <memory>

#include "api/consumers/AbstractRevisionInfo.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DataManagerBase;
class VersionedHeaderFile;

class DEVICE_EXPORT ReplayVersionInfo : public AbstractRevisionInfo {
 public:
  // header: shared with the manager's playback state; manager: borrowed.
  ReplayVersionInfo(std::shared_ptr<VersionedHeaderFile> header, DataManagerBase* manager)
      : m_manager(manager), m_header(std::move(header)) {}

  std::wstring GetSerialNumber() override;
  std::wstring GetNomenclature() override;
  std::uint16_t GetFX3Version() override;
  std::uint16_t GetFPGAVersion() override;
  std::uint8_t GetHWVersion() override;
  ReturnStatus GetCalibConstantFilesVersion(char** names, char** versions, std::int32_t* count) override;

 private:
  std::uint16_t TripleWord(const char* item);

  DataManagerBase* m_manager;
  std::shared_ptr<VersionedHeaderFile> m_header;
};

}  // namespace VYX_API
