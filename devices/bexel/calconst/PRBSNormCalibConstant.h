#pragma once
// The PRBS normalisation table of the Bexel/Cazmir series: the comb of the
// internal PRBS source measured around 43 MHz, the reference of the IF
// normalisation of the alignment, with the measurement settings of that run.
// The calibration-constants container loads it from flash and hands it out
// as DSPL::iPRBSNormCalibConstant; the normalisation cache asks whether it is
// valid before it stores or restores PRBS normalisation data.  Writes format
// version 2 and reads versions 0 to 2; the version of the accepted file is
// kept in the settings record, where it steers the PRBS measurement's
// hardware settings.  Data, file layout and operations: PRBSCombCalibConstant.
#include <cstdint>

#include "devices/bexel/calconst/PRBSCombCalibConstant.h"
#include "devices/common/DeviceExport.h"
#include "devices/common/iPRBSNormCalibConstant.h"

namespace VYXBexel_API {

class DEVICE_EXPORT PRBSNormCalibConstant : public PRBSCombCalibConstant<DSPL::iPRBSNormCalibConstant> {
public:
    // The measurement settings (copied out whole by GetHWSettings).
    struct HWSettings {
        std::int32_t VersionRead;       // -1 until a payload has been accepted, then its version
        double Span;                    // Hz
        double AnalysisBandwidth;       // Hz
        double CenterFreq;              // Hz
        std::int32_t PRBSPeriods;       // periods captured
        std::int32_t PRBSLength;        // chips per sequence
        double PRBSClock;               // Hz
        std::int32_t SampleCount;       // periods x length
        std::int32_t LinesKept;         // comb lines within half the analysis bandwidth of the centre
    };

    static constexpr std::int32_t kVersion = 2;
    static constexpr const char* kFlashFileName = "qz_prbsNormCalCC.bin";
    static constexpr const char* kDebugPath = "c:\\temp\\_pelterra\\qz_prbsNormCalCC.bin";

    PRBSNormCalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw);
    ~PRBSNormCalibConstant() override;

    // Copies the measurement settings to out (when given) and answers out.
    HWSettings* GetHWSettings(HWSettings* out) const;

private:
    // 0 to 2; a negative version is no file of this table.
    bool AcceptsVersion(std::int32_t version) const override;
    void VersionAccepted(std::int32_t version) override;

    HWSettings m_settings;
};

}  // namespace VYXBexel_API
