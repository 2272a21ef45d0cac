#pragma once
// Common part of every factory calibration table of the Bexel/Cazmir series.
// A derived table adds its data, Serialize (data -> payload) and ParsePayload
// (payload -> data); this class owns the rest: the table's flash file name,
// the file format (header size, byte-sum checksum, a ten-line text header
// recording when, at which temperatures and on which instrument the table was
// made, then the payload), loading from the host copy of the flash file,
// writing back into the flash file system, the engineering copies and the
// enable and loaded flags.  The calibration-constants container builds and
// loads the tables at connect; the alignment engine drives their
// calibrations.  No locking: one operation at a time.
//
// File layout (little-endian, no padding):
//   0  int32  header size H = 8 + length of the header text
//   4  int32  checksum: sum of the payload bytes as unsigned 8-bit values, 32-bit wrap-around
//   8  H - 8  header text (the ten lines, no terminators)
//   H  ...    payload to the end of the file; its first int32 is the payload format version
//
// File paths given to LoadFromFile and SaveToFile are Windows paths of the
// engineering folder (c:\temp\...) and always land below it.
#include <cstdint>

#include "api/manager/ReturnStatus.h"
#include "devices/common/DeviceExport.h"
#include "devices/common/TwoPointLine.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"

namespace VYX_API {
class DataManagerBase;
class cHW;
}  // namespace VYX_API

namespace VYXBexel_API {

using VYX_API::ReturnStatus;

class DEVICE_EXPORT CalibConstantBase {
public:
    static constexpr int kFileNameSize = 32;        // at most 31 characters
    static constexpr int kHeaderLineCount = 10;
    static constexpr int kHeaderLineSize = 50;      // at most 49 characters per line
    static constexpr int kTestStationSize = 50;
    static constexpr int kNormEntryCount = 10;
    // Largest table file accepted when loading: far above any flash file
    // system, so a bigger file is not a table.
    static constexpr std::int64_t kMaxFileBytes = 64ll * 1024 * 1024;
    // Name prefix of the temporary files of WriteToDevice in the engineering
    // folder; each write makes its own (prefix, six random characters, ".bin").
    static constexpr const char* kTempFilePrefix = "qz_calTemp.";

    CalibConstantBase(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw);
    CalibConstantBase(const CalibConstantBase&) = delete;
    CalibConstantBase& operator=(const CalibConstantBase&) = delete;

    /*  0 */ virtual ~CalibConstantBase();
    /*  1 */ virtual bool GetEnable();
    /*  2 */ virtual void SetEnable(bool enable);
    /*  3 */ virtual bool IsValid();
    // The table's engineering copy; the base has none and answers -1.
    /*  4 */ virtual ReturnStatus LoadDebugFile();
    // Reads, checks and parses a table file: 3003 when it cannot be opened,
    // 3013 when it is no well-formed table file (shorter than 8 bytes, header
    // size outside the file, larger than kMaxFileBytes), 3005 on a checksum
    // mismatch, else ParsePayload's status.  Touches neither the loaded flag
    // nor the log, except for a header text of implausible size.
    /*  5 */ virtual ReturnStatus LoadFromFile(const char* path);
    /*  6 */ virtual ReturnStatus SaveDebugFile();
    // Writes the table file: 3003 when it cannot be created, Serialize's
    // status when that fails (the file is left empty), 3004 when the write fails.
    /*  7 */ virtual ReturnStatus SaveToFile(const char* path);
    // Loads the table from the host copy of its flash file (file system 0).
    /*  8 */ virtual ReturnStatus ReadFromDevice();
    // Stores the table in the flash file system through a temporary file of
    // its own (created 0600 with an exclusive create, removed afterwards), so
    // that writes in one process or several never share a file.  3003 when
    // the temporary file cannot be created, else the status of the write or
    // of the flash add.
    /*  9 */ virtual ReturnStatus WriteToDevice();
    // payload: new[]-allocated buffer, released by the caller with delete[];
    // first int32 the expected version, then the table data.  size in bytes.
    /* 10 */ virtual ReturnStatus Serialize(std::uint8_t** payload, std::int32_t* size) = 0;
    // Reads a payload of size bytes; the base reads nothing and answers 0.
    /* 11 */ virtual ReturnStatus ParsePayload(const std::uint8_t* payload, std::int32_t size);

    // Stores the part of path after its last backslash (all of it when it has
    // none), cut to 31 characters.
    void SetFileName(const char* path);
    const char* GetFileName() const { return m_fileName; }
    const char* GetDescription() const { return m_description; }
    std::int32_t GetExpectedVersion() const { return m_expectedVersion; }
    std::int32_t GetVersionRead() const { return m_versionRead; }
    bool IsLoaded() const { return m_loaded; }
    std::int32_t GetHeaderSize() const { return m_headerSize; }
    const char* GetHeaderLine(int i) const { return m_headerLines[i]; }  // i: 0-9
    double GetStartTemp() const { return m_startTemp; }
    double GetStopTemp() const { return m_stopTemp; }

    // The device temperature becomes the start temperature.
    void RecordStartTemp();
    // Builds the ten header lines and the header size from the clock and the
    // instrument's identity, temperature and versions at this moment.
    void BuildHeader();

    // The class-wide test-station text written into every header built
    // afterwards (at most 49 characters kept; null clears it).
    static void SetTestStationVersion(const char* text);
    static const char* GetTestStationVersion();

    // The class-wide path-gain normalisation table (frequency Hz, value dB):
    // a frequency seen for the first time claims a free entry (value 0).
    // 3004 when all ten entries hold other frequencies; 302 for a null value.
    static ReturnStatus SetNormAt(double frequency, float value);
    static ReturnStatus GetNormAt(double frequency, float* value);

    // The value at x on the straight line through (x0, y0) and (x1, y1),
    // beyond the two points as well.
    float InterpolateLinear(float x0, float x1, float y0, float y1, float x) const;
    double InterpolateLinear(double x0, double x1, double y0, double y1, double x) const;

protected:
    // Checks, then parses, a whole file image; shared by LoadFromFile and ReadFromDevice.
    ReturnStatus LoadImage(int fd);
    // Serializes the table and writes the file image to fd, which it closes;
    // shared by SaveToFile and WriteToDevice.
    ReturnStatus WriteImage(int fd);

    std::int32_t m_expectedVersion = 0;
    std::int32_t m_versionRead = 0;
    const char* m_description = "";
    VYX_API::DataManagerBase& m_manager;
    VYX_API::cHW& m_hw;
    bool m_enable = false;
    bool m_loaded = false;
    char m_fileName[kFileNameSize] = {};
    std::int32_t m_headerSize = 8;
    char m_headerLines[kHeaderLineCount][kHeaderLineSize] = {};
    double m_startTemp = 0.0;
    double m_stopTemp = 0.0;

private:
    void ParseHeaderText(const std::uint8_t* text, std::int32_t length);

    // The line of InterpolateLinear (its work tables).
    mutable VYX_API::TwoPointLine m_line;
};

}  // namespace VYXBexel_API
