/*
 * Looks up and fills the gain of a path with a 10 dB attenuator in or out, for preamplifier off
 * and on. In a calibration InitCalibData(false) sets the frequencies and InitCalibData(true) later
 * just switches the mode, while SetCalibData stores one row per attenuator state. After a load,
 * ApplyTemperatureCorrection shifts the gains in place, and SeenPAONValue may note factory data.
 * Index 0 of m_gains and m_temps is preamplifier off, 1 is on.
 */
#include "devices/bexel/calconst/RFPathRF10dBAttenCalibConstant.h"

#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"

namespace VYXBexel_API {

using VYX_API::GLOGGER;

namespace {

// In the paired entries the first text is for preamplifier off, the second for on.
const StepAttenTexts k10dBTexts = {
    {"10dB _ccGainPAOFF data %1.0f MHz, col=%d, row=%d, value=%1.3f",
     "10dB _ccGainPAON data %1.0f MHz, col=%d, row=%d, value=%1.3f"},
    {"Unexpected 10dB _ccGainPAOFF data at %1.0f MHz, col=%d, row=%d, value=%1.3f",
     "Unexpected 10dB _ccGainPAON data at %1.0f MHz, col=%d, row=%d, value=%1.3f"},
    "Exiting RF 10dB calibration data load, %d errors",
    {"c:\\temp\\_pelterra\\qz__rf10dB_preampOff.csv", "c:\\temp\\_pelterra\\qz__rf10dB_preampOn.csv"},
    {"c:\\temp\\_pelterra\\qz__rf10dB_tempPreampOff.csv", "c:\\temp\\_pelterra\\qz__rf10dB_tempPreampOn.csv"},
};

}  // namespace

RFPathRF10dBAttenCalibConstant::RFPathRF10dBAttenCalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw)
    : RFPathStepAttenTable(manager, hw, "RF signal path RF 10dB attenuator calibration constants", kFlashFileName,
                           kDebugPath, k10dBTexts) {}

RFPathRF10dBAttenCalibConstant::~RFPathRF10dBAttenCalibConstant() = default;

double RFPathRF10dBAttenCalibConstant::Gain_dB(bool preamp, bool attenuatorIn, double freq_Hz) {
    // Attenuator in with the preamplifier on gives -10 + 20 = 10 dB.
    if (!IsValid()) return (attenuatorIn ? -kNominalStep_dB : 0.0) + (preamp ? kPreampGain_dB : 0.0);
    return AlongFrequency(preamp, attenuatorIn ? 1 : 0, freq_Hz);
}

ReturnStatus RFPathRF10dBAttenCalibConstant::InitCalibData(bool preamp, std::int32_t n, const double* freqs) {
    // This comes before the check, so a refused preamp-on call also leaves the table disabled.
    CalibConstantBase::SetEnable(false);
    if (preamp && m_freqs.GetSize() == 1) {
        if (GLOGGER().isSetCurrentLogMask(VYX_API::LOG_ERROR))
            GLOGGER().logMessage(VYX_API::LOG_ERROR,
                                 "RFPathRF10dBAttenCalibConstant::InitCalibData() - Cannot initialize Preamp On calib "
                                 "data prior to having Preamp Off calib data");
        return kConfigInvalid;
    }
    // n and freqs are not used here: the preamp-on rows share the frequencies of the preamp-off
    // pass.
    if (preamp) {
        m_preamp = true;
        return VYX_API::noError;
    }
    return StartCalibration(false, n, freqs, kNominalStep_dB);
}

ReturnStatus RFPathRF10dBAttenCalibConstant::SetCalibData(std::uint32_t index, std::int32_t count,
                                                          const float* gains, const double* temps) {
    const ReturnStatus rc = RFPathStepAttenTable::SetCalibData(index, count, gains, temps);
    if (rc != VYX_API::noError || !m_preamp) return rc;
    // Columns past count may hold older data. With count 3 and 5 columns, columns 3 and 4 of this
    // row become 0.
    DSPL::MatReal32& g = m_gains[1];
    DSPL::MatReal64& t = m_temps[1];
    for (int c = count; c < g.GetCols(); ++c) g[index][c] = 0.0f;
    for (int c = count; c < t.GetCols(); ++c) t[index][c] = 0.0;
    return rc;
}

