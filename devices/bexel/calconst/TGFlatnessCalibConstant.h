#pragma once
// The tracking-generator flatness table of the Bexel/Cazmir series
// ("qz_tgFlatnessCC.bin"): for each calibration frequency the synthesizer
// output-power register value used at the reference power ("PWR") and the
// level-DAC codes calibrated for the reference power ("DAC 1"), for 10 dB
// less ("DAC 2") and with the output attenuator at 7, 8 and 30 dB ("ATTEN 7",
// "ATTEN 8", "ATTEN 30"); a code of 0 or below marks a point the calibration
// did not reach.  Gain_dB turns a requested output power at a frequency into
// the three settings of the generator.  The calibration-constants container
// loads it from flash and hands it out as DSPL::iTGFlatnessCalibConstant;
// the calibration engine fills it.  No locking: a calibration and look-ups
// never run at the same time.
//
// Payload (little-endian, offsets from the payload start; n points):
//   0   int32          format version (0)
//   4   int32          n
//   8   int32          offset of the frequencies (40)
//   12  int32 x 6      offsets of "PWR" (40 + 8n), "DAC 1" (40 + 12n), "DAC 2",
//                      "ATTEN 7", "ATTEN 8", "ATTEN 30" (each 4n further)
//   36  float32        reference power, dBm
//   40  float64[n]     frequencies, Hz, ascending
//   ..  int32[n] x 6   the columns, in the order of the offsets
// The reader goes by the offsets, each block checked against the payload.
#include <cstdint>

#include "devices/bexel/calconst/CalibTable.h"
#include "devices/bexel/calconst/InterfaceSetEnable.h"
#include "devices/common/DeviceExport.h"
#include "devices/common/iTGFlatnessCalibConstant.h"
#include "sigcore/infra/VecInt32.h"
#include "sigcore/infra/VecReal64.h"

namespace VYXBexel_API {

class DEVICE_EXPORT TGFlatnessCalibConstant : public CalibTable<InterfaceSetEnable<DSPL::iTGFlatnessCalibConstant>> {
public:
    // The columns, in payload order.
    enum Column { kPwr = 0, kDac1, kDac2, kAtten7, kAtten8, kAtten30, kColumnCount };

    // The hardware set-up of the calibration (copied out whole by GetHWSettings).
    struct HWSettings {
        double Span;                // Hz
        std::int32_t SampleCount;
        double RFAttenuation;       // dB
        std::uint8_t MFC10dBAtten;
        std::uint8_t Atten20dB;
        double IFVGAGain;           // dB
        double IFAttenuation;       // dB
        std::uint8_t Preamp;
        std::uint8_t MEAmp;
    };

    static constexpr std::int32_t kVersion = 0;
    static constexpr std::int32_t kHeaderSize = 40;
    // Settings of a request the table cannot serve.
    static constexpr std::int32_t kDefaultReg6 = -4, kDefaultAtt = 0, kDefaultDac = 2000;
    // Above this power (dBm) the higher synthesizer power value serves.
    static constexpr double kHighPower_dBm = -3.0;
    static constexpr std::int32_t kHighPowerReg6 = 5;
    // At or below this power (dBm) the "DAC 2" calibration (10 dB less) serves.
    static constexpr double kLowPower_dBm = -22.0;
    static constexpr const char* kFlashFileName = "qz_tgFlatnessCC.bin";
    static constexpr const char* kDebugPath = "c:\\temp\\_pelterra\\qz_tgFlatnessCC.bin";

    TGFlatnessCalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw);
    ~TGFlatnessCalibConstant() override;

    // The header and the columns; enables the table.  3306 when a column does
    // not hold one value per frequency.
    ReturnStatus Serialize(std::uint8_t** payload, std::int32_t* size) override;
    // Takes the reference power (also from a payload of another version),
    // then: 3307 for a version other than 0, a payload shorter than its
    // header, fewer than two points or blocks outside the payload.
    ReturnStatus ParsePayload(const std::uint8_t* payload, std::int32_t size) override;

    // The settings for power dBm at freq Hz: synthesizer power value (reg6),
    // output attenuation (att, dB, 0 or below) and level-DAC code (dac).
    // Not valid: -4, 0, 0.  No calibrated point pair near freq for that
    // power: -4, 0, 2000 (logged).  Null outputs are not written.
    void Gain_dB(double freq, double power, std::int32_t* reg6, std::int32_t* att, std::int32_t* dac) override;
    // type 0 "ATTEN 7", 1 "ATTEN 8", 2 "ATTEN 30": n values in a new[]-allocated
    // array (zeros for any other type).  302 for a null output.
    ReturnStatus GetPowerTable(std::int32_t type, std::int32_t* count, std::int32_t** values) override;
    // Copies count (= n) values into the column of the type (other types:
    // nothing).  302 for another count or no values.
    ReturnStatus SetPowerTable(std::int32_t type, std::int32_t count, const std::int32_t* values) override;

    // Starts a calibration: disables the table, records the start
    // temperature, takes the n frequencies and sizes every column to n
    // (values kept when the size is unchanged).  302 for fewer than two
    // frequencies or a null list, nothing changed.
    ReturnStatus InitCalibData(std::int32_t n, const double* freqs);
    // n, the frequencies and the "PWR", "DAC 1" and "DAC 2" columns in four
    // new[]-allocated arrays, and the reference power (dBm).  302 for a null
    // output.
    ReturnStatus GetTable(std::int32_t* count, double** freqs, std::int32_t** pwr, std::int32_t** dac1,
                          std::int32_t** dac2, float* refPower);
    // Builds the header, stores the reference power (dBm) and the "PWR",
    // "DAC 1" and "DAC 2" columns (the frequencies of InitCalibData stay).
    // 302 for a count other than n or a missing array, nothing changed.
    ReturnStatus SetCalibData(std::int32_t count, const double* freqs, const std::int32_t* pwr,
                              const std::int32_t* dac1, const std::int32_t* dac2, float refPower);
    // Copies the hardware-settings record to out when given; answers out.
    HWSettings* GetHWSettings(HWSettings* out) const;

    const DSPL::VecReal64& GetFrequencies() const { return m_freqs; }
    const DSPL::VecInt32& GetColumn(Column c) const { return m_columns[c]; }
    float GetReferencePower() const { return m_refPower; }

private:
    void SetTableEnable(bool enable) override { CalibConstantBase::SetEnable(enable); }
    // Every point of the bracket has the codes that power p needs.
    bool Usable(int lo, int hi, double p) const;
    // Column c interpolated over frequency between points lo and hi.
    double AtFreq(Column c, int lo, int hi, double f) const;
    int PointCount() const { return m_freqs.GetSize(); }

    DSPL::VecReal64 m_freqs;
    DSPL::VecInt32 m_columns[kColumnCount];
    float m_refPower = 0.0f;
    HWSettings m_settings;
};

}  // namespace VYXBexel_API
