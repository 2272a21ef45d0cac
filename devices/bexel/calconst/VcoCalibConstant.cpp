/*
 * Stores a list of frequencies with three settings per point, and converts it to and from a flat
 * payload; one base class does this for two tables that differ only in names. A calibration calls
 * SetFreqList, then SetSettings with the same count, then has the table serialised. Both setters
 * and the parser keep the frequency count equal to the settings' column count, and GetTable and
 * Serialize depend on that. SetFreqList disables the table, while Serialize and an accepted
 * payload enable it.
 */
#include "devices/bexel/calconst/VcoCalibConstant.h"

#include <cstring>

#include "devices/bexel/calconst/CalibStatus.h"
#include "devices/common/PayloadBytes.h"
#include "sigcore/infra/DSPLException.h"

namespace VYXBexel_API {

using namespace VYX_API::PayloadBytes;

// Only the pointer to debugPath is kept, so the string must outlive the object; both derived
// classes pass literals. The table starts with a single point at 0 Hz.
VcoCalibConstant::VcoCalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw, const char* description,
                                   const char* fileName, const char* debugPath)
    : CalibConstantBase(manager, hw), m_debugPath(debugPath) {
    m_expectedVersion = kVersion;
    m_description = description;
    SetFileName(fileName);
    m_freqs.Resize(1);
    m_freqs.SetZero();
    m_settings.Resize(kRowCount, 1);
}

VcoCalibConstant::~VcoCalibConstant() = default;

Lo1VcoCalibConstant::Lo1VcoCalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw)
    : VcoCalibConstant(manager, hw, "LO1 VCO preselection calibration constants", "qz_lo1VcoCC.bin",
                       "c:\\temp\\_pelterra\\qz_lo1VcoCC.bin") {}

TgVcoCalibConstant::TgVcoCalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw)
    : VcoCalibConstant(manager, hw, "TG VCO preselection calibration constants", "qz_tgVcoCC.bin",
                       "c:\\temp\\_pelterra\\qz_tgVcoCC.bin") {}

ReturnStatus VcoCalibConstant::SetFreqList(std::int32_t n, const double* freqs) {
    if (n < 1 || !freqs) return VYX_API::errorParameter;
    try {
        DSPL::VecReal64 f(n);
        // The copy starts from the current settings so that they survive when the count does not
        // change. Both working copies are allocated before the table is touched, so a count that
        // fails there leaves data and enable flag as they were.
        DSPL::MatReal32 s = m_settings;
        s.Resize(kRowCount, n);
        std::memcpy(f.GetPtr(), freqs, sizeof(double) * static_cast<std::size_t>(n));
        SetEnable(false);
        m_freqs = f;
        m_settings = s;
    } catch (const DSPL::DSPLException&) {
        return VYX_API::errorParameter;  // a count no memory holds
    }
    return VYX_API::noError;
}

// Expects SetFreqList to have run with the same n; for 5 points it reads 15 floats.
ReturnStatus VcoCalibConstant::SetSettings(std::int32_t n, const float* settings) {
    // Settings of another count than the frequencies would make a payload
    // whose blocks do not match its header.
    if (n < 1 || !settings || n != m_freqs.GetSize()) return VYX_API::errorParameter;
    BuildHeader();
    m_settings.Import(settings, kRowCount, n);
    return VYX_API::noError;
}

ReturnStatus VcoCalibConstant::GetTable(std::int32_t* n, float* settings, double* freqs) {
    if (!n || !settings || !freqs) return VYX_API::errorParameter;
    const std::int32_t points = m_freqs.GetSize();
    *n = points;
    if (points < 1) return VYX_API::noError;
    std::memcpy(freqs, m_freqs.GetPtr(), sizeof(double) * static_cast<std::size_t>(points));
    // Row r goes to index r * points: with 4 points the rows start at 0, 4 and 8, and the caller's
    // buffer needs 12 floats.
    for (int r = 0; r < kRowCount; ++r)
        std::memcpy(settings + static_cast<std::size_t>(r) * points, m_settings[r],
                    sizeof(float) * static_cast<std::size_t>(points));
    return VYX_API::noError;
}

