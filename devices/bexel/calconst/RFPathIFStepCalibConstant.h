#pragma once
// The common body of the two IF-stage step tables of the Bexel/Cazmir series,
// the IF attenuator (RFPathIFAttenCalibConstant) and the IF VGA
// (RFPathIFVGACalibConstant): for 32 consecutive settings one dB apart, the
// level measured at each setting, and the correction of every setting
// relative to the table's reference setting derived from it.  The
// calibration-constants container asks both for the correction of the
// current settings; the alignment engine re-measures them (ApplyNormalization,
// then SetCalibData).  While a table is not valid its look-ups answer
// reference - setting.  No locking: the look-ups and an alignment that
// re-measures the table must not overlap.
//
// Payload (little-endian, offsets from the payload start; n = 32), 272 bytes:
//   0    int32        format version (0; only version 0 is read)
//   4    int32        n, number of settings
//   8    int32        offset of the settings (16)
//   12   int32        offset of the values (144)
//   16   float32[n]   settings, dB
//   144  float32[n]   values
#include <cstdint>

#include "devices/bexel/calconst/CalibTable.h"
#include "devices/common/DeviceExport.h"
#include "devices/common/iRFPathIFAttenCalibConstant.h"
#include "devices/common/iRFPathIFVGACalibConstant.h"
#include "sigcore/infra/VecReal32.h"

namespace VYXBexel_API {

template <class Interface>
class DEVICE_EXPORT RFPathIFStepCalibConstant : public CalibTable<InterfaceGetEnable<Interface>> {
public:
    static constexpr std::int32_t kVersion = 0;
    static constexpr std::int32_t kSettingCount = 32;
    static constexpr std::int32_t kHeaderSize = 16;
    static constexpr std::int32_t kPayloadSize = kHeaderSize + 8 * kSettingCount;  // 272
    static constexpr double kNormFrequency = 112e6;  // Hz: the RF path's normalisation point

    // The measurement settings of the table (copied out whole by GetHWSettings).
    struct HWSettings {
        double Span;                        // Hz
        std::int32_t SampleCount;
        std::int32_t Averages;              // readings averaged per point
        double RFAttenuation;               // dB
        double IFVGAGain;                   // dB
        double IFAttenuation;               // dB
        double Levels[kSettingCount];       // dB, expected at each setting; filled by ApplyNormalization
        double Settings[kSettingCount];     // dB, the settings measured
    };

    ~RFPathIFStepCalibConstant() override;

    // Takes the 32 values measured at the record's settings: builds the
    // header, adopts the record's settings, derives the corrections and
    // enables the table.  302 unless n is 32 and values given, nothing changed.
    ReturnStatus SetCalibData(std::int32_t n, const float* values) override;
    // *values := a new[]-allocated copy of the 32 values (the caller releases
    // it), *n := 32.  302 for a null pointer.
    ReturnStatus GetCalibData(std::int32_t* n, float** values) override;
    // All four false.  302 for a null pointer.
    ReturnStatus GetTableInfo(std::int32_t index, bool* mfc10dB, bool* pad20dB, bool* preamp, bool* meAmp) override;

    // Prepares a re-measurement: disables the table (its look-ups answer the
    // defaults meanwhile), records the start temperature and fills the
    // record's level list from the path-gain normalisation value of 112 MHz.
    ReturnStatus ApplyNormalization();
    // Copies the measurement settings to out (when given) and answers out.
    HWSettings* GetHWSettings(HWSettings* out) const;

    // The index of the last setting at or below x: 0 below settings[1], 31
    // from settings[31] on.
    int FindSettingIndex(double x) const;
    // corrections[i] := value at setting i - value at the reference setting;
    // enables the table.
    void ComputeRelative();
    // The correction (dB) at setting x, interpolated on the table's segment
    // around x (extended beyond the ends); reference - x while not valid.
    double InterpolatedCorrection(double x);
    // The correction (dB) of the setting at or below x, without
    // interpolation; reference - x while not valid.
    double SteppedCorrection(double x);

    const DSPL::VecReal32& GetSettings() const { return m_settings; }
    const DSPL::VecReal32& GetValues() const { return m_values; }
    const DSPL::VecReal32& GetCorrections() const { return m_corrections; }
    float GetReferenceSetting() const { return m_reference; }

    // The 272-byte payload of the current settings and values; enables the table.
    ReturnStatus Serialize(std::uint8_t** payload, std::int32_t* size) override;
    // 3307 for a version other than 0, n other than 32, or settings that are
    // not finite and strictly rising (two equal settings would make a segment
    // of no width); 3308 for a payload shorter than its header or a block
    // outside it.  The table is enabled, and takes the payload's settings and
    // values, only when the payload is accepted.
    ReturnStatus ParsePayload(const std::uint8_t* payload, std::int32_t size) override;

protected:
    // What tells the two tables apart.
    struct Identity {
        const char* description;
        const char* fileName;
        const char* debugPath;
        float firstSetting;     // dB, the lowest of the 32 settings
        float reference;        // dB, the reference setting
        double recordIFVGA;     // dB, the IF VGA gain of the measurement
        double recordIFAtten;   // dB, the IF attenuation of the measurement
        double levelSign;       // level list: normalisation value + levelSign x setting
    };
    RFPathIFStepCalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw, const Identity& identity);

private:
    float m_reference;
    double m_levelSign;
    HWSettings m_record;
    DSPL::VecReal32 m_settings;
    DSPL::VecReal32 m_values;
    DSPL::VecReal32 m_corrections;
};

extern template class DEVICE_EXPORT RFPathIFStepCalibConstant<DSPL::iRFPathIFAttenCalibConstant>;
extern template class DEVICE_EXPORT RFPathIFStepCalibConstant<DSPL::iRFPathIFVGACalibConstant>;

}  // namespace VYXBexel_API
