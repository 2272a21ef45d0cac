/*
 * Holds the LO1 override list in memory and converts it to and from two outside forms, a binary
 * payload and CSV text. ParsePayload and ImportCSV fill the entries and remark, while Serialize
 * and ExportCSV write them out; device and debug-file transfers are delegated to
 * CalibConstantBase. Both fillers begin with Clear, which also drops the base's enable flag, and
 * raise the flag again only after reading their input. GetCount, and through it GetEntry and
 * Serialize, follows GetEnable rather than that flag.
 */
#include "devices/bexel/calconst/Lo1VcoFreqOverrideCalibConstant.h"

#include <algorithm>
#include <new>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "devices/bexel/calconst/CalibStatus.h"
#include "devices/common/PayloadBytes.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"
#include "platform/os/EngineeringDir.h"

namespace VYXBexel_API {

using namespace VYX_API::PayloadBytes;
using VYX_API::GLOGGER;

namespace {

// Every category but LOG_ERROR and LOG_STRONGBOX.
constexpr std::uint64_t kOverrideInfoMask = ~(VYX_API::LOG_ERROR | VYX_API::LOG_STRONGBOX);
constexpr const char* kRemarkMarker = "#remark: ";
// Begins with '#', so ImportCSV passes over it as a comment when an exported file is read back.
constexpr const char* kTitleLine =
    "# LO1 core(MHz)  RefFreq(MHz),  Range(MHz),  Freq Ofs (Hz),   unused1,   unused2,   unused3";

// The file a Windows path of the engineering folder maps to, as a stdio
// stream of the given mode; null when it cannot be opened.
std::FILE* OpenCsv(const std::string& path, int flags, const char* mode) {
    int fd = -1;
    if (vyx::os::openEngineeringFile(path, flags | O_CLOEXEC, false, fd) != 0) return nullptr;
    // On success the stream owns the descriptor and fclose releases both; when fdopen fails the
    // descriptor is still ours and must be closed here.
    std::FILE* file = ::fdopen(fd, mode);
    if (!file) ::close(fd);
    return file;
}

// Reads the next line (line end removed) into line.  false at the end of the
// file.  A line of more than maxChars characters is consumed whole and
// reported through tooLong, line left empty.
bool ReadBoundedLine(std::FILE* file, std::size_t maxChars, std::string& line, bool& tooLong) {
    line.clear();
    tooLong = false;
    int c = std::getc(file);
    // Only an end of file before the first character ends the reading. A last line without a line
    // end still answers true, and the next call answers false.
    if (c == EOF) return false;
    for (; c != EOF && c != '\n'; c = std::getc(file)) {
        // The rest of an overlong line is read and dropped, so that the next call starts at a real
        // line start.
        if (tooLong) continue;
        if (line.size() == maxChars + 1) {  // room for a '\r' before the line end
            tooLong = true;
            line.clear();
            continue;
        }
        line.push_back(static_cast<char>(c));
    }
    if (!tooLong && !line.empty() && line.back() == '\r') line.pop_back();
    // With maxChars 4096 up to 4097 characters are collected: if the last is '\r' it has just been
    // removed and the line fits, otherwise the line is one too long.
    if (!tooLong && line.size() > maxChars) {
        tooLong = true;
        line.clear();
    }
    return true;
}

// Text without a leading number gives 0 and conversion stops at the first character that is no
// digit, so "12.7" gives 12. Values out of range saturate: "3000000000" becomes 2147483647.
std::int32_t ToInt32(const std::string& field) {
    const long long v = std::strtoll(field.c_str(), nullptr, 10);
    return static_cast<std::int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

Lo1VcoFreqOverrideCalibConstant::Lo1VcoFreqOverrideCalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw)
    : CalibConstantBase(manager, hw) {
    m_expectedVersion = kVersion;
    m_description = "LO1 VCO Frequency override calibration constants";
    SetFileName("qz_lo1VcoFreqOverride.bin");
    Clear();
}

Lo1VcoFreqOverrideCalibConstant::~Lo1VcoFreqOverrideCalibConstant() = default;

// Leaves m_versionRead alone, so the version of a rejected payload stays readable.
void Lo1VcoFreqOverrideCalibConstant::Clear() {
    CalibConstantBase::SetEnable(false);
    m_entries.clear();
    m_remark.clear();
}

bool Lo1VcoFreqOverrideCalibConstant::GetEnable() { return true; }

// A null pointer is accepted and simply receives nothing; the status is noError either way.
ReturnStatus Lo1VcoFreqOverrideCalibConstant::GetEnable(bool* enabled) {
    if (enabled) *enabled = GetEnable();
    return VYX_API::noError;
}

ReturnStatus Lo1VcoFreqOverrideCalibConstant::ReadFromDevice() { return CalibConstantBase::ReadFromDevice(); }

ReturnStatus Lo1VcoFreqOverrideCalibConstant::WriteToDevice() { return CalibConstantBase::WriteToDevice(); }

bool Lo1VcoFreqOverrideCalibConstant::IsSupported() { return true; }

std::int32_t Lo1VcoFreqOverrideCalibConstant::GetCount() {
    return GetEnable() ? static_cast<std::int32_t>(m_entries.size()) : 0;
}

ReturnStatus Lo1VcoFreqOverrideCalibConstant::GetEntry(std::int32_t index, double* core, double* ref, double* range,
                                                       std::int32_t* offset) {
    // All arguments are checked before the first write, so a refused call leaves the caller's
    // variables untouched.
    if (index < 0 || index >= GetCount() || !core || !ref || !range || !offset) return VYX_API::errorParameter;
    const Entry& e = m_entries[static_cast<std::size_t>(index)];
    *core = e.CoreFreq_MHz;
    *ref = e.RefFreq_MHz;
    *range = e.Range_MHz;
    *offset = e.FreqOffset_Hz;
    return VYX_API::noError;
}

ReturnStatus Lo1VcoFreqOverrideCalibConstant::LoadDebugFile() { return CalibConstantBase::LoadFromFile(kDebugPath); }

ReturnStatus Lo1VcoFreqOverrideCalibConstant::SaveDebugFile() { return CalibConstantBase::SaveToFile(kDebugPath); }

// On success the caller receives a buffer allocated with new[]; on an error neither output is
// written.
ReturnStatus Lo1VcoFreqOverrideCalibConstant::Serialize(std::uint8_t** payload, std::int32_t* size) {
    if (!payload || !size) return VYX_API::errorParameter;
    const std::int64_t n = GetCount();
    // Computed in 64 bits so the product cannot wrap before the limit is tested. Three entries
    // give 272 + 40 * 3 = 392 bytes.
    const std::int64_t total = kEntriesOffset + kEntrySize * n;
    if (total > kMaxFileBytes) return kMismatchedSize;
    // The trailing parentheses zero the buffer, which supplies the padding behind a short remark.
    std::uint8_t* buffer = new std::uint8_t[static_cast<std::size_t>(total)]();
    PutI32(buffer + 0, kVersion);
    PutI32(buffer + 4, static_cast<std::int32_t>(n));
    PutI32(buffer + 8, kRemarkOffset);
    PutI32(buffer + 12, kEntriesOffset);
    std::memcpy(buffer + kRemarkOffset, m_remark.data(), std::min<std::size_t>(m_remark.size(), kRemarkSize));
    std::uint8_t* out = buffer + kEntriesOffset;
    for (std::int64_t i = 0; i < n; ++i, out += kEntrySize) {
        const Entry& e = m_entries[static_cast<std::size_t>(i)];
        PutF64(out + 0, e.CoreFreq_MHz);
        PutF64(out + 8, e.RefFreq_MHz);
        PutF64(out + 16, e.Range_MHz);
        PutI32(out + 24, e.FreqOffset_Hz);
        PutI32(out + 28, e.Unused1);
        PutI32(out + 32, e.Unused2);
        PutI32(out + 36, e.Unused3);
    }
    *payload = buffer;
    *size = static_cast<std::int32_t>(total);
    CalibConstantBase::SetEnable(true);
    return VYX_API::noError;
}

ReturnStatus Lo1VcoFreqOverrideCalibConstant::ParsePayload(const std::uint8_t* payload, std::int32_t size) {
    Clear();
    // Four bytes are enough to read the version, which is judged before the rest of the header: a
    // newer format is reported as such even if its payload is shorter than 16 bytes.
    if (!payload || size < 4) return kMismatchedSize;
    m_versionRead = GetI32(payload);
    if (m_versionRead > kVersion) return kInvalidFormat;
    if (size < kRemarkOffset) return kMismatchedSize;
    const std::int32_t n = GetI32(payload + 4);
    // The block positions are taken from the payload, not assumed to be 16 and 272, so both blocks
    // are checked before anything is read through them. Two entries at 272 need a size of at least
    // 352.
    const std::int32_t remarkAt = GetI32(payload + 8), entriesAt = GetI32(payload + 12);
    if (!BlockInside(remarkAt, 1, kRemarkSize, 1, size) || !BlockInside(entriesAt, n, kEntrySize, 1, size))
        return kMismatchedSize;
    const char* remark = reinterpret_cast<const char*>(payload + remarkAt);
    // The length is bounded because a remark that fills all 256 bytes has no terminator.
    m_remark.assign(remark, ::strnlen(remark, kRemarkSize));
    try {
        // One allocation for the whole list, made before any entry is added. Should it fail, the
        // remark is already set, hence the Clear in the handler.
        m_entries.reserve(static_cast<std::size_t>(n));
        for (std::int32_t i = 0; i < n; ++i) {
            const std::uint8_t* p = payload + entriesAt + static_cast<std::size_t>(i) * kEntrySize;
            m_entries.push_back(Entry{GetF64(p), GetF64(p + 8), GetF64(p + 16), GetI32(p + 24), GetI32(p + 28),
                                      GetI32(p + 32), GetI32(p + 36)});
        }
    } catch (const std::bad_alloc&) {
        Clear();
        return kInvalidFormat;
    }
    // Reached only with the complete list in place; each earlier return leaves the table disabled
    // by the Clear at the top.
    CalibConstantBase::SetEnable(true);
    VYX_API::GlobalLogger& log = GLOGGER();
    if (log.isSetCurrentLogMask(VYX_API::LOG_CAL_DATA)) {
        log.logMessage(kOverrideInfoMask, "LO1 VcoFreqOverrides: %s", m_remark.c_str());
        for (const Entry& e : m_entries)
            log.logMessage(kOverrideInfoMask, "LO1 VcoFreqOverrides:%11.3f MHz, %8.3f MHz, %8.3f, %9d, %9d, %9d, %9d",
                           e.CoreFreq_MHz, e.RefFreq_MHz, e.Range_MHz, e.FreqOffset_Hz, e.Unused1, e.Unused2,
                           e.Unused3);
    }
    return VYX_API::noError;
}

ReturnStatus Lo1VcoFreqOverrideCalibConstant::ExportCSV(std::string path) {
    VYX_API::GlobalLogger& log = GLOGGER();
    std::FILE* file = OpenCsv(path, O_WRONLY | O_CREAT | O_TRUNC, "w");
    if (!file) {
        if (log.isSetCurrentLogMask(VYX_API::LOG_ERROR))
            log.logMessage(VYX_API::LOG_ERROR, "ExportCSV(%s), unable to open file for writing", path.c_str());
        return kOpeningFile;
    }
    // The same marker is what ImportCSV searches for, so the two must change together.
    std::fprintf(file, "%s%s\n", kRemarkMarker, m_remark.c_str());
    std::fprintf(file, "%s\n", kTitleLine);
    // Frequencies are written with three decimals, so a value of 1234.5678 MHz comes back from a
    // later import as 1234.568.
    for (const Entry& e : m_entries)
        std::fprintf(file, "%11.3f, %12.3f, %11.3f, %15d, %9d, %9d, %9d\n", e.CoreFreq_MHz, e.RefFreq_MHz, e.Range_MHz,
                     e.FreqOffset_Hz, e.Unused1, e.Unused2, e.Unused3);
    // Has to be asked before fclose, after which the stream may no longer be used. fclose is still
    // called in every case and reports errors that show only when buffered text is flushed.
    const bool failed = std::ferror(file) != 0;
    if (std::fclose(file) != 0 || failed) return VYX_API::errorFailed;
    return VYX_API::noError;
}

Lo1VcoFreqOverrideCalibConstant::Entry Lo1VcoFreqOverrideCalibConstant::ParseCsvLine(const std::string& line) {
    // Zeroed first, so fields missing at the end of a short line stay 0; fields after the seventh
    // are ignored.
    Entry e{};
    std::size_t start = 0;
    // The last field ends at line.size(), which puts start one past it and stops the loop. After a
    // trailing comma start equals line.size(), and one empty field is still read as 0.
    for (int field = 0; field < 7 && start <= line.size(); ++field) {
        std::size_t end = line.find(',', start);
        if (end == std::string::npos) end = line.size();
        const std::string text = line.substr(start, end - start);
        switch (field) {
            case 0: e.CoreFreq_MHz = std::strtod(text.c_str(), nullptr); break;
            case 1: e.RefFreq_MHz = std::strtod(text.c_str(), nullptr); break;
            case 2: e.Range_MHz = std::strtod(text.c_str(), nullptr); break;
            case 3: e.FreqOffset_Hz = ToInt32(text); break;
            case 4: e.Unused1 = ToInt32(text); break;
            case 5: e.Unused2 = ToInt32(text); break;
            default: e.Unused3 = ToInt32(text); break;
        }
        start = end + 1;
    }
    return e;
}

ReturnStatus Lo1VcoFreqOverrideCalibConstant::ImportCSV(std::string path) {
    VYX_API::GlobalLogger& log = GLOGGER();
    Clear();
    RecordStartTemp();
    BuildHeader();
    std::FILE* file = OpenCsv(path, O_RDONLY, "r");
    if (!file) {
        if (log.isSetCurrentLogMask(VYX_API::LOG_ERROR))
            log.logMessage(VYX_API::LOG_ERROR, "ImportCSV(%s), unable to open file", path.c_str());
        return kOpeningFile;
    }
    std::string line;
    bool tooLong = false;
    // Skipped and comment lines are counted too, so the number in the log is the line's position
    // in the file.
    for (int number = 1; ReadBoundedLine(file, kMaxCsvLine, line, tooLong); ++number) {
        if (tooLong) {
            if (log.isSetCurrentLogMask(VYX_API::LOG_ERROR))
                log.logMessage(VYX_API::LOG_ERROR, "ImportCSV(%s), line %d longer than %zu characters skipped",
                               path.c_str(), number, kMaxCsvLine);
            continue;
        }
        // Tested before the plain '#' check, since the marker itself contains '#' and would be
        // dropped as a comment. If several lines carry it, the last one wins.
        if (const std::size_t at = line.find(kRemarkMarker); at != std::string::npos)
            m_remark = line.substr(at + std::strlen(kRemarkMarker));
        else if (line.find('#') == std::string::npos)
            m_entries.push_back(ParseCsvLine(line));
    }
    std::fclose(file);
    // Any entry replaces the whole built-in reference-clock map at the next connect.
    if (log.isSetCurrentLogMask(kOverrideInfoMask))
        log.logMessage(kOverrideInfoMask, "ImportCSV(%s), %zu LO1 VCO frequency overrides read", path.c_str(),
                       m_entries.size());
    CalibConstantBase::SetEnable(true);
    // The flash write happens even when the file held no entries, so importing such a file stores
    // an empty list.
    return WriteToDevice();
}

}  // namespace VYXBexel_API
