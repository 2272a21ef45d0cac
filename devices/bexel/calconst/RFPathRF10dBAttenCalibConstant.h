#pragma once
// The RF 10 dB attenuator table of the Bexel/Cazmir series
// ("qz_rfspRF10dBAttenCC.bin"): the absolute gain of the path through the
// MFC high-band module with its 10 dB attenuator out and in, preamplifier off
// and on.  The calibration-constants container loads it from flash, corrects
// it once for the temperature of the alignment and hands it out as
// DSPL::iRFPathRF10dBAttenCalibConstant; the gain plan looks gains up, the
// calibration engine fills it (the PAOFF data first).  Data, payload and the
// shared operations: RFPathStepAttenTable.
#include <cstdint>

#include "devices/bexel/calconst/RFPathStepAttenTable.h"
#include "devices/common/DeviceExport.h"
#include "devices/common/iRFPathRF10dBAttenCalibConstant.h"

namespace VYXBexel_API {

class DEVICE_EXPORT RFPathRF10dBAttenCalibConstant : public RFPathStepAttenTable<DSPL::iRFPathRF10dBAttenCalibConstant> {
public:
    static constexpr double kNominalStep_dB = 10.0;
    static constexpr double kPreampGain_dB = 20.0;
    // A PAON value above 0 dB beyond this frequency marks factory PAON data.
    static constexpr double kFactoryPAOnFreq_Hz = 7.5e9;
    // At or below this alignment temperature (degC) none was recorded.
    static constexpr double kMissingTemperature = 20.0;
    static constexpr const char* kFlashFileName = "qz_rfspRF10dBAttenCC.bin";
    static constexpr const char* kDebugPath = "c:\\temp\\_pelterra\\qz_rfspRF10dBAttenCC.bin";

    RFPathRF10dBAttenCalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw);
    ~RFPathRF10dBAttenCalibConstant() override;

    // Absolute gain (dB) of the module path; while the table is not valid the
    // nominal (attenuatorIn ? -10 : 0) + (preamp ? 20 : 0).
    double Gain_dB(bool preamp, bool attenuatorIn, double freq_Hz) override;
    // Preamp off: StartCalibration with the setting values x and x + 10.
    // Preamp on: only the mode changes (frequencies and PAOFF data stay);
    // 3309 while the table still has no frequencies of its own (the PAOFF
    // data come first), the mode left as it was.
    ReturnStatus InitCalibData(bool preamp, std::int32_t n, const double* freqs) override;
    // As the shared operation; in the preamp-on mode the rest of the row
    // (gains and temperatures) becomes 0.
    ReturnStatus SetCalibData(std::uint32_t index, std::int32_t count, const float* gains,
                              const double* temps) override;
    // mfc10dB := index is 1; atten20dB and meAmp false; *preamp is the
    // caller's and left alone.  302 for a bad index or a null pointer.
    ReturnStatus GetTableInfo(std::int32_t index, bool* mfc10dB, bool* atten20dB, bool* preamp,
                              bool* meAmp) override;

    // Adds (temperature - alignmentTemp) x coefficient (dB/degC) to every
    // gain of an enabled table, once after loading.  Nothing changes with
    // OPT_BYPASS_CAL_TEMP_ADJUSTMENT, on a disabled table, or when
    // alignmentTemp is 20 degC or below (no alignment temperature: logged).
    // Always 0.
    ReturnStatus ApplyTemperatureCorrection(double alignmentTemp, float coefficient);

    // The PAON data were calibrated in the factory (seen while loading;
    // never cleared).
    bool GetFactoryPAOn() const { return m_factoryPAOn; }

private:
    void SeenPAONValue(double freq_Hz, float value) override;

    bool m_factoryPAOn = false;
};

}  // namespace VYXBexel_API
