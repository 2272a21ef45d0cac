#pragma once
// The RF step-attenuator table of the Bexel/Cazmir series
// ("qz_rfspRF1dBAttenCC.bin"): the gain of the RF path by frequency at each
// calibrated attenuator step (nominally 0, 7, 8 and 31 dB), measured with the
// preamplifier off ("PAOFF") and on ("PAON"), beside the temperature of every
// value.  Besides the measured ("raw") tables it keeps derived ones: row 0 as
// measured, every other row the change from row 0 that the step causes; they
// are rebuilt after a load and whenever the table is serialised (so before
// every SaveToFile and WriteToDevice).  The calibration-constants container
// loads it from flash and hands it out as DSPL::iRFPathRF1dBAttenCalibConstant;
// the gain plan and the path-gain normalisation look gains up, the
// calibration engine fills it one preamp mode at a time (InitCalibData picks
// the mode).  No locking: a calibration and look-ups never run at the same
// time.
//
// Payload (little-endian, offsets from the payload start; n steps, m frequencies):
//   0   int32          format version (1; 0 is read too)
//   4   int32          n
//   8   int32          m
//   12  int32          offset of the steps (36)
//   16  int32          offset of the frequencies (36 + 4n)
//   20  int32          offset of raw gain PAOFF (36 + 4n + 8m + 4nm)
//   24  int32          offset of raw gain PAON (36 + 4n + 8m)
//   28  int32          offset of temperature PAOFF (36 + 4n + 8m + 16nm)
//   32  int32          offset of temperature PAON (36 + 4n + 8m + 8nm)
//   36  float32[n]     steps, dB
//   ..  float64[m]     frequencies, Hz, ascending
//   ..  float32[n][m]  raw gain PAON, then PAOFF (dB); float64[n][m] temperature PAON, then PAOFF (degC)
// The reader goes by the offsets only, each block checked against the payload.
// A version 0 file holds the per-bit form: row 0 all sections out, rows 1-5
// with only the 1, 2, 4, 8 or 16 dB section in.
#include <cstdint>

#include "devices/bexel/calconst/CalibTable.h"
#include "devices/bexel/calconst/RFPathStepAttenTable.h"
#include "devices/common/DeviceExport.h"
#include "devices/common/iRFPathRF1dBAttenCalibConstant.h"
#include "sigcore/infra/MatReal32.h"
#include "sigcore/infra/MatReal64.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"

namespace VYXBexel_API {

class DEVICE_EXPORT RFPathRF1dBAttenCalibConstant : public CalibTable<DSPL::iRFPathRF1dBAttenCalibConstant> {
public:
    static constexpr int kSteps = 4;

    // The hardware set-up of a calibration point (copied out whole by GetHWSettings).
    struct HWSettings {
        double Span;                        // Hz
        std::int32_t SampleCount;
        double IFVGAGain;                   // dB
        double IFAttenuation;               // dB
        std::uint8_t Preamp;                // the preamp mode, refreshed on every copy
        double SettingValues[kSteps];       // dB, set by InitCalibData
        double NominalRFAttenuation[kSteps];  // dB: 0, 7, 8, 31
    };

    static constexpr std::int32_t kVersion = 1;
    static constexpr std::int32_t kHeaderSize = 36;
    static constexpr int kBitSumRows = 6;   // the version 0 lookup reads rows 0-5
    static constexpr const char* kFlashFileName = "qz_rfspRF1dBAttenCC.bin";
    static constexpr const char* kDebugPath = "c:\\temp\\_pelterra\\qz_rfspRF1dBAttenCC.bin";

    RFPathRF1dBAttenCalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw);
    ~RFPathRF1dBAttenCalibConstant() override;

    // Rebuilds the derived tables, then writes the header, the steps, the
    // frequencies and the PAON blocks before the PAOFF ones; enables the
    // table.  3306 when the raw tables are not steps x frequencies: such a
    // file would not read back.
    ReturnStatus Serialize(std::uint8_t** payload, std::int32_t* size) override;
    // 3307 for a version above 1, a payload shorter than its header, fewer
    // than two frequencies, fewer than six rows (version 0) or two steps
    // (later versions), blocks outside the payload or a failed engineering
    // dump.  Gains beyond +/-100 dB answer 3309 and leave the table disabled
    // unless OPT_ALLOW_INVALID_CAL_DATA is set.
    ReturnStatus ParsePayload(const std::uint8_t* payload, std::int32_t size) override;

