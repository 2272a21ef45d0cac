#include "devices/bexel/calconst/MFCGainTable.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"

namespace VYXBexel_API {

using VYX_API::GLOGGER;

namespace {

// Reads one line, without its line end, into `line`.  At most kMaxLineChars
// characters are kept; a longer line is read to its end and flagged.  false
// at the end of the file.
bool ReadTableLine(std::FILE* file, std::string& line, bool& overlong) {
    line.clear();
    overlong = false;
    bool any = false;
    for (int c; (c = std::getc(file)) != EOF;) {
        any = true;
        if (c == '\n') break;
        if (line.size() < MFCGainTable::kMaxLineChars)
            line.push_back(static_cast<char>(c));
        else
            overlong = true;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any;
}

bool IsBlank(const std::string& line) {
    for (unsigned char c : line)
        if (!std::isspace(c)) return false;
    return true;
}

// The comma-separated fields of a data line as numbers; 0 for a field that
// does not convert.
std::vector<double> Fields(const std::string& line) {
    std::vector<double> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        const std::string field = line.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        out.push_back(std::strtod(field.c_str(), nullptr));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

// Opens a regular file for reading without following a link or waiting on
// a device; null when that is not possible.
std::FILE* OpenRegular(const char* path) {
    if (!path) return nullptr;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return nullptr;
    struct stat st {};
    std::FILE* file = nullptr;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) file = ::fdopen(fd, "r");
    if (!file) ::close(fd);
    return file;
}

}  // namespace

void MFCGainTable::Clear() {
    m_rows.clear();
    m_frequencies.clear();
    m_commentLines.clear();
    m_count = 0;
    m_loaded = false;
}

bool MFCGainTable::LoadCSV(const char* path, bool relative) {
    Clear();
    std::FILE* file = OpenRegular(path);
    if (!file) return false;
    VYX_API::GlobalLogger& log = GLOGGER();
    std::string line;
    bool overlong = false, overlongLogged = false;
    int lineNumber = 0;
    std::size_t widest = 0;
    int shortLine = 0;  // the first data line with fewer columns than one before it
    while (ReadTableLine(file, line, overlong)) {
        ++lineNumber;
        if (overlong) {
            if (!overlongLogged && log.isSetCurrentLogMask(VYX_API::LOG_ERROR))
                log.logMessage(VYX_API::LOG_ERROR, "%s: line %d longer than %zu characters skipped", path,
                               lineNumber, kMaxLineChars);
            overlongLogged = true;
            continue;
        }
        if (line.find('#') != std::string::npos) {
            m_commentLines.push_back(line);
            continue;
        }
        if (line.find("FREQ") != std::string::npos || IsBlank(line)) continue;
        std::vector<double> fields = Fields(line);
        m_frequencies.push_back(std::round(fields[0] * 1e9));
        std::vector<double> row(fields.begin() + 1, fields.end());
        if (relative && row.size() >= 2) {
            for (std::size_t j = 2; j < row.size(); ++j) row[j] -= row[1];
            row[1] = 0.0;
        }
        if (row.size() < widest && shortLine == 0) shortLine = lineNumber;
        if (row.size() > widest) widest = row.size();
        m_rows.push_back(std::move(row));
    }
    std::fclose(file);
    if (shortLine != 0 && log.isSetCurrentLogMask(VYX_API::LOG_ERROR))
        log.logMessage(VYX_API::LOG_ERROR, "%s: line %d has fewer columns than the lines before it; missing columns read as 0",
                       path, shortLine);
    m_count = static_cast<std::int32_t>(m_frequencies.size());
    m_loaded = m_count > kMaxUnloadedCount;
    if (m_loaded && log.isSetCurrentLogMask(VYX_API::LOG_FFS)) log.logMessage(VYX_API::LOG_FFS, "Loaded %s", path);
    return m_loaded;
}

double MFCGainTable::Value(std::size_t line, std::int32_t column) const {
    const std::vector<double>& row = m_rows[line];
    return column >= 0 && static_cast<std::size_t>(column) < row.size() ? row[static_cast<std::size_t>(column)] : 0.0;
}

double MFCGainTable::GetAtten_dB(double frequency, std::int32_t column) const {
    if (!m_loaded) return 0.0;
    const std::vector<double>& f = m_frequencies;
    const std::size_t n = f.size();
    if (frequency <= f[0]) return Value(0, column);
    if (frequency >= f[n - 1]) return Value(n - 1, column);
    for (std::size_t k = 1; k < n; ++k) {
        if (frequency <= f[k]) {
            // f[k - 1] < frequency <= f[k] here, so the step is never zero.
            const double y0 = Value(k - 1, column), y1 = Value(k, column);
            return y0 + (y1 - y0) * (frequency - f[k - 1]) / (f[k] - f[k - 1]);
        }
    }
    return Value(n - 1, column);  // a frequency that compares with nothing (NaN)
}

bool MFCGainTable::WriteRows(std::FILE* file, const char* prefix) const {
    if (!file) return false;
    for (const std::string& line : m_commentLines) std::fprintf(file, "%s%s\n", prefix ? prefix : "", line.c_str());
    return true;
}

}  // namespace VYXBexel_API
