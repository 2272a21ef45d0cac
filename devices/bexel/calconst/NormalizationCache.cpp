/*
 * Moves one instrument's alignment results between the live calibration objects and a single
 * binary file on the host. A write fills the records first, then builds the header from their
 * sizes, composes the image in memory and hands it to the file at once. A read goes the other way:
 * it loads the whole file, checks serial number and size table, parses each record, and only then
 * passes data to the live objects. Both directions take their records from MakeRecords, whose
 * order is the file order. m_hdrRecord remembers between calls whether the fifth record takes
 * part.
 */
#include "devices/bexel/calconst/NormalizationCache.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "api/manager/DataManagerBase.h"
#include "devices/bexel/calconst/CalibStatus.h"
#include "devices/bexel/calconst/CalibrationConstantsBexel.h"
#include "devices/bexel/calconst/NormalizationCacheRecords.h"
#include "devices/common/PayloadBytes.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"
#include "platform/os/Clock.h"
#include "platform/os/ProgramData.h"
#include "platform/os/SafeFs.h"

namespace VYXBexel_API {

using VYX_API::GLOGGER;

namespace {

// One less than each field holds, so a zero always remains behind the text as its terminator: 15
// of 16 bytes here, 26 of 27 units below.
constexpr std::size_t kSerialChars = NormalizationCache::kSerialBytes - 1;
constexpr std::size_t kNomenclatureChars = NormalizationCache::kNomenclatureUnits - 1;

// Low word first, to keep the file little-endian. The detour through an unsigned value makes the
// right shift well defined for negative times too.
void PutI64(std::uint8_t* p, std::int64_t v) {
    const auto u = static_cast<std::uint64_t>(v);
    VYX_API::PayloadBytes::PutU32(p, static_cast<std::uint32_t>(u));
    VYX_API::PayloadBytes::PutU32(p + 4, static_cast<std::uint32_t>(u >> 32));
}

// Each half is widened to 64 bits before use, because shifting a 32-bit value by 32 is undefined.
// The shift binds tighter than the OR, so only the upper half moves.
std::int64_t GetI64(const std::uint8_t* p) {
    return static_cast<std::int64_t>(std::uint64_t{VYX_API::PayloadBytes::GetU32(p)} |
                                     std::uint64_t{VYX_API::PayloadBytes::GetU32(p + 4)} << 32);
}

// The device manager's serial number as the file keeps it: 8-bit text of
// at most 15 characters.
std::string CacheSerial(VYX_API::DataManagerBase& manager) {
    std::string serial;
    manager.GetSerialNumber(serial);
    // Without a terminator find answers npos, the largest size_t, and the minimum picks 15. Writer
    // and reader both cut the serial here, so a 20-character serial still matches its own file.
    return serial.substr(0, std::min(kSerialChars, serial.find('\0')));
}

// The nomenclature cut to 26 UTF-16 units, never between the two halves of
// a surrogate pair.
std::u16string CacheNomenclature(VYX_API::DataManagerBase& manager) {
    std::u16string text;
    manager.GetNomenclature(text);
    text = text.substr(0, std::min(text.find(u'\0'), text.size()));
    if (text.size() > kNomenclatureChars) {
        std::size_t n = kNomenclatureChars;
        // text[n - 1] is the last unit that would be kept. If unit 26 is a high surrogate, its
        // partner falls beyond the cut, so only 25 units stay.
        if (text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
        text.resize(n);
    }
    return text;
}

// The whole regular file behind fd, refused (3013) beyond the size limit.
ReturnStatus ReadWholeFile(int fd, std::string& bytes) {
    struct stat st {};
    // The size is refused before any byte is loaded, and a pipe, device or folder is refused
    // because its size says nothing about its content.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > NormalizationCache::kMaxFileBytes)
        return kFailedToReadFile;
    const auto limit = static_cast<std::size_t>(NormalizationCache::kMaxFileBytes);
    // Asks for one byte more than allowed, so a file that grew after fstat shows up as too large
    // instead of being silently cut at the limit.
    if (vyx::os::readUpTo(fd, limit + 1, bytes) != 0 || bytes.size() > limit) return kFailedToReadFile;
    return VYX_API::noError;
}

// The caller must have checked that offset and the field behind it lie within file; nothing is
// checked here.
const std::uint8_t* Bytes(const std::string& file, std::size_t offset) {
    return reinterpret_cast<const std::uint8_t*>(file.data()) + offset;
}

// The damaged-file refusal: the file is left alone and nothing is exported.
ReturnStatus Damaged(const char* what) {
    VYX_API::GlobalLogger& log = GLOGGER();
    if (log.isSetCurrentLogMask(VYX_API::LOG_INFO_ALL))
        log.logMessage(VYX_API::LOG_INFO_ALL, "NormalizationCache::ReadCache() failed. %s", what);
    return kFailedToReadFile;
}

}  // namespace

std::int64_t NormalizationCache::SystemTime() {
    // One microsecond is ten units of 100 ns, so 1,000,000 us become 10,000,000 units.
    return static_cast<std::int64_t>(vyx::os::wallNowUs() * 10u);
}

// The clock is tested before it is moved from, and an empty one is replaced by SystemTime, so
// BuildHeader can call m_now without a check.
NormalizationCache::NormalizationCache(Clock now)
    : m_relativePath(std::string(kFolder) + "/" + kFileName), m_now(now ? std::move(now) : Clock(&SystemTime)) {
    vyx::os::makeProgramDataFolder(kFolder);  // a failure shows as 3003 at the next write
}

NormalizationCache::~NormalizationCache() = default;

// For callers that want the full path; the reads and writes of this class go by m_relativePath
// instead.
std::string NormalizationCache::GetPath() const {
    const std::string root = vyx::os::programDataRoot();
    return root.empty() ? std::string() : root + "/" + m_relativePath;
}

// A record's place in this list is both its index in the size table and its place among the
// bodies. The HDR record comes last, so a four-record file is laid out like the start of a
// five-record one. Changing the order would make existing files unreadable.
std::vector<std::unique_ptr<NormalizationCacheDataBase>> NormalizationCache::MakeRecords(bool hdr) {
    std::vector<std::unique_ptr<NormalizationCacheDataBase>> records;
    records.push_back(std::make_unique<VgaNormCacheData>());
    records.push_back(std::make_unique<AttenNormCacheData>());
    records.push_back(std::make_unique<GainNormCacheData>());
    records.push_back(std::make_unique<PrbsNormCacheData>());
    if (hdr) records.push_back(std::make_unique<HDRPRBSNormCacheData>());
    return records;
}

// Needs records that have already been imported, since their sizes go into the table. The header
// starts as all zeros, so gaps and text terminators need no writes of their own.
std::vector<std::uint8_t> NormalizationCache::BuildHeader(
    std::vector<std::unique_ptr<NormalizationCacheDataBase>>& records, VYX_API::DataManagerBase& manager,
    double temperature) {
    std::vector<std::uint8_t> header(kRecordsOffset, 0);
    VYX_API::PayloadBytes::PutU32(header.data(), kMagic);
    VYX_API::PayloadBytes::PutI32(header.data() + 4, kVersion);

    const std::string serial = CacheSerial(manager);
    std::memcpy(header.data() + kSerialOffset, serial.data(), serial.size());
    const std::u16string nomenclature = CacheNomenclature(manager);
    // Unit i goes to 144 + 2 * i. The 26th ends at byte 195, and bytes 196 and 197 stay zero as
    // terminator, just before the temperature at 198.
    for (std::size_t i = 0; i < nomenclature.size(); ++i)
        VYX_API::PayloadBytes::PutU16(header.data() + kNomenclatureOffset + 2 * i, nomenclature[i]);
    VYX_API::PayloadBytes::PutF64(header.data() + kTemperatureOffset, temperature);
    PutI64(header.data() + kTimeOffset, m_now());
    bool warm = false;
    // A failed query counts as not warmed up, so a later ReadCache restores the values but still
    // asks for a new alignment.
    if (manager.GetWarmupStatus(&warm) != VYX_API::noError) warm = false;
    header[kWarmupOffset] = warm ? 1 : 0;

    for (std::size_t i = 0; i < records.size(); ++i)
        VYX_API::PayloadBytes::PutI32(header.data() + kSizeTableOffset + 4 * i, records[i]->GetDataSize());
    return header;
}

ReturnStatus NormalizationCache::WriteCache(CalibrationConstantsBexel& constants, IFNormCorrection& ifNorm,
                                            HDRNormCorrection& hdrNorm, VYX_API::DataManagerBase& manager,
                                            double temperature) {
    m_hdrRecord = true;
    auto records = MakeRecords(true);
    // Summed in 64 bits, because several int32 sizes together can exceed an int32. All imports run
    // before the file is opened, so a refused one leaves the previous cache in place.
    std::int64_t fileBytes = kRecordsOffset;
    for (auto& record : records) {
        if (const ReturnStatus rc = record->ImportData(constants, ifNorm, hdrNorm)) return rc;
        fileBytes += record->GetDataSize();
    }
    // A cache no reader would take is not written.
    if (fileBytes > kMaxFileBytes) return NormalizationCacheDataBase::kCacheInvalid;

    int fd = -1;
    // O_TRUNC destroys the previous cache here, so from this line on a failure ends in removal of
    // the file rather than in a return.
    if (vyx::os::openProgramDataFile(m_relativePath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, true, fd) != 0)
        return kOpeningFile;
    ::fchmod(fd, S_IRUSR | S_IWUSR);  // also a file left from before with other rights

    // The image is composed first and reaches the file in one write; any
    // failure on the way removes the file, so no half-written cache remains.
    const std::vector<std::uint8_t> header = BuildHeader(records, manager, temperature);
    std::ostringstream image;
    image.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    ReturnStatus rc = image ? VYX_API::noError : kFailed;
    // Advances by GetDataSize, which must equal the bytes WriteData emits, or readers would look
    // for the next record at the wrong offset. It cannot overflow, as the total was limited to 16
    // MiB above.
    std::int32_t position = kRecordsOffset;
    for (auto& record : records) {
        if (rc != VYX_API::noError) break;
        rc = record->WriteData(image, position);
        position += record->GetDataSize();
    }
    if (rc == VYX_API::noError) {
        const std::string bytes = image.str();
        if (vyx::os::writeAll(fd, bytes.data(), bytes.size()) != 0) rc = kFailed;
    }
    // close can report a write error that came late, so it counts as a failure, but it does not
    // replace an earlier status.
    if (::close(fd) != 0 && rc == VYX_API::noError) rc = kFailed;
    if (rc != VYX_API::noError) vyx::os::removeProgramDataFile(m_relativePath);
    return rc;
}

// The serial number is compared before the rest of the block is measured, so a foreign file is
// reported as foreign even when it is cut short behind the serial.
ReturnStatus NormalizationCache::ReadHardwareInfoHeader(const std::string& file, VYX_API::DataManagerBase& manager,
                                                        HardwareInfo& info) {
    if (file.size() < static_cast<std::size_t>(kSerialOffset + kSerialBytes))
        return Damaged("The file ends within its serial number.");
    const char* stored = file.data() + kSerialOffset;
    // strnlen stops at 16 bytes when the terminator is missing. The 16-character text that results
    // cannot equal a serial cut to 15, so such a file is refused.
    const std::string fileSerial(stored, ::strnlen(stored, kSerialBytes));
    if (fileSerial != CacheSerial(manager)) {
        VYX_API::GlobalLogger& log = GLOGGER();
        if (log.isSetCurrentLogMask(VYX_API::LOG_INFO_ALL))
            log.logMessage(VYX_API::LOG_INFO_ALL,
                           "NormalizationCache::ReadHardwareInfoHeader() failed. Device serial number "
                           "does not match cache serial number.");
        return kFailedToReadFile;
    }
    // The warm-up byte is at offset 214, so at least 215 bytes are needed.
    if (file.size() <= static_cast<std::size_t>(kWarmupOffset))
        return Damaged("The file ends within its hardware information.");
    info.temperature = VYX_API::PayloadBytes::GetF64(Bytes(file, kTemperatureOffset));
    info.time = GetI64(Bytes(file, kTimeOffset));
    info.warmupDone = file[kWarmupOffset] != 0;
    return VYX_API::noError;
}

ReturnStatus NormalizationCache::ReadCache(CalibrationConstantsBexel& constants, IFNormCorrection& ifNorm,
                                           HDRNormCorrection& hdrNorm, VYX_API::DataManagerBase& manager) {
    if (!constants.GetPRBSNormCalibConstant().IsValid()) return kInvalidCalibration;

    int fd = -1;
    // O_NONBLOCK keeps the open from waiting for a writer if the path names a pipe; ReadWholeFile
    // then refuses it as no regular file.
    if (vyx::os::openProgramDataFile(m_relativePath, O_RDONLY | O_NONBLOCK | O_CLOEXEC, false, fd) != 0)
        return kOpeningFile;
    std::string file;
    const ReturnStatus read = ReadWholeFile(fd, file);
    ::close(fd);
    if (read != VYX_API::noError) return Damaged("The file is no regular file of a cache's size.");

    if (file.size() < 8) return Damaged("The file ends within its version.");
    // A version of 0x01000001 or higher is read with five records, a lower one with four.
    m_hdrRecord = VYX_API::PayloadBytes::GetI32(Bytes(file, 4)) >= kVersion;
    HardwareInfo info;
    if (const ReturnStatus rc = ReadHardwareInfoHeader(file, manager, info)) return rc;

    // Every record must lie inside the file before any of them is read.
    const int count = m_hdrRecord ? kRecordCount : kRecordCountWithoutHdr;
    if (file.size() < static_cast<std::size_t>(kSizeTableOffset + 4 * count))
        return Damaged("The file ends within its size table.");
    std::vector<std::int32_t> sizes(static_cast<std::size_t>(count));
    // The running end is kept in 64 bits so that large entries cannot wrap. In a file of 1000
    // bytes a first size of 600 ends at 984 and passes; a second of 20 would end at 1004 and is
    // refused.
    std::int64_t end = kRecordsOffset;
    for (int i = 0; i < count; ++i) {
        sizes[i] = VYX_API::PayloadBytes::GetI32(Bytes(file, kSizeTableOffset + 4 * i));
        end += sizes[i];
        if (sizes[i] < 0 || end > static_cast<std::int64_t>(file.size()))
            return Damaged("A record of the size table lies outside the file.");
    }

    auto records = MakeRecords(m_hdrRecord);
    // The text is moved into the stream, so file must not be used after this; the sizes and header
    // values were copied out before.
    std::istringstream in(std::move(file));
    ReturnStatus rc = VYX_API::noError;
    std::int32_t position = kRecordsOffset;
    // All records are parsed before the first export, so a malformed later record cannot leave the
    // live objects partly restored. A refusal other than kFailedToReadFile ends the loop, skips
    // the exports and reaches SetAlignmentNeeded below.
    for (std::size_t i = 0; i < records.size() && rc == VYX_API::noError; ++i) {
        rc = records[i]->ReadData(in, position, sizes[i]);
        if (rc == kFailedToReadFile) return Damaged("A record does not fit its size.");
        position += sizes[i];
    }
    for (std::size_t i = 0; i < records.size() && rc == VYX_API::noError; ++i)
        rc = records[i]->ExportData(constants, ifNorm, hdrNorm);

    if (rc == VYX_API::noError) {
        if (info.warmupDone && m_hdrRecord) {
            // Time and temperature are handed over before the two queries, so that drift and
            // interval are judged against the restored alignment.
            manager.SetLastAlignmentTime(&info.time);
            manager.SetAlignmentTemperature(info.temperature);
            bool drift = false, elapsed = false;
            const ReturnStatus driftStatus = manager.GetTemperatureDriftExceeded(&drift);
            manager.GetAlignmentIntervalElapsed(&elapsed);
            // An exceeded limit outranks a failed drift query; the query's own status counts only
            // when neither flag is set.
            rc = (drift || elapsed) ? kInvalidAlignmentCache : driftStatus;
        } else {
            rc = kInvalidAlignmentCache;
        }
    }
    manager.SetAlignmentNeeded(rc);
    return rc;
}

}  // namespace VYXBexel_API
