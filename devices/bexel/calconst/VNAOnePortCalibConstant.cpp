/*
 * Keeps one frequency list, the real, imaginary and temperature matrices of two bands and a
 * settings record, and moves them to and from a flat payload. A calibration runs InitCalibData,
 * then SetMeasuredData for the rows, then Serialize, which enables the table; a load goes through
 * ParsePayload, which replaces the same members and enables it too. The row getters and
 * SetMeasuredData rely on HasRow to prove that the matrices fit the frequency list.
 * GetMeasuredStandards instead asks for the enable flag and the band's measured mark, which the
 * other getters do not look at.
 */
#include "devices/bexel/calconst/VNAOnePortCalibConstant.h"

#include <cstring>

#include "devices/common/PayloadBytes.h"
#include "devices/bexel/calconst/TableBlocks.h"
#include "devices/common/cHW.h"

namespace VYXBexel_API {

using namespace VYX_API::PayloadBytes;
using namespace TableBlocks;

namespace {

// Where a band's level record and block offsets lie in a payload header.
struct BandHeader {
    int offsets;  // real, imaginary, temperature offsets (int32 x 3)
    int levels;   // reference level, generator level, preamp, auto attenuation, RF attenuation
};
// Indexed by band. A version 0 payload uses entry 0 as well, because its band 0 record lies at the
// same place.
constexpr BandHeader kBandHeader[2] = {{16, 32}, {64, 80}};
constexpr int kSpanAt = 112, kCalKitAt = 120;
// Version 0 has no 48-byte record for band 1, so both positions come 48 bytes earlier than in
// version 1 (112 - 48 = 64, 120 - 48 = 72).
constexpr int kVersion0SpanAt = 64, kVersion0CalKitAt = 72;

// Writes 26 of the 32 bytes of a level record. Bytes 18 to 23 are skipped, so they are 0 in the
// payload only because Serialize allocates a zeroed buffer.
void PutLevels(std::uint8_t* p, const VYX_API::TgLevelLimits& l) {
    PutF64(p, l.RefLevel);
    PutF64(p + 8, l.TgOutputLevel);
    p[16] = l.PreampEnable ? 1 : 0;
    p[17] = l.AutoAttenuation ? 1 : 0;
    PutF64(p + 24, l.RFAttenuation);
}

// Mirror of PutLevels; the two must change together. Any nonzero flag byte reads as true, though
// PutLevels writes only 0 or 1.
VYX_API::TgLevelLimits GetLevels(const std::uint8_t* p) {
    VYX_API::TgLevelLimits l{};
    l.RefLevel = GetF64(p);
    l.TgOutputLevel = GetF64(p + 8);
    l.PreampEnable = p[16] != 0;
    l.AutoAttenuation = p[17] != 0;
    l.RFAttenuation = GetF64(p + 24);
    return l;
}

}  // namespace

// Leaves a consistent one-point table at 0 Hz with three zero rows per matrix, so HasRow already
// holds for standards 0 to 2 before anything is loaded. Both bands still count as not measured.
VNAOnePortCalibConstant::VNAOnePortCalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw)
    : CalibTable(manager, hw, kVersion, "VNA One Port calibration constants", kFlashFileName, kDebugPath),
      m_freqs(1) {
    m_freqs[0] = 0.0;
    m_settings.Span = kSettingsSpan;
    m_settings.RecordLength = kSettingsRecordLength;
    RefreshBandLevels();
    for (int b = 0; b < kBands; ++b)
        for (DSPL::MatReal64* t : {&m_real[b], &m_imag[b], &m_temps[b]}) {
            t->Resize(kStandards, 1);
            t->SetZero();
        }
}

VNAOnePortCalibConstant::~VNAOnePortCalibConstant() = default;

// Overwrites whole records, so levels set through SetBandLevels or SetBandLevelRecord before
// InitCalibData are lost where the hardware model answers; set them after it.
void VNAOnePortCalibConstant::RefreshBandLevels() {
    // A mode the hardware model does not answer leaves its record as it was.
    for (int b = 0; b < kBands; ++b) m_hw.GetTgLevelLimits(b, &m_settings.Band[b]);
}

// The band is tested first because it indexes the member arrays. Requiring each of the three
// matrices to have as many columns as there are frequencies is what lets callers copy or hand out
// n values of a row without further checks.
bool VNAOnePortCalibConstant::HasRow(std::int32_t band, std::int32_t standard) const {
    if (band < 0 || band >= kBands || standard < 0) return false;
    const int n = m_freqs.GetSize();
    for (const DSPL::MatReal64* t : {&m_real[band], &m_imag[band], &m_temps[band]})
        if (standard >= t->GetRows() || t->GetCols() != n) return false;
    return true;
}

