/*
 * Builds the control block and extended header of a Midas BLUE recording and writes them around
 * samples that the caller writes itself. Setters store the configuration; Initialize then writes a
 * provisional control block and leaves the data stream where the samples begin. User keywords
 * collect in their own buffer between Initialize and Finalize. Finalize checks the stream
 * position, computes the layout, joins internal and user keywords with filler, and rewrites the
 * control block with the final numbers. Without streams the same steps fill memory buffers, which
 * GetHCB and GetExtHeader hand out.
 */
#include "hostutil/MidasFileHeader.h"

#include "hostutil/ProgrammingError.h"

#include <sys/types.h>
#include <unistd.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>

namespace VYX_API
{
namespace
{
// The extended header is filled with records to a multiple of this size, in bytes.
constexpr int EH_BLKSIZE = 512;
// Seconds from 1950-01-01 (the time code's epoch) to 1970-01-01.
constexpr double SEC_1950_TO_1970 = 631152000.0;
constexpr uint64_t NSEC_IN_1SEC = 1000000000ULL;
// The keyword area starts at offset 164 of the control block, so 92 bytes end at 256, where
// GenerateHCB puts the next field.
constexpr size_t SIZE_MainKeywords = 92;
// PadFileToLegalBoundary writes its padding from here in one call, so the array must hold at least
// SIZE_BlockMultiple - 1 bytes.
constexpr char kZeroPad[MidasHeader::SIZE_ZeroPadBuffer] = {};

// This table and the next are indexed by the data format value, so their order must follow the
// enumeration. ValidDataFormat guards the index.
const char* const kFormatLetters[] = {"SB", "SI", "SL", "CI", "CL", "CF"};
constexpr int32_t kBytesPerSample[] = {1, 2, 4, 4, 8, 8};

bool ValidDataFormat(int32_t format) { return format >= MidasHeader::FORMAT_SB && format <= MidasHeader::FORMAT_CF; }

// Little-endian stores, independent of the host's byte order.
void PutU16(char* p, uint16_t v)
{
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>(v >> 8);
}

void PutU32(char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
    {
        p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

void PutU64(char* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
    {
        p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

// The bit pattern is stored as an integer, so doubles share the byte order handling of PutU64.
void PutF64(char* p, double v) { PutU64(p, std::bit_cast<uint64_t>(v)); }

// Copies `count` values of `size` bytes each from host order to little-endian.
void PutValues(char* dest, const void* src, size_t size, size_t count)
{
    const auto* s = static_cast<const unsigned char*>(src);
    for (size_t i = 0; i < count; ++i)
    {
        for (size_t b = 0; b < size; ++b)
        {
            // On a big-endian host the bytes of each value are mirrored: for size 4, output byte 0
            // comes from source byte 3.
            const size_t from = (std::endian::native == std::endian::little) ? b : size - 1 - b;
            dest[i * size + b] = static_cast<char>(s[i * size + from]);
        }
    }
}

// The first-sample time in units of 100 ps since 1994-01-01 00:00:00 UTC,
// counting 366 days for every year divisible by 4.  Times after early 2023
// exceed the signed 64-bit range, so the tag is formed in unsigned
// arithmetic; the stored bytes are those of a wrapping 64-bit writer.
uint64_t TimeTag(const std::tm& utc, uint64_t nanoseconds)
{
    const int64_t year = static_cast<int64_t>(utc.tm_year) + 1900;
    uint64_t days = static_cast<uint64_t>(utc.tm_yday);
    if (year > 1994)
    {
        // For 2000 this gives 6 years and 1999/4 - 1993/4 = 499 - 498 = 1 leap day (1996), so 2191
        // days before the current year's own.
        const int64_t years = year - 1994;
        // Multiples of 4 in [1994, year - 1].
        const int64_t leapYears = (year - 1) / 4 - 1993 / 4;
        days += static_cast<uint64_t>(years) * 365U + static_cast<uint64_t>(leapYears);
    }
    uint64_t t = days * 24U + static_cast<uint64_t>(utc.tm_hour);
    t = t * 60U + static_cast<uint64_t>(utc.tm_min);
    t = t * 60U + static_cast<uint64_t>(utc.tm_sec);
    t = t * NSEC_IN_1SEC + nanoseconds;
    return t * 10U;
}

// Lengths are checked for the three texts before the first one is stored, so a refusal leaves the
// old texts untouched. A null pointer counts as an empty text.
bool CopyVersionTexts(std::array<char, MidasHeader::MAX_VersionText + 1> (&dest)[3], const char* t1,
                      const char* t2, const char* t3, const char* origin)
{
    const char* texts[3] = {t1, t2, t3};
    size_t lengths[3] = {};
    for (int i = 0; i < 3; ++i)
    {
        // Looking one character past the limit tells a text of exactly the maximum length from a
        // longer one, without scanning further.
        lengths[i] = texts[i] ? strnlen(texts[i], MidasHeader::MAX_VersionText + 1) : 0;
        if (lengths[i] > MidasHeader::MAX_VersionText)
        {
            ReportProgrammingError(origin, "version text longer than 99 characters refused");
            return false;
        }
    }
    for (int i = 0; i < 3; ++i)
    {
        dest[i].fill('\0');
        if (lengths[i] > 0)
        {
            std::memcpy(dest[i].data(), texts[i], lengths[i]);
        }
    }
    return true;
}

// Base name of the file behind an open stream, empty when it has none.
std::string FileNameOfStream(FILE* fp)
{
    const int fd = fileno(fp);
    if (fd < 0)
    {
        return {};
    }
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    // readlink does not terminate its result, so one byte is kept back for the NUL set below.
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0)
    {
        return {};
    }
    target[n] = '\0';
    if (target[0] != '/')
    {
        return {}; // a pipe, socket or other object without a file name
    }
    const char* slash = std::strrchr(target, '/');
    std::string name(slash + 1);
    if (name.empty() || name.size() > MidasHeader::MAX_DetachedName)
    {
        return {};
    }
    return name;
}

// The name must be a bare file name. An embedded NUL is refused because the keyword code takes the
// name as a C string and would cut it there.
bool ValidDetachedName(const std::string& name)
{
    return !name.empty() && name.size() <= MidasHeader::MAX_DetachedName &&
           name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}
}

// _bytesPerSample starts in step with the default format, so Finalize can divide by it even when
// SetDataConfig is never called.
MidasHeader::MidasHeader()
    : _fileFormat(FILE_FORMAT_2), _dataFormat(FORMAT_SI), _detached(false), _sampleRate(0.0), _bandwidth(0.0),
      _sampleInfoSet(false), _firstSampleSec(0), _firstSampleNsec(0), _fpHdr(nullptr), _fpData(nullptr),
      _deviceInfo{}, _swFwInfo{}, _refLevel(-1001.0), _ctrFrequency(-1001.0), _ctrFrequencyAtIf(-1001.0),
      _dataStart(0), _dataSize(0), _dataPadding(0), _extStart(0), _extSize(0), _customDataStart(0), _dataBytes(0),
      _bytesPerSample(kBytesPerSample[FORMAT_SI]), _numSamples(0), _initializeFailed(false), _hcb{},
      _internalExtHdr{}, _internalExtHdrSize(0), _userExtHdr{}, _userExtHdrSize(0), _extHdrSize(0)
{
}

// A copy refers to the same open streams as its source. Destroying either closes nothing, as the
// streams belong to the caller.
MidasHeader::MidasHeader(const MidasHeader& other) = default;
MidasHeader& MidasHeader::operator=(const MidasHeader& other) = default;
MidasHeader::~MidasHeader() = default;

void MidasHeader::SetFileFormat(FileFormat format) { _fileFormat = format; }

// Call this before Initialize, which picks the stream for the control block by the detached flag.
// The format is checked before anything is stored, so a refusal keeps the previous configuration
// and the matching sample size.
bool MidasHeader::SetDataConfig(DataFormat format, bool detached)
{
    if (!ValidDataFormat(format))
    {
        ReportProgrammingError("MidasHeader::SetDataConfig", "unknown data format refused");
        return false;
    }
    _dataFormat = format;
    _detached = detached;
    _bytesPerSample = kBytesPerSample[format];
    return true;
}

// The rate is later used as a divisor for the sample interval and the duration, hence the strict
// check. The bandwidth need only be finite. Initialize with streams, and Finalize in any case,
// refuse to run until this has succeeded once.
bool MidasHeader::SetSampleInfo(double sampleRate, double bandwidth)
{
    if (!std::isfinite(sampleRate) || sampleRate <= 0.0 || !std::isfinite(bandwidth))
    {
        ReportProgrammingError("MidasHeader::SetSampleInfo", "sample rate must be finite and positive");
        return false;
    }
    _sampleRate = sampleRate;
    _bandwidth = bandwidth;
    _sampleInfoSet = true;
    return true;
}

void MidasHeader::SetRefLevel(double refLevelDbm) { _refLevel = refLevelDbm; }
void MidasHeader::SetCtrFrequency(double cfHz) { _ctrFrequency = cfHz; }
void MidasHeader::SetCtrFrequencyAtIf(double cfIfHz) { _ctrFrequencyAtIf = cfIfHz; }

bool MidasHeader::SetDeviceVersionInfo(const char* text1, const char* text2, const char* text3)
{
    return CopyVersionTexts(_deviceInfo, text1, text2, text3, "MidasHeader::SetDeviceVersionInfo");
}

bool MidasHeader::SetSwFwVersionInfo(const char* text1, const char* text2, const char* text3)
{
    return CopyVersionTexts(_swFwInfo, text1, text2, text3, "MidasHeader::SetSwFwVersionInfo");
}

// The value matters just for an attached recording finalized without streams; 0 means the normal
// position behind the control block. Whether it leaves room for the extended header is checked in
// Finalize, since that size is not known earlier.
bool MidasHeader::SetCustomDataStart(uint64_t dataStartBytes)
{
    if (dataStartBytes % SIZE_BlockMultiple != 0)
    {
        ReportProgrammingError("MidasHeader::SetCustomDataStart", "dataStartBytes%SIZE_BlockMultiple == 0");
        return false;
    }
    _customDataStart = dataStartBytes;
    return true;
}

bool MidasHeader::SetDetachedName(const std::string& dataFileName)
{
    if (!ValidDetachedName(dataFileName))
    {
        ReportProgrammingError("MidasHeader::SetDetachedName", "detached data file name refused");
        return false;
    }
    _detachedName = dataFileName;
    return true;
}

// A name set by the caller wins over the one Initialize read from the data stream; both may be
// empty.
std::string MidasHeader::DetachedName() const { return _detachedName.empty() ? _dataFileName : _detachedName; }

// Starts a recording and discards the layout and user keywords of the previous one, so user
// keywords must be added after this call. The setters' values stay. Two null streams select the
// memory-only mode. Otherwise the data stream is required, and a detached recording needs the
// header stream as well.
bool MidasHeader::Initialize(FILE* header, FILE* data)
{
    _fpHdr = nullptr;
    _fpData = nullptr;
    _internalExtHdrSize = 0;
    _userExtHdrSize = 0;
    _extHdrSize = 0;
    _extStart = 0;
    _extSize = 0;
    _dataStart = 0;
    _dataSize = 0;
    _dataPadding = 0;
    _dataBytes = 0;
    _numSamples = 0;
    _firstSampleSec = 0;
    _firstSampleNsec = 0;
    _dataFileName.clear();
    _initializeFailed = false;
    if (header == nullptr && data == nullptr)
    {
        return true;
    }
    // An attached recording keeps everything in the data file, so both stream members then point
    // to the same stream and the header argument is not used.
    FILE* hcbFile = _detached ? header : data;
    if (hcbFile == nullptr || data == nullptr)
    {
        ReportProgrammingError("MidasHeader::Initialize", "fpHdr != nullptr && fpData != nullptr");
        _initializeFailed = true;
        return false;
    }
    if (!_sampleInfoSet)
    {
        ReportProgrammingError("MidasHeader::Initialize", "SetSampleInfo has not been called");
        _initializeFailed = true;
        return false;
    }
    _fpHdr = hcbFile;
    _fpData = data;
    if (_detached)
    {
        _dataFileName = FileNameOfStream(data);
    }
    // Sizes and times are still zero here. Writing the block now reserves its space and, for an
    // attached file, leaves the stream exactly at the first sample.
    if (!GenerateHCB() || !WriteHCB())
    {
        _initializeFailed = true;
        return false;
    }
    // In a detached recording the samples start at byte 0 of their own file.
    if (_detached && fseeko(_fpData, 0, SEEK_SET) != 0)
    {
        ReportProgrammingError("MidasHeader::Initialize", "seek of the data file to 0 failed");
        _initializeFailed = true;
        return false;
    }
    // The provisional block reaches the file now, and a failed write shows.
    if (fflush(_fpHdr) != 0)
    {
        ReportProgrammingError("MidasHeader::Initialize", "write of the header control block failed");
        _initializeFailed = true;
        return false;
    }
    return true;
}

// Call this after the last sample is written, with the data stream still at the end of the
// samples. Fields are computed first, then the extended header, then the control block that
// describes it; just after that does any writing begin. A failure in the computing steps therefore
// leaves the files as they were.
bool MidasHeader::Finalize(uint64_t dataBytes, int64_t seconds, uint64_t nanoseconds)
{
    static const char* const origin = "MidasHeader::Finalize";
    if (_initializeFailed)
    {
        ReportProgrammingError(origin, "the recording was not initialised");
        return false;
    }
    if (!_sampleInfoSet)
    {
        ReportProgrammingError(origin, "SetSampleInfo has not been called");
        return false;
    }
    // Keep the first-sample time normalised as every time value is.
    if (nanoseconds >= NSEC_IN_1SEC)
    {
        // The sum is formed unsigned because signed overflow would be undefined. 5 s and
        // 2,500,000,000 ns become 7 s and 500,000,000 ns.
        seconds = static_cast<int64_t>(static_cast<uint64_t>(seconds) + nanoseconds / NSEC_IN_1SEC);
        nanoseconds %= NSEC_IN_1SEC;
    }
    // Largest byte count whose extended header start still fits the control
    // block's 32-bit block number.
    constexpr uint64_t maxExtStart = static_cast<uint64_t>(INT32_MAX) * SIZE_BlockMultiple;
    // The limit also keeps the additions of start and padding below from wrapping; GenerateHCB
    // checks the exact header start again.
    if (dataBytes > maxExtStart)
    {
        ReportProgrammingError(origin, "data size beyond the header's range refused");
        return false;
    }
    const bool withFiles = _fpHdr != nullptr && _fpData != nullptr;
    const uint64_t nominalStart = _detached ? 0 : static_cast<uint64_t>(SIZE_HCBBuffer);
    int padding = 0;
    if (withFiles)
    {
        const off_t pos = ftello(_fpData);
        if (pos < 0)
        {
            ReportProgrammingError(origin, "position of the data file unknown");
            return false;
        }
        // The stream must stand right behind the samples. A different position means that the
        // stated byte count and the file disagree, and the header would describe the wrong range.
        if (static_cast<uint64_t>(pos) != nominalStart + dataBytes)
        {
            ReportProgrammingError(origin, "data file position does not match the data bytes");
            return false;
        }
        // With a 512-byte control block and 1000 data bytes the position is 1512, so 24 bytes of
        // padding bring the extended header to 1536, block 3.
        padding = BytesToPadFileToLegalBoundary(static_cast<uint64_t>(pos));
    }
    const bool custom = !withFiles && !_detached && _customDataStart > 0;
    _dataStart = custom ? _customDataStart : nominalStart;
    _dataSize = dataBytes;
    _dataBytes = dataBytes;
    _dataPadding = padding;
    // Detached and custom layouts put the extended header directly behind the control block;
    // otherwise it follows the padded samples. In memory-only mode the padding is 0, so an
    // attached layout whose data does not end on a block boundary is refused later by GenerateHCB.
    _extStart = (_detached || custom) ? static_cast<uint64_t>(SIZE_HCBBuffer)
                                      : _dataStart + static_cast<uint64_t>(padding) + dataBytes;
    _firstSampleSec = seconds;
    _firstSampleNsec = nanoseconds;
    // An incomplete last sample is not counted: 1003 bytes at 4 bytes per sample give 250.
    _numSamples = dataBytes / static_cast<uint64_t>(_bytesPerSample);

    if (!GenerateExtendedHeader())
    {
        return false;
    }
    // The samples must begin behind both headers: with a 512-byte control block and a 1024-byte
    // extended header, 1536 is the lowest start accepted.
    if (custom && _customDataStart < static_cast<uint64_t>(SIZE_HCBBuffer) + static_cast<uint64_t>(_extHdrSize))
    {
        ReportProgrammingError(origin, "custom data start overlaps the extended header");
        return false;
    }
    // This has to follow GenerateExtendedHeader, because the control block stores the extended
    // header's size.
    if (!GenerateHCB())
    {
        return false;
    }
    if (!withFiles)
    {
        return true;
    }
    // For an attached file this write also moves the shared stream to the extended header start,
    // so the position check below must come after it. A detached header stream still stands where
    // Initialize left it, just behind the control block.
    if (PadFileToLegalBoundary(_fpData) != padding)
    {
        return false;
    }
    const off_t hdrPos = ftello(_fpHdr);
    if (hdrPos < 0 || static_cast<uint64_t>(hdrPos) != _extStart)
    {
        ReportProgrammingError(origin, "header file is not at the extended header start");
        return false;
    }
    // The control block goes last because WriteHCB seeks back to 0, while the extended header is
    // written at the current position. Should an earlier write fail, the provisional block stays
    // in place.
    if (!WriteExternalHeader() || PadFileToLegalBoundary(_fpHdr) < 0 || !WriteHCB())
    {
        return false;
    }
    // Not closed; flushed so that a failed write shows here, not at close.
    if (fflush(_fpHdr) != 0 || (_fpData != _fpHdr && fflush(_fpData) != 0))
    {
        ReportProgrammingError(origin, "flush of the recording failed");
        return false;
    }
    return true;
}

// The pointer leads into this object, which must outlive its use; a later Finalize changes the
// contents.
const char* MidasHeader::GetHCB(int& size) const
{
    size = SIZE_HCBBuffer;
    return _hcb.data();
}

// The size is 0 until an extended header has been built completely. The buffer then holds the
// internal records, the user records and the filler in that order.
const char* MidasHeader::GetExtHeader(int& size) const
{
    size = _extHdrSize;
    return _internalExtHdr.data();
}

// Writes one record: an 8-byte head, the value, the name, then zeros up to a multiple of 8. Value
// "20240131" named "ACQDATE" needs 8 + 8 + 7 = 23 bytes and becomes a record of 24. The return
// value is the record length, or 0 on refusal; dest is not touched before the checks have passed.
int MidasHeader::GenerateExtendedHeaderKeyword(char* dest, size_t capacity, const char* name, char type,
                                               const void* value, int count, int requestedLength)
{
    static const char* const origin = "MidasHeader::GenerateExtendedHeaderKeyword";
    if (name == nullptr || value == nullptr)
    {
        ReportProgrammingError(origin, "keyword name and value are required");
        return 0;
    }
    const size_t nameLength = strnlen(name, MAX_KeywordName + 1);
    if (nameLength == 0 || nameLength > MAX_KeywordName)
    {
        ReportProgrammingError(origin, "keyword name must have 1 to 255 characters");
        return 0;
    }
    // An unknown type keeps 0 here, which leaves the value length at 0 and ends in the same
    // refusal as an empty text.
    size_t elementSize = 0;
    switch (type)
    {
    case 'A': elementSize = 1; break;
    case 'B': elementSize = 1; break;
    case 'I': elementSize = 2; break;
    case 'L':
    case 'F': elementSize = 4; break;
    case 'D':
    case 'X': elementSize = 8; break;
    default: break;
    }
    size_t valueLength = 0;
    size_t elements = 1;
    if (type == 'A')
    {
        // Bounded by the capacity: a longer text cannot fit anyway.
        valueLength = strnlen(static_cast<const char*>(value), capacity + 1);
        elements = valueLength;
    }
    else if (elementSize > 0)
    {
        elements = count > 1 ? static_cast<size_t>(count) : 1;
        // Dividing the capacity instead of multiplying the count keeps a huge count from
        // overflowing the product.
        if (elements > capacity / elementSize)
        {
            ReportProgrammingError(origin, "keyword value larger than the buffer refused");
            return 0;
        }
        valueLength = elementSize * elements;
    }
    if (valueLength == 0)
    {
        ReportProgrammingError(origin, "Lval > 0");
        return 0;
    }
    if (requestedLength < 0 || requestedLength % 8 != 0)
    {
        ReportProgrammingError(origin, "(lkeyReq % 8) == 0");
        return 0;
    }
    const size_t needed = 8 + valueLength + nameLength;
    size_t recordLength = (needed + 7) / 8 * 8;
    if (requestedLength > 0)
    {
        // A requested length may only enlarge the record; GenerateExtendedHeader uses this to make
        // fillers of an exact size.
        if (static_cast<size_t>(requestedLength) < needed)
        {
            ReportProgrammingError(origin, "requested record length too short");
            return 0;
        }
        recordLength = static_cast<size_t>(requestedLength);
    }
    if (recordLength > capacity)
    {
        ReportProgrammingError(origin, "keyword record does not fit the header buffer");
        return 0;
    }
    // Clears the whole record first, so that the bytes after the name are zero and not leftovers
    // of an earlier record.
    std::memset(dest, 0, recordLength);
    PutU32(dest, static_cast<uint32_t>(recordLength));
    // Everything in the record except the value: a record of 24 with an 8-byte value stores 16.
    PutU16(dest + 4, static_cast<uint16_t>(recordLength - valueLength));
    // The length has one byte, which is why names end at 255 characters.
    dest[6] = static_cast<char>(static_cast<unsigned char>(nameLength));
    dest[7] = type;
    if (type == 'A')
    {
        std::memcpy(dest + 8, value, valueLength);
    }
    else
    {
        PutValues(dest + 8, value, elementSize, elements);
    }
    std::memcpy(dest + 8 + valueLength, name, nameLength);
    return static_cast<int>(recordLength);
}

// Builds a companion record called name.UNITS that holds the code as a 16-bit integer, so codes
// outside that range are refused.
int MidasHeader::GenerateUnitsKeyword(char* dest, size_t capacity, const char* name, UnitCode units)
{
    static const char* const origin = "MidasHeader::GenerateUnitsKeyword";
    if (name == nullptr || units == UNITS_NONE || units < INT16_MIN || units > INT16_MAX)
    {
        ReportProgrammingError(origin, "a name and a 16-bit unit code are required");
        return 0;
    }
    char unitsName[MAX_KeywordName + 1];
    const int n = std::snprintf(unitsName, sizeof unitsName, "%s.UNITS", name);
    // snprintf returns the length the full text would have, so a cut name is noticed. The suffix
    // takes 6 characters, which leaves 249 for the base name.
    if (n < 0 || static_cast<size_t>(n) > MAX_KeywordName)
    {
        ReportProgrammingError(origin, "units keyword name too long");
        return 0;
    }
    const int16_t code = static_cast<int16_t>(units);
    return GenerateExtendedHeaderKeyword(dest, capacity, unitsName, 'I', &code, 1, 0);
}

// Serves both the user and the internal buffer. The used count moves just on success; bytes beyond
// it are scratch that the next record overwrites, so a failed call needs no clean-up. The result
// is the number of bytes added, 0 on failure.
int MidasHeader::AddKeywordTo(char* buffer, int& used, int capacity, const char* name, char type,
                              const void* value, UnitCode units, int count, int requestedLength)
{
    const int added = GenerateExtendedHeaderKeyword(buffer + used, static_cast<size_t>(capacity - used), name, type,
                                                    value, count, requestedLength);
    if (added == 0 || units == UNITS_NONE)
    {
        used += added;
        return added;
    }
    // The keyword and its units record go in together or not at all.
    const int unitsAdded =
        GenerateUnitsKeyword(buffer + used + added, static_cast<size_t>(capacity - used - added), name, units);
    if (unitsAdded == 0)
    {
        // The keyword record is already in the buffer, but without an advance of used it does not
        // count.
        return 0;
    }
    used += added + unitsAdded;
    return added + unitsAdded;
}

int MidasHeader::AddUserExtendedHeaderKeyword(const char* name, char type, const void* value, UnitCode units,
                                              int count)
{
    return AddKeywordTo(_userExtHdr.data(), _userExtHdrSize, SIZE_UserExtHdrBuffer, name, type, value, units, count,
                        0);
}

int MidasHeader::AddUserExtendedHeaderKeyword_UNITS(const char* name, UnitCode units)
{
    const int added = GenerateUnitsKeyword(_userExtHdr.data() + _userExtHdrSize,
                                           static_cast<size_t>(SIZE_UserExtHdrBuffer - _userExtHdrSize), name, units);
    _userExtHdrSize += added;
    return added;
}

// Adds the three arrays, each with n elements, as one unit. A failed step skips the remaining
// ones, and restoring the old size drops the records already added.
int MidasHeader::AddUserExtendedHeaderKeyword_EqData(int n, const float* frequencies, const float* amplitudes,
                                                     const float* phases)
{
    if (n <= 0 || frequencies == nullptr || amplitudes == nullptr || phases == nullptr)
    {
        ReportProgrammingError("MidasHeader::AddUserExtendedHeaderKeyword_EqData", "numPts > 0");
        return 0;
    }
    const int before = _userExtHdrSize;
    const int a = AddUserExtendedHeaderKeyword("VYX_EQ_FREQ", 'F', frequencies, UNITS_FREQUENCY, n);
    const int b = a ? AddUserExtendedHeaderKeyword("VYX_EQ_AMPL", 'F', amplitudes, UNITS_EQ_AMPLITUDE, n) : 0;
    const int c = b ? AddUserExtendedHeaderKeyword("VYX_EQ_PHASE", 'F', phases, UNITS_EQ_PHASE, n) : 0;
    if (c == 0)
    {
        _userExtHdrSize = before;
        return 0;
    }
    return a + b + c;
}

// The values are copied into records at once, so the reference level, centre frequency, sample
// rate and version texts must be set before this call; later changes do not reach these keywords.
// If one record fails, those before it are taken back.
int MidasHeader::AddUserExtendedHeaderKeyword_VyxStdInfo(double dataScale, int64_t samples)
{
    // "%s,%s,%s" of the three texts of each group.
    auto joined = [](const std::array<char, MAX_VersionText + 1>(&texts)[3]) {
        return std::string(texts[0].data()) + ',' + texts[1].data() + ',' + texts[2].data();
    };
    // These strings must stay alive through the loop, as the table below holds bare pointers into
    // them.
    const std::string hwText = joined(_deviceInfo);
    const std::string swText = joined(_swFwInfo);
    const char* hw = hwText.c_str();
    const char* sw = swText.c_str();

    struct Entry
    {
        const char* name;
        char type;
        const void* value;
        UnitCode units;
    };
    const Entry entries[] = {
        {"VYX_ACQHW", 'A', hw, UNITS_NONE},
        {"VYX_ACQSW", 'A', sw, UNITS_NONE},
        {"VYX_REF_LEVEL", 'D', &_refLevel, UNITS_REF_LEVEL},
        {"VYX_RF_FREQ", 'D', &_ctrFrequency, UNITS_FREQUENCY},
        {"VYX_DATA_SCALE", 'D', &dataScale, UNITS_NONE},
        {"VYX_SAMPLE_RATE", 'D', &_sampleRate, UNITS_FREQUENCY},
        {"VYX_NUMBER_SAMPLES", 'X', &samples, UNITS_NONE},
    };
    const int before = _userExtHdrSize;
    int total = 0;
    for (const Entry& e : entries)
    {
        const int added = AddUserExtendedHeaderKeyword(e.name, e.type, e.value, e.units, 1);
        if (added == 0)
        {
            _userExtHdrSize = before;
            return 0;
        }
        total += added;
    }
    return total;
}

// Setting the length to zero is enough, since the old bytes are never read again.
void MidasHeader::ClearUserExtendedHeader() { _userExtHdrSize = 0; }

uint64_t MidasHeader::RequiredFileSizeMultiple() { return SIZE_BlockMultiple; }
uint64_t MidasHeader::RequiredBlockSizeMultiple() { return SIZE_BlockMultiple; }

int MidasHeader::AddInternalExtendedHeaderKeyword(const char* name, char type, const void* value, UnitCode units,
                                                  int count, int requestedLength)
{
    return AddKeywordTo(_internalExtHdr.data(), _internalExtHdrSize, SIZE_ExtHdrBuffer, name, type, value, units,
                        count, requestedLength);
}

void MidasHeader::ClearInternalExtendedHeader() { _internalExtHdrSize = 0; }

// Rebuilds the internal records from the first-sample time and sample count that Finalize has just
// stored. The buffer is emptied first, so a repeated call does not duplicate keywords. Each chain
// of additions stops at the first failure.
bool MidasHeader::GenerateInternalExtendedHeader()
{
    static const char* const origin = "MidasHeader::GenerateInternalExtendedHeader";
    ClearInternalExtendedHeader();
    const time_t secs = static_cast<time_t>(_firstSampleSec);
    std::tm utc{};
    if (gmtime_r(&secs, &utc) == nullptr)
    {
        ReportProgrammingError(origin, "first-sample time outside the calendar");
        return false;
    }
    char acqDate[32];
    char acqTime[32];
    char acqTimeSec[32];
    std::snprintf(acqDate, sizeof acqDate, "%04d%02d%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday);
    std::snprintf(acqTime, sizeof acqTime, "%02d:%02d:%02d", utc.tm_hour, utc.tm_min, utc.tm_sec);
    // Nine digits keep the leading zeros: 5000 ns gives ".000005000". This relies on Finalize
    // having brought the nanoseconds below one second.
    std::snprintf(acqTimeSec, sizeof acqTimeSec, ".%09llu", static_cast<unsigned long long>(_firstSampleNsec));

    bool ok = AddInternalExtendedHeaderKeyword("ACQDATE", 'A', acqDate, UNITS_NONE) > 0 &&
              AddInternalExtendedHeaderKeyword("ACQTIME", 'A', acqTime, UNITS_NONE) > 0 &&
              AddInternalExtendedHeaderKeyword("VYX_ACQTIMESEC", 'A', acqTimeSec, UNITS_NONE) > 0;
    const std::string detachedName = DetachedName();
    // The keyword is left out when no name is known, because an empty text would be refused and
    // make the whole header fail.
    if (ok && _detached && !detachedName.empty())
    {
        ok = AddInternalExtendedHeaderKeyword("DETACHED_NAME", 'A', detachedName.c_str(), UNITS_NONE) > 0;
    }
    ok = ok && AddInternalExtendedHeaderKeyword("DATA_BANDWIDTH", 'D', &_bandwidth, UNITS_FREQUENCY) > 0;
    // The first file format ends with the records above; the time tag, event and tuning records
    // belong to the second.
    if (ok && _fileFormat == FILE_FORMAT_2)
    {
        char epoch[32];
        std::snprintf(epoch, sizeof epoch, "%04d-%02d-%02dT00:00:00%s", 1994, 1, 1, "Z");
        // The tag unit in seconds, 100 ps. Epoch text, this step and the arithmetic in TimeTag
        // describe the same clock and must change together.
        const double timeDelta = 1e-10;
        const uint64_t timeTag = TimeTag(utc, _firstSampleNsec);
        const uint64_t zero64 = 0;
        // 1,000,000 samples at 2 MHz give 0.5 s.
        const double duration = static_cast<double>(_numSamples) / _sampleRate;
        const bool scalar = _dataFormat == FORMAT_SB || _dataFormat == FORMAT_SI || _dataFormat == FORMAT_SL;
        // The three S formats carry the configured intermediate frequency; the C formats get 0.
        // With a centre of 1000 MHz and an IF of 75 MHz, the oscillator value below is 925 MHz.
        const double outputIf = scalar ? _ctrFrequencyAtIf : 0.0;
        const double lockedLo = _ctrFrequency - outputIf;
        const double zeroD = 0.0;
        const int32_t zero32 = 0;
        ok = AddInternalExtendedHeaderKeyword("TIME_EPOCH", 'A', epoch, UNITS_NONE) > 0 &&
             AddInternalExtendedHeaderKeyword("TIME_DELTA", 'D', &timeDelta, UNITS_NONE) > 0 &&
             AddInternalExtendedHeaderKeyword("TIMETAG.TIME", 'X', &timeTag, UNITS_TIME_TAG) > 0 &&
             AddInternalExtendedHeaderKeyword("TIMETAG.OFFSET", 'X', &zero64, UNITS_NONE) > 0 &&
             AddInternalExtendedHeaderKeyword("EVENT.DURATION", 'D', &duration, UNITS_NONE) > 0 &&
             AddInternalExtendedHeaderKeyword("EVENT.OFFSET", 'X', &zero64, UNITS_NONE) > 0 &&
             AddInternalExtendedHeaderKeyword("EVENT.TIME", 'X', &timeTag, UNITS_TIME_TAG) > 0 &&
             AddInternalExtendedHeaderKeyword("COL_RF", 'D', &_ctrFrequency, UNITS_FREQUENCY) > 0 &&
             AddInternalExtendedHeaderKeyword("OUTPUT_IF", 'D', &outputIf, UNITS_FREQUENCY) > 0 &&
             AddInternalExtendedHeaderKeyword("COL_LOCKED_LO", 'D', &lockedLo, UNITS_FREQUENCY) > 0 &&
             AddInternalExtendedHeaderKeyword("GND_LOCKED_LO", 'D', &zeroD, UNITS_FREQUENCY) > 0 &&
             AddInternalExtendedHeaderKeyword("SBT_OFFSET", 'D', &zeroD, UNITS_FREQUENCY) > 0 &&
             AddInternalExtendedHeaderKeyword("DATA_INVERSION_FLAG", 'L', &zero32, UNITS_NONE) > 0;
    }
    if (!ok || _internalExtHdrSize > SIZE_ExtHdrBuffer)
    {
        ReportProgrammingError(origin, "_internalExtHdrSize <= SIZE_ExtHdrBuffer");
        return false;
    }
    return true;
}

// Joins the internal records, the user records and filler into one block-aligned image in the
// internal buffer. The published sizes are zeroed first and set at the very end, so a failure
// never leaves a size for a half-built header.
bool MidasHeader::GenerateExtendedHeader()
{
    static const char* const origin = "MidasHeader::GenerateExtendedHeader";
    _extHdrSize = 0;
    _extSize = 0;
    if (!GenerateInternalExtendedHeader())
    {
        return false;
    }
    int extHdrSize = _internalExtHdrSize;
    // Must precede the copy, as the two buffers are filled independently and only their sum shows
    // whether they fit.
    if (extHdrSize + _userExtHdrSize >= SIZE_ExtHdrBuffer)
    {
        ReportProgrammingError(origin, "(extHdrSize + _userExtHdrSize) < SIZE_ExtHdrBuffer");
        return false;
    }
    std::memcpy(_internalExtHdr.data() + extHdrSize, _userExtHdr.data(), static_cast<size_t>(_userExtHdrSize));
    extHdrSize += _userExtHdrSize;
    // Records are multiples of 8 bytes long. The gap is therefore one too, as the filler's
    // requested length has to be.
    if (extHdrSize % 8 != 0)
    {
        ReportProgrammingError(origin, "(extHdrSize % 8) == 0");
        return false;
    }
    // 1000 bytes leave a gap of 24; the outer remainder turns a full block into 0 when the size
    // already fits.
    const int gap = (EH_BLKSIZE - extHdrSize % EH_BLKSIZE) % EH_BLKSIZE;
    if (gap > 0)
    {
        if (extHdrSize + EH_BLKSIZE >= SIZE_ExtHdrBuffer)
        {
            ReportProgrammingError(origin, "(extHdrSize + EH_BLKSIZE) < SIZE_ExtHdrBuffer");
            return false;
        }
        // A filler record needs at least 16 bytes: a smaller gap takes one
        // more block.
        const int fillers[2][2] = {{gap, 0}, {gap + 16, EH_BLKSIZE - 16}};
        const int* sizes = gap >= 16 ? fillers[0] : fillers[1];
        const char fillerValue = 0;
        char fillerName[3] = {'Z', 'A', '\0'};
        for (int i = 0; i < 2 && sizes[i] > 0; ++i)
        {
            const int padSize = sizes[i];
            const int addlen = GenerateExtendedHeaderKeyword(_internalExtHdr.data() + extHdrSize,
                                                             static_cast<size_t>(SIZE_ExtHdrBuffer - extHdrSize),
                                                             fillerName, 'B', &fillerValue, 1, padSize);
            if (addlen != padSize)
            {
                ReportProgrammingError(origin, "addlen == padSize");
                return false;
            }
            extHdrSize += addlen;
            // A second filler is named ZB, so the two names differ.
            ++fillerName[1];
        }
    }
    if (extHdrSize % EH_BLKSIZE != 0)
    {
        ReportProgrammingError(origin, "(extHdrSize % EH_BLKSIZE) == 0");
        return false;
    }
    _extHdrSize = extHdrSize;
    _extSize = extHdrSize;
    return true;
}

// Rebuilds the whole control block from the current fields. Initialize calls it with zero sizes
// and times, Finalize with the real ones. The callers make sure that a positive sample rate is
// set, since its reciprocal is stored.
bool MidasHeader::GenerateHCB()
{
    static const char* const origin = "MidasHeader::GenerateHCB";
    if (_extStart % SIZE_BlockMultiple != 0)
    {
        ReportProgrammingError(origin, "(_extStart % 512) == 0");
        return false;
    }
    if (_dataStart % SIZE_BlockMultiple != 0)
    {
        ReportProgrammingError(origin, "(_dataStart % 512) == 0");
        return false;
    }
    if (_extStart / SIZE_BlockMultiple > static_cast<uint64_t>(INT32_MAX))
    {
        ReportProgrammingError(origin, "extended header start beyond the 32-bit block number");
        return false;
    }
    if (!ValidDataFormat(_dataFormat))
    {
        ReportProgrammingError(origin, "unknown data format");
        return false;
    }
    char* h = _hcb.data();
    _hcb.fill('\0');
    std::memcpy(h + 0, "BLUE", 4);
    std::memcpy(h + 4, "EEEI", 4);
    std::memcpy(h + 8, "EEEI", 4);
    PutU32(h + 12, _detached ? 1U : 0U);
    PutU32(h + 16, 0U);
    // The start is stored as a block number but the size below in bytes: a start of 1536 becomes
    // 3.
    PutU32(h + 24, static_cast<uint32_t>(_extStart / SIZE_BlockMultiple));
    PutU32(h + 28, static_cast<uint32_t>(_extSize));
    PutF64(h + 32, static_cast<double>(_dataStart));
    PutF64(h + 40, static_cast<double>(_dataSize));
    PutU32(h + 48, 1001U);
    std::memcpy(h + 52, kFormatLetters[_dataFormat], 2);
    // Whole seconds only. A double of this magnitude has steps of about half a microsecond, so the
    // fraction goes into a field of its own further down.
    PutF64(h + 56, static_cast<double>(_firstSampleSec) + SEC_1950_TO_1970);

    // Main keywords: NUL-terminated "NAME=value" texts in a 92-byte area.
    char* keywords = h + 164;
    size_t used = 0;
    // Appends a text with its NUL, or leaves the area unchanged when it does not fit. The two
    // fixed texts take 8 + 15 = 23 bytes, which leaves room for a detached name of up to 54
    // characters.
    auto addMain = [&](const std::string& text) {
        if (used + text.size() + 1 > SIZE_MainKeywords)
        {
            return false;
        }
        std::memcpy(keywords + used, text.c_str(), text.size() + 1);
        used += text.size() + 1;
        return true;
    };
    addMain(_fileFormat == FILE_FORMAT_1 ? "VER=1.1" : "VER=2.0");
    addMain("IO=QUVENNE_VYX");
    const std::string detachedName = DetachedName();
    if (_detached && !detachedName.empty())
    {
        // A name too long for the area is kept in the extended header only.
        addMain("DETACHED_NAME=" + detachedName);
    }
    PutU32(h + 160, static_cast<uint32_t>(used));
    PutF64(h + 256, static_cast<double>(_firstSampleNsec) * 1e-9);
    PutF64(h + 264, 1.0 / _sampleRate);
    PutU32(h + 272, 1U);
    return true;
}

// Writes at the file start whatever the current position, and leaves the stream directly behind
// the block. Initialize and Finalize depend on that position for the samples and the detached
// extended header.
bool MidasHeader::WriteHCB()
{
    if (fseeko(_fpHdr, 0, SEEK_SET) != 0)
    {
        ReportProgrammingError("MidasHeader::WriteHCB", "seek to the header start failed");
        return false;
    }
    if (std::fwrite(_hcb.data(), 1, _hcb.size(), _fpHdr) != _hcb.size())
    {
        ReportProgrammingError("MidasHeader::WriteHCB", "write of the header control block failed");
        return false;
    }
    return true;
}

// Writes at the current position without seeking; Finalize has checked beforehand that the stream
// stands at the extended header start.
bool MidasHeader::WriteExternalHeader()
{
    const size_t n = static_cast<size_t>(_extHdrSize);
    if (std::fwrite(_internalExtHdr.data(), 1, n, _fpHdr) != n)
    {
        ReportProgrammingError("MidasHeader::WriteExternalHeader", "write of the extended header failed");
        return false;
    }
    return true;
}

// Writes zeros from the current position, so the stream must stand at the end of the content.
// Returns the number of bytes added, 0 when already aligned, or -1 on failure; Finalize compares
// the result with the padding it planned.
int MidasHeader::PadFileToLegalBoundary(FILE* fp)
{
    const off_t pos = ftello(fp);
    if (pos < 0)
    {
        ReportProgrammingError("MidasHeader::PadFileToLegalBoundary", "file position unknown");
        return -1;
    }
    const int pad = BytesToPadFileToLegalBoundary(static_cast<uint64_t>(pos));
    if (pad > 0 && std::fwrite(kZeroPad, 1, static_cast<size_t>(pad), fp) != static_cast<size_t>(pad))
    {
        ReportProgrammingError("MidasHeader::PadFileToLegalBoundary", "write of the padding failed");
        return -1;
    }
    return pad;
}

// The outer remainder maps a full block to 0: with blocks of 512, 1512 needs 24 bytes and 1536
// none.
int MidasHeader::BytesToPadFileToLegalBoundary(uint64_t n)
{
    return static_cast<int>((SIZE_BlockMultiple - n % SIZE_BlockMultiple) % SIZE_BlockMultiple);
}
}
