#pragma once
// The control file of the simulated acquisitions ("c:\temp\VyxSimSigCtl.txt"
// in the engineering folder): its modification time, its first three lines
// and the list of file names or commands after line 1.
//
// Every line is read whole and kept up to a bounded length; the rest of a
// longer line is skipped, so a long line never spills into the next one.
// The file is opened through the engineering folder (no link followed) and
// read once per call; nothing stays open between calls.
//
// Used by SimulatedAcquisition; one thread at a time.
#include "meascore/MeasCoreExport.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace DSPL {

class MEASCORE_EXPORT SimControlFile {
public:
    static constexpr const char* kDefaultPath = "c:\\temp\\VyxSimSigCtl.txt";
    // Characters kept of each of the first three lines.
    static constexpr int kLineChars = 249;
    // Entries of the list after line 1, and characters kept of each.
    static constexpr int kListEntries = 100;
    static constexpr int kListLineChars = 399;

    struct Stamp {
        std::int64_t seconds = 0;
        std::int64_t nanoseconds = 0;
        bool operator==(const Stamp& o) const { return seconds == o.seconds && nanoseconds == o.nanoseconds; }
        bool operator!=(const Stamp& o) const { return !(*this == o); }
    };

    struct ListEntry {
        std::string text;  // without its line break
        bool cut = false;  // the line was longer than kListLineChars
    };

    // windowsPath: a path of the c:\temp\... form, mapped to the engineering folder.
    explicit SimControlFile(std::string windowsPath = kDefaultPath);

    const std::string& WindowsPath() const { return m_windowsPath; }

    // The file's modification time; false when it is missing or cannot be opened.
    bool Look(Stamp& stamp) const;
    // The first three lines (a missing line is empty), each cut to
    // kLineChars, with the file's modification time; false when the file
    // cannot be opened.
    bool ReadLines(std::array<std::string, 3>& lines, Stamp& stamp) const;
    // The lines after line 1 up to the first that starts with '#' (at most
    // kListEntries); false when the file cannot be opened.
    bool ReadList(std::vector<ListEntry>& entries) const;

private:
    int Open() const;  // a descriptor, or -1

    std::string m_windowsPath;
};

}  // namespace DSPL
