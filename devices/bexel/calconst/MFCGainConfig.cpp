/*
 * Loads the five MFC gain tables and answers gain queries from them. A query rounds the
 * attenuation to whole dB, finds the table and column in kRanges, and leaves the interpolation
 * over frequency to MFCGainTable. m_allLoaded gates everything: until LoadAll has succeeded for
 * all five tables, gains are 0 and the status texts report the set as missing.
 */
#include "devices/bexel/calconst/MFCGainConfig.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "api/manager/DataManagerBase.h"
#include "hostutil/StringConversion.h"

namespace VYXBexel_API {

namespace {

// Which table and column serve an attenuation: d in [first, last] reads
// column index d - first + 1 (CSV column 2 holds `first`).
struct AttenRange {
    bool preamp;
    int first, last;
    MFCGainConfig::TableId table;
};
// Ranges of the same preamplifier state do not overlap, so their order is free. Preamplifier off
// at 34 dB selects table D, column 34 - 30 + 1 = 5.
constexpr AttenRange kRanges[] = {
    {false, 0, 9, MFCGainConfig::kTableA},   {true, 0, 9, MFCGainConfig::kTableB},
    {false, 10, 29, MFCGainConfig::kTableC}, {false, 30, 51, MFCGainConfig::kTableD},
    {true, 10, 41, MFCGainConfig::kTableE},
};
// Must stay the highest `last` in kRanges, or the upper end of a longer range would be cut off.
constexpr int kLargestCovered = 51;

}  // namespace

bool MFCGainConfig::LoadAll(VYX_API::DataManagerBase& manager, bool relative) {
    m_allLoaded = true;
    for (int t = 0; t < kTableCount; ++t) {
        MFCGainTable& table = m_tables[t];
        // Done before the path is requested, so a reload that finds no file cannot leave the
        // previous rows in use.
        table.Clear();
        constexpr std::int32_t kPathChars = VYX_API::DataManagerBase::kFlashPathChars;
        wchar_t widePath[kPathChars] = {};
        if (manager.RetrievePathToFlashFile(0, widePath, kPathChars, kFileNames[t]) == VYX_API::noError) {
            widePath[kPathChars - 1] = L'\0';
            try {
                const std::string path = VYX_API::wstring2string(widePath);
                table.LoadCSV(path.c_str(), relative && (t == kTableB || t == kTableE));
            } catch (const std::exception&) {
                table.Clear();  // a host path that is no valid text
            }
        }
        m_allLoaded = m_allLoaded && table.IsLoaded();
    }
    return m_allLoaded;
}

double MFCGainConfig::GetRelativeGain_dB(double frequency, bool preamp, double attenuation) const {
    if (!m_allLoaded) return 0.0;
    const double rounded = std::round(std::fabs(attenuation));  // halves away from zero
    // Also keeps huge values away from the conversion to int, which would be undefined for them.
    // An input of -12.5 becomes 13; with the preamplifier on that is table E, column 4.
    if (!(rounded <= kLargestCovered)) return 0.0;              // NaN as well
    const int d = static_cast<int>(rounded);
    for (const AttenRange& r : kRanges) {
        if (r.preamp == preamp && d >= r.first && d <= r.last)
            return m_tables[r.table].GetAtten_dB(frequency, d - r.first + 1);
    }
    // Reached for 42 to 51 dB with the preamplifier on, which pass the limit above but match no
    // range.
    return 0.0;
}

void MFCGainConfig::GetVersionEntry(char* name, char* version, std::int32_t nameSize,
                                    std::int32_t versionSize) const {
    if (name && nameSize > 0) std::snprintf(name, static_cast<std::size_t>(nameSize), "%s", kDescription);
    if (version && versionSize > 0)
        std::snprintf(version, static_cast<std::size_t>(versionSize), "%s", m_allLoaded ? "0" : "MISSING");
}

void MFCGainConfig::AppendStatus(char* text, std::int32_t size) const {
    if (m_allLoaded || !text || size <= 0) return;
    const std::size_t capacity = static_cast<std::size_t>(size);
    const std::size_t used = strnlen(text, capacity);
    const std::size_t line = std::strlen(kDescription) + 1;
    // The >= keeps a byte for the terminator: the line takes 36 characters, so an empty text needs
    // a buffer of at least 37.
    if (used == capacity || used + line >= capacity) return;  // no terminator, or the line does not fit
    std::snprintf(text + used, capacity - used, "%s\n", kDescription);
}

}  // namespace VYXBexel_API
