#pragma once
// The LF signal-path gain table of the Bexel/Cazmir series: for every
// frequency of one frequency list, the gain of the LF input path at each
// setting of its step attenuator (0, 7, 8 and 31 dB, the "1dB" tables), its
// 20 dB pad (out, in) and the MFC module's 10 dB attenuator (out, in), each
// measured with the preamplifier off and on, beside the temperature of every
// value.  The calibration-constants container loads it from flash and hands
// it out as DSPL::iLFPathGainCalibConstant; its path-gain normalisation asks
// for the gains of the current settings; the calibration engine fills it.
// A disabled table still answers the look-ups with nominal values, so the
// normalisation keeps working.  No locking: calibrations and look-ups never
// run at the same time.
//
// Payload (little-endian, offsets from the payload start): a 56-byte header
// (version, preamp states = 2, m frequencies, r1 and r20 rows, the offsets of
// the eight 1dB/20dB gain and temperature blocks, the offset of the
// frequencies), in the MFC layout (version 10 and above) followed by r10 and
// the offsets of the four 10dB blocks; then the blocks, row-major, m values a
// row: float32 gains, float64 temperatures, float64 frequencies last.  The
// reader goes by the header's offsets and counts only, each checked against
// the payload.
#include <cstdint>

#include "devices/bexel/calconst/CalibConstantBase.h"
#include "devices/common/DeviceExport.h"
#include "devices/common/iLFPathGainCalibConstant.h"
#include "sigcore/infra/MatReal32.h"
#include "sigcore/infra/MatReal64.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"

namespace VYXBexel_API {

class DEVICE_EXPORT LFPathGainCalibConstant : public CalibConstantBase, public DSPL::iLFPathGainCalibConstant {
public:
    // The hardware set-up of one calibration point (copied out whole by GetHWSettings).
    struct HWSettings {
        double Span;                // Hz
        std::int32_t SampleCount;
        float StepAtten_dB;         // LF step-attenuator setting
        std::uint8_t MFCAtten10dB;  // MFC 10 dB attenuator in
        std::uint8_t Pad20dB;       // 20 dB pad in
        std::uint8_t Preamp;        // preamplifier on
    };

    // Calibration types: the element whose settings a table's rows are.
    static constexpr std::int32_t kType1dB = 0, kType20dB = 1, kType10dB = 2;
    static constexpr std::int32_t kVersion = 10;        // MFC layout; written with the module
    static constexpr std::int32_t kNonMFCVersion = 1;   // written without the module
    static constexpr std::int32_t kFirstMFCVersion = 10;
    static constexpr std::int32_t kHeaderSize = 56, kMFCHeaderSize = 76;
    static constexpr std::int32_t kStepCount = 4;
    static constexpr double kSettingsSpan = 40e6;
    static constexpr std::int32_t kSettingsSamples = 0x40000;
    static constexpr const char* kFlashFileName = "qz_lfspGainCC.bin";
    static constexpr const char* kDebugPath = "c:\\temp\\_pelterra\\qz_lfspGainCC.bin";

    LFPathGainCalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw);
    ~LFPathGainCalibConstant() override;

    // Both bases have these; one body serves both slots.
    bool GetEnable() override;
    ReturnStatus ReadFromDevice() override;
    ReturnStatus WriteToDevice() override;

    // The engineering copy, kDebugPath.
    ReturnStatus LoadDebugFile() override;
    ReturnStatus SaveDebugFile() override;
    // Version 10 (MFC layout) on an instrument with the MFC module, else 1.
    // 3306 when a table to write is not rows x m or its preamp/temperature
    // companions differ from it: such a file would not read back.
    ReturnStatus Serialize(std::uint8_t** payload, std::int32_t* size) override;
    // 3307 for a negative version, a non-MFC version on an MFC instrument, a
    // payload shorter than its header or blocks outside it; 3309 when a gain
    // table has the wrong shape or a value beyond +/-100 dB (unless
    // OPT_ALLOW_INVALID_CAL_DATA).  OPT_DUMP_CAL_DATA writes every table to
    // the engineering folder as it is read; a dump that fails ends with 3307.
    ReturnStatus ParsePayload(const std::uint8_t* payload, std::int32_t size) override;

