#pragma once
// The RF path gain normalisation table of the Bexel/Cazmir series: ties the
// instrument's internal CW normalisation source to absolute power.  At the
// two normalisation frequencies (10 MHz, the LF path; 112 MHz, the RF path)
// and for the preamplifier off (row 0) and on (row 1) it keeps the
// power-meter level of the external calibration signal (PM), the ADC level
// of the internal source at calibration (CAL) and at the latest alignment
// (ALIGN), the absolute level of the internal source, and, in row 0, the ADC
// headroom of the LF and RF paths.  CAL - ALIGN is the path's gain drift
// since calibration (AlignCW), which the calibration-constants container
// applies.  The container loads it at connect, registers the PM levels of
// row 0 in the class-wide path-gain normalisation table and takes the
// headroom; the normalisation cache saves and restores the ALIGN rows; the
// calibration engine calibrates and aligns it.  No locking: one operation at
// a time.
//
// Payload of version 2 (little-endian, offsets from the payload start), 108 bytes:
//   0   int32            format version (2; versions 1 and 2 are read)
//   4   int32            n, normalisation frequencies (2)
//   8   int32            offset of PM (28)
//   12  int32            offset of CAL (44)
//   16  int32            offset of ALIGN (60)
//   20  int32            offset of the internal level (76)
//   24  int32            offset of the headroom (92)
//   28  float32[2][n]    PM, dBm, row-major (preamp off at 10, at 112 MHz, then preamp on)
//   44  float32[2][n]    CAL, dBm
//   60  float32[2][n]    ALIGN, dBm
//   76  float32[2][n]    internal level, dBm
//   92  float32[2][n]    headroom, dB
// Version 1 has the first five words and the PM, CAL and ALIGN blocks only;
// its internal levels and headrooms are the fixed values below.
#include <cstdint>

#include "devices/bexel/calconst/CalibTable.h"
#include "devices/common/DeviceExport.h"
#include "devices/common/iRFPathGainNormCalibConstant.h"
#include "sigcore/infra/MatReal32.h"

namespace VYXBexel_API {

class DEVICE_EXPORT RFPathGainNormCalibConstant
    : public CalibTable<InterfaceGetEnable<DSPL::iRFPathGainNormCalibConstant>> {
public:
    // The measurement settings of the calibration (copied out whole by GetHWSettings).
    struct HWSettings {
        double Span;                    // Hz
        std::int32_t SampleCount;
        std::int32_t Averages;          // readings averaged per point
        double RFAttenuation;           // dB
        double IFVGAGain;               // dB
        double IFAttenuation;           // dB
        double NormFrequencies[2];      // Hz: 10 MHz, 112 MHz
        double ReferenceLevels[2];      // dB: the path-gain normalisation values of the two frequencies, taken by InitCalibData
    };

    static constexpr std::int32_t kVersion = 2;
    static constexpr std::int32_t kPointCount = 2;
    static constexpr std::int32_t kPayloadSize = 108;
    static constexpr std::int32_t kHeaderSizeV1 = 20;
    static constexpr std::int32_t kHeaderSizeV2 = 28;
    static constexpr double kNormFrequencies[kPointCount] = {10e6, 112e6};   // Hz
    // The internal source's absolute level (dBm) and the headroom (dB) of a
    // version 1 file, and the levels answered while the table is not enabled.
    static constexpr float kFixedInternalLevel[kPointCount] = {-10.8f, -11.2f};
    static constexpr float kFixedHeadroom[kPointCount] = {2.7f, 3.9f};
    // Largest difference (dB) between the ADC readings of the external
    // signal and the internal source at one calibration point.
    static constexpr float kMaxSourceDifference_dB = 25.0f;
    static constexpr const char* kFlashFileName = "qz_rfspGainNormCC.bin";
    static constexpr const char* kDebugPath = "c:\\temp\\_pelterra\\qz_rfspGainNormCC.bin";

    RFPathGainNormCalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw);
    ~RFPathGainNormCalibConstant() override;

