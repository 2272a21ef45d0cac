#pragma once
// Writer of MIDAS BLUE file headers for the IQ and IF recorders: the 512-byte
// header control block and the extended header of typed keyword records.
//
// Attached recordings keep the control block at the start of the data file
// and the extended header after the (padded) samples; detached recordings keep
// the control block and the extended header in one file and the samples in a
// separate data file.  The caller opens the files and writes the samples;
// Initialize writes a provisional control block and Finalize appends the
// extended header and rewrites the control block.  With no files, both blocks
// are built in memory only (GetHCB, GetExtHeader).
//
// Every request that would overrun a buffer, every unusable argument and every
// failed seek or write is refused, reported, and answered with false (or 0
// bytes added); nothing is written past a buffer.

#include "hostutil/HostUtilExport.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

namespace VYX_API
{
class HOSTUTIL_EXPORT MidasHeader
{
public:
    static constexpr int SIZE_HCBBuffer = 512;
    static constexpr int SIZE_BlockMultiple = 512;
    static constexpr int SIZE_ZeroPadBuffer = 512;
    static constexpr int SIZE_UserExtHdrBuffer = 16384;
    static constexpr int SIZE_ExtHdrBuffer = 24576;
    // Longest text of the version fields (a 100-character field with its NUL).
    static constexpr size_t MAX_VersionText = 99;
    // Longest keyword name (its length is stored in one byte).
    static constexpr size_t MAX_KeywordName = 255;
    // Longest name of a detached data file.
    static constexpr size_t MAX_DetachedName = 255;

    // Sample formats: scalar 8-, 16-, 32-bit integer, complex 16-bit integer,
    // 32-bit integer and 32-bit float pairs.
    enum DataFormat : int32_t
    {
        FORMAT_SB = 0,
        FORMAT_SI = 1,
        FORMAT_SL = 2,
        FORMAT_CI = 3,
        FORMAT_CL = 4,
        FORMAT_CF = 5,
    };

    // 1 writes "VER=1.1" and only the basic internal keywords; any other
    // value writes "VER=2.0" with the time and frequency keywords.
    enum FileFormat : int32_t
    {
        FILE_FORMAT_1 = 1,
        FILE_FORMAT_2 = 2,
    };

    // Unit numbers of the units records; UNITS_NONE writes no units record.
    enum UnitCode : int32_t
    {
        UNITS_NONE = -1,
        UNITS_FREQUENCY = 3,
        UNITS_TIME_TAG = 32,
        UNITS_EQ_PHASE = 34,
        UNITS_EQ_AMPLITUDE = 35,
        UNITS_REF_LEVEL = 36,
    };

    MidasHeader();
    MidasHeader(const MidasHeader& other);
    MidasHeader& operator=(const MidasHeader& other);
    virtual ~MidasHeader();

    void SetFileFormat(FileFormat format);
    // False (nothing stored) for a format outside FORMAT_SB..FORMAT_CF.
    bool SetDataConfig(DataFormat format, bool detached);
    // sampleRate, bandwidth: Hz; false (nothing stored) unless the rate is
    // finite and positive and the bandwidth finite.
    bool SetSampleInfo(double sampleRate, double bandwidth);
    void SetRefLevel(double refLevelDbm);
    void SetCtrFrequency(double cfHz);
    void SetCtrFrequencyAtIf(double cfIfHz);
    // Three texts of at most MAX_VersionText characters each (null = empty);
    // false and nothing stored when one is longer.
    bool SetDeviceVersionInfo(const char* text1, const char* text2, const char* text3);
    bool SetSwFwVersionInfo(const char* text1, const char* text2, const char* text3);
    // Data start of a header built in memory (attached), bytes, a multiple of
    // 512; false and nothing stored otherwise.
    bool SetCustomDataStart(uint64_t dataStartBytes);
    // Name of the detached data file written into "DETACHED_NAME" (a base
    // name, at most MAX_DetachedName characters).  Without it the name is
    // taken from the data file given to Initialize.
    bool SetDetachedName(const std::string& dataFileName);

