#pragma once
// The calibration-constants container of the Bexel/Cazmir series: one object
// of every calibration table of the series, the HDR normalisation constant
// and the MFC gain configuration, all loaded from the instrument's flash when
// the container is built.  It reports which tables are missing or invalid
// and which versions are present, computes the path-gain normalisation of the
// present hardware settings and keeps the measured ADC headroom of the RF and
// LF paths.  Built by the alignment engine at connect; no locking.
#include <cstdint>

#include "devices/bexel/calconst/HDRNormConstant.h"
#include "devices/bexel/calconst/HighPhaseCalibConstant.h"
#include "devices/bexel/calconst/IFChanRespCalibConstant.h"
#include "devices/bexel/calconst/LFPathGainCalibConstant.h"
#include "devices/bexel/calconst/Lo1MFCOutputPowerCalibConstant.h"
#include "devices/bexel/calconst/Lo1MFCVgaDacSetting.h"
#include "devices/bexel/calconst/Lo1OutputPowerCalibConstant.h"
#include "devices/bexel/calconst/Lo1VcoFreqOverrideCalibConstant.h"
#include "devices/bexel/calconst/MFCGainConfig.h"
#include "devices/bexel/calconst/PRBSNormCalibConstant.h"
#include "devices/bexel/calconst/RFChanRespCalibConstant.h"
#include "devices/bexel/calconst/RFPathGainNormCalibConstant.h"
#include "devices/bexel/calconst/RFPathIFAttenCalibConstant.h"
#include "devices/bexel/calconst/RFPathIFVGACalibConstant.h"
#include "devices/bexel/calconst/RFPathRF10dBAttenCalibConstant.h"
#include "devices/bexel/calconst/RFPathRF1dBAttenCalibConstant.h"
#include "devices/bexel/calconst/RFPathRF20dBAttenCalibConstant.h"
#include "devices/bexel/calconst/RefOscCalibConstant.h"
#include "devices/bexel/calconst/TGFlatnessCalibConstant.h"
#include "devices/bexel/calconst/VNAOnePortCalibConstant.h"
#include "devices/bexel/calconst/VcoCalibConstant.h"
#include "devices/common/CalibrationBaseConstants.h"
#include "devices/common/DeviceExport.h"

namespace VYXBexel_API {

class DEVICE_EXPORT CalibrationConstantsBexel : public VYX_API::CalibrationBaseConstants {
public:
    static constexpr double kInitialRFPathHeadroom_dB = 4.0;
    static constexpr double kInitialLFPathHeadroom_dB = 3.0;
    // Temperature coefficient of the 10 dB attenuator path (dB per degC).
    static constexpr float kRF10dBTemperatureCoefficient = 0.09f;
    // Sizes of the caller's fields of GetCalibConstantFilesVersion.
    static constexpr int kVersionNameSize = 200;
    static constexpr int kVersionTextSize = 100;
    static constexpr int kMaxVersionEntries = 20;

    // Builds every table and loads it from the instrument; never fails (a
    // table that cannot be loaded stays disabled).
    CalibrationConstantsBexel(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw);
    ~CalibrationConstantsBexel() override;

    DSPL::iRFPathGainCalibConstant* GetRFPathGainConstant() override;
    DSPL::iRFPathIFVGACalibConstant* GetRFPathIFVGAConstant() override;
    DSPL::iRFPathIFAttenCalibConstant* GetRFPathIFAttenConstant() override;
    DSPL::iRefOscCalibConstant* GetRefOscConstant() override;
    DSPL::iRFPathRFAttenCalibConstant* GetRFPathRFAttenConstant() override;
    DSPL::iRFPathRF1dBAttenCalibConstant* GetRFPathRF1dBAttenConstant() override;
    DSPL::iRFPathRF20dBAttenCalibConstant* GetRFPathRF20dBAttenConstant() override;
    DSPL::iRFPathRF10dBAttenCalibConstant* GetRFPathRF10dBAttenConstant() override;
    DSPL::iIFChanRespCalibConstant* GetIFChanRespConstant() override;
    DSPL::iRFChanRespCalibConstant* GetRFChanRespConstant() override;
    DSPL::iLFPathGainCalibConstant* GetLFPathGainConstant() override;
    DSPL::iRFPathGainNormCalibConstant* GetRFPathGainNormConstant() override;
    DSPL::iIFChanRespNormCalibConstant* GetIFChanRespNormConstant() override;
    DSPL::iPRBSNormCalibConstant* GetPRBSNormConstant() override;
    DSPL::iHDRNormConstant* GetHDRNormConstant() override;
    DSPL::iHighPhaseCalibConstant* GetHighPhaseConstant() override;
    DSPL::iTGFlatnessCalibConstant* GetTGFlatnessConstant() override;
    DSPL::iVcoCalibConstant* GetLo1VcoConstant() override;
    DSPL::iVcoCalibConstant* GetTgVcoConstant() override;
    DSPL::iVNAOnePortCalibConstant* GetVNAOnePortConstant() override;
    DSPL::iLo1OutputPowerCalibConstant* GetLo1OutputPowerConstant() override;
    DSPL::iLo1MFCOutputPowerCalibConstant* GetLo1MFCOutputPowerConstant() override;
    DSPL::iLo1VcoFreqOverrideCalibConstant* GetLo1VcoFreqOverrideConstant() override;
    DSPL::iLo1MFCVgaDacSetting* GetLo1MFCVgaDacSetting() override;
    // The description of every expected table that is not usable, one per
    // line; empty in simulation mode.  Never writes past size bytes (a line
    // that does not fit whole is left out).  Always 0.
    ReturnStatus GetCalibConstantFilesErrorString(char* text, std::int32_t size) override;
    // Name and version of every expected table (at most 20 entries); 302
    // for a null argument.
    ReturnStatus GetCalibConstantFilesVersion(char** names, char** versions, std::int32_t* count) override;
    double GetPathGainNorm() override;
    void GetTgFlatnessGain(double frequency, double level, int* outputPower, int* attenuation,
                           int* dacValue) override;
    void SetRFPathHeadroom(double dB) override;
    void SetLFPathHeadroom(double dB) override;
    double GetPathHeadroom(bool lf) override;

