#pragma once
// The five records of the normalisation cache file "norm.bin", in file
// order (NormalizationCache makes them):
//   VgaNormCacheData      int32 n; float32[n]: the IF VGA table's measured values
//   AttenNormCacheData    int32 n; float32[n]: the IF attenuator table's measured values
//   GainNormCacheData     int32 2; float64[2] normalisation frequencies (Hz);
//                         float32[2] aligned levels with the preamplifier off,
//                         then float32[2] with it on (dBm): the ALIGN rows of
//                         the RF path gain normalisation table
//   PrbsNormCacheData     int32 n; float64[n] x 4: frequencies, amplitude
//                         difference, phase difference, excess phase of the
//                         IF normalisation correction
//   HDRPRBSNormCacheData  int32 n; float64[n] x 3: frequencies, amplitude,
//                         phase of the HDR normalisation correction
// A file of version 0x01000000 has no HDR PRBS record.
#include <cstdint>
#include <vector>

#include "devices/bexel/calconst/NormalizationCacheDataBase.h"
#include "devices/common/DeviceExport.h"
#include "sigcore/infra/VecReal64.h"

namespace VYXBexel_API {

// The common body of the VGA and attenuator records: a count and the float
// values of one IF step table.
class DEVICE_EXPORT IFStepNormCacheData : public NormalizationCacheDataBase {
public:
    ReturnStatus ReadData(std::istream& in, std::int32_t position, std::int32_t size) override;
    ReturnStatus WriteData(std::ostream& out, std::int32_t position) override;
    std::int32_t GetDataSize() override;
    std::int32_t GetCount() override;

protected:
    std::vector<float> m_values;
};

class DEVICE_EXPORT VgaNormCacheData : public IFStepNormCacheData {
public:
    // 3904 (logged) when the IF VGA table holds no points.
    ReturnStatus ImportData(CalibrationConstantsBexel& constants, IFNormCorrection& ifNorm,
                            HDRNormCorrection& hdrNorm) override;
    // Nothing for an empty record; else the table's SetCalibData status.
    ReturnStatus ExportData(CalibrationConstantsBexel& constants, IFNormCorrection& ifNorm,
                            HDRNormCorrection& hdrNorm) override;
};

class DEVICE_EXPORT AttenNormCacheData : public IFStepNormCacheData {
public:
    // 3903 (not logged) when the IF attenuator table holds no points.
    ReturnStatus ImportData(CalibrationConstantsBexel& constants, IFNormCorrection& ifNorm,
                            HDRNormCorrection& hdrNorm) override;
    // 3904 (logged) for an empty record; else the table's SetCalibData status.
    ReturnStatus ExportData(CalibrationConstantsBexel& constants, IFNormCorrection& ifNorm,
                            HDRNormCorrection& hdrNorm) override;
};

class DEVICE_EXPORT GainNormCacheData : public NormalizationCacheDataBase {
public:
    static constexpr std::int32_t kCount = 2;

    // A count other than 2 (that fits the size) is logged and answers 3904.
    ReturnStatus ReadData(std::istream& in, std::int32_t position, std::int32_t size) override;
    ReturnStatus WriteData(std::ostream& out, std::int32_t position) override;
    // The normalisation frequencies and both preamplifier rows' ALIGN
    // levels (the on row first); leaves the table's row selector off.
    ReturnStatus ImportData(CalibrationConstantsBexel& constants, IFNormCorrection& ifNorm,
                            HDRNormCorrection& hdrNorm) override;
    // 3904 (logged) unless both frequencies equal the table's exactly; else
    // the off row's levels, then the on row's (the selector is left on); the
    // first non-zero status of the two stores.
    ReturnStatus ExportData(CalibrationConstantsBexel& constants, IFNormCorrection& ifNorm,
                            HDRNormCorrection& hdrNorm) override;
    std::int32_t GetDataSize() override;
    std::int32_t GetCount() override { return kCount; }

private:
    double m_frequencies[kCount] = {};  // Hz
    float m_levelsOn[kCount] = {};      // dBm
    float m_levelsOff[kCount] = {};     // dBm
};

// The common body of the PRBS and HDR PRBS records: a line count and one
// array of that many doubles per vector, one array after the other.
class DEVICE_EXPORT LineNormCacheData : public NormalizationCacheDataBase {
public:
    ReturnStatus ReadData(std::istream& in, std::int32_t position, std::int32_t size) override;
    ReturnStatus WriteData(std::ostream& out, std::int32_t position) override;
    std::int32_t GetDataSize() override;
    std::int32_t GetCount() override;

protected:
    explicit LineNormCacheData(int vectors);
    // Empties every vector.
    void Clear();
    // Keeps the lines that every vector has (the live objects do not promise
    // equal lengths); 3904 when they are more than the file's sizes can hold.
    ReturnStatus KeepCommonLines();

    std::vector<DSPL::VecReal64> m_vectors;
};

// Vectors: frequencies, amplitude difference, phase difference, excess phase.
class DEVICE_EXPORT PrbsNormCacheData : public LineNormCacheData {
public:
    PrbsNormCacheData() : LineNormCacheData(4) {}
    // An empty record while the PRBS normalisation table is not valid; 3904
    // (logged) when the IF normalisation correction holds no normalisation.
    ReturnStatus ImportData(CalibrationConstantsBexel& constants, IFNormCorrection& ifNorm,
                            HDRNormCorrection& hdrNorm) override;
    // 3904 (logged) for an empty record; else the four vectors into the
    // correction, which becomes normalised.
    ReturnStatus ExportData(CalibrationConstantsBexel& constants, IFNormCorrection& ifNorm,
                            HDRNormCorrection& hdrNorm) override;
};

// Vectors: frequencies, amplitude, phase.
class DEVICE_EXPORT HDRPRBSNormCacheData : public LineNormCacheData {
public:
    HDRPRBSNormCacheData() : LineNormCacheData(3) {}
    // 3904 (logged) when the HDR normalisation correction holds none.
    ReturnStatus ImportData(CalibrationConstantsBexel& constants, IFNormCorrection& ifNorm,
                            HDRNormCorrection& hdrNorm) override;
    // 3904 (logged) for an empty record; else the three vectors into the
    // correction, which becomes valid.
    ReturnStatus ExportData(CalibrationConstantsBexel& constants, IFNormCorrection& ifNorm,
                            HDRNormCorrection& hdrNorm) override;
};

}  // namespace VYXBexel_API