    // Gain of the LF path (dB) at step-attenuator setting |atten_dB|; -|atten_dB|
    // for a table that is not valid.  Files of version 0 hold the per-bit
    // form (rows 1-5: only the 1, 2, 4, 8 or 16 dB section in).
    double RFAttn1_dB(bool preamp, float atten_dB, double freq_Hz) override;
    // Gain change of the MFC 10 dB attenuator: 0 when out; +10 (preamp on)
    // or -10 when the table is not valid or its 10dB tables lack the columns.
    double GetAttenGain_dB(bool preamp, bool attenIn, double freq_Hz) override;
    // Gain change of the 20 dB pad: 0 when out; 0 (preamp on) or -20 when the
    // table is not valid or its 20dB tables lack the columns.
    double GetAttenGainAlt_dB(bool preamp, bool padIn, double freq_Hz) override;
    // Source level (dBm) of calibration point index of type.
    ReturnStatus GetSettingValue(std::int32_t type, std::int32_t index, float* value) override;
    // Stores the first count values of row `row` of the type's tables in the
    // current preamp mode; 302 for a row or count outside the table.
    ReturnStatus SetCalibData(std::int32_t type, std::int32_t row, std::int32_t count, const float* gains,
                              const double* temps) override;
    ReturnStatus GetCalibDataForMode(std::int32_t type, bool preamp, std::int32_t row, std::int32_t* count,
                                     float** gains, double** freqs, double** temps) override;
    // Row `row` of the type's tables in the current preamp mode, m values in
    // three new[]-allocated arrays; a table that is not valid answers one
    // element of 0 each.  302 for a row outside the table, or a valid table
    // whose tables of the type lack the m columns.
    ReturnStatus GetCalibData(std::int32_t type, std::int32_t row, std::int32_t* count, float** gains,
                              double** freqs, double** temps) override;

    // Resizes the type's four tables to rows x cols (an unchanged shape keeps
    // its values) and takes cols frequencies; disables the table.
    ReturnStatus InitCalibData(std::int32_t type, bool preamp, std::int32_t rows, std::int32_t cols,
                               const double* freqs);
    // Fills the type's settings record for point index (an invalid request
    // is logged and falls back to type 1, index 0) and copies it to out.
    HWSettings* GetHWSettings(HWSettings* out, std::int32_t type, std::int32_t index);

    bool GetPreampMode() const { return m_preamp; }
    std::int32_t GetLastSettingsType() const { return m_lastType; }
    std::int32_t GetLastSettingsIndex() const { return m_lastIndex; }
    const DSPL::VecReal64& GetFrequencies() const { return m_freqs; }
    // type 0-2; any other type answers the 1dB tables.
    const DSPL::MatReal32& GetGainTable(std::int32_t type, bool preamp) const;
    const DSPL::MatReal64& GetTempTable(std::int32_t type, bool preamp) const;

private:
    struct Bracket {
        int lo, hi;
    };
    DSPL::MatReal32& Gains(std::int32_t type, bool preamp);
    DSPL::MatReal64& Temps(std::int32_t type, bool preamp);
    bool MFCPresent() const;
    int FreqCount() const;
    Bracket FreqBracket(double f) const;
    // The frequency interpolation of value(column) over the bracket of f.
    template <class F>
    double AlongFrequency(double f, F value) const;
    // rows >= minRows and m columns, m >= 1.
    bool Covers(const DSPL::MatReal32& table, int minRows) const;

    bool m_preamp = false;
    std::int32_t m_lastType = 0, m_lastIndex = 0;
    DSPL::VecReal64 m_freqs;
    DSPL::VecReal32 m_steps;
    DSPL::MatReal32 m_gains[3][2];  // [type][preamp]
    DSPL::MatReal64 m_temps[3][2];
    HWSettings m_settings[3];
};

}  // namespace VYXBexel_API