    // The internal source's absolute level (dBm) at the ADC for the LF path
    // (10 MHz) or the RF path (112 MHz) and a preamplifier state; the fixed
    // levels while the table is not enabled.
    float GetInternalAlignmentAbsoluteLevel_dBm(bool lf, bool preamp) override;
    // Starts a calibration: records the start temperature, then (n must be
    // 2, else 302) takes the two reference levels from the class-wide
    // path-gain normalisation table and zeroes the five matrices.  The
    // enable flag is left as it is.
    ReturnStatus InitCalibData(std::int32_t n) override;
    // The normalisation frequency of point index (0 or 1) and PM, CAL and
    // ALIGN of the selected row there.  302 for another index or a null pointer.
    ReturnStatus GetCalibData(std::int32_t index, double* freq, float* pm, float* cal, float* align) override;
    // One calibration point of the selected row at normalisation point
    // normidx (0: 10 MHz, 1: 112 MHz; normFreq, Hz, is only logged): PM :=
    // PpmExtCw unless the high-band module is fitted, CAL := ALIGN :=
    // PadcIntCw, internal level := PadcIntCw - PadcExtCw + PpmExtCw (dBm).
    // 302 for another normidx (nothing logged or stored); 3202 when the two
    // ADC readings differ by more than 25 dB, the point stored all the same.
    ReturnStatus SetCalibData(std::int32_t normidx, double normFreq, float PpmExtCw, float PadcExtCw,
                              float PadcIntCw) override;
    // mfc10dB and meAmp false, pad20dB and preamp the selected row (with the
    // preamplifier on the calibration also switches the 20 dB pad in).  302
    // for a null pointer.
    ReturnStatus GetTableInfo(std::int32_t index, bool* mfc10dB, bool* pad20dB, bool* preamp, bool* meAmp) override;
    // ALIGN of the selected row := values[0..2).  302 unless n is 2 and values given.
    ReturnStatus SetAlignLevels(std::int32_t n, const float* values) override;
    // Headroom (dB) of the LF and RF paths (row 0).
    ReturnStatus SetHeadroom(float lf, float rf) override;
    ReturnStatus GetHeadroom(float* lf, float* rf) override;

    // Copies the measurement settings to out (when given) and answers out.
    HWSettings* GetHWSettings(HWSettings* out) const;
    // The row that the calibration and alignment operations work on.
    ReturnStatus SelectPreampRow(bool preamp);
    bool GetPreampSelect() const { return m_preamp; }
    // *n := 2 and *freqs := the two normalisation frequencies (Hz).
    ReturnStatus GetNormFrequencies(std::int32_t* n, const double** freqs) const;
    // *n := 2 and *levels := the ALIGN row of the selected preamplifier state
    // (valid until the next InitCalibData or load).
    ReturnStatus GetAlignLevels(std::int32_t* n, const float** levels) const;
    // CAL - ALIGN (dB) of a preamplifier state at point index (0: LF path,
    // 1: RF path); 0 for another index or while the table is not enabled.
    double AlignCW(bool preamp, std::int32_t index);

    // The five matrices, 2 x 2: PM, CAL, ALIGN, internal level, headroom.
    const DSPL::MatReal32& GetPM() const { return m_pm; }
    const DSPL::MatReal32& GetCAL() const { return m_cal; }
    const DSPL::MatReal32& GetALIGN() const { return m_align; }
    const DSPL::MatReal32& GetInternalLevel() const { return m_internal; }
    const DSPL::MatReal32& GetHeadroomMatrix() const { return m_headroom; }

    // The 108-byte payload of version 2; enables the table.
    ReturnStatus Serialize(std::uint8_t** payload, std::int32_t* size) override;
    // 3307 for a version outside 1..2; 3308 for n other than 2, a payload
    // shorter than its header or a block outside it.  The table is enabled
    // only when the payload is accepted.
    ReturnStatus ParsePayload(const std::uint8_t* payload, std::int32_t size) override;

private:
    void LogTable() const;

    bool m_preamp = false;
    HWSettings m_settings;
    DSPL::MatReal32 m_pm, m_cal, m_align, m_internal, m_headroom;
};

}  // namespace VYXBexel_API
