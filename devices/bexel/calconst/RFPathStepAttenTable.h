#pragma once
// What the RF 10 dB and 20 dB attenuator tables of the Bexel/Cazmir series
// share: the absolute gain of the RF path by frequency with the attenuator
// out (row 0) and in (row 1), measured with the preamplifier off ("PAOFF")
// and on ("PAON"), beside the temperature of every value; the preamp mode
// that the calibration operations work in (set by InitCalibData); the
// hardware-settings record of the calibration set-up; the payload and its
// loader.  The tables themselves (RFPathRF10dBAttenCalibConstant,
// RFPathRF20dBAttenCalibConstant) add their look-up, their calibration start
// and what their loaders do beyond this.  No locking: a calibration and
// look-ups never run at the same time.
//
// Payload (little-endian, offsets from the payload start; m frequencies):
//   0   int32            format version (0)
//   4   int32            rows, written as 2
//   8   int32            m
//   12  int32            offset of the frequencies (32)
//   16  int32            offset of gain PAOFF (32 + 8m)
//   20  int32            offset of gain PAON (32 + 16m)
//   24  int32            offset of temperature PAOFF (32 + 24m)
//   28  int32            offset of temperature PAON (32 + 40m)
//   32  float64[m]       frequencies, Hz, ascending
//   ..  float32[rows][m] gains PAOFF, PAON (dB), float64[rows][m] temperatures PAOFF, PAON (degC)
// The reader takes the row count from offset 4 and goes by the offsets, each
// block checked against the payload.
#include <cstdint>

#include "devices/bexel/calconst/CalibTable.h"
#include "devices/bexel/calconst/InterfaceGetEnable.h"
#include "devices/common/DeviceExport.h"
#include "devices/common/iRFPathRF10dBAttenCalibConstant.h"
#include "devices/common/iRFPathRF20dBAttenCalibConstant.h"
#include "sigcore/infra/MatReal32.h"
#include "sigcore/infra/MatReal64.h"
#include "sigcore/infra/VecReal64.h"

namespace VYXBexel_API {

// The calibration set-up and load checks of the RF attenuator tables (the
// 1 dB table's too).
struct RFAttenCalSetup {
    static constexpr double kSpan = 40e6;                 // Hz
    static constexpr std::int32_t kSampleCount = 8000;
    static constexpr double kIFVGAGain = 12.0;            // dB
    static constexpr double kIFAttenuation = 17.0;        // dB
    static constexpr double kNormFrequency = 112e6;       // Hz: the normalisation of the setting values
    static constexpr float kMaxGain_dB = 100.0f;          // a gain beyond +/- this is out of range
    static constexpr float kPreampSettingOffset_dB = 30.0f;  // setting values are this much lower with the preamp on
};

// The log lines and dump files that tell one table's loader from the other's.
struct StepAttenTexts {
    const char* dataLine[2];        // per value (LOG_CAL_DATA): MHz, col, row, value; [preamp]
    const char* unexpectedLine[2];  // per value beyond +/-100 dB (LOG_ERROR)
    const char* exitLine;           // error count (LOG_ERROR)
    const char* gainDump[2];        // OPT_DUMP_CAL_DATA files; null: no dumps
    const char* tempDump[2];
};

template <class Interface>
class DEVICE_EXPORT RFPathStepAttenTable : public CalibTable<InterfaceGetEnable<Interface>> {
public:
    // The hardware set-up of a calibration point (copied out whole by GetHWSettings).
    struct HWSettings {
        double Span;                // Hz
        std::int32_t SampleCount;
        double RFAttenuation;       // dB
        double IFVGAGain;           // dB
        double IFAttenuation;       // dB
        std::uint8_t Preamp;        // the preamp mode, refreshed on every copy
        double SettingValues[2];    // dB, set by InitCalibData
    };

    static constexpr std::int32_t kVersion = 0;
    static constexpr std::int32_t kHeaderSize = 32;
    static constexpr std::int32_t kRows = 2;

    ~RFPathStepAttenTable() override;

    // The header, rows 0 and 1 of the four tables; enables the table.  3306
    // when a table is not at least 2 x m: such a file would not read back.
    ReturnStatus Serialize(std::uint8_t** payload, std::int32_t* size) override;
    // 3307 for a version other than 0, a payload shorter than its header,
    // fewer than 2 rows or 2 frequencies, blocks outside the payload, or a
    // failed engineering dump; 3309 (table disabled) for gains beyond
    // +/-100 dB unless OPT_ALLOW_INVALID_CAL_DATA.
    ReturnStatus ParsePayload(const std::uint8_t* payload, std::int32_t size) override;

    // Stores the first count gains (dB) and temperatures (degC) in row index
    // of the current preamp mode's tables and builds the header.  302 for an
    // index other than 0 or 1, a count below 1 or beyond the frequencies, or
    // a missing array.
    ReturnStatus SetCalibData(std::uint32_t index, std::int32_t count, const float* gains,
                              const double* temps) override;
    // Row index of the current preamp mode's tables: m frequencies, gains and
    // temperatures in three new[]-allocated arrays.  302 for a bad index or
    // a missing output.
    ReturnStatus GetCalibData(std::uint32_t index, std::int32_t* count, float** gains, double** freqs,
                              double** temps) override;
    // The source level (dB) of calibration point index; 30 dB less in the
    // preamp-on mode.  302 for a bad index or a null value.
    ReturnStatus GetSettingValue(std::int32_t index, float* value) override;
    bool IsIndexValid(std::int32_t index) override { return index >= 0 && index <= 1; }

    // Copies the hardware-settings record (preamp field := the preamp mode)
    // to out when given, and answers out.
    HWSettings* GetHWSettings(HWSettings* out);

    bool GetPreampMode() const { return m_preamp; }
    const DSPL::VecReal64& GetFrequencies() const { return m_freqs; }
    const DSPL::MatReal32& GetGainTable(bool preamp) const { return m_gains[preamp ? 1 : 0]; }
    const DSPL::MatReal64& GetTempTable(bool preamp) const { return m_temps[preamp ? 1 : 0]; }

protected:
    RFPathStepAttenTable(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw, const char* description,
                         const char* fileName, const char* debugPath, const StepAttenTexts& texts);

    // Starts a calibration in the given preamp mode: disables the table,
    // records the start temperature, takes the n frequencies, sizes the four
    // tables to 2 x n and sets the setting values x and x + step_dB, x being
    // the path-gain normalisation value at 112 MHz.  302 for fewer than two
    // frequencies or a null list, nothing changed.
    ReturnStatus StartCalibration(bool preamp, std::int32_t n, const double* freqs, double step_dB);
    // Each PAON value the loader reads, with its frequency (Hz).
    virtual void SeenPAONValue(double freq_Hz, float value) {}
    // The frequency interpolation of row `row` (G[1] - G[0] for row < 0) of
    // the preamp mode's gain table at freq_Hz.
    double AlongFrequency(bool preamp, int row, double freq_Hz) const;

    bool m_preamp = false;
    DSPL::VecReal64 m_freqs;
    DSPL::MatReal32 m_gains[2];  // [preamp]
    DSPL::MatReal64 m_temps[2];
    HWSettings m_settings;

private:
    // The four tables hold rows 0 and 1 of every frequency.
    bool Complete() const;

    const StepAttenTexts& m_texts;
};

extern template class DEVICE_EXPORT RFPathStepAttenTable<DSPL::iRFPathRF10dBAttenCalibConstant>;
extern template class DEVICE_EXPORT RFPathStepAttenTable<DSPL::iRFPathRF20dBAttenCalibConstant>;

}  // namespace VYXBexel_API