    // Start of a recording; both null = in-memory use.  Attached: the control
    // block goes to `data` (`header` is not used); detached: to `header`.
    bool Initialize(FILE* header, FILE* data);
    // End of a recording: dataBytes of samples were written, the first at
    // seconds (since 1970-01-01 UTC) and nanoseconds.
    bool Finalize(uint64_t dataBytes, int64_t seconds, uint64_t nanoseconds);

    const char* GetHCB(int& size) const;
    const char* GetExtHeader(int& size) const;

    // Each returns the bytes added to the user header; 0 when refused (then
    // the user header is unchanged).
    // value: `count` values of the type ('B','I','L','F','D','X'), or a
    // NUL-terminated text for 'A'.
    int AddUserExtendedHeaderKeyword(const char* name, char type, const void* value, UnitCode units,
                                     int count = 1);
    int AddUserExtendedHeaderKeyword_UNITS(const char* name, UnitCode units);
    // n points of frequency (Hz), amplitude and phase.
    int AddUserExtendedHeaderKeyword_EqData(int n, const float* frequencies, const float* amplitudes,
                                            const float* phases);
    int AddUserExtendedHeaderKeyword_VyxStdInfo(double dataScale, int64_t samples);
    void ClearUserExtendedHeader();

    static uint64_t RequiredFileSizeMultiple();
    static uint64_t RequiredBlockSizeMultiple();

private:
    bool GenerateHCB();
    bool GenerateExtendedHeader();
    bool GenerateInternalExtendedHeader();
    // Builds one record into dest (capacity bytes); returns its length, 0 if
    // refused.  requestedLength: 0 for the natural length, else a multiple of 8.
    static int GenerateExtendedHeaderKeyword(char* dest, size_t capacity, const char* name, char type,
                                             const void* value, int count, int requestedLength);
    int AddInternalExtendedHeaderKeyword(const char* name, char type, const void* value, UnitCode units,
                                         int count = 1, int requestedLength = 0);
    void ClearInternalExtendedHeader();
    // The units record of `name` ("name.UNITS", type 'I', the unit code).
    static int GenerateUnitsKeyword(char* dest, size_t capacity, const char* name, UnitCode units);
    // Appends a keyword (and its units record unless UNITS_NONE) to buffer.
    int AddKeywordTo(char* buffer, int& used, int capacity, const char* name, char type, const void* value,
                     UnitCode units, int count, int requestedLength);
    bool WriteHCB();
    bool WriteExternalHeader();
    // Zero bytes written up to the next multiple of 512, or -1 on a failure.
    int PadFileToLegalBoundary(FILE* fp);
    static int BytesToPadFileToLegalBoundary(uint64_t n);
    std::string DetachedName() const;

    FileFormat _fileFormat;
    DataFormat _dataFormat;
    bool _detached;

    double _sampleRate;
    double _bandwidth;
    bool _sampleInfoSet;

    int64_t _firstSampleSec;
    uint64_t _firstSampleNsec;

    FILE* _fpHdr;
    FILE* _fpData;

    std::array<char, MAX_VersionText + 1> _deviceInfo[3];
    std::array<char, MAX_VersionText + 1> _swFwInfo[3];

    double _refLevel;
    double _ctrFrequency;
    double _ctrFrequencyAtIf;

    uint64_t _dataStart;
    uint64_t _dataSize;
    int32_t _dataPadding;
    uint64_t _extStart;
    int32_t _extSize;
    uint64_t _customDataStart;
    uint64_t _dataBytes;
    int32_t _bytesPerSample;
    uint64_t _numSamples;

    bool _initializeFailed;         // Finalize refused until the next Initialize
    std::string _detachedName;      // from SetDetachedName
    std::string _dataFileName;      // from the data file of Initialize

    std::array<char, SIZE_HCBBuffer> _hcb;
    std::array<char, SIZE_ExtHdrBuffer> _internalExtHdr;
    int _internalExtHdrSize;
    std::array<char, SIZE_UserExtHdrBuffer> _userExtHdr;
    int _userExtHdrSize;
    // The generated extended header is the front of _internalExtHdr.
    int _extHdrSize;
};
}
