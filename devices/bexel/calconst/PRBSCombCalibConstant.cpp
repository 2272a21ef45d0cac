/*
 * Holds comb rows in memory and moves row 0 to and from a flat byte payload. Two matrices and a
 * vector of row settings share the row index, so Resize, SetCalibData and ParsePayload change all
 * three. The enable flag gates reading: SetCalibData and an accepted payload raise it,
 * ParsePayload drops it on entry, and GetCalibData refuses while it is down. Resize must come
 * before SetCalibData when the shape differs, since SetCalibData takes only vectors of the current
 * line count.
 */
#include "devices/bexel/calconst/PRBSCombCalibConstant.h"

#include <cstring>
#include <new>

#include "devices/common/PayloadBytes.h"
#include "devices/common/iHighPhaseCalibConstant.h"
#include "devices/common/iPRBSNormCalibConstant.h"
#include "sigcore/infra/DSPLException.h"

namespace VYXBexel_API {

using namespace VYX_API::PayloadBytes;

// The table starts as one zeroed row of 915 lines, so vectors of any other length are refused
// until Resize or a payload changes the line count.
template <class Interface>
PRBSCombCalibConstant<Interface>::PRBSCombCalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw,
                                                        std::int32_t version, const char* description,
                                                        const char* fileName, const char* debugPath)
    : CalibTable<Interface>(manager, hw, version, description, fileName, debugPath), m_rowSettings(1, RowSettings{}),
      m_magnitude(1, kDefaultLines), m_phase(1, kDefaultLines) {
    m_magnitude.SetZero();
    m_phase.SetZero();
}

template <class Interface>
PRBSCombCalibConstant<Interface>::~PRBSCombCalibConstant() = default;

template <class Interface>
void PRBSCombCalibConstant<Interface>::Resize(std::int32_t rows, std::int32_t lines) {
    // At least one row has to remain because Serialize takes the first settings record without
    // checking; zero lines are allowed.
    if (rows < 1 || lines < 0) return;
    try {
        m_rowSettings.resize(static_cast<std::size_t>(rows), RowSettings{});
        m_magnitude.Resize(rows, lines);
        m_phase.Resize(rows, lines);
    } catch (const DSPL::DSPLException&) {
        // A shape no memory holds: both tables end empty, never of two shapes.
        m_magnitude.Del();
        m_phase.Del();
    } catch (const std::bad_alloc&) {
    }
}

template <class Interface>
ReturnStatus PRBSCombCalibConstant<Interface>::SetCalibData(std::int32_t row, const DSPL::VecReal32& magnitude,
                                                            const DSPL::VecReal32& phase, double centre_Hz,
                                                            double firstLine_Hz, double spacing_Hz, double reserved,
                                                            bool lo1HighSide) {
    const int lines = this->GetLines();
    // Everything is checked before the first change, so a refused call leaves the stored rows and
    // the enable flag as they were. With the initial single row, row 1 is refused.
    if (row < 0 || row >= this->GetRows() || magnitude.GetSize() != lines || phase.GetSize() != lines)
        return VYX_API::errorParameter;
    this->RecordStartTemp();
    this->BuildHeader();
    m_rowSettings[static_cast<std::size_t>(row)] = RowSettings{centre_Hz, firstLine_Hz, spacing_Hz, reserved, lo1HighSide};
    m_magnitude.Import(row, magnitude);
    m_phase.Import(row, phase);
    this->SetEnable(true);
    return VYX_API::noError;
}

// The settings land in locals and are dropped; the range, null and enable checks are those of the
// full form.
template <class Interface>
ReturnStatus PRBSCombCalibConstant<Interface>::GetCalibData(std::int32_t row, std::int32_t* lines, double** freqs,
                                                            float** magnitude, float** phase) {
    double centre = 0.0, first = 0.0, spacing = 0.0, reserved = 0.0;
    bool highSide = false;
    return GetCalibData(row, lines, freqs, magnitude, phase, &centre, &first, &spacing, &reserved, &highSide);
}

template <class Interface>
ReturnStatus PRBSCombCalibConstant<Interface>::GetCalibData(std::int32_t row, std::int32_t* lines, double** freqs,
                                                            float** magnitude, float** phase, double* centre_Hz,
                                                            double* firstLine_Hz, double* spacing_Hz,
                                                            double* reserved, bool* lo1HighSide) {
    if (row < 0 || row >= this->GetRows() || !lines || !freqs || !magnitude || !phase || !centre_Hz || !firstLine_Hz ||
        !spacing_Hz || !reserved || !lo1HighSide)
        return VYX_API::errorParameter;
    // A refused payload leaves the earlier values in the matrices, and this test keeps them from
    // being handed out.
    if (!this->GetEnable()) return VYX_API::errorFailed;
    const RowSettings& s = m_rowSettings[static_cast<std::size_t>(row)];
    const int c = this->GetLines();
    const auto n = static_cast<std::size_t>(c);
    double* f = new double[n];
    float* m = new float[n];
    float* p = new float[n];
    for (int j = 0; j < c; ++j) {
        f[j] = s.FirstLineFreq + j * s.LineSpacing;
        m[j] = m_magnitude[row][j];
        p[j] = m_phase[row][j];
    }
    *lines = c;
    *freqs = f;
    *magnitude = m;
    *phase = p;
    *centre_Hz = s.CenterFreq;
    *firstLine_Hz = s.FirstLineFreq;
    *spacing_Hz = s.LineSpacing;
    *reserved = s.Reserved;
    *lo1HighSide = s.LO1HighSide;
    return VYX_API::noError;
}

