#pragma once
// One record of the normalisation cache file "norm.bin" (NormalizationCache):
// the alignment results of one live object, copied in from it before the
// file is written (ImportData) and put back into it after the file has been
// read (ExportData).  The records are made by NormalizationCache in file
// order and live only for one read or write; NormalizationCacheRecords.h
// holds the five kinds.  Fields are little-endian in the file.
#include <cstdint>
#include <istream>
#include <ostream>

#include "api/manager/ReturnStatus.h"
#include "devices/common/DeviceExport.h"

namespace VYXBexel_API {

using VYX_API::ReturnStatus;

class CalibrationConstantsBexel;
class HDRNormCorrection;
class IFNormCorrection;

class DEVICE_EXPORT NormalizationCacheDataBase {
public:
    // The statuses the records and the cache file answer.
    static constexpr ReturnStatus kInvalidCalibration = 3903;  // "Invalid Calibration"
    static constexpr ReturnStatus kCacheInvalid = 3904;        // "Normalization Cache Invalid"
    static constexpr ReturnStatus kFailed = 3004;              // "Failed"
    static constexpr ReturnStatus kFailedToReadFile = 3013;    // "Failed to read file"

    NormalizationCacheDataBase() = default;
    NormalizationCacheDataBase(const NormalizationCacheDataBase&) = delete;
    NormalizationCacheDataBase& operator=(const NormalizationCacheDataBase&) = delete;

    /* 0 */ virtual ~NormalizationCacheDataBase() = default;
    // Seeks to position and reads the record.  size: the record's entry in
    // the file's size table, the most bytes the record may take there.  3013
    // for a negative count, a count that does not fit in size bytes or a read
    // past the end of the stream, all refused before anything is reserved;
    // otherwise 0 or the record's own refusal (3904).
    /* 1 */ virtual ReturnStatus ReadData(std::istream& in, std::int32_t position, std::int32_t size) = 0;
    // Writes the record at the stream's current position (which is position);
    // 3004 when the stream fails.
    /* 2 */ virtual ReturnStatus WriteData(std::ostream& out, std::int32_t position) = 0;
    // Fills the record from the live objects.
    /* 3 */ virtual ReturnStatus ImportData(CalibrationConstantsBexel& constants, IFNormCorrection& ifNorm,
                                            HDRNormCorrection& hdrNorm) = 0;
    // Puts the record's data back into the live objects.
    /* 4 */ virtual ReturnStatus ExportData(CalibrationConstantsBexel& constants, IFNormCorrection& ifNorm,
                                            HDRNormCorrection& hdrNorm) = 0;
    // Bytes of the record in the file.
    /* 5 */ virtual std::int32_t GetDataSize() = 0;
    // Values the record holds (2 for the gain record).
    /* 6 */ virtual std::int32_t GetCount() = 0;
};

}  // namespace VYXBexel_API
