#pragma once
// The HDR normalisation constant of the Bexel/Cazmir series: the fixed
// measurement settings of the HDR PRBS normalisation run, and a row-wise
// store of normalisation data (two values per point) with each row's
// frequency axis.  Unlike the table files it has no file and no header: the
// calibration-constants container embeds one and hands it out as
// DSPL::iHDRNormConstant; the alignment engine reads the settings record
// before the HDR normalisation measurement.  The measured HDR normalisation
// itself lives in the HDR normalisation correction.  No locking.
#include <cstdint>
#include <vector>

#include "api/manager/ReturnStatus.h"
#include "devices/common/DeviceExport.h"
#include "devices/common/iHDRNormConstant.h"
#include "sigcore/infra/MatReal32.h"

namespace VYX_API {
class DataManagerBase;
class cHW;
}  // namespace VYX_API

namespace VYXBexel_API {

using VYX_API::ReturnStatus;

class DEVICE_EXPORT HDRNormConstant : public DSPL::iHDRNormConstant {
public:
    // The measurement settings of the HDR PRBS normalisation run (copied out
    // whole by GetHWSettings).
    struct HWSettings {
        double AcqSpan;              // Hz, the IQ bandwidth of the capture
        double AnalysisSpan;         // Hz, the width of the result around the centre line
        double CenterFreq;           // Hz
        std::int32_t PrbsPeriods;    // periods captured
        std::int32_t PrbsLength;     // chips per sequence
        double PrbsClock;            // Hz
        std::int32_t CaptureLength;  // samples: 2 x periods x sequence length
        std::int32_t PointsPerRow;
        double RFAttenuation;        // dB
        bool Atten20dB;              // 20 dB attenuator in
        bool MFCAtten10dB;           // MFC 10 dB attenuator in
        bool Preamp;
        bool MEAmp;
        double IFVGA;                // dB
        double IFAttenuation;        // dB
    };

    // One row's axis and reference values: the frequency of point i is
    // StartFreq + i x FreqStep.
    struct RowRecord {
        double Reference1;
        double StartFreq;  // Hz
        double FreqStep;   // Hz
        double Reference2;
        bool Flag;
    };

    // 587 = 2 x 293 + 1: half the analysis span (1 MHz) over the PRBS line
    // spacing (56 MHz / 16,383 chips, about 3.418 kHz), rounded up, lines on
    // each side of the centre line.
    static constexpr std::int32_t kPointsPerRow = 587;

    // Neither argument is kept: the constant reads nothing from the instrument.
    HDRNormConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw);
    HDRNormConstant(const HDRNormConstant&) = delete;
    HDRNormConstant& operator=(const HDRNormConstant&) = delete;
    ~HDRNormConstant() override;

    // rows row records and rows x points values of each kind; negative sizes
    // change nothing.
    void Resize(std::int32_t rows, std::int32_t points) override;
    // Stores row `row`: its record and the values a and b (at most one row's
    // points each).  302 for a row outside the store or a vector longer than
    // a row; otherwise 0, and the constant is valid.
    ReturnStatus SetCalibData(std::int32_t row, const DSPL::VecReal32& a, const DSPL::VecReal32& b, double reference1,
                              double startFrequency, double frequencyStep, double reference2, bool flag) override;
    // Row `row`: points, its frequencies (Hz) and both values, in three
    // new[]-allocated arrays that the caller releases with delete[].  302 for
    // a row outside the store or a null result pointer, 3004 while no row has
    // been stored.
    ReturnStatus GetCalibData(std::int32_t row, std::int32_t* points, double** frequencies, float** a,
                              float** b) override;
    bool IsValid() override;

    // Copies the settings record into out and returns out.
    HWSettings* GetHWSettings(HWSettings* out) const;

private:
    bool m_valid = false;
    std::vector<RowRecord> m_rows;
    DSPL::MatReal32 m_valuesA;
    DSPL::MatReal32 m_valuesB;
    HWSettings m_settings;
};

}  // namespace VYXBexel_API