ReturnStatus VNAOnePortCalibConstant::SetBandLevelRecord(std::int32_t band, const VYX_API::TgLevelLimits* level) {
    if (band < 0 || band >= kBands || !level) return VYX_API::errorParameter;
    m_settings.Band[band] = *level;
    return VYX_API::noError;
}

// Changes two fields only; preamp, auto attenuation and RF attenuation of the band keep their
// values.
ReturnStatus VNAOnePortCalibConstant::SetBandLevels(std::int32_t band, double generatorLevel, double referenceLevel) {
    if (band < 0 || band >= kBands) return VYX_API::errorParameter;
    m_settings.Band[band].TgOutputLevel = generatorLevel;
    m_settings.Band[band].RefLevel = referenceLevel;
    return VYX_API::noError;
}

ReturnStatus VNAOnePortCalibConstant::SetBand0Levels(double generatorLevel, double referenceLevel) {
    return SetBandLevels(0, generatorLevel, referenceLevel);
}

ReturnStatus VNAOnePortCalibConstant::SetMeasuredData(std::int32_t band, std::int32_t standard, std::int32_t count,
                                                      const double* real, const double* imag, const double* temps) {
    // HasRow is needed on top of the range test on standard: the matrices may have fewer than
    // kStandards rows after InitCalibData or a load, and the copies below would then run past
    // them.
    if (band < 0 || band >= kBands || standard < 0 || standard >= kStandards || count != m_freqs.GetSize() || !real ||
        !imag || !temps || !HasRow(band, standard))
        return VYX_API::errorParameter;
    BuildHeader();
    // The mark belongs to the band, not to the row: storing any one standard sets it.
    m_measured[band] = true;
    std::memcpy(m_real[band][standard], real, sizeof(double) * static_cast<std::size_t>(count));
    std::memcpy(m_imag[band][standard], imag, sizeof(double) * static_cast<std::size_t>(count));
    std::memcpy(m_temps[band][standard], temps, sizeof(double) * static_cast<std::size_t>(count));
    return VYX_API::noError;
}

// The argument test comes before the first change, and the frequency comparison before the list is
// overwritten. The table stays disabled afterwards until Serialize or ParsePayload enables it.
ReturnStatus VNAOnePortCalibConstant::InitCalibData(std::int32_t standards, std::int32_t n, const double* freqs,
                                                    const double calKit[kCalKitCount]) {
    if (standards < 1 || n < 1 || !freqs || !calKit) return VYX_API::errorParameter;
    CalibConstantBase::SetEnable(false);
    RecordStartTemp();
    RefreshBandLevels();
    // Measurements of another frequency list are not measurements of this one.
    bool sameList = m_freqs.GetSize() == n;
    // The sizes are compared first, so the loop never reads past the stored list. The match is
    // exact: with 1e9, 2e9 stored and 1e9, 2.1e9 given, i = 1 ends it and both bands lose their
    // mark.
    for (int i = 0; sameList && i < n; ++i) sameList = m_freqs[i] == freqs[i];
    if (!sameList) m_measured[0] = m_measured[1] = false;
    try {
        m_freqs.Resize(n);
        for (int i = 0; i < n; ++i) m_freqs[i] = freqs[i];
        for (int b = 0; b < kBands; ++b)
            for (DSPL::MatReal64* t : {&m_real[b], &m_imag[b], &m_temps[b]}) t->Resize(standards, n);
    } catch (const DSPL::DSPLException&) {
        // The frequencies may already have the new size while some matrices keep the old one.
        // Clearing the marks stops GetMeasuredStandards; HasRow and the shape check in Serialize
        // refuse the mismatch elsewhere.
        m_measured[0] = m_measured[1] = false;
        return kAllocationFailed;
    }
    // The size is taken from the member (14 doubles, 112 bytes), because the array parameter is
    // really a pointer and its sizeof would be that of a pointer.
    std::memcpy(m_settings.CalKit, calKit, sizeof m_settings.CalKit);
    return VYX_API::noError;
}

void VNAOnePortCalibConstant::GetMeasurementSettings(MeasurementSettings* out) const {
    if (out) *out = m_settings;
}

// Replaces the calibration kit and both level records along with span and record length. A later
// InitCalibData overwrites the kit and refreshes the levels, but leaves span and record length
// alone.
void VNAOnePortCalibConstant::SetMeasurementSettings(const MeasurementSettings* in) {
    if (in) m_settings = *in;
}

void VNAOnePortCalibConstant::GetCalKit(double out[kCalKitCount]) const {
    if (out) std::memcpy(out, m_settings.CalKit, sizeof m_settings.CalKit);
}