ReturnStatus RFPathRF10dBAttenCalibConstant::GetTableInfo(std::int32_t index, bool* mfc10dB, bool* atten20dB,
                                                          bool* preamp, bool* meAmp) {
    if (!IsIndexValid(index) || !mfc10dB || !atten20dB || !preamp || !meAmp) return VYX_API::errorParameter;
    *mfc10dB = index == 1;
    *atten20dB = false;
    *meAmp = false;
    return VYX_API::noError;
}

void RFPathRF10dBAttenCalibConstant::SeenPAONValue(double freq_Hz, float value) {
    // The negated comparisons also turn NaN away. 0.5 dB at 8 GHz sets the flag; the same value at
    // exactly 7.5 GHz does not.
    if (m_factoryPAOn || !(value > 0.0f) || !(freq_Hz > kFactoryPAOnFreq_Hz)) return;
    m_factoryPAOn = true;
    if (GLOGGER().isSetCurrentLogMask(VYX_API::LOG_INFO_ALL))
        GLOGGER().logMessage(VYX_API::LOG_INFO_ALL, "MFG calibrated MFC PA ON");
}

ReturnStatus RFPathRF10dBAttenCalibConstant::ApplyTemperatureCorrection(double alignmentTemp, float coefficient) {
    VYX_API::GlobalLogger& log = GLOGGER();
    if (log.isSetCurrentOptionMask(VYX_API::OPT_BYPASS_CAL_TEMP_ADJUSTMENT) || !GetEnable() || !IsValid())
        return VYX_API::noError;
    // 20 degC itself counts as missing; the gains then stay as loaded and the caller still gets
    // noError.
    if (alignmentTemp <= kMissingTemperature) {
        if (log.isSetCurrentLogMask(VYX_API::LOG_ERROR))
            log.logMessage(VYX_API::LOG_ERROR, "Missing alignment temperature at calibration, %1.2f degC", alignmentTemp);
        return VYX_API::noError;
    }
    if (log.isSetCurrentLogMask(VYX_API::LOG_INFO_ALL))
        log.logMessage(VYX_API::LOG_INFO_ALL, "Alignment at calibration: %1.2f degC.   Applying correction: %1.2f dB/deg",
                       alignmentTemp, static_cast<double>(coefficient));
    static const char* const kLines[2] = {
        "10dB _ccGainPAOFF data at %7.1f MHz, col=%5d, row=%d, oldvalue=%7.3f  degC diff=%5.2f  dB change=%6.2f   "
        "newvalue=%7.3f",
        "10dB _ccGainPAON data at %7.1f MHz, col=%5d, row=%d, oldvalue=%7.3f  degC diff=%5.2f  dB change=%6.2f   "
        "newvalue=%7.3f"};
    const int m = m_freqs.GetSize();
    for (int p = 0; p < 2; ++p) {
        DSPL::MatReal32& g = m_gains[p];
        const DSPL::MatReal64& t = m_temps[p];
        // The gain and temperature matrices have sizes of their own, so the loops stay within the
        // smaller of the two, and within the frequency list that the log line reads.
        const int rows = g.GetRows() < t.GetRows() ? g.GetRows() : t.GetRows();
        const int cols = g.GetCols() < m ? g.GetCols() : m;
        for (int c = 0; c < cols && c < t.GetCols(); ++c) {
            for (int r = 0; r < rows; ++r) {
                const float old = g[r][c];
                // Measured at 40 degC with the alignment at 35 degC and a coefficient of 0.1
                // dB/degC, the gain rises by 5 x 0.1 = 0.5 dB.
                const float diff = static_cast<float>(t[r][c] - alignmentTemp);
                const float change = diff * coefficient;
                // The corrected gain replaces the loaded one and nothing records that, so a second
                // call would add the change again.
                g[r][c] = old + change;
                if (log.isSetCurrentLogMask(VYX_API::LOG_CAL_DATA))
                    log.logMessage(VYX_API::LOG_CAL_DATA, kLines[p], m_freqs[c] / 1e6, c, r, static_cast<double>(old),
                                   static_cast<double>(diff), static_cast<double>(change),
                                   static_cast<double>(g[r][c]));
            }
        }
    }
    return VYX_API::noError;
}

}  // namespace VYXBexel_API
