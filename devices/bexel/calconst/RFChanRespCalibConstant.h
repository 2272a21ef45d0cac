#pragma once
// The RF channel-response table of the Bexel/Cazmir series: the amplitude
// response of the RF path across the acquisition channel, one value per RF
// calibration frequency (row) and IF offset from that centre (column), once
// with the preamplifier off and once with it on.  The calibration-constants
// container loads it at connect and hands it out as
// DSPL::iRFChanRespCalibConstant; the calibration engine builds the RF-path
// channel corrections from an enabled table and fills it during factory
// calibration, at the frequencies GetCalFrequencies lists.  No locking: one
// operation at a time.
//
// Payload (little-endian, offsets from the payload start; m IF offsets,
// k RF frequencies):
//   0   int32          format version (0; only version 0 is read)
//   4   int32          m
//   8   int32          k
//   12  int32          offset of the IF offsets (28)
//   16  int32          offset of the RF frequencies (28 + 8m)
//   20  int32          offset of the response with the preamplifier off (28 + 8m + 8k)
//   24  int32          offset of the response with the preamplifier on (28 + 8m + 8k + 4mk)
//   28  float64[m]     IF offsets, Hz
//   ..  float64[k]     RF frequencies, Hz
//   ..  float32[k][m]  response preamplifier off, row-major
//   ..  float32[k][m]  response preamplifier on
// The reader goes by the header's offsets, each block checked against the
// payload.
#include <cstdint>

#include "devices/bexel/calconst/CalibTable.h"
#include "devices/common/DeviceExport.h"
#include "devices/common/iRFChanRespCalibConstant.h"
#include "sigcore/infra/MatReal32.h"
#include "sigcore/infra/VecReal64.h"

namespace VYXBexel_API {

class DEVICE_EXPORT RFChanRespCalibConstant : public CalibTable<DSPL::iRFChanRespCalibConstant> {
public:
    static constexpr std::int32_t kVersion = 0;
    static constexpr std::int32_t kHeaderSize = 28;
    static constexpr int kDefaultOffsetCount = 5;
    static constexpr double kDefaultOffsets[kDefaultOffsetCount] = {-20e6, -10e6, 0.0, 10e6, 20e6};  // Hz
    static constexpr const char* kFlashFileName = "qz_rfChanRespCC.bin";
    static constexpr const char* kDebugPath = "c:\\temp\\_pelterra\\qz_rfChanRespCC.bin";
    static constexpr const char* kDumpPAOff = "c:\\temp\\_pelterra\\qz__rfcr_AmpPAOff.csv";
    static constexpr const char* kDumpPAOn = "c:\\temp\\_pelterra\\qz__rfcr_AmpPAOn.csv";

    RFChanRespCalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw);
    ~RFChanRespCalibConstant() override;

    // Starts a calibration pass: disables the table, selects the matrix that
    // SetCalibData fills (preamp), takes the m IF offsets and k RF
    // frequencies (Hz) and sizes both matrices k x m; their values are kept
    // when the shape is unchanged (the preamp-off data survive the pass for
    // preamp on), else zeroed.  302 for m or k below 1 or a missing list,
    // nothing changed.
    ReturnStatus InitCalibData(bool preamp, std::int32_t m, const double* ifOffsets, std::int32_t k,
                               const double* rfFreqs) override;
    // Builds the header and copies values[0..count) into row rfIndex of the
    // selected matrix.  302 for rfIndex outside 0..k-1, count outside 1..m or
    // null values, nothing changed.
    ReturnStatus SetCalibData(std::int32_t rfIndex, std::int32_t count, const float* values) override;
    // Copies the IF offsets, RF frequencies and both matrices; answers 0.
    ReturnStatus GetResponseTables(DSPL::VecReal64& ifOffsets, DSPL::VecReal64& rfFreqs, DSPL::MatReal32& paOff,
                                   DSPL::MatReal32& paOn) override;
    // The RF calibration frequencies of this instrument (Hz), from the
    // hardware model's band table and maximum centre frequency: none in the
    // direct band 0, 10 MHz points in bands up to 120 MHz wide, edge points
    // and 15 MHz (30 MHz from 7.5 GHz on) middle steps in wider ones.
    void GetCalFrequencies(DSPL::VecReal64& freqs) override;

    // Builds the payload from the current state; the enable flag is left as
    // it is, so a table just calibrated stays disabled until it is read back.
    ReturnStatus Serialize(std::uint8_t** payload, std::int32_t* size) override;
    // 3307 for a version other than 0 or a failing engineering dump
    // (OPT_DUMP_CAL_DATA); 3308 for a payload shorter than its header, counts
    // below 1 or blocks outside the payload.  The table is enabled only when
    // the payload is accepted.
    ReturnStatus ParsePayload(const std::uint8_t* payload, std::int32_t size) override;

    bool GetPreampSelect() const { return m_preamp; }
    const DSPL::VecReal64& GetIFOffsets() const { return m_ifOffsets; }
    const DSPL::VecReal64& GetRFFrequencies() const { return m_rfFreqs; }
    const DSPL::MatReal32& GetResponse(bool preamp) const { return preamp ? m_paOn : m_paOff; }

private:
    bool m_preamp = false;
    DSPL::VecReal64 m_ifOffsets;
    DSPL::VecReal64 m_rfFreqs;
    DSPL::MatReal32 m_paOff;
    DSPL::MatReal32 m_paOn;
};

}  // namespace VYXBexel_API