ReturnStatus VNAOnePortCalibConstant::GetMeasuredStandards(std::int32_t band, DSPL::VecReal64& freqs,
                                                           DSPL::MatReal64& real, DSPL::MatReal64& imag,
                                                           DSPL::MatReal64& temps) const {
    if (band < 0 || band >= kBands) return VYX_API::errorParameter;
    // A finished measurement is not handed out by itself: InitCalibData has disabled the table,
    // and Serialize must run before this test passes.
    if (!m_enable || !m_measured[band]) return kConfigInvalid;
    freqs = m_freqs;
    real = m_real[band];
    imag = m_imag[band];
    temps = m_temps[band];
    return VYX_API::noError;
}

ReturnStatus VNAOnePortCalibConstant::GetStandardVectors(std::int32_t band, std::int32_t standard,
                                                         DSPL::VecReal64& freqs, DSPL::VecReal64& real,
                                                         DSPL::VecReal64& imag, DSPL::VecReal64& temps) const {
    // Standard 7 or -1 thus reads row 0 instead of failing. Standard 2 still fails when the
    // matrices have only two rows, and the outputs are then untouched.
    const std::int32_t row = standard == 1 || standard == 2 ? standard : 0;
    if (!HasRow(band, row)) return VYX_API::errorParameter;
    const int n = m_freqs.GetSize();
    freqs = m_freqs;
    real.Resize(n);
    imag.Resize(n);
    temps.Resize(n);
    for (int i = 0; i < n; ++i) {
        real[i] = m_real[band][row][i];
        imag[i] = m_imag[band][row][i];
        temps[i] = m_temps[band][row][i];
    }
    return VYX_API::noError;
}

ReturnStatus VNAOnePortCalibConstant::GetStandardData(std::int32_t band, std::int32_t standard, const double** real,
                                                      const double** imag, const double** temps) const {
    std::int32_t count = 0;
    const double* freqs = nullptr;
    // The local count and frequency pointer exist only to satisfy the null checks of
    // GetStandardArrays, which does the work.
    return GetStandardArrays(band, standard, &count, &freqs, real, imag, temps);
}

ReturnStatus VNAOnePortCalibConstant::GetStandardArrays(std::int32_t band, std::int32_t standard, std::int32_t* count,
                                                        const double** freqs, const double** real,
                                                        const double** imag, const double** temps) const {
    const double** outs[4] = {freqs, real, imag, temps};
    // Clearing the outputs before the checks ensures that no caller keeps an old pointer after an
    // error; count is not written in that case.
    for (const double** o : outs)
        if (o) *o = nullptr;
    // The limit on standard is separate from HasRow because a loaded payload may bring more than
    // three rows, which stay out of reach here.
    if (!count || !freqs || !real || !imag || !temps || standard >= kStandards || !HasRow(band, standard))
        return VYX_API::errorParameter;
    *count = m_freqs.GetSize();
    *freqs = m_freqs.GetPtr();
    *real = m_real[band][standard];
    *imag = m_imag[band][standard];
    *temps = m_temps[band][standard];
    return VYX_API::noError;
}

ReturnStatus VNAOnePortCalibConstant::GetCalFreqs(std::int32_t* count, const double** freqs) const {
    if (!count || !freqs) return VYX_API::errorParameter;
    *count = m_freqs.GetSize();
    *freqs = m_freqs.GetPtr();
    return VYX_API::noError;
}

ReturnStatus VNAOnePortCalibConstant::GetFreqVector(DSPL::VecReal64& out) const {
    out = m_freqs;
    return VYX_API::noError;
}

