/*
 * Supplies what sets the 20 dB attenuator apart from the shared step table: its file names, log
 * texts, nominal step and look-up rule. Storage, calibration, loading and serialising run in
 * RFPathStepAttenTable. Gain_dB answers the change between the two attenuator states, not an
 * absolute gain.
 */
#include "devices/bexel/calconst/RFPathRF20dBAttenCalibConstant.h"

#include "devices/common/cHW.h"

namespace VYXBexel_API {

namespace {

// Each pair is indexed by preamp mode, off first. The formats must take MHz, column, row and value
// in that order; the null dump names turn the CSV dump off.
const StepAttenTexts k20dBTexts = {
    {"20dB ccGainPAOFF data %1.0f MHz, col=%d, row=%d, value=%1.3f",
     "20dB ccGainPAON data %1.0f MHz, col=%d, row=%d, value=%1.3f"},
    {"Unexpected 20dB _ccGainPAOFF data at %1.0f MHz, col=%d, row=%d, value=%1.3f",
     "Unexpected 20dB _ccGainPAON data at %1.0f MHz, col=%d, row=%d, value=%1.3f"},
    "Exiting RF 20dB calibration data load, %d errors",
    {nullptr, nullptr},
    {nullptr, nullptr},
};

}  // namespace

RFPathRF20dBAttenCalibConstant::RFPathRF20dBAttenCalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw)
    : RFPathStepAttenTable(manager, hw, "RF signal path RF 20dB attenuator calibration constants", kFlashFileName,
                           kDebugPath, k20dBTexts) {}

RFPathRF20dBAttenCalibConstant::~RFPathRF20dBAttenCalibConstant() = default;

double RFPathRF20dBAttenCalibConstant::Gain_dB(bool preamp, bool attenuatorIn, double freq_Hz) {
    // This comes before the validity test because "out" is the reference state, so its change is 0
    // with or without data.
    if (!attenuatorIn) return 0.0;
    if (!IsValid()) return preamp ? 0.0 : kNominalChange_dB;
    return AlongFrequency(preamp, -1, freq_Hz);
}

ReturnStatus RFPathRF20dBAttenCalibConstant::InitCalibData(bool preamp, std::int32_t n, const double* freqs) {
    return StartCalibration(preamp, n, freqs, kNominalStep_dB);
}

ReturnStatus RFPathRF20dBAttenCalibConstant::GetTableInfo(std::int32_t index, bool* mfc10dB, bool* atten20dB,
                                                          bool* preamp, bool* meAmp) {
    if (!IsIndexValid(index) || !mfc10dB || !atten20dB || !preamp || !meAmp) return VYX_API::errorParameter;
    *mfc10dB = false;
    *atten20dB = index == 1;
    *meAmp = *preamp && !m_hw.IsRFPathDeselected();
    return VYX_API::noError;
}

}  // namespace VYXBexel_API
