#pragma once
// One MFC gain configuration table: the relative gain of the MFC high-band
// path by frequency, one column per RF attenuation step, read from a small
// CSV text file of the instrument's flash file system.  MFCGainConfig holds
// the five tables of an instrument; the alignment engine's MFC factory-data
// operations read the same files with LoadCSV.  No locking.
//
// CSV form, one record per line:
//   - a line that contains "#" is a comment: kept verbatim, never parsed;
//   - otherwise a line that contains "FREQ" is the column title: skipped;
//   - otherwise a blank line is skipped;
//   - every other line holds comma-separated decimal numbers: the frequency
//     in GHz (stored as whole hertz), then the gains in dB of CSV columns
//     1, 2, ...; a field that does not convert reads as 0.
// Lines are read in bounded pieces: a line longer than kMaxLineChars is
// skipped.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "devices/common/DeviceExport.h"

namespace VYXBexel_API {

class DEVICE_EXPORT MFCGainTable {
public:
    static constexpr std::size_t kMaxLineChars = 4096;
    // A table with this many data lines or fewer is not loaded.
    static constexpr std::int32_t kMaxUnloadedCount = 10;

    // Reads the table at path (a host path), replacing what it held.  In
    // relative mode CSV column 2 of every line is subtracted from the columns
    // after it and becomes 0 itself; column 1 stays as read.  A file that
    // cannot be opened reads as empty.  Answers IsLoaded(); a loaded table
    // logs "Loaded <path>" under LOG_FFS.
    bool LoadCSV(const char* path, bool relative);
    // Gain (dB) of column index `column` (CSV column column + 1) at
    // frequency (Hz), interpolated linearly between the two neighbouring
    // lines and held at the first and last line outside them; 0 when the
    // table is not loaded or the line has no such column.
    double GetAtten_dB(double frequency, std::int32_t column) const;
    // Writes every comment line as prefix + line + "\n".  false for a null file.
    bool WriteRows(std::FILE* file, const char* prefix) const;
    bool IsLoaded() const { return m_loaded; }
    // Empties the table: not loaded.
    void Clear();

    std::int32_t GetCount() const { return m_count; }
    const std::vector<double>& GetFrequencies() const { return m_frequencies; }       // Hz, file order
    const std::vector<std::vector<double>>& GetRows() const { return m_rows; }        // CSV columns 1, 2, ...
    const std::vector<std::string>& GetCommentLines() const { return m_commentLines; }

private:
    double Value(std::size_t line, std::int32_t column) const;

    std::vector<std::vector<double>> m_rows;
    std::vector<double> m_frequencies;
    std::vector<std::string> m_commentLines;
    bool m_loaded = false;
    std::int32_t m_count = 0;
};

}  // namespace VYXBexel_API