ReturnStatus VNAOnePortCalibConstant::Serialize(std::uint8_t** payload, std::int32_t* size) {
    if (!payload || !size) return VYX_API::errorParameter;
    *payload = nullptr;
    *size = 0;
    // 64-bit arithmetic keeps the products from wrapping before the total is compared with
    // kMaxFileBytes. For n = 2 and s = 3 the total is 232 + 16 + 288 = 536 bytes.
    const std::int64_t n = m_freqs.GetSize();
    const std::int64_t s = m_real[0].GetRows();
    const std::int64_t total = kHeaderSize + 8 * n + 48 * s * n;
    // The header names one shape for all six matrices.
    std::int64_t running = kHeaderSize + 8 * n;
    for (int b = 0; b < kBands; ++b)
        for (const DSPL::MatReal64* t : {&m_real[b], &m_imag[b], &m_temps[b]}) {
            if (t->GetRows() != s || t->GetCols() != n) return kConfigFileSize;
            running += 8 * std::int64_t{t->GetRows()} * t->GetCols();
        }
    if (running != total || total > kMaxFileBytes) return kConfigFileSize;

    // Allocated with new[] and handed over through *payload; the table keeps no pointer to it. The
    // trailing parentheses zero the buffer, which the padding depends on.
    std::uint8_t* buffer = new std::uint8_t[static_cast<std::size_t>(total)]();
    std::uint8_t* out = buffer + kHeaderSize;
    // Captures out by reference, so it gives the current write position. Each offset must
    // therefore be stored before the export that advances out. With n = 2 and s = 3, band 0 real
    // starts at 248 and imaginary at 296.
    auto offset = [&]() { return static_cast<std::int32_t>(out - buffer); };
    PutI32(buffer + 0, kVersion);
    PutI32(buffer + 4, static_cast<std::int32_t>(n));
    PutI32(buffer + 8, static_cast<std::int32_t>(s));
    PutI32(buffer + 12, offset());
    out = ExportVector<double>(m_freqs, static_cast<int>(n), out);
    for (int b = 0; b < kBands; ++b) {
        PutLevels(buffer + kBandHeader[b].levels, m_settings.Band[b]);
        const DSPL::MatReal64* tables[3] = {&m_real[b], &m_imag[b], &m_temps[b]};
        for (int k = 0; k < 3; ++k) {
            PutI32(buffer + kBandHeader[b].offsets + 4 * k, offset());
            out = ExportRows<double>(*tables[k], static_cast<int>(s), static_cast<int>(n), out);
        }
    }
    // RecordLength has no place in the payload, so a load leaves the member's value as it was.
    PutF64(buffer + kSpanAt, m_settings.Span);
    for (int i = 0; i < kCalKitCount; ++i) PutF64(buffer + kCalKitAt + 8 * i, m_settings.CalKit[i]);
    *payload = buffer;
    *size = static_cast<std::int32_t>(total);
    CalibConstantBase::SetEnable(true);
    return VYX_API::noError;
}

ReturnStatus VNAOnePortCalibConstant::ParsePayload(const std::uint8_t* payload, std::int32_t size) {
    if (!payload || size < 4) return VYX_API::errorParameter;
    m_versionRead = GetI32(payload);
    if (m_versionRead != 0 && m_versionRead != 1) return kInvalidFormat;
    const bool v0 = m_versionRead == 0;
    // The version decides the header size, so it is read first. Up to this line a refusal changes
    // only m_versionRead; past it the table is disabled.
    if (size < (v0 ? kVersion0HeaderSize : kHeaderSize)) return VYX_API::errorParameter;
    CalibConstantBase::SetEnable(false);

    const std::int32_t n = GetI32(payload + 4);
    const std::int32_t s = GetI32(payload + 8);
    const std::int32_t freqAt = GetI32(payload + 12);
    const int bands = v0 ? 1 : kBands;
    std::int32_t blockAt[kBands][3] = {};
    // All blocks are checked before any setting or matrix is replaced, so a payload with a bad
    // offset costs only the enable flag.
    bool inside = n > 0 && s > 0 && BlockInside(freqAt, 1, n, sizeof(double), size);
    for (int b = 0; b < bands; ++b)
        for (int k = 0; k < 3; ++k) {
            blockAt[b][k] = GetI32(payload + kBandHeader[b].offsets + 4 * k);
            inside = inside && BlockInside(blockAt[b][k], s, n, sizeof(double), size);
        }
    if (!inside) return kInvalidFormat;

    try {
        // For version 0 this loop runs once, and the level record of band 1 keeps its earlier
        // contents.
        for (int b = 0; b < bands; ++b) m_settings.Band[b] = GetLevels(payload + kBandHeader[b].levels);
        m_settings.Span = GetF64(payload + (v0 ? kVersion0SpanAt : kSpanAt));
        for (int i = 0; i < kCalKitCount; ++i)
            m_settings.CalKit[i] = GetF64(payload + (v0 ? kVersion0CalKitAt : kCalKitAt) + 8 * i);
        ImportVector<double>(m_freqs, payload + freqAt, n);
        for (int b = 0; b < bands; ++b) {
            DSPL::MatReal64* tables[3] = {&m_real[b], &m_imag[b], &m_temps[b]};
            for (int k = 0; k < 3; ++k) ImportRows<double>(*tables[k], payload + blockAt[b][k], s, n);
        }
        // Band 1 of a version 0 file is not measured; it gets room for its
        // measurements on the loaded frequencies.
        for (int b = bands; b < kBands; ++b)
            for (DSPL::MatReal64* t : {&m_real[b], &m_imag[b], &m_temps[b]}) {
                // Besides making room, the same shape is needed by Serialize, which refuses to
                // write unless all six matrices agree.
                t->Resize(s, n);
                t->SetZero();
            }
    } catch (const DSPL::DSPLException&) {
        m_measured[0] = m_measured[1] = false;
        return kInvalidFormat;
    }
    // The payload carries no measured marks, so its version alone decides them.
    m_measured[0] = true;
    m_measured[1] = !v0;
    CalibConstantBase::SetEnable(true);
    return VYX_API::noError;
}

}  // namespace VYXBexel_API
