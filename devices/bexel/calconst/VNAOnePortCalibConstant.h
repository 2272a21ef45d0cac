#pragma once
// The VNA one-port calibration table of the Bexel/Cazmir series
// ("qz_vnaOnePortCC.bin"): at every calibration frequency the reflection
// measured on the three standards (row 0 open, 1 short, 2 load) for each of
// the two level bands, real and imaginary part, with the instrument
// temperature of every measurement; the measurement settings of the bands
// (their level records come from the hardware model, cHW slot 91) and the
// calibration-kit model.  The table keeps, loads and saves the measurements;
// it computes nothing from them.  The calibration-constants container loads
// it from flash and hands it out as DSPL::iVNAOnePortCalibConstant; the VNA
// calibration of the calibration engine fills it and hands its data to the
// VNA measurement.  No locking: the engine keeps calibration and measurement
// set-up apart.
//
// Payload, version 1 (little-endian, offsets from the payload start; n
// frequencies, s standards; every matrix s x n float64, row-major):
//   0    int32   version (1)          4   int32  n        8   int32  s (3)
//   12   int32   offset of the frequencies (232)
//   16   int32 x 3  offsets of band 0 real, imaginary, temperature; 28 padding
//   32   float64 reference level, 40 float64 generator level (dBm),
//   48   uint8 preamp, 49 uint8 auto attenuation, 50 padding, 56 float64 RF attenuation (dB): band 0
//   64..111  the same for band 1 (offsets at 64, levels at 80)
//   112  float64 span (Hz), 120 float64[14] calibration kit
//   232  float64[n] frequencies (Hz), then the six matrices (band 0 real,
//        imaginary, temperature, band 1 real, imaginary, temperature)
// Version 0 (read only) holds band 0 alone: its record at 32-56, span at 64,
// the calibration kit at 72, the data from 184.  Padding is written as 0
// and ignored on reading; the reader goes by the offsets, each block checked
// against the payload.
#include <cstdint>

#include "devices/bexel/calconst/CalibTable.h"
#include "devices/bexel/calconst/InterfaceSetEnable.h"
#include "devices/common/DeviceExport.h"
#include "devices/common/HardwareRecords.h"
#include "devices/common/iVNAOnePortCalibConstant.h"
#include "sigcore/infra/MatReal64.h"
#include "sigcore/infra/VecReal64.h"

namespace VYXBexel_API {

class DEVICE_EXPORT VNAOnePortCalibConstant : public CalibTable<InterfaceSetEnable<DSPL::iVNAOnePortCalibConstant>> {
public:
    static constexpr int kBands = 2;
    static constexpr int kStandards = 3;      // open, short, load
    static constexpr int kCalKitCount = 14;   // shortOffsetDelay ... openC3

    // The measurement settings (copied out and in whole).
    struct MeasurementSettings {
        double Span;                              // Hz
        std::int32_t RecordLength;                // a band's set-up uses half of it
        VYX_API::TgLevelLimits Band[kBands];      // the levels of each band
        double CalKit[kCalKitCount];              // calibration-kit model, in the order the engine logs
    };

    static constexpr std::int32_t kVersion = 1;
    static constexpr std::int32_t kHeaderSize = 232;
    static constexpr std::int32_t kVersion0HeaderSize = 184;
    static constexpr double kSettingsSpan = 40e6;
    static constexpr std::int32_t kSettingsRecordLength = 112000;
    static constexpr const char* kFlashFileName = "qz_vnaOnePortCC.bin";
    static constexpr const char* kDebugPath = "c:\\temp\\_pelterra\\qz_vnaOnePortCC.bin";

    VNAOnePortCalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw);
    ~VNAOnePortCalibConstant() override;

    // Version 1; enables the table.  3306 when the six matrices are not all
    // standards x frequencies (the file would not describe its data).
    ReturnStatus Serialize(std::uint8_t** payload, std::int32_t* size) override;
    // 302 for a payload below 4 bytes, or below its version's header (184 or
    // 232 bytes); 3307 for another version (enable flag as it was), or for
    // counts not positive or blocks outside the payload (table disabled).
    // A version 0 payload measures band 0 only (band 1's matrices become
    // zeros of the same shape, not measured), version 1 both bands.
    ReturnStatus ParsePayload(const std::uint8_t* payload, std::int32_t size) override;

