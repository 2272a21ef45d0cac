/*
 * Reads the control text of the simulated acquisitions from the engineering folder. Look,
 * ReadLines and ReadList each open the file anew through Open and hand the descriptor to a
 * LineReader, which closes it when the call ends. Look gives just the modification time, so a
 * caller can decide cheaply whether the text has to be read again.
 */
#include "meascore/SimControlFile.h"

#include "platform/os/EngineeringDir.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DSPL {

namespace {

// A text file read line by line from an open descriptor (owned).
class LineReader {
public:
    explicit LineReader(int fd) : m_file(fd >= 0 ? ::fdopen(fd, "r") : nullptr) {
        // fdopen takes over the descriptor only when it succeeds, so after a failure it must be
        // closed here or it would leak.
        if (fd >= 0 && !m_file) ::close(fd);
    }
    ~LineReader() {
        if (m_file) std::fclose(m_file);
    }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    bool IsOpen() const { return m_file != nullptr; }

    // The next line without its line break ("\n", or "\r\n"), its first
    // maxChars characters kept and the rest skipped; false at the end of
    // the file.  cut tells that characters were skipped.
    bool Next(std::string& line, std::size_t maxChars, bool& cut) {
        line.clear();
        cut = false;
        int c = std::getc(m_file);
        // Tested before the loop so that a final line break does not produce an extra empty line,
        // while a blank line in the middle still returns true.
        if (c == EOF) return false;
        for (; c != EOF && c != '\n'; c = std::getc(m_file)) {
            if (line.size() < maxChars) {
                line.push_back(static_cast<char>(c));
            } else {
                cut = true;
            }
        }
        if (!cut && !line.empty() && line.back() == '\r') line.pop_back();
        return true;
    }

    bool Stamp(SimControlFile::Stamp& stamp) const {
        struct stat st {};
        // Asks the open descriptor and not the path, so the time belongs to the very file being
        // read even if the path is replaced meanwhile.
        if (::fstat(::fileno(m_file), &st) != 0) return false;
        stamp.seconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
        stamp.nanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
        return true;
    }

private:
    std::FILE* m_file;
};

}  // namespace

SimControlFile::SimControlFile(std::string windowsPath) : m_windowsPath(std::move(windowsPath)) {}

int SimControlFile::Open() const {
    int fd = -1;
    if (vyx::os::openEngineeringFile(m_windowsPath, O_RDONLY | O_CLOEXEC, false, fd) != 0) return -1;
    return fd;
}

bool SimControlFile::Look(Stamp& stamp) const {
    LineReader reader(Open());
    return reader.IsOpen() && reader.Stamp(stamp);
}

bool SimControlFile::ReadLines(std::array<std::string, 3>& lines, Stamp& stamp) const {
    LineReader reader(Open());
    // The time is taken before the lines: a write during the reading then shows up as a newer time
    // at the next Look.
    if (!reader.IsOpen() || !reader.Stamp(stamp)) return false;
    bool cut = false;
    for (std::string& line : lines)
        if (!reader.Next(line, kLineChars, cut)) line.clear();
    return true;
}

bool SimControlFile::ReadList(std::vector<ListEntry>& entries) const {
    entries.clear();
    LineReader reader(Open());
    if (!reader.IsOpen()) return false;
    std::string line;
    bool cut = false;
    // An empty file counts as a successful read with no entries.
    if (!reader.Next(line, kLineChars, cut)) return true;  // line 1 is the keyword
    while (static_cast<int>(entries.size()) < kListEntries && reader.Next(line, kListLineChars, cut)) {
        if (!line.empty() && line[0] == '#') break;
        entries.push_back(ListEntry{line, cut});
    }
    return true;
}

}  // namespace DSPL