std::int32_t VcoCalibConstant::GetPointCount() { return m_freqs.GetSize(); }

std::int32_t VcoCalibConstant::GetRowCount() { return kRowCount; }

// The base class is named explicitly here and in the next three methods; an unqualified call would
// reach the same override again and never return.
ReturnStatus VcoCalibConstant::ReadFromDevice() { return CalibConstantBase::ReadFromDevice(); }

ReturnStatus VcoCalibConstant::WriteToDevice() { return CalibConstantBase::WriteToDevice(); }

ReturnStatus VcoCalibConstant::LoadDebugFile() { return CalibConstantBase::LoadFromFile(m_debugPath); }

ReturnStatus VcoCalibConstant::SaveDebugFile() { return CalibConstantBase::SaveToFile(m_debugPath); }

ReturnStatus VcoCalibConstant::Serialize(std::uint8_t** payload, std::int32_t* size) {
    if (!payload || !size) return VYX_API::errorParameter;
    const std::int64_t n = m_freqs.GetSize();
    // With n = 5 this is 20 + 40 + 60 = 120 bytes, and the settings begin at 60. The buffer need
    // not be zeroed, since the five header words and the two blocks fill it without gaps.
    const std::int64_t total = kHeaderSize + 8 * n + 4 * kRowCount * n;
    std::uint8_t* buffer = new std::uint8_t[static_cast<std::size_t>(total)];
    PutI32(buffer + 0, kVersion);
    PutI32(buffer + 4, kRowCount);
    PutI32(buffer + 8, static_cast<std::int32_t>(n));
    PutI32(buffer + 12, kHeaderSize);
    PutI32(buffer + 16, static_cast<std::int32_t>(kHeaderSize + 8 * n));
    std::uint8_t* out = buffer + kHeaderSize;
    for (int i = 0; i < n; ++i, out += 8) PutF64(out, m_freqs[i]);
    for (int r = 0; r < kRowCount; ++r)
        for (int i = 0; i < n; ++i, out += 4) PutF32(out, m_settings[r][i]);
    *payload = buffer;
    *size = static_cast<std::int32_t>(total);
    // Ends the disabled state that SetFreqList began.
    SetEnable(true);
    return VYX_API::noError;
}

ReturnStatus VcoCalibConstant::ParsePayload(const std::uint8_t* payload, std::int32_t size) {
    // Comes before every check, so even a null or short payload leaves the table disabled, with
    // its data unchanged.
    SetEnable(false);
    if (!payload || size < 4) return kMismatchedSize;
    m_versionRead = GetI32(payload);
    if (m_versionRead != kVersion) return kInvalidFormat;
    // The remaining header words may be read only once the payload is known to hold all 20 bytes.
    if (size < kHeaderSize) return kMismatchedSize;
    const std::int32_t rows = GetI32(payload + 4), n = GetI32(payload + 8);
    const std::int32_t freqsAt = GetI32(payload + 12), settingsAt = GetI32(payload + 16);
    // A table of no point is no table (the calibration never makes one).
    if (rows != kRowCount || n < 1 || !BlockInside(freqsAt, 1, n, sizeof(double), size) ||
        !BlockInside(settingsAt, rows, n, sizeof(float), size))
        return kMismatchedSize;
    try {
        // Filled aside and assigned only when complete, so a failed allocation here does not leave
        // frequencies of one payload with settings of another.
        DSPL::VecReal64 f(n);
        DSPL::MatReal32 s(rows, n);
        for (int i = 0; i < n; ++i) f[i] = GetF64(payload + freqsAt + 8 * static_cast<std::size_t>(i));
        // Point i of row r lies r * n + i floats into the block: for n = 5, row 1, point 2 it is 4
        // * 7 = 28 bytes past settingsAt.
        for (int r = 0; r < rows; ++r)
            for (int i = 0; i < n; ++i)
                s[r][i] = GetF32(payload + settingsAt + 4 * (static_cast<std::size_t>(r) * n + i));
        m_freqs = f;
        m_settings = s;
    } catch (const DSPL::DSPLException&) {
        return kInvalidFormat;
    }
    SetEnable(true);
    return VYX_API::noError;
}

}  // namespace VYXBexel_API
