/*
 * Saves and loads calibration tables as a checksummed file image, leaving the payload itself to
 * the derived class. For saving, BuildHeader first fills the header lines and size, then
 * WriteImage joins them to the bytes from Serialize. For loading, LoadImage checks sizes and
 * checksum before ParsePayload sees any data. The engineering and device routes differ only in how
 * they obtain the file. The test-station text and the normalisation table are shared by every
 * table in the process.
 */
#include "devices/bexel/calconst/CalibConstantBase.h"
#include "devices/bexel/calconst/CalibStatus.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <new>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "api/hardware/RFControlBase.h"
#include "api/manager/DataManagerBase.h"
#include "devices/common/cHW.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"
#include "hostutil/StringConversion.h"
#include "platform/os/Clock.h"
#include "platform/os/EngineeringDir.h"
#include "platform/os/SafeFs.h"
#include "sigcore/infra/DSPLException.h"

namespace VYXBexel_API {

using VYX_API::GLOGGER;

namespace {

// Every category but LOG_ERROR and LOG_STRONGBOX: the progress lines of the device library.
constexpr std::uint64_t kLoadInfoMask = ~std::uint64_t{3};
constexpr const char* kApiVersion = VYX_API::GlobalLogger::kVersionText;
// Must match the label BuildHeader writes, since ParseHeaderText finds the temperature by
// searching for it.
constexpr const char* kStopTempKey = "Stop Temp: ";
// Limits for the header text without the two leading words. Ten lines of at most 49 characters
// give 490, well inside the upper one.
constexpr std::int32_t kMinHeaderText = 10, kMaxHeaderText = 1000;

// The tables still loaded with OPT_BYPASS_CAL_FILES.
constexpr const char* kBypassKept[] = {"qz_lo1OutputPowerCC.qzt", "qz_lo1MFCOutputPowerCC.qzt", "qz_refOscCC.bin",
                                       "qz_lo1VcoCC.bin", "qz_tgVcoCC.bin"};

char g_testStation[CalibConstantBase::kTestStationSize] = {};

struct NormEntry {
    double frequency;  // Hz; 0 = free
    float value;       // dB
};
// Filled from the front and cleared only as a whole, so the first free entry also marks the end of
// those in use.
NormEntry g_norm[CalibConstantBase::kNormEntryCount] = {};

std::uint32_t ByteSum(const std::uint8_t* p, std::size_t n) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += p[i];
    return sum;
}

// Written byte by byte, so the file layout does not depend on the host's byte order.
void PutLE32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t GetLE32(const std::uint8_t* p) {
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// UTF-16 text of the device manager as 8-bit (UTF-8) text, at most maxBytes
// long and cut only between characters; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const std::u16string& in, std::size_t maxBytes) {
    std::string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        char32_t c = in[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
            // Joins the two halves of a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600. The extra increment then steps over the second half.
            c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        char buf[4];
        std::size_t n = 0;
        if (c < 0x80) {
            buf[n++] = static_cast<char>(c);
        } else if (c < 0x800) {
            buf[n++] = static_cast<char>(0xC0 | (c >> 6));
            buf[n++] = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            buf[n++] = static_cast<char>(0xE0 | (c >> 12));
            buf[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            buf[n++] = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            buf[n++] = static_cast<char>(0xF0 | (c >> 18));
            buf[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            buf[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            buf[n++] = static_cast<char>(0x80 | (c & 0x3F));
        }
        // Tested before the append, so a character that does not fit is dropped whole and ends the
        // text.
        if (out.size() + n > maxBytes) break;
        out.append(buf, n);
    }
    return out;
}

// Reads the whole regular file behind fd; 0 or 3013.
ReturnStatus ReadAll(int fd, std::vector<std::uint8_t>& bytes) {
    struct stat st {};
    // Type and size are checked before the buffer is allocated, so a directory, a pipe or an
    // oversized file costs no memory.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        st.st_size > CalibConstantBase::kMaxFileBytes)
        return kFailedToReadFile;
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A read may deliver less than asked for, hence the loop; an interrupted call is simply
        // repeated.
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return kFailedToReadFile;  // the file shrank under us, or a read error
        done += static_cast<std::size_t>(n);
    }
    return VYX_API::noError;
}

bool WriteAll(int fd, const std::uint8_t* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        // A write that accepts nothing counts as failure, otherwise the loop could spin without
        // progress.
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// A new file of our own in the engineering folder (checked to be ours
// first): created 0600 with an exclusive create under a name no other write
// has, so that no other write, in this process or another, opens it.
ReturnStatus CreatePrivateTempFile(std::string& path, int& fd) {
    const std::string root = vyx::os::engineeringRoot();
    int folder = -1;
    // The folder is opened only for its ownership check; the descriptor is not needed afterwards.
    if (vyx::os::openOwnedFolder(root, folder) != 0) return kOpeningFile;
    ::close(folder);
    std::string name = root + "/" + CalibConstantBase::kTempFilePrefix + "XXXXXX.bin";
    // The 4 is the length of ".bin", which mkostemps leaves alone while it replaces the six X
    // before it in place.
    fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
    if (fd < 0) return kOpeningFile;
    // Set only on success, so after an error the caller has no file to remove.
    path = std::move(name);
    return VYX_API::noError;
}

// Looks up and claims in one step: when no entry matches, the first free one takes the frequency.
// The comparison is exact, so a caller must pass the identical double to reach the same entry.
// Null means that all entries hold other frequencies.
NormEntry* FindNorm(double frequency) {
    for (NormEntry& e : g_norm) {
        if (e.frequency == frequency) return &e;
        if (e.frequency == 0.0) {
            e.frequency = frequency;
            return &e;
        }
    }
    return nullptr;
}

}  // namespace

CalibConstantBase::CalibConstantBase(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw)
    : m_manager(manager), m_hw(hw) {
    SetFileName("unnamed.bin");
    // The class-wide data is cleared by every construction, so the test-station text and
    // normalisation values have to be set after the last table has been built.
    g_testStation[0] = '\0';
    for (NormEntry& e : g_norm) e = NormEntry{0.0, 0.0f};
}

CalibConstantBase::~CalibConstantBase() = default;

bool CalibConstantBase::GetEnable() { return m_enable; }

void CalibConstantBase::SetEnable(bool enable) { m_enable = enable; }

// Follows the enable flag alone; whether a file was loaded is reported by IsLoaded.
bool CalibConstantBase::IsValid() { return m_enable; }

ReturnStatus CalibConstantBase::LoadDebugFile() { return VYX_API::errorNotImplemented; }

ReturnStatus CalibConstantBase::SaveDebugFile() { return VYX_API::errorNotImplemented; }

// Accepts any payload and leaves m_versionRead as it was; a derived table that reads a version has
// to store it itself.
ReturnStatus CalibConstantBase::ParsePayload(const std::uint8_t*, std::int32_t) { return VYX_API::noError; }

void CalibConstantBase::SetFileName(const char* path) {
    if (!path) path = "";
    // Only a backslash separates folders here: "c:\temp\qz_refOscCC.bin" becomes
    // "qz_refOscCC.bin", while a forward slash would stay in the name.
    const char* slash = std::strrchr(path, '\\');
    const char* name = slash ? slash + 1 : path;
    std::snprintf(m_fileName, sizeof m_fileName, "%s", name);
}

// To be called before the calibration starts; BuildHeader writes this stored value but reads the
// stop temperature afresh.
void CalibConstantBase::RecordStartTemp() { m_startTemp = m_manager.GetDeviceTemperature(); }

void CalibConstantBase::BuildHeader() {
    std::tm tm{};
    vyx::os::localTime(static_cast<std::int64_t>(std::time(nullptr)), tm);
    std::u16string wide;
    std::string nomenclature, serial;
    // A failed query leaves its field empty instead of failing the header.
    if (m_manager.GetNomenclature(wide) == VYX_API::noError) nomenclature = Utf16ToUtf8(wide, 100);
    wide.clear();
    if (m_manager.GetSerialNumber(wide) == VYX_API::noError) serial = Utf16ToUtf8(wide, 100);
    std::uint8_t board = 0;
    m_manager.GetHWVersion(&board);

    // Starts with the two binary words; each line then adds its length without terminator, which
    // keeps the size equal to what WriteImage emits.
    m_headerSize = 8;
    int i = 0;
    // Each line is cut to the 49 characters its field holds.
    auto line = [&](const char* format, auto... args) {
        char text[512];
        std::snprintf(text, sizeof text, format, args...);
        const std::size_t n = strnlen(text, kHeaderLineSize - 1);
        std::memcpy(m_headerLines[i], text, n);
        m_headerLines[i][n] = '\0';
        m_headerSize += static_cast<std::int32_t>(n);
        ++i;
    };
    // The leading newline sets the text apart from the binary words before it and is counted in
    // the header size.
    line("\nDate-Time: %4d-%02d-%02d-%02d-%02d-%02d\n", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
         tm.tm_min, tm.tm_sec);
    line("Start Temp: %.2f\n", m_startTemp);
    line("Stop Temp: %.2f\n", m_manager.GetDeviceTemperature());
    line("API Version: %s\n", kApiVersion);
    std::uint8_t fxMajor = 0, fxMinor = 0;
    m_manager.GetFirmwareVersion(&fxMajor, &fxMinor);
    line("FX3 Version: V%d.%d\n", int{fxMajor}, int{fxMinor});
    VYX_API::RFControlBase* rf = m_hw.GetRFControl();
    // Without an RF control object the version is written as 0.0.
    line("FPGA Version: %d.%d\n", rf ? static_cast<int>(rf->GetFWMajorRev()) : 0,
         rf ? static_cast<int>(rf->GetFWMinorRev()) : 0);
    line("Test Station Version: %s\n", g_testStation);
    line("Product Name: %s\n", nomenclature.c_str());
    line("Product S/N: %s\n", serial.c_str());
    line("HW Board Version: %d\n", int{board});
}

void CalibConstantBase::SetTestStationVersion(const char* text) {
    std::snprintf(g_testStation, sizeof g_testStation, "%s", text ? text : "");
}

const char* CalibConstantBase::GetTestStationVersion() { return g_testStation; }

ReturnStatus CalibConstantBase::SetNormAt(double frequency, float value) {
    NormEntry* e = FindNorm(frequency);
    if (!e) return kFailed;
    e->value = value;
    return VYX_API::noError;
}

ReturnStatus CalibConstantBase::GetNormAt(double frequency, float* value) {
    if (!value) return VYX_API::errorParameter;
    // A read claims an entry too: asking for an unknown frequency uses up one of the ten places
    // and yields 0 dB.
    NormEntry* e = FindNorm(frequency);
    if (!e) return kFailed;
    *value = e->value;
    return VYX_API::noError;
}

float CalibConstantBase::InterpolateLinear(float x0, float x1, float y0, float y1, float x) const {
    return m_line.At(x0, x1, y0, y1, x);
}

double CalibConstantBase::InterpolateLinear(double x0, double x1, double y0, double y1, double x) const {
    return m_line.At(x0, x1, y0, y1, x);
}

ReturnStatus CalibConstantBase::SaveToFile(const char* path) {
    int fd = -1;
    // Opening truncates an existing file before Serialize has run, so the old contents are gone
    // even if serializing then fails.
    if (!path || vyx::os::openEngineeringFile(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, false, fd) != 0)
        return kOpeningFile;
    // WriteImage takes over the descriptor and closes it on each return path.
    return WriteImage(fd);
}

ReturnStatus CalibConstantBase::WriteImage(int fd) {
    std::uint8_t* payload = nullptr;
    std::int32_t size = 0;
    ReturnStatus rc = Serialize(&payload, &size);
    // Turns a result that claims success but has a negative size, or bytes without a buffer, into
    // a failure before the pointer is used. An empty payload with a null pointer is allowed.
    if (rc == VYX_API::noError && (size < 0 || (size > 0 && !payload))) rc = kFailed;
    if (rc != VYX_API::noError) {
        // Also runs after a failed Serialize, which must therefore leave the pointer null or at a
        // new[] buffer.
        delete[] payload;
        ::close(fd);
        return rc;
    }
    std::vector<std::uint8_t> image(8);
    // Relies on m_headerSize matching the lines appended below. BuildHeader keeps them in step,
    // and a table that never called it has size 8 and ten empty lines, which also agree.
    PutLE32(image.data(), static_cast<std::uint32_t>(m_headerSize));
    PutLE32(image.data() + 4, ByteSum(payload, static_cast<std::size_t>(size)));
    for (const auto& line : m_headerLines) image.insert(image.end(), line, line + std::strlen(line));
    image.insert(image.end(), payload, payload + size);
    delete[] payload;
    const bool written = WriteAll(fd, image.data(), image.size());
    // Closed whether or not the write succeeded; a close error counts as failure because the
    // system may report a delayed write error only here.
    const bool closed = ::close(fd) == 0;
    return written && closed ? VYX_API::noError : kFailed;
}

ReturnStatus CalibConstantBase::LoadFromFile(const char* path) {
    int fd = -1;
    if (!path || vyx::os::openEngineeringFile(path, O_RDONLY | O_CLOEXEC, false, fd) != 0) return kOpeningFile;
    const ReturnStatus rc = LoadImage(fd);
    ::close(fd);
    return rc;
}

// Leaves the descriptor open for the caller to close. The order matters: size checks come before
// any offset is used, and the checksum before the payload is parsed.
ReturnStatus CalibConstantBase::LoadImage(int fd) {
    std::vector<std::uint8_t> bytes;
    if (const ReturnStatus rc = ReadAll(fd, bytes)) return rc;
    // The header size comes from the file: it must leave room for the two
    // words and lie inside the file, whatever the file claims.
    if (bytes.size() < 8) return kFailedToReadFile;
    // Read as signed, so a stored value of 0x80000000 or more turns negative and fails the lower
    // limit. In a 600-byte file a header size of 300 means 292 bytes of text and 300 of payload.
    const std::int64_t headerSize = static_cast<std::int32_t>(GetLE32(bytes.data()));
    if (headerSize < 8 || headerSize > static_cast<std::int64_t>(bytes.size())) return kFailedToReadFile;
    const std::size_t h = static_cast<std::size_t>(headerSize);
    // Runs ahead of the checksum, which covers the payload only, so the stop temperature is
    // updated even when kCrcError follows.
    ParseHeaderText(bytes.data() + 8, static_cast<std::int32_t>(h - 8));
    if (ByteSum(bytes.data() + h, bytes.size() - h) != GetLE32(bytes.data() + 4)) return kCrcError;
    // Turns whatever a derived parser throws into a status, so that the callers still reach their
    // close.
    try {
        return ParsePayload(bytes.data() + h, static_cast<std::int32_t>(bytes.size() - h));
    } catch (const std::bad_alloc&) {
        return kAllocationFailed;
    } catch (const DSPL::DSPLException&) {
        return kDsplError;
    } catch (...) {
        return kFailed;
    }
}

void CalibConstantBase::ParseHeaderText(const std::uint8_t* text, std::int32_t length) {
    // Reset first, so a header without a readable temperature does not leave the value of an
    // earlier load.
    m_stopTemp = 0.0;
    if (length < kMinHeaderText || length > kMaxHeaderText) {
        if (GLOGGER().isSetCurrentLogMask(VYX_API::LOG_ERROR))
            GLOGGER().logMessage(VYX_API::LOG_ERROR, "Invalid header size %s, header size: %d", m_fileName, length);
        // An odd length is only logged; the load goes on with a stop temperature of 0.
        return;
    }
    // The bytes in the file have no terminator, so they are copied with their length before being
    // searched.
    const std::string header(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
    const std::size_t key = header.find(kStopTempKey);
    if (key == std::string::npos) return;
    const std::size_t start = key + std::strlen(kStopTempKey);
    const std::size_t end = header.find('\n', start);
    if (end == std::string::npos) return;
    const std::string number = header.substr(start, end - start);
    char* stop = nullptr;
    const double value = std::strtod(number.c_str(), &stop);
    // If strtod consumed nothing there was no number, and the 0 set above stays. "Stop Temp:
    // 41.25" followed by a newline gives 41.25.
    if (stop != number.c_str()) m_stopTemp = value;
}

ReturnStatus CalibConstantBase::ReadFromDevice() {
    m_loaded = false;
    VYX_API::GlobalLogger& log = GLOGGER();
    if (log.isSetCurrentOptionMask(VYX_API::OPT_BYPASS_CAL_FILES)) {
        bool kept = false;
        // The comparison ignores case, so a table stays exempt from the bypass however its name is
        // capitalised.
        for (const char* name : kBypassKept) kept = kept || ::strcasecmp(name, m_fileName) == 0;
        if (!kept) {
            if (log.isSetCurrentLogMask(kLoadInfoMask))
                log.logMessage(kLoadInfoMask, "*** Skipped cal file: %s", m_fileName);
            return kOpeningFile;
        }
    }
    constexpr std::int32_t kPathChars = VYX_API::DataManagerBase::kFlashPathChars;
    wchar_t widePath[kPathChars] = {};
    if (const ReturnStatus rc = m_manager.RetrievePathToFlashFile(0, widePath, kPathChars, m_fileName)) return rc;
    // Guarantees a terminated string for the conversion below, even if the path filled the whole
    // buffer.
    widePath[kPathChars - 1] = L'\0';
    std::string path;
    try {
        path = VYX_API::wstring2string(widePath);
    } catch (const std::exception&) {
        return kOpeningFile;
    }
    // With O_NOFOLLOW the open fails if the last part of the path is a symbolic link, which is
    // then reported like a missing file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return kOpeningFile;
    // Set as soon as the file is open: IsLoaded stays true when LoadImage then returns an error,
    // so the returned status has to be checked as well.
    m_loaded = true;
    const ReturnStatus rc = LoadImage(fd);
    ::close(fd);
    if (rc != VYX_API::noError) {
        if (log.isSetCurrentLogMask(VYX_API::LOG_ERROR)) {
            const char* text = m_manager.GetErrorString(rc);
            log.logMessage(VYX_API::LOG_ERROR, "Error %s (%d) loading cal file: %s", text ? text : "", rc, m_fileName);
        }
    } else if (log.isSetCurrentLogMask(kLoadInfoMask)) {
        log.logMessage(kLoadInfoMask, "Loaded v%d %s", m_versionRead, m_fileName);
    }
    return rc;
}

ReturnStatus CalibConstantBase::WriteToDevice() {
    std::string hostPath;
    int fd = -1;
    if (const ReturnStatus rc = CreatePrivateTempFile(hostPath, fd)) return rc;
    // The descriptor is closed when this returns, so the file is complete before it is handed to
    // the flash file system by path.
    ReturnStatus rc = WriteImage(fd);
    if (rc == VYX_API::noError) {
        try {
            const std::wstring wide = VYX_API::string2wstring(hostPath);
            // The temporary path is only the source; the table is added under m_fileName, the same
            // name ReadFromDevice asks for.
            rc = m_manager.AddFlashFile(0, wide.c_str(), m_fileName, true);
        } catch (const std::exception&) {
            rc = kOpeningFile;  // an engineering folder whose name is no valid text
        }
    }
    ::unlink(hostPath.c_str());  // also a file left empty by a failed Serialize
    return rc;
}

}  // namespace VYXBexel_API
