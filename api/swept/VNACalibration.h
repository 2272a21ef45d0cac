#pragma once
// A client's VNA one-port calibration record.  The client creates it through
// the C interface (the handle is its address in VNACalibrationRegistry),
// fills it by calibrating or by reading a calibration file, writes it, reads
// and edits its descriptive fields and hands it to a measurement as a user
// calibration.  The C interface reads and writes the fields directly.  Not
// locked: a record is not touched by the client while a calibration worker
// fills it.
//
// The calibration file is the record in binary, native little-endian,
// without header or padding, fields in this order (strings are their
// characters and one NUL byte):
//   calDateTime i64; softwareVersion, nomenclature, serialNumber;
//   srcPowerLevelId i32; calType i32; flag u8; user, notes; numPoints i32;
//   the open-standard kit values (offset delay, Z0, loss, C0..C3), then the
//   short-standard ones (offset delay, Z0, loss, L0..L3), 7 doubles each;
//   the kit's 8-byte value and 1,024-byte block as they are;
//   body temperature f64; hwConfig IQBandwidth f64, NumSamples i32,
//   RxRefLevel f64, SrcPwrLevelIndBm f64, PA u8;
//   numFreqs i32 and the frequencies (f64 each);
//   rows i32, cols i32 and measRe row by row; the same for measIm;
//   numStandards i32 and the standards (i32 each).
// Not in the file: hwConfig AutoRF and RFAtten (a record read back holds
// them as 0), numStandards and temperatureValid (set by reading the
// temperature).  Files written elsewhere have the same layout.
#include <cstdint>
#include <iosfwd>
#include <string>

#include "api/manager/ReturnStatus.h"
#include "api/swept/VNACalBody.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

// When a calibration starts and on which instrument: the stamp that
// ResetForCalibration writes into the record.
struct DEVICE_EXPORT VNACalibrationStamp {
  std::int64_t calDateTime = 0;  // whole seconds since 1970-01-01 UTC
  std::string nomenclature;
  std::string serialNumber;

  // Now, with the connected instrument's nomenclature and serial number as
  // the C interface reports them (DEVICE_GetNomenclature,
  // GetDeviceSerialNumber); an identity the instrument cannot give is empty.
  static VNACalibrationStamp Now();
};

class DEVICE_EXPORT VNACalibration {
 public:
  // Status when a calibration file cannot be opened ("Opening File").
  static constexpr ReturnStatus kOpeningFile = 3003;

  VNACalibration() = default;

  // A new calibration: the body emptied and its hardware configuration and
  // cal kit zeroed; the stamp's time and identity, this library's version
  // (VYX_API_VERSION_TEXT), calType = type (0 full range, 1 custom list)
  // and numStandards = standardCount set.  The user, notes, flag, power
  // level and point count stay.
  void ResetForCalibration(std::int32_t type, std::int32_t standardCount, const VNACalibrationStamp& stamp);

  std::int64_t calDateTime = 0;      // seconds since 1970-01-01 UTC at the start
  std::string softwareVersion;
  std::string nomenclature;
  std::string serialNumber;
  std::int32_t srcPowerLevelId = 3;
  std::int32_t calType = 2;          // 0 "Full", 1 "Custom"
  std::uint8_t flag = 0;             // stored and reloaded, otherwise unused
  std::string user;
  std::string notes;
  std::int32_t numPoints = 0;        // requested points of a custom calibration
  std::int32_t numStandards = 0;     // asked for at the start; not in the file
  VNACalBody body;
};

// Writes the record in the file layout above.  A string ends at its first
// NUL.  The items that follow the body's sizes take them from the vector,
// the matrices and the standards as they are.
DEVICE_EXPORT std::ostream& operator<<(std::ostream& out, const VNACalibration& cal);

// Reads a record in the file layout above into cal, field by field.  A
// stream that cannot tell its length, a string without its NUL before the
// end, a count that is not positive or needs more bytes than are left, or a
// body whose matrices are not both numStandards (at most 3) rows by
// numFreqs columns puts the stream into the failed state before any element
// is read.  Each refusal is logged under LOG_ERROR: a count or a shape as
// "VNACalibration::operator>>() Invalid <count> : <value>", a file that
// ends early as "VNACalibration::operator>>() The file ends inside
// <field>".  The record is then partly filled.
DEVICE_EXPORT std::istream& operator>>(std::istream& in, VNACalibration& cal);

// Creates or truncates the file at path and writes the record: 0; 3003 when
// the file cannot be opened; 3004 when the writing or closing fails.
DEVICE_EXPORT ReturnStatus WriteCalibrationFile(const VNACalibration& cal, const std::string& path);

// Reads the file at path into cal: 0; 3003 when the file cannot be opened;
// 3004 when the stream is not good afterwards (a refused or short record).
DEVICE_EXPORT ReturnStatus ReadCalibrationFile(VNACalibration& cal, const std::string& path);

}  // namespace VYX_API
