#pragma once
// The header block of this family's recordings (".k7f", ".k7h"): the six
// clusters FileID, VersionInfo, InstrumentSetup, DataFormat, SignalPath and
// Channel_Correction with their items at format 1.2.0.  The raw-frame
// recorder keeps one, fills it from the connected instrument for every file
// it opens and writes it at offset 0; the playback reader reads one back and
// hands it to the recording's version record.
#include "api/consumers/VersionedHeaderFile.h"

namespace VYX_API {

class DataManagerBase;
class cHW;

class DEVICE_EXPORT VYXVersionedHeaderFile : public VersionedHeaderFile {
 public:
  // The identification text of the "File_ID" item.
  static constexpr const char* kFileId = "Quvenne VYXOrlin Data File";
  // The library version text whose triple goes into "API_SW_Version".
  static constexpr const char* kApiVersionText = "3.23.0022.0";

  // manager: the device manager the fill asks (borrowed; may be null for a
  // header that is only read).
  explicit VYXVersionedHeaderFile(DataManagerBase* manager);

  std::int32_t FillFromInstrument() override;
  // The triple at byte 516, or 1.0.0 when the file is too short for it.
  VersionTriple ReadFileVersion(std::FILE* file) override;
  // Sets the items from the connected instrument, in the order of the
  // block.  Returns 0, or the status of the first failing step (101 when the
  // manager cannot serve the fill or the connection is lost at a checkpoint,
  // the query's status when the reference level, centre frequency or
  // trigger level cannot be read, 302 when a firmware version cannot be
  // obtained); the items set before it stay set.  A serial number or model
  // name longer than its item is cut (and the cut logged), and a channel
  // correction of more than 501 points keeps its first 501.
  // 1: the recording holds whole frames (the fill then writes the
  // whole-frame data descriptor), 0: any other recording.
  virtual void SetDataMode(std::int32_t mode) { m_dataMode = mode; }

 private:
  void FillChannelCorrection(cHW* hw);

  DataManagerBase* m_manager;
  std::int32_t m_dataMode = 0;
};

}  // namespace VYX_API
