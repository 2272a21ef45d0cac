#pragma once
// Common part of every calibration table of the Orlin series (a class of this
// library, not the file framework of the Bexel/Cazmir tables).  The
// authoritative copy of a table is a numbered calibration-configuration block
// of the instrument, read and written whole through the USB controller, which
// keeps the block's length and checksum; the same bytes can go to and come
// from a host file (the debug files below the engineering folder).  A derived
// table adds its data, Serialize (data -> payload) and Deserialize (payload
// -> data); this class owns the block and file input/output, the loaded flag
// and the version bookkeeping.
//
// Payload conventions of every table: little-endian; word 0 the int32 payload
// version, then int32 counts and byte offsets (offsets from the first byte of
// the payload), then the arrays the header names.  No checksum and no length
// of its own.  Every count and offset is checked against the payload's
// length before an array is read (VYX_API::PayloadBytes::BlockInside).
//
// The constants container (one per connected instrument) builds, resets and
// loads the tables; the alignment and factory calibration read and store
// their data through the table interfaces.  No locks: one caller at a time,
// on the thread that drives the device library.
#include <cstdint>

#include "api/manager/ReturnStatus.h"
#include "devices/common/DeviceExport.h"
#include "devices/common/TwoPointLine.h"

namespace VYX_API {
class cUSBControlBase;
}  // namespace VYX_API

namespace VYXOrlin_API {

class cHWOrlin;

using VYX_API::ReturnStatus;

class DEVICE_EXPORT CalibConstantBase {
 public:
  // Statuses of the tables (the controller's own pass through unchanged).
  static constexpr ReturnStatus kIncompatibleFirmware = 102;  // "Incompatible Firmware"
  static constexpr ReturnStatus kOpeningFile = 3003;          // "Opening File"
  static constexpr ReturnStatus kInvalidFormat = 3307;        // "Invalid Calib Constant File Format"
  static constexpr ReturnStatus kMismatchedSize = 3308;       // "Mismatched Calib Constant Size"
  // The block number of a table that has not set its own (the controller
  // takes 0 to 19 only, so it is never written).
  static constexpr std::int32_t kNoBlock = 20;
  // The largest payload any table reads (from a block or a file).
  static constexpr std::int32_t kMaxPayloadBytes = 1 << 20;

  // hardware: the Orlin hardware model, whose settings the tables read and
  // whose RF control drives the chips; usb: the controller of the block
  // transfers.  Neither is owned.
  CalibConstantBase(cHWOrlin* hardware, VYX_API::cUSBControlBase* usb);
  CalibConstantBase(const CalibConstantBase&) = delete;
  CalibConstantBase& operator=(const CalibConstantBase&) = delete;

  /* 0 */ virtual ~CalibConstantBase();
  // The whole file (the path a Windows path of the engineering folder) is the
  // payload: 3003 when it cannot be opened or read, 3307 when it is larger
  // than any payload of the table, else Deserialize's status.
  /* 1 */ virtual ReturnStatus LoadFromFile(const char* path);
  // Creates or truncates the file, then serialises into it: 3003 when it
  // cannot be opened (nothing is serialised) or the write fails, Serialize's
  // status when that fails (the file is left empty), else 0.
  /* 2 */ virtual ReturnStatus SaveToFile(const char* path);
  // The table's block parsed: the controller's status (the table untouched),
  // else Deserialize's status.
  /* 3 */ virtual ReturnStatus ReadFromDevice();
  // Serialises into the table's block: Serialize's or the controller's
  // status; on success the table is loaded (it is what the instrument holds).
  /* 4 */ virtual ReturnStatus WriteToDevice();
  // bytes: a new[]-allocated payload, released by the caller with delete[];
  // length in bytes.
  /* 5 */ virtual ReturnStatus Serialize(std::uint8_t** bytes, std::int32_t* length) = 0;
  // Parses a payload of length bytes; the base reads nothing and answers 0.
  /* 6 */ virtual ReturnStatus Deserialize(const std::uint8_t* bytes, std::int32_t length);

  void SetLoaded(bool loaded) { m_loaded = loaded; }
  bool IsLoaded() const { return m_loaded; }
  // Whether the table uses its stored data rather than its built-in defaults.
  bool IsValid() const { return m_loaded; }

  // LoadFromFile and SaveToFile with the table's debug file; 3003 for a
  // table that has none.
  ReturnStatus LoadDebugFile();
  ReturnStatus SaveDebugFile();

  // The payload version the table writes and accepts, and the version word of
  // the last payload handed to Deserialize (-1 before any).
  std::int32_t GetFormatVersion() const { return m_formatVersion; }
  std::int32_t GetStoredVersion() const { return m_storedVersion; }
  // The table's title text (static).
  const char* GetName() const { return m_name; }
  std::int32_t GetBlockId() const { return m_blockId; }
  // The debug file of a block ("c:\temp\..."), null for block 7 and the
  // numbers no table has.
  static const char* DebugFileOf(std::int32_t blockId);

  // The value at x of the straight line through (x0, y0) and (x1, y1), also
  // beyond the two points.
  float Interpolate2Point(float x0, float x1, float y0, float y1, float x) const;
  double Interpolate2Point(double x0, double x1, double y0, double y1, double x) const;

 protected:
  // Whether the instrument's firmware is 0.6 or older, which cannot hold the
  // normalisation tables (blocks 7 and 8): they refuse WriteToDevice with 102.
  bool FirmwareTooOldForNormalisation() const;
  // dB by which the gain tables lower the calibration levels of their
  // measurement set-ups: 6 on the boards whose calibration flag is 1 (every
  // Orlin board), else 0.
  double CalLevelDropDb() const;

  std::int32_t m_formatVersion = -1;
  std::int32_t m_storedVersion = -1;
  const char* m_name = nullptr;
  std::int32_t m_blockId = kNoBlock;
  cHWOrlin* m_hw;
  VYX_API::cUSBControlBase* m_usb;
  bool m_loaded = false;
  // The capacity of the block read and the largest file loaded (bytes); a
  // table lowers it to its largest payload.
  std::int32_t m_maxPayloadBytes = kMaxPayloadBytes;

 private:
  mutable VYX_API::TwoPointLine m_line;
};

}  // namespace VYXOrlin_API
