/*
 * Keeps rows of paired values, each row with its own linear frequency axis, beside a settings
 * record filled once at construction. Resize shapes the store, SetCalibData fills one row and
 * marks the store valid, and GetCalibData refuses to answer before that, then rebuilds the axis
 * from the row's start and step. The row records and both matrices must keep the same row count,
 * because one row index addresses all three.
 */
#include "devices/bexel/calconst/HDRNormConstant.h"

#include <memory>

#include "sigcore/infra/VecReal32.h"

namespace VYXBexel_API {

namespace {

constexpr std::int32_t kPrbsPeriods = 100;
constexpr std::int32_t kPrbsLength = 16383;

}  // namespace

// The capture length works out at 2 x 100 x 16,383 = 3,276,600 samples. The store starts with one
// row, which stays unreadable until SetCalibData has run.
HDRNormConstant::HDRNormConstant(VYX_API::DataManagerBase&, VYX_API::cHW&)
    : m_settings{3.0e6,
                 2.0e6,
                 23.0e6,
                 kPrbsPeriods,
                 kPrbsLength,
                 56.0e6,
                 2 * kPrbsPeriods * kPrbsLength,
                 kPointsPerRow,
                 10.0,
                 false,
                 false,
                 false,
                 false,
                 12.0,
                 27.0} {
    Resize(1, kPointsPerRow);
}

HDRNormConstant::~HDRNormConstant() = default;

// Records of rows that remain keep their contents and added rows get zeroed ones; the valid flag
// is not touched.
void HDRNormConstant::Resize(std::int32_t rows, std::int32_t points) {
    if (rows < 0 || points < 0) return;
    m_rows.resize(static_cast<std::size_t>(rows), RowRecord{});
    m_valuesA.Resize(rows, points);
    m_valuesB.Resize(rows, points);
}

ReturnStatus HDRNormConstant::SetCalibData(std::int32_t row, const DSPL::VecReal32& a, const DSPL::VecReal32& b,
                                           double reference1, double startFrequency, double frequencyStep,
                                           double reference2, bool flag) {
    // A row outside the store, or values running past the row, would be
    // written beyond the matrices.
    const std::int32_t points = m_valuesA.GetCols();
    if (row < 0 || row >= m_valuesA.GetRows() || a.GetSize() > points || b.GetSize() > points)
        return VYX_API::errorParameter;
    m_rows[static_cast<std::size_t>(row)] = RowRecord{reference1, startFrequency, frequencyStep, reference2, flag};
    m_valuesA.Import(row, a);
    m_valuesB.Import(row, b);
    // One flag serves the whole store, so storing a single row opens every row in range to
    // GetCalibData.
    m_valid = true;
    return VYX_API::noError;
}

ReturnStatus HDRNormConstant::GetCalibData(std::int32_t row, std::int32_t* points, double** frequencies, float** a,
                                           float** b) {
    if (row < 0 || row >= m_valuesA.GetRows() || !points || !frequencies || !a || !b) return VYX_API::errorParameter;
    if (!m_valid) return VYX_API::errorFailed;
    const std::int32_t n = m_valuesA.GetCols();
    const RowRecord& record = m_rows[static_cast<std::size_t>(row)];
    // Owning pointers hold the arrays until all three exist, so a failed allocation leaks nothing
    // and leaves the caller's pointers unwritten.
    auto freqs = std::make_unique<double[]>(static_cast<std::size_t>(n));
    auto valuesA = std::make_unique<float[]>(static_cast<std::size_t>(n));
    auto valuesB = std::make_unique<float[]>(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        // From a start of 22 MHz and a step of 3,418 Hz, point 2 lies at 22,006,836 Hz.
        // Multiplying by i keeps rounding errors from adding up along the row.
        freqs[i] = record.StartFreq + i * record.FreqStep;
        valuesA[i] = m_valuesA[row][i];
        valuesB[i] = m_valuesB[row][i];
    }
    *points = n;
    *frequencies = freqs.release();
    *a = valuesA.release();
    *b = valuesB.release();
    return VYX_API::noError;
}

bool HDRNormConstant::IsValid() { return m_valid; }

HDRNormConstant::HWSettings* HDRNormConstant::GetHWSettings(HWSettings* out) const {
    if (out) *out = m_settings;
    return out;
}

}  // namespace VYXBexel_API