    // The table objects, for the alignment engine and the normalisation cache.
    RFPathIFVGACalibConstant& GetRFPathIFVGACalibConstant() { return m_rfPathIFVGA; }
    RFPathIFAttenCalibConstant& GetRFPathIFAttenCalibConstant() { return m_rfPathIFAtten; }
    RFPathRF1dBAttenCalibConstant& GetRFPathRF1dBAttenCalibConstant() { return m_rf1dBAtten; }
    RFPathRF20dBAttenCalibConstant& GetRFPathRF20dBAttenCalibConstant() { return m_rf20dBAtten; }
    RFPathRF10dBAttenCalibConstant& GetRFPathRF10dBAttenCalibConstant() { return m_rf10dBAtten; }
    IFChanRespCalibConstant& GetIFChanRespCalibConstant() { return m_ifChanResp; }
    LFPathGainCalibConstant& GetLFPathGainCalibConstant() { return m_lfPathGain; }
    RFPathGainNormCalibConstant& GetRFPathGainNormCalibConstant() { return m_rfPathGainNorm; }
    PRBSNormCalibConstant& GetPRBSNormCalibConstant() { return m_prbsNorm; }
    HighPhaseCalibConstant& GetHighPhaseCalibConstant() { return m_highPhase; }
    TGFlatnessCalibConstant& GetTGFlatnessCalibConstant() { return m_tgFlatness; }
    Lo1OutputPowerCalibConstant& GetLo1OutputPowerCalibConstant() { return m_lo1OutputPower; }
    Lo1MFCOutputPowerCalibConstant& GetLo1MFCOutputPowerCalibConstant() { return m_lo1MFCOutputPower; }
    Lo1VcoFreqOverrideCalibConstant& GetLo1VcoFreqOverrideCalibConstant() { return m_lo1VcoFreqOverride; }
    HDRNormConstant& GetHDRNormConstantObject() { return m_hdrNorm; }
    const MFCGainConfig& GetMFCGainConfig() const { return m_mfcGainConfig; }

private:
    // The tables the two status texts list, by identity.
    enum class Listed {
        Lo1OutputPower, Lo1MFCOutputPower, Lo1VcoFreqOverride, Lo1Vco, RefOsc, RF1dBAtten, RF20dBAtten,
        RF10dBAtten, MFCGainConfig, RFPathIFVGA, RFPathIFAtten, IFChanResp, RFChanResp, LFPathGain,
        RFPathGainNorm, PRBSNorm, HighPhase, TGFlatness, TgVco, VNAOnePort
    };
    void Load();
    // Whether the instrument has the table.
    bool Expected(Listed id);
    // The table object (null for the MFC gain configuration).
    CalibConstantBase* Table(Listed id);
    double RFPathGain(const VYX_API::FreqSettings& freq, const VYX_API::GainSettings& gain, double norm);
    double LFPathGain(const VYX_API::FreqSettings& freq, const VYX_API::GainSettings& gain, double norm);

    VYX_API::cHW& m_hw;
    RFPathIFVGACalibConstant m_rfPathIFVGA;
    RFPathIFAttenCalibConstant m_rfPathIFAtten;
    RefOscCalibConstant m_refOsc;
    RFPathRF1dBAttenCalibConstant m_rf1dBAtten;
    RFPathRF20dBAttenCalibConstant m_rf20dBAtten;
    RFPathRF10dBAttenCalibConstant m_rf10dBAtten;
    IFChanRespCalibConstant m_ifChanResp;
    RFChanRespCalibConstant m_rfChanResp;
    LFPathGainCalibConstant m_lfPathGain;
    RFPathGainNormCalibConstant m_rfPathGainNorm;
    PRBSNormCalibConstant m_prbsNorm;
    HDRNormConstant m_hdrNorm;
    HighPhaseCalibConstant m_highPhase;
    TGFlatnessCalibConstant m_tgFlatness;
    Lo1VcoCalibConstant m_lo1Vco;
    TgVcoCalibConstant m_tgVco;
    VNAOnePortCalibConstant m_vnaOnePort;
    Lo1OutputPowerCalibConstant m_lo1OutputPower;
    Lo1MFCOutputPowerCalibConstant m_lo1MFCOutputPower;
    Lo1VcoFreqOverrideCalibConstant m_lo1VcoFreqOverride;
    MFCGainConfig m_mfcGainConfig;
    Lo1MFCVgaDacSetting m_lo1MFCVgaDac;
    double m_rfPathHeadroom = kInitialRFPathHeadroom_dB;
    double m_lfPathHeadroom = kInitialLFPathHeadroom_dB;
};

}  // namespace VYXBexel_API