template <class Interface>
ReturnStatus PRBSCombCalibConstant<Interface>::Serialize(std::uint8_t** payload, std::int32_t* size) {
    if (!payload || !size) return VYX_API::errorParameter;
    *payload = nullptr;
    *size = 0;
    const std::int32_t c = this->GetLines();
    // Offsets are worked out in 64 bits and narrowed only after the size limit has been checked.
    // For 915 lines the phases start at 60 + 3660 = 3720 and the total is 7380 bytes.
    const std::int64_t phasesAt = kDataOffset + 4 * std::int64_t{c};
    const std::int64_t total = phasesAt + 4 * std::int64_t{c};
    if (total > this->kMaxFileBytes) return kConfigFileSize;
    std::uint8_t* buffer = new std::uint8_t[static_cast<std::size_t>(total)];
    PutI32(buffer + 0, this->m_expectedVersion);
    PutI32(buffer + 4, c);
    PutI32(buffer + 8, kHeaderSize);
    PutI32(buffer + 12, kDataOffset);
    PutI32(buffer + 16, static_cast<std::int32_t>(phasesAt));
    std::uint8_t* r = buffer + kHeaderSize;
    const RowSettings& s = m_rowSettings.front();
    // The flag fills only byte 32 of the record, so clearing first gives bytes 33 to 39 a defined
    // value in the file.
    std::memset(r, 0, kRecordSize);
    PutF64(r + 0, s.CenterFreq);
    PutF64(r + 8, s.FirstLineFreq);
    PutF64(r + 16, s.LineSpacing);
    PutF64(r + 24, s.Reserved);
    r[32] = s.LO1HighSide ? 1 : 0;
    for (std::int32_t j = 0; j < c; ++j) {
        PutF32(buffer + kDataOffset + 4 * std::int64_t{j}, m_magnitude[0][j]);
        PutF32(buffer + phasesAt + 4 * std::int64_t{j}, m_phase[0][j]);
    }
    *payload = buffer;
    *size = static_cast<std::int32_t>(total);
    return VYX_API::noError;
}

template <class Interface>
ReturnStatus PRBSCombCalibConstant<Interface>::ParsePayload(const std::uint8_t* payload, std::int32_t size) {
    // Dropping the flag first means every early return below leaves the table disabled.
    this->SetEnable(false);
    if (!payload || size < 4) return kInvalidFormat;
    const std::int32_t version = GetI32(payload);
    // Kept before the version is judged, so the number of a refused file is recorded too.
    this->m_versionRead = version;
    if (!AcceptsVersion(version) || size < kHeaderSize) return kInvalidFormat;
    const std::int32_t c = GetI32(payload + 4);
    const std::int32_t recordAt = GetI32(payload + 8), magnitudesAt = GetI32(payload + 12),
                       phasesAt = GetI32(payload + 16);
    // The blocks first: once they fit, no product below can overflow.
    if (c < 0 || !BlockInside(recordAt, 1, kRecordSize, 1, size) ||
        !BlockInside(magnitudesAt, 1, c, sizeof(float), size) || !BlockInside(phasesAt, 1, c, sizeof(float), size))
        return kInvalidFormat;
    // The block checks let blocks overlap or lie anywhere in the payload; this one also demands
    // the full length of the standard layout, for example 7380 bytes for 915 lines.
    if (kDataOffset + 8 * std::int64_t{c} > size) return kInvalidFormat;
    try {
        const std::uint8_t* r = payload + recordAt;
        const RowSettings s{GetF64(r + 0), GetF64(r + 8), GetF64(r + 16), GetF64(r + 24), r[32] != 0};
        // Values are decoded into local matrices, so running out of memory here leaves the stored
        // data untouched.
        DSPL::MatReal32 magnitude(1, c), phase(1, c);
        for (std::int32_t j = 0; j < c; ++j) {
            magnitude[0][j] = GetF32(payload + magnitudesAt + 4 * std::int64_t{j});
            phase[0][j] = GetF32(payload + phasesAt + 4 * std::int64_t{j});
        }
        // The payload carries one row, so a table that had several rows shrinks to one.
        std::vector<RowSettings> rows(1, s);
        m_magnitude = magnitude;
        m_phase = phase;
        m_rowSettings = std::move(rows);
    } catch (const DSPL::DSPLException&) {
        return kInvalidFormat;
    } catch (const std::bad_alloc&) {
        return kInvalidFormat;
    }
    // Runs only once the data is stored, so a derived table never sees the version of a refused
    // payload.
    VersionAccepted(version);
    this->SetEnable(true);
    return VYX_API::noError;
}

// The instantiations the library exports; the export mark is on their extern
// declarations in the header, where it takes effect.
template class PRBSCombCalibConstant<DSPL::iPRBSNormCalibConstant>;
// The member bodies exist only in this source file, so a table on another interface needs its own
// instantiation here.
template class PRBSCombCalibConstant<DSPL::iHighPhaseCalibConstant>;

}  // namespace VYXBexel_API
