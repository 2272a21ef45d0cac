#pragma once
// The IF channel-response table of the Bexel/Cazmir series: the measured
// amplitude response of the IF channel across the acquisition bandwidth, one
// response per first-IF path (index 0: the high first IF, RFPathSelected 0;
// index 1: the low first IF), each with the settings and the tuning it was
// measured with.  The calibration-constants container loads it from flash and
// hands it out as DSPL::iIFChanRespCalibConstant; the reference-level gain
// plan asks for the peak-to-centre difference of the tuned path's response,
// the calibration engine builds the IF channel corrections from it and fills
// it during factory calibration.  No locking: SetCalibData re-tunes the
// instrument and runs only inside a calibration that owns the hardware.
//
// Payload (little-endian, offsets from the payload start):
//   0   int32           format version (1)
//   4   int32           n, response count
//   8   int32           k, bins per response
//   12  int32           offset of the point records (20)
//   16  int32           offset of the responses (20 + 88 n)
//   20  record[n]       point records, 88 bytes each (PointRecord, padding 0)
//   ..  float32[n][k]   responses, dB, row-major
// The reader goes by the header's offsets, each block checked against the
// payload, which must also hold at least 20 + 88 n + 4 n k bytes.
#include <cstdint>
#include <vector>

#include "devices/bexel/calconst/CalibTable.h"
#include "devices/common/DeviceExport.h"
#include "devices/common/iIFChanRespCalibConstant.h"
#include "sigcore/infra/MatReal32.h"

namespace VYXBexel_API {

class DEVICE_EXPORT IFChanRespCalibConstant : public CalibTable<DSPL::iIFChanRespCalibConstant> {
public:
    // The settings one response was measured with (88 bytes in the payload).
    struct PointRecord {
        double Span;                // Hz
        std::int32_t SampleCount;
        double RFAttenuation;       // dB
        double IFVGAGain;           // dB
        double IFAttenuation;       // dB
        double ReferenceValue;      // dB: the path-gain normalisation value at 112 MHz when the calibration began
        double CenterFreq;          // Hz, as requested
        double FirstBinFreq;        // Hz; bin j lies at FirstBinFreq + j x BinStep
        double BinStep;             // Hz
        double TuningOffset;        // Hz, tuned minus requested centre frequency
        bool LO1HighSide;
    };

    static constexpr std::int32_t kVersion = 1;
    static constexpr std::int32_t kHeaderSize = 20;
    static constexpr std::int32_t kRecordSize = 88;
    static constexpr double kDefaultDiff_dB = 6.0;
    static constexpr double kSettingsSpan = 40e6;
    static constexpr std::int32_t kSettingsSamples = 0x8000;
    static constexpr double kNormFrequency = 112e6;
    static constexpr const char* kFlashFileName = "qz_ifChanRespCC.bin";
    static constexpr const char* kDebugPath = "c:\\temp\\_pelterra\\qz_ifChanRespCC.bin";

    IFChanRespCalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw);
    ~IFChanRespCalibConstant() override;

    // n = response rows, k = response columns; 3306 when there is not one
    // point record per response (nothing calibrated or loaded yet).
    ReturnStatus Serialize(std::uint8_t** payload, std::int32_t* size) override;
    // 3307 for a version other than 1, a payload shorter than its header or
    // than 20 + 88 n + 4 n k bytes, negative counts, blocks outside it.
    ReturnStatus ParsePayload(const std::uint8_t* payload, std::int32_t size) override;

    // Starts a calibration of count (at least 2) responses of bins bins each:
    // disables the table, records the start temperature and makes count new
    // point records with the measurement settings of this hardware.  302 for
    // a count below 2 or no bins, nothing changed.
    ReturnStatus InitCalibData(std::int32_t count, std::int32_t bins) override;
    // Stores the response `index` (bins values, dB) measured at centre_Hz:
    // builds the header, tunes to centre_Hz and records the tuning offset and
    // LO1 side.  302 for an index without a point record or response row,
    // negative frequencies, a bin count other than the table's, a null
    // response (nothing re-tuned); a failed tune answers its status and
    // records nothing.
    ReturnStatus SetCalibData(std::int32_t index, double centre_Hz, double firstBin_Hz, double step_Hz,
                              std::int32_t bins, const float* response) override;
    // response: new[]-allocated, released by the caller.  302 for a bad
    // index or a null output, 3004 without a point record for it.
    ReturnStatus GetCalibData(std::int32_t index, double* centre_Hz, double* firstBin_Hz, double* step_Hz,
                              std::int32_t* bins, float** response, double* tuningOffset_Hz,
                              bool* lo1HighSide) override;
    // Largest response value minus the value at the bin nearest the tuned
    // centre, dB, for index 0 or 1 (302 otherwise).  Computed once, over an
    // enabled table, for every loaded response, and kept for the life of the
    // object; before that the defaults (6.0 dB) are answered.
    ReturnStatus GetIFChRespCalDiffMaxToCenter(std::int32_t index, double* diff_dB) override;

    // Copies point record `index` to out; 302 for a null out or an index
    // without a record.
    ReturnStatus GetPointSettings(PointRecord* out, std::int32_t index) const;

    std::int32_t GetResponseCount() const { return m_responseCount; }
    std::int32_t GetRecordCount() const { return static_cast<std::int32_t>(m_records.size()); }
    const DSPL::MatReal32& GetResponses() const { return m_responses; }
    bool DifferencesComputed() const { return m_diffComputed; }

private:
    std::int32_t m_responseCount = 0;
    std::vector<PointRecord> m_records;
    DSPL::MatReal32 m_responses;
    double m_diff[2] = {kDefaultDiff_dB, kDefaultDiff_dB};
    bool m_diffComputed = false;
};

}  // namespace VYXBexel_API
