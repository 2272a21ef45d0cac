#pragma once
// The MFC gain configuration of an instrument with the MFC high-band module:
// five MFCGainTable files of its flash file system giving the relative gain
// of the MFC path by frequency for each RF attenuation, preamplifier off and
// on.  A member of the calibration-constants container, which loads it at
// connect, adds the relative gain into the path-gain normalisation of the
// MFC bands and reports the five tables as one entry of its status texts.
//
//   table  file                      preamp  attenuation (rounded dB)
//   A      "jx_MFCGainConfig_A.csv"  off      0 to  9
//   B      "jx_MFCGainConfig_B.csv"  on       0 to  9
//   C      "jx_MFCGainConfig_C.csv"  off     10 to 29
//   D      "jx_MFCGainConfig_D.csv"  off     30 to 51
//   E      "jx_MFCGainConfig_E.csv"  on      10 to 41
// CSV column 2 of a table holds the lowest attenuation of its range, each
// further column one dB more.
#include <cstdint>

#include "devices/bexel/calconst/MFCGainTable.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {
class DataManagerBase;
}

namespace VYXBexel_API {

class DEVICE_EXPORT MFCGainConfig {
public:
    enum TableId { kTableA, kTableB, kTableC, kTableD, kTableE, kTableCount };
    static constexpr const char* kFileNames[kTableCount] = {"jx_MFCGainConfig_A.csv", "jx_MFCGainConfig_B.csv",
                                                            "jx_MFCGainConfig_C.csv", "jx_MFCGainConfig_D.csv",
                                                            "jx_MFCGainConfig_E.csv"};
    static constexpr const char* kDescription = "MFC Amplitude calibration constants";

    // Loads the five tables from the host copies of their flash files (file
    // system 0), B and E in relative mode when `relative` is set.  A table
    // whose file the flash cannot give is not loaded; nothing is logged for
    // it.  Answers whether all five loaded.
    bool LoadAll(VYX_API::DataManagerBase& manager, bool relative);
    // Relative gain (dB) of the MFC path at frequency (Hz) for the
    // preamplifier state and the total RF attenuation (dB, its magnitude
    // rounded to whole dB); 0 unless all five tables loaded, and 0 beyond
    // the attenuation a preamplifier state covers.
    double GetRelativeGain_dB(double frequency, bool preamp, double attenuation) const;
    // The status-text entry: the description, and "0" when all five loaded,
    // else "MISSING"; each cut to its buffer (sizes include the terminator).
    void GetVersionEntry(char* name, char* version, std::int32_t nameSize, std::int32_t versionSize) const;
    // Unless all five loaded, appends the description and "\n" to the
    // terminated text in a buffer of size bytes, when the whole line fits.
    void AppendStatus(char* text, std::int32_t size) const;

    bool IsAllLoaded() const { return m_allLoaded; }
    const MFCGainTable& GetTable(TableId id) const { return m_tables[id]; }

private:
    MFCGainTable m_tables[kTableCount];
    bool m_allLoaded = false;
};

}  // namespace VYXBexel_API