    // Gain of the path (dB) at attenuator setting |atten_dB|; -|atten_dB|
    // while the table is not valid.  Data from a version 0 file are summed
    // per bit; otherwise the steps are interpolated, as changes from the
    // unattenuated path on an instrument with the MFC module and as absolute
    // gains without it.
    double Gain_dB(bool preamp, double atten_dB, double freq_Hz) override;
    // Starts a calibration in that preamp mode: disables the table, records
    // the start temperature, takes the n frequencies, the nominal steps and
    // 4 x n tables, and sets the setting values x + 0, 7, 8, 31 dB, x being
    // the path-gain normalisation value at 112 MHz.  302 for fewer than two
    // frequencies or a null list, nothing changed.
    ReturnStatus InitCalibData(bool preamp, std::int32_t n, const double* freqs) override;
    // The source level (dB) of calibration point index; 30 dB less in the
    // preamp-on mode.  302 for an index outside 0-3 or a null value.
    ReturnStatus GetSettingValue(std::int32_t index, float* value) override;
    // Stores the first count gains (dB) and temperatures (degC) in row index
    // of the current preamp mode's raw tables and builds the header.  302 for
    // an index outside 0-3 or the tables, a count below 1 or beyond the
    // frequencies, or a missing array.
    ReturnStatus SetCalibData(std::uint32_t index, std::int32_t count, const float* gains,
                              const double* temps) override;
    // GetCalibData in the given preamp mode; the mode is restored afterwards.
    ReturnStatus GetCalibDataForMode(std::uint32_t index, bool preamp, std::int32_t* count, float** gains,
                                     double** freqs, double** temps) override;
    // Row index of the current preamp mode's raw tables: m frequencies, gains
    // and temperatures in three new[]-allocated arrays.  302 for an index
    // outside 0-3 or the tables, or a missing output.
    ReturnStatus GetCalibData(std::uint32_t index, std::int32_t* count, float** gains, double** freqs,
                              double** temps) override;
    // mfc10dB and atten20dB false; meAmp := *preamp and the RF path selected;
    // *preamp is the caller's and left alone.  302 for a bad index or a null
    // pointer.
    ReturnStatus GetTableInfo(std::int32_t index, bool* mfc10dB, bool* atten20dB, bool* preamp,
                              bool* meAmp) override;
    bool IsIndexValid(std::int32_t index) override { return index >= 0 && index < kSteps; }

    // Copies the hardware-settings record (preamp field := the preamp mode)
    // to out when given, and answers out.
    HWSettings* GetHWSettings(HWSettings* out);

    bool GetPreampMode() const { return m_preamp; }
    const DSPL::VecReal32& GetSteps() const { return m_steps; }
    const DSPL::VecReal64& GetFrequencies() const { return m_freqs; }
    const DSPL::MatReal32& GetRawGainTable(bool preamp) const { return m_raw[preamp ? 1 : 0]; }
    const DSPL::MatReal32& GetDerivedGainTable(bool preamp) const { return m_derived[preamp ? 1 : 0]; }
    const DSPL::MatReal64& GetTempTable(bool preamp) const { return m_temps[preamp ? 1 : 0]; }

private:
    // Derived := raw row 0, then raw[r] - raw[0]; enables the table.
    void RebuildDerived();
    // The raw and temperature tables are steps x frequencies.
    bool Complete() const;
    double BitSumGain(const DSPL::MatReal32& d, double a, double freq_Hz) const;
    double StepGain(const DSPL::MatReal32& d, double a, double freq_Hz) const;

    bool m_preamp = false;
    // The data are in the per-bit form of a version 0 file.
    bool m_bitSumForm = false;
    DSPL::VecReal32 m_steps;
    DSPL::VecReal64 m_freqs;
    DSPL::MatReal32 m_raw[2];      // [preamp]
    DSPL::MatReal32 m_derived[2];
    DSPL::MatReal64 m_temps[2];
    HWSettings m_settings;
};

}  // namespace VYXBexel_API
