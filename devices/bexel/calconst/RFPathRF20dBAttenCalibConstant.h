#pragma once
// The RF 20 dB attenuator table of the Bexel/Cazmir series
// ("qz_rfspRF20dBAttenCC.bin"): the gain of the RF path with its switchable
// 20 dB attenuator out and in, preamplifier off and on.  The
// calibration-constants container loads it from flash and hands it out as
// DSPL::iRFPathRF20dBAttenCalibConstant; the gain plan asks for the change
// the attenuator causes, the calibration engine fills it.  Data, payload and
// the shared operations: RFPathStepAttenTable.
#include <cstdint>

#include "devices/bexel/calconst/RFPathStepAttenTable.h"
#include "devices/common/DeviceExport.h"
#include "devices/common/iRFPathRF20dBAttenCalibConstant.h"

namespace VYXBexel_API {

class DEVICE_EXPORT RFPathRF20dBAttenCalibConstant : public RFPathStepAttenTable<DSPL::iRFPathRF20dBAttenCalibConstant> {
public:
    static constexpr double kNominalStep_dB = 20.0;
    static constexpr double kNominalChange_dB = -19.9;  // attenuator in, preamp off, table not valid
    static constexpr const char* kFlashFileName = "qz_rfspRF20dBAttenCC.bin";
    static constexpr const char* kDebugPath = "c:\\temp\\_pelterra\\qz_rfspRF20dBAttenCC.bin";

    RFPathRF20dBAttenCalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw);
    ~RFPathRF20dBAttenCalibConstant() override;

    // The gain change (dB) the attenuator causes: 0 when it is out; while
    // the table is not valid 0 with the preamp on, else -19.9.
    double Gain_dB(bool preamp, bool attenuatorIn, double freq_Hz) override;
    // StartCalibration with the setting values x and x + 20.
    ReturnStatus InitCalibData(bool preamp, std::int32_t n, const double* freqs) override;
    // atten20dB := index is 1; mfc10dB false; meAmp := *preamp and the RF
    // path selected; *preamp is left alone.  302 for a bad index or a null
    // pointer.
    ReturnStatus GetTableInfo(std::int32_t index, bool* mfc10dB, bool* atten20dB, bool* preamp,
                              bool* meAmp) override;
};

}  // namespace VYXBexel_API