    // band 0 or 1 (else 302); level: the whole record (302 when null).
    ReturnStatus SetBandLevelRecord(std::int32_t band, const VYX_API::TgLevelLimits* level) override;
    // The band's generator and reference levels (dBm); 302 for another band.
    ReturnStatus SetBandLevels(std::int32_t band, double generatorLevel, double referenceLevel) override;
    ReturnStatus SetBand0Levels(double generatorLevel, double referenceLevel) override;
    // Row `standard` (0-2) of the band's (0, 1) matrices := count (= n)
    // values each; builds the header and marks the band measured.  302 for
    // any other band, standard or count, or a missing array; nothing changed.
    ReturnStatus SetMeasuredData(std::int32_t band, std::int32_t standard, std::int32_t count, const double* real,
                                 const double* imag, const double* temps) override;

    // Starts a calibration: disables the table, records the start
    // temperature, refreshes both band level records from the hardware
    // model, takes the n frequencies (Hz), sizes the six matrices to
    // standards x n and takes the calibration kit.  A band stays measured
    // only when the frequency list is the one it was measured for.  302 for
    // standards or n below 1 or a null array, nothing changed.
    ReturnStatus InitCalibData(std::int32_t standards, std::int32_t n, const double* freqs,
                               const double calKit[kCalKitCount]);
    void GetMeasurementSettings(MeasurementSettings* out) const;
    void SetMeasurementSettings(const MeasurementSettings* in);
    void GetCalKit(double out[kCalKitCount]) const;
    // The frequencies and the band's three matrices while the table is
    // enabled and the band measured; else 3309 and the outputs untouched
    // (302 for another band).
    ReturnStatus GetMeasuredStandards(std::int32_t band, DSPL::VecReal64& freqs, DSPL::MatReal64& real,
                                      DSPL::MatReal64& imag, DSPL::MatReal64& temps) const;
    // The frequencies and row `standard` of the band's matrices (a standard
    // other than 1 or 2 reads row 0).  302 for another band or a row the
    // matrices lack.
    ReturnStatus GetStandardVectors(std::int32_t band, std::int32_t standard, DSPL::VecReal64& freqs,
                                    DSPL::VecReal64& real, DSPL::VecReal64& imag, DSPL::VecReal64& temps) const;
    // Pointers into the stored rows (and frequencies), valid until the table
    // is next initialised, loaded or resized.  302 and null pointers for a
    // band other than 0 or 1, a standard other than 0-2 (or beyond the
    // matrices) or a null output.
    ReturnStatus GetStandardData(std::int32_t band, std::int32_t standard, const double** real, const double** imag,
                                 const double** temps) const;
    ReturnStatus GetStandardArrays(std::int32_t band, std::int32_t standard, std::int32_t* count,
                                   const double** freqs, const double** real, const double** imag,
                                   const double** temps) const;
    // n and a pointer to the stored frequencies; 302 for a null output.
    ReturnStatus GetCalFreqs(std::int32_t* count, const double** freqs) const;
    ReturnStatus GetFreqVector(DSPL::VecReal64& out) const;
    bool IsBandMeasured(std::int32_t band) const { return band >= 0 && band < kBands && m_measured[band]; }

    const DSPL::MatReal64& GetRealTable(int band) const { return m_real[band]; }
    const DSPL::MatReal64& GetImagTable(int band) const { return m_imag[band]; }
    const DSPL::MatReal64& GetTempTable(int band) const { return m_temps[band]; }

private:
    void SetTableEnable(bool enable) override { CalibConstantBase::SetEnable(enable); }
    void RefreshBandLevels();
    // The band's matrices have row `standard` of n values.
    bool HasRow(std::int32_t band, std::int32_t standard) const;

    bool m_measured[kBands] = {false, false};
    DSPL::VecReal64 m_freqs;
    DSPL::MatReal64 m_real[kBands], m_imag[kBands], m_temps[kBands];
    MeasurementSettings m_settings{};
};

}  // namespace VYXBexel_API
