#pragma once
// The host cache of the last successful alignment of a Bexel/Cazmir
// instrument, "norm.bin": the IF VGA and IF attenuator normalisation
// values, the aligned CW levels of the RF path gain normalisation, the PRBS
// normalisation of the IF path and the HDR PRBS normalisation, with the
// serial number of the instrument they belong to and the time, temperature
// and warm-up state of that alignment.  The alignment writes it at its end;
// the alignment engine reads it at connect, so the next connect of the same
// instrument restores the alignment without running it again and the device
// manager learns when and at which temperature it was made.
//
// One file per host, below the ProgramData root at
// "Quvenne/VYX/NormalizationCache/norm.bin": the user's own (folders 0700,
// file 0600, no link followed), and rejected for any other instrument.
//
// File layout (little-endian; every gap zero):
//   0    uint32        magic 0x12345678 (not checked on reading)
//   4    int32         version 0x01000001 (0x01000000: no HDR PRBS record)
//   128  char[16]      serial number, at most 15 characters, terminated
//   144  char16_t[27]  nomenclature, at most 26 UTF-16 units, terminated
//   198  float64       alignment temperature, degC
//   206  int64         alignment time, 100 ns units since 1970-01-01 00:00 UTC
//   214  uint8         warm-up complete (1 or 0) when written
//   256  int32[k]      size table: bytes of each record in file order (k = 5, or 4)
//   384  ...           the records, one after the other (NormalizationCacheRecords.h);
//                      a reader finds each one through the size table
//
// One object per alignment engine; no locking (one process aligns or
// connects one instrument at a time).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/manager/ReturnStatus.h"
#include "devices/bexel/calconst/NormalizationCacheDataBase.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {
class DataManagerBase;
}

namespace VYXBexel_API {

class DEVICE_EXPORT NormalizationCache {
public:
    static constexpr std::uint32_t kMagic = 0x12345678;
    static constexpr std::int32_t kVersion = 0x01000001;
    static constexpr std::int32_t kVersionWithoutHdr = 0x01000000;
    static constexpr const char* kFolder = "Quvenne/VYX/NormalizationCache";  // below the ProgramData root
    static constexpr const char* kFileName = "norm.bin";
    static constexpr int kSerialOffset = 128, kSerialBytes = 16;
    static constexpr int kNomenclatureOffset = 144, kNomenclatureUnits = 27;
    static constexpr int kTemperatureOffset = 198, kTimeOffset = 206, kWarmupOffset = 214;
    static constexpr int kSizeTableOffset = 256, kRecordsOffset = 384;
    static constexpr int kRecordCount = 5, kRecordCountWithoutHdr = 4;
    // Far above any real cache (a few tens of kilobytes): a larger file is
    // not read.
    static constexpr std::int64_t kMaxFileBytes = 16ll * 1024 * 1024;

    // The wall clock in the file's time unit: 100 ns since 1970-01-01 00:00 UTC.
    using Clock = std::function<std::int64_t()>;
    static std::int64_t SystemTime();

    // Creates the cache folder when missing (a failure is not reported: the
    // next write answers 3003).  now: the clock of the alignment time
    // written (the system clock when empty).
    explicit NormalizationCache(Clock now = {});
    NormalizationCache(const NormalizationCache&) = delete;
    NormalizationCache& operator=(const NormalizationCache&) = delete;
    ~NormalizationCache();

    // Writes the file from the live objects after a successful alignment made
    // at temperature (degC).  The first failing record import's status
    // (3903, 3904 or a table's), or 3904 for data beyond the size a reader
    // takes (kMaxFileBytes), with the file untouched; 3003 when the file
    // cannot be created; 3004 when writing it fails, the file then deleted.
    // Leaves the gain table's preamplifier selector off.
    ReturnStatus WriteCache(CalibrationConstantsBexel& constants, IFNormCorrection& ifNorm, HDRNormCorrection& hdrNorm,
                            VYX_API::DataManagerBase& manager, double temperature);
    // Restores the live objects from the file:
    //   3903  the PRBS normalisation table is not valid (the file is not opened)
    //   3003  no file
    //   3013  another instrument's file (logged), or a file too short, with a
    //         size table reaching past its end or a record count that does
    //         not fit its size: nothing exported
    //   3904 or a live object's status: a record that cannot be restored
    //         (the records before it are)
    //   3905  everything restored, but the alignment was made before warm-up,
    //         without the HDR record, too long ago or at another temperature
    // The alignment time and temperature go to the device manager when the
    // alignment was complete, and every answer from 3904 on (0 included)
    // goes to its SetAlignmentNeeded.  Leaves the gain table's preamplifier
    // selector on after a full restore.
    ReturnStatus ReadCache(CalibrationConstantsBexel& constants, IFNormCorrection& ifNorm, HDRNormCorrection& hdrNorm,
                           VYX_API::DataManagerBase& manager);

    // The file's path ("" when there is no ProgramData root).
    std::string GetPath() const;
    // Whether the last file written or read has the HDR PRBS record.
    bool HasHdrRecord() const { return m_hdrRecord; }

private:
    // What the hardware-information block holds beside the serial number.
    struct HardwareInfo {
        double temperature = 0.0;  // degC
        std::int64_t time = 0;     // 100 ns since 1970
        bool warmupDone = false;
    };
    // The serial number of file against the device manager's: 3013 (logged)
    // when they differ or the block is cut short, else 0 and info.
    ReturnStatus ReadHardwareInfoHeader(const std::string& file, VYX_API::DataManagerBase& manager,
                                        HardwareInfo& info);
    // The first 384 bytes of a new file.
    std::vector<std::uint8_t> BuildHeader(std::vector<std::unique_ptr<NormalizationCacheDataBase>>& records,
                                          VYX_API::DataManagerBase& manager, double temperature);
    static std::vector<std::unique_ptr<NormalizationCacheDataBase>> MakeRecords(bool hdr);

    std::string m_relativePath;  // below the ProgramData root
    bool m_hdrRecord = false;
    Clock m_now;
};

}  // namespace VYXBexel_API
