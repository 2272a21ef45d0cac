#pragma once
// The high-band phase table of the Bexel/Cazmir series: the comb of the
// internal PRBS source measured at a settable high-band centre frequency
// (4.501 GHz unless SetValue says otherwise), for the high-band phase
// calibration.  The calibration-constants container loads it from flash and
// hands it out as DSPL::iHighPhaseCalibConstant.  Writes and reads format
// version 0 only.  Data, file layout and operations: PRBSCombCalibConstant.
#include <cstdint>

#include "devices/bexel/calconst/PRBSCombCalibConstant.h"
#include "devices/common/DeviceExport.h"
#include "devices/common/iHighPhaseCalibConstant.h"

namespace VYXBexel_API {

class DEVICE_EXPORT HighPhaseCalibConstant : public PRBSCombCalibConstant<DSPL::iHighPhaseCalibConstant> {
public:
    // The measurement settings (copied out whole by GetHWSettings).
    struct HWSettings {
        double Span;                    // Hz
        double AnalysisBandwidth;       // Hz
        double CenterFreq;              // Hz, the high-band measurement centre; set by SetValue
        double PRBSCenterFreq;          // Hz
        std::int32_t PRBSPeriods;       // periods captured
        std::int32_t PRBSLength;        // chips per sequence
        double PRBSClock;               // Hz
        std::int32_t SampleCount;       // periods x length
        std::int32_t LinesKept;         // comb lines within half the analysis bandwidth of the centre
    };

    static constexpr std::int32_t kVersion = 0;
    static constexpr double kHighBandCenterFreq = 4.501e9;
    static constexpr const char* kFlashFileName = "qz_prbsHighCalCC.bin";
    static constexpr const char* kDebugPath = "c:\\temp\\_pelterra\\qz_prbsHighCalCC.bin";

    HighPhaseCalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw);
    ~HighPhaseCalibConstant() override;

    // The measurement centre frequency (Hz) of the next calibration; kept for
    // the life of the object, not stored in the file.
    ReturnStatus SetValue(double centre_Hz) override;
    // Copies the measurement settings to out (when given) and answers out.
    HWSettings* GetHWSettings(HWSettings* out) const;

private:
    bool AcceptsVersion(std::int32_t version) const override;

    HWSettings m_settings;
};

}  // namespace VYXBexel_API
