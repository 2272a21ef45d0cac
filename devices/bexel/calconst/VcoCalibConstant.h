#pragma once
// The VCO preselection tables of the Bexel/Cazmir series: for a list of
// synthesizer output frequencies, the VCO core, band and bias the
// synthesizer's own VCO calibration settled on, so that the synthesizer
// driver can preselect them when it tunes.  One body serves the LO1 table
// (Lo1VcoCalibConstant) and the tracking generator's (TgVcoCalibConstant);
// they differ only in their description and file names.  The
// calibration-constants container loads both from flash and hands them out
// as DSPL::iVcoCalibConstant; the synthesizer drivers read them whole; the
// calibration engine fills them (SetFreqList, SetSettings, WriteToDevice).
// The table does no look-up: it stores the points in the order given.  No
// locking: a calibration never runs while the drivers read the table.
//
// Payload (little-endian, offsets from the payload start; n points, r rows):
//   0   int32        format version (0)
//   4   int32        r, setting rows (3)
//   8   int32        n, frequencies
//   12  int32        offset of the frequencies (20)
//   16  int32        offset of the settings (20 + 8n)
//   20  float64[n]   frequencies, Hz
//   ..  float32[r][n] settings, row-major: cores, then bands, then biases
// The reader goes by the header's offsets and counts, each checked against
// the payload.
#include <cstdint>

#include "devices/bexel/calconst/CalibConstantBase.h"
#include "devices/common/DeviceExport.h"
#include "devices/common/iVcoCalibConstant.h"
#include "sigcore/infra/MatReal32.h"
#include "sigcore/infra/VecReal64.h"

namespace VYXBexel_API {

class DEVICE_EXPORT VcoCalibConstant : public CalibConstantBase, public DSPL::iVcoCalibConstant {
public:
    static constexpr std::int32_t kVersion = 0;
    static constexpr std::int32_t kRowCount = 3;  // core, band, bias
    static constexpr std::int32_t kHeaderSize = 20;

    ~VcoCalibConstant() override;

    // Starts a new table: disables it, takes the n frequencies (Hz) and sizes
    // the settings to 3 x n (kept when the count is unchanged).  302 when n < 1
    // or freqs is null.
    ReturnStatus SetFreqList(std::int32_t n, const double* freqs) override;
    // Stamps the file header and takes 3 x n settings, row-major (n cores, n
    // bands, n biases).  302 when n < 1, settings is null or n is not the
    // point count; nothing changes then.  The table stays disabled until it
    // is serialised.
    ReturnStatus SetSettings(std::int32_t n, const float* settings) override;
    // *n := point count; n frequencies into freqs and 3 x n settings,
    // row-major, into settings (the caller sizes both from GetPointCount).
    // 302 for a null pointer.  Answers also while the table is disabled.
    ReturnStatus GetTable(std::int32_t* n, float* settings, double* freqs) override;
    std::int32_t GetPointCount() override;
    std::int32_t GetRowCount() override;
    ReturnStatus ReadFromDevice() override;
    ReturnStatus WriteToDevice() override;

    ReturnStatus LoadDebugFile() override;
    ReturnStatus SaveDebugFile() override;
    // Builds the payload (r = 3, n = point count) and enables the table.
    ReturnStatus Serialize(std::uint8_t** payload, std::int32_t* size) override;
    // 3307 for a version other than 0 (data unchanged), 3308 when the header
    // words describe blocks outside the payload, no point or a row count
    // other than 3; the table is disabled unless the payload is accepted.
    ReturnStatus ParsePayload(const std::uint8_t* payload, std::int32_t size) override;

    const DSPL::VecReal64& GetFrequencies() const { return m_freqs; }
    const DSPL::MatReal32& GetSettings() const { return m_settings; }
    const char* GetDebugPath() const { return m_debugPath; }

protected:
    VcoCalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw, const char* description,
                     const char* fileName, const char* debugPath);

private:
    const char* m_debugPath;
    DSPL::VecReal64 m_freqs;     // Hz, one per point
    DSPL::MatReal32 m_settings;  // 3 x points
};

// The LO1 synthesizer's table ("qz_lo1VcoCC.bin"; container slot 18).
class DEVICE_EXPORT Lo1VcoCalibConstant : public VcoCalibConstant {
public:
    Lo1VcoCalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw);
};

// The tracking-generator synthesizer's table ("qz_tgVcoCC.bin"; container slot 19).
class DEVICE_EXPORT TgVcoCalibConstant : public VcoCalibConstant {
public:
    TgVcoCalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw);
};

}  // namespace VYXBexel_API
