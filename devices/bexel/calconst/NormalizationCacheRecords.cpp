/*
 * Converts alignment results between the live calibration objects and counted little-endian arrays
 * on a stream. On a write, ImportData fills a record, GetDataSize reports its length and WriteData
 * emits it; on a read, ReadData fills it and ExportData passes it on. Each body starts with an
 * int32 count, which ReadCount holds against the size table before memory is taken for the values.
 * GetDataSize has to match WriteData byte for byte, because a reader finds the next record by
 * adding up sizes. The step records share one file format and the per-line records another, so
 * those kinds differ mainly in import and export.
 */
#include "devices/bexel/calconst/NormalizationCacheRecords.h"

#include <algorithm>
#include <limits>

#include "devices/bexel/calconst/CalibStatus.h"
#include "devices/bexel/calconst/CalibrationConstantsBexel.h"
#include "devices/common/PayloadBytes.h"
#include "devices/bexel/calibration/HDRNormCorrection.h"
#include "devices/bexel/calibration/IFNormCorrection.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"

namespace VYXBexel_API {

using VYX_API::GLOGGER;

namespace {

using Base = NormalizationCacheDataBase;

// ---- little-endian fields on the streams

bool ReadRaw(std::istream& in, std::uint8_t* p, std::size_t n) {
    in.read(reinterpret_cast<char*>(p), static_cast<std::streamsize>(n));
    // A stream that ends early delivers fewer bytes than asked, and gcount shows it; asking for 0
    // bytes succeeds.
    return static_cast<std::size_t>(in.gcount()) == n;
}

// v keeps its old value when the read fails.
bool ReadI32(std::istream& in, std::int32_t& v) {
    std::uint8_t b[4];
    if (!ReadRaw(in, b, sizeof b)) return false;
    v = VYX_API::PayloadBytes::GetI32(b);
    return true;
}

// n values of `bytes` bytes each, decoded by get into out[0..n).
template <class T, class Get>
bool ReadArray(std::istream& in, T* out, std::int32_t n, std::size_t bytes, Get get) {
    // n must be 0 or more and already limited by the record size, since a negative n would turn
    // into a huge allocation. The bytes are fetched in one read and then decoded one by one, so
    // neither host byte order nor alignment matters.
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(n) * bytes);
    if (!ReadRaw(in, raw.data(), raw.size())) return false;
    for (std::int32_t i = 0; i < n; ++i) out[i] = get(raw.data() + static_cast<std::size_t>(i) * bytes);
    return true;
}

bool ReadF32s(std::istream& in, float* out, std::int32_t n) {
    return ReadArray(in, out, n, 4, VYX_API::PayloadBytes::GetF32);
}

bool ReadF64s(std::istream& in, DSPL::VecReal64& out, std::int32_t n) {
    // The vector gets its length first, because ReadArray stores straight through DataPtr.
    out.Resize(n);
    return ReadArray(in, out.DataPtr(), n, 8, VYX_API::PayloadBytes::GetF64);
}

bool ReadF64s(std::istream& in, double* out, std::int32_t n) {
    return ReadArray(in, out, n, 8, VYX_API::PayloadBytes::GetF64);
}

void WriteI32(std::ostream& out, std::int32_t v) {
    std::uint8_t b[4];
    VYX_API::PayloadBytes::PutI32(b, v);
    out.write(reinterpret_cast<const char*>(b), sizeof b);
}

// The counterpart of ReadArray: encodes n values into one buffer and writes it in a single call.
// With n = 0 nothing but an empty write happens.
template <class T, class Put>
void WriteArray(std::ostream& out, const T* values, std::int32_t n, std::size_t bytes, Put put) {
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(n) * bytes);
    for (std::int32_t i = 0; i < n; ++i) put(raw.data() + static_cast<std::size_t>(i) * bytes, values[i]);
    out.write(reinterpret_cast<const char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
}

void WriteF32s(std::ostream& out, const float* v, std::int32_t n) {
    WriteArray(out, v, n, 4, VYX_API::PayloadBytes::PutF32);
}

void WriteF64s(std::ostream& out, const double* v, std::int32_t n) {
    WriteArray(out, v, n, 8, VYX_API::PayloadBytes::PutF64);
}

// A failed stream stays failed, so one check after the last write also catches an error in an
// earlier one.
ReturnStatus StreamStatus(const std::ostream& out) { return out ? VYX_API::noError : kFailed; }

// Seeks to position and reads the record's count, which must be 0 or more
// and leave room for perValue bytes per value within size bytes (4 of them
// taken by the count itself): checked before any value is reserved or read.
ReturnStatus ReadCount(std::istream& in, std::int32_t position, std::int32_t size, std::int64_t perValue,
                       std::int32_t& count) {
    // Clears the failure or end-of-file state an earlier read may have left, which would make the
    // seek fail.
    in.clear();
    if (position < 0 || size < 4 || !in.seekg(position) || !ReadI32(in, count)) return kFailedToReadFile;
    // Dividing the room avoids multiplying an unchecked count. With size 44 and 4 bytes per value,
    // (44 - 4) / 4 allows up to 10 values. A smaller count passes as well, as size is only an
    // upper bound.
    if (count < 0 || count > (static_cast<std::int64_t>(size) - 4) / perValue) return kFailedToReadFile;
    return VYX_API::noError;
}

// Whether a record of count values of perValue bytes has a size the
// file's int32 size table can hold.
bool FitsRecord(std::int64_t count, std::int64_t perValue) {
    // With 4 bytes per value, 536870910 values give 2147483644 bytes and fit; one more gives
    // 2147483648, just past the int32 maximum.
    return 4 + count * perValue <= std::numeric_limits<std::int32_t>::max();
}

// A table's values (GetCalibData: a new[] array the caller releases) into
// out; count: how many it reported (0 when it handed out none).
template <class Table>
ReturnStatus TakeValues(Table& table, std::vector<float>& out, std::int32_t& count) {
    count = 0;
    float* values = nullptr;
    const ReturnStatus rc = table.GetCalibData(&count, &values);
    // On a failure or a null array the count is forced to 0, so nothing is copied and out keeps
    // what it held; callers clear it beforehand.
    if (rc != VYX_API::noError || !values) count = 0;
    if (count > 0) out.assign(values, values + count);
    // Runs on failure too, so an array handed out together with an error status is still released;
    // delete[] on null does nothing.
    delete[] values;
    return rc;
}

constexpr std::int64_t kIFStepValueBytes = 4;
constexpr std::int64_t kGainValueBytes = 8 + 4 + 4;  // a frequency and its two levels

}  // namespace

// ---- VGA and attenuator records

ReturnStatus IFStepNormCacheData::ReadData(std::istream& in, std::int32_t position, std::int32_t size) {
    std::int32_t n = 0;
    if (const ReturnStatus rc = ReadCount(in, position, size, kIFStepValueBytes, n)) return rc;
    // Memory is taken only now that ReadCount has limited n to what the record's size can hold.
    m_values.assign(static_cast<std::size_t>(n), 0.0f);
    return ReadF32s(in, m_values.data(), n) ? VYX_API::noError : kFailedToReadFile;
}

ReturnStatus IFStepNormCacheData::WriteData(std::ostream& out, std::int32_t /*position*/) {
    WriteI32(out, GetCount());
    WriteF32s(out, m_values.data(), GetCount());
    return StreamStatus(out);
}

// Ten values take 4 + 40 = 44 bytes. The int32 arithmetic holds because import checks FitsRecord
// and ReadCount limits the count on reading.
std::int32_t IFStepNormCacheData::GetDataSize() { return 4 + 4 * GetCount(); }

std::int32_t IFStepNormCacheData::GetCount() { return static_cast<std::int32_t>(m_values.size()); }

// An empty VGA table is refused, which makes WriteCache stop before it opens the file. The record
// is emptied on that path, so no unusable values remain in it.
ReturnStatus VgaNormCacheData::ImportData(CalibrationConstantsBexel& constants, IFNormCorrection&,
                                          HDRNormCorrection&) {
    m_values.clear();
    std::int32_t n = 0;
    if (const ReturnStatus rc = TakeValues(*constants.GetRFPathIFVGAConstant(), m_values, n)) return rc;
    if (n <= 0 || !FitsRecord(n, kIFStepValueBytes)) {
        m_values.clear();
        VYX_API::GlobalLogger& log = GLOGGER();
        if (log.isSetCurrentLogMask(VYX_API::LOG_INFO_ALL))
            log.logMessage(VYX_API::LOG_INFO_ALL,
                           "VgaNormCacheData::ImportData() failed. RFPathIFVGACalib number of points must "
                           "be greater than 0.");
        return kCacheInvalid;
    }
    return VYX_API::noError;
}

ReturnStatus VgaNormCacheData::ExportData(CalibrationConstantsBexel& constants, IFNormCorrection&,
                                          HDRNormCorrection&) {
    // An empty record counts as restored and leaves the live VGA table as it is, whereas the
    // attenuator record refuses to export without values.
    if (GetCount() < 1) return VYX_API::noError;
    return constants.GetRFPathIFVGAConstant()->SetCalibData(GetCount(), m_values.data());
}

// Works like the VGA import, but an empty or oversized table answers kInvalidCalibration instead
// of kCacheInvalid, and without a log line.
ReturnStatus AttenNormCacheData::ImportData(CalibrationConstantsBexel& constants, IFNormCorrection&,
                                            HDRNormCorrection&) {
    m_values.clear();
    std::int32_t n = 0;
    if (const ReturnStatus rc = TakeValues(*constants.GetRFPathIFAttenConstant(), m_values, n)) return rc;
    if (n <= 0 || !FitsRecord(n, kIFStepValueBytes)) {
        m_values.clear();
        return kInvalidCalibration;
    }
    return VYX_API::noError;
}

// Needs at least one value. As the VGA record is exported before this one, its values are already
// in place when this one refuses.
ReturnStatus AttenNormCacheData::ExportData(CalibrationConstantsBexel& constants, IFNormCorrection&,
                                            HDRNormCorrection&) {
    if (GetCount() <= 0) {
        VYX_API::GlobalLogger& log = GLOGGER();
        if (log.isSetCurrentLogMask(VYX_API::LOG_INFO_ALL))
            log.logMessage(VYX_API::LOG_INFO_ALL,
                           "AttenNormCacheData::ExportData() failed. RFPathIFAttenCalib number of points "
                           "must be greater than 0.");
        return kCacheInvalid;
    }
    return constants.GetRFPathIFAttenConstant()->SetCalibData(GetCount(), m_values.data());
}

// ---- gain record

ReturnStatus GainNormCacheData::ReadData(std::istream& in, std::int32_t position, std::int32_t size) {
    std::int32_t n = 0;
    if (const ReturnStatus rc = ReadCount(in, position, size, kGainValueBytes, n)) return rc;
    // The arrays have a fixed length, so just this one count can be taken. A count too large for
    // the record was already refused by ReadCount as a read failure; one that fits but differs
    // answers kCacheInvalid.
    if (n != kCount) {
        VYX_API::GlobalLogger& log = GLOGGER();
        if (log.isSetCurrentLogMask(VYX_API::LOG_INFO_ALL))
            log.logMessage(VYX_API::LOG_INFO_ALL, "GainNormCacheData::ReadData() failed. numGainNorm must equal %d",
                           kCount);
        return kCacheInvalid;
    }
    // The order of the three reads is the file order and must stay the same as in WriteData:
    // frequencies, levels with the selector off, levels with it on.
    const bool read = ReadF64s(in, m_frequencies, kCount) && ReadF32s(in, m_levelsOff, kCount) &&
                      ReadF32s(in, m_levelsOn, kCount);
    return read ? VYX_API::noError : kFailedToReadFile;
}

ReturnStatus GainNormCacheData::WriteData(std::ostream& out, std::int32_t /*position*/) {
    WriteI32(out, kCount);
    WriteF64s(out, m_frequencies, kCount);
    WriteF32s(out, m_levelsOff, kCount);
    WriteF32s(out, m_levelsOn, kCount);
    return StreamStatus(out);
}

// Independent of the data: the count plus 16 bytes per frequency, namely 8 for the frequency and 4
// for each of its two levels.
std::int32_t GainNormCacheData::GetDataSize() { return static_cast<std::int32_t>(4 + kCount * kGainValueBytes); }

ReturnStatus GainNormCacheData::ImportData(CalibrationConstantsBexel& constants, IFNormCorrection&,
                                           HDRNormCorrection&) {
    RFPathGainNormCalibConstant& table = constants.GetRFPathGainNormCalibConstant();
    std::int32_t n = 0;
    const double* freqs = nullptr;
    table.GetNormFrequencies(&n, &freqs);
    std::copy_n(freqs, kCount, m_frequencies);
    const float* levels = nullptr;
    // The selector decides which row GetAlignLevels answers, so it must be set before each fetch.
    // Swapping the two calls would store the rows under the wrong selector state.
    table.SelectPreampRow(true);
    table.GetAlignLevels(&n, &levels);
    std::copy_n(levels, kCount, m_levelsOn);
    table.SelectPreampRow(false);
    table.GetAlignLevels(&n, &levels);
    std::copy_n(levels, kCount, m_levelsOff);
    return VYX_API::noError;
}

ReturnStatus GainNormCacheData::ExportData(CalibrationConstantsBexel& constants, IFNormCorrection&,
                                           HDRNormCorrection&) {
    RFPathGainNormCalibConstant& table = constants.GetRFPathGainNormCalibConstant();
    std::int32_t n = 0;
    const double* freqs = nullptr;
    table.GetNormFrequencies(&n, &freqs);
    // The levels are matched to frequencies by position alone, so they fit only a table with the
    // same frequencies. Exact comparison works because a 64-bit double passes through the file
    // unchanged. The check comes before the selector or any level is touched.
    if (!std::equal(m_frequencies, m_frequencies + kCount, freqs)) {
        VYX_API::GlobalLogger& log = GLOGGER();
        if (log.isSetCurrentLogMask(VYX_API::LOG_INFO_ALL))
            log.logMessage(VYX_API::LOG_INFO_ALL,
                           "GainNormCacheData::ExportData() failed. RFPathGainNormCalibConstant norm "
                           "frequencies don't match.");
        return kCacheInvalid;
    }
    table.SelectPreampRow(false);
    const ReturnStatus off = table.SetAlignLevels(kCount, m_levelsOff);
    table.SelectPreampRow(true);
    const ReturnStatus on = table.SetAlignLevels(kCount, m_levelsOn);
    // Both rows are set even if the first is refused; the first failure is the one reported.
    return off != VYX_API::noError ? off : on;
}

// ---- PRBS and HDR PRBS records

LineNormCacheData::LineNormCacheData(int vectors) : m_vectors(static_cast<std::size_t>(vectors)) {}

// The vectors lie one after another in the file, not interleaved by line. With four vectors a line
// takes 32 bytes, so a size of 100 allows (100 - 4) / 32 = 3 lines.
ReturnStatus LineNormCacheData::ReadData(std::istream& in, std::int32_t position, std::int32_t size) {
    std::int32_t n = 0;
    const auto perLine = static_cast<std::int64_t>(8 * m_vectors.size());
    if (const ReturnStatus rc = ReadCount(in, position, size, perLine, n)) return rc;
    for (DSPL::VecReal64& v : m_vectors) {
        // A failure here can leave some vectors filled and others not; the record must then be
        // dropped, as ReadCache does.
        if (!ReadF64s(in, v, n)) return kFailedToReadFile;
    }
    return VYX_API::noError;
}

ReturnStatus LineNormCacheData::WriteData(std::ostream& out, std::int32_t /*position*/) {
    // The first vector's length is used for all of them, so they must be equally long;
    // KeepCommonLines sees to that after an import, and ReadData by using one count.
    const std::int32_t n = GetCount();
    WriteI32(out, n);
    for (const DSPL::VecReal64& v : m_vectors) WriteF64s(out, v.DataPtr(), n);
    return StreamStatus(out);
}

// Multiplied in 64 bits and then narrowed, which the FitsRecord check in KeepCommonLines keeps in
// range. Ten lines in four vectors take 4 + 10 * 8 * 4 = 324 bytes.
std::int32_t LineNormCacheData::GetDataSize() {
    return static_cast<std::int32_t>(4 + std::int64_t{GetCount()} * 8 * static_cast<std::int64_t>(m_vectors.size()));
}

std::int32_t LineNormCacheData::GetCount() { return m_vectors.front().GetSize(); }

void LineNormCacheData::Clear() {
    for (DSPL::VecReal64& v : m_vectors) v.Resize(0);
}

// Brings all vectors to the length of the shortest, since the file has one count for the whole
// record: lengths of 64, 60 and 64 become 60 each. If one vector is empty, the record becomes
// empty and this still succeeds.
ReturnStatus LineNormCacheData::KeepCommonLines() {
    int n = m_vectors.front().GetSize();
    for (const DSPL::VecReal64& v : m_vectors) n = std::min(n, v.GetSize());
    if (!FitsRecord(n, static_cast<std::int64_t>(8 * m_vectors.size()))) {
        Clear();
        return kCacheInvalid;
    }
    for (DSPL::VecReal64& v : m_vectors) v.Resize(n);
    return VYX_API::noError;
}

ReturnStatus PrbsNormCacheData::ImportData(CalibrationConstantsBexel& constants, IFNormCorrection& ifNorm,
                                           HDRNormCorrection&) {
    Clear();
    // Without a valid table the record stays empty and the import succeeds, so the file gets a
    // count of 0 and no values. ExportData refuses such a record when the file is read back.
    if (!constants.GetPRBSNormCalibConstant().IsValid()) return VYX_API::noError;
    if (!ifNorm.GetPrbsNormData(m_vectors[0], m_vectors[1], m_vectors[2], m_vectors[3])) {
        VYX_API::GlobalLogger& log = GLOGGER();
        if (log.isSetCurrentLogMask(VYX_API::LOG_INFO_ALL))
            log.logMessage(VYX_API::LOG_INFO_ALL,
                           "PrbsNormCacheData::ImportData() failed. Unable to get data from "
                           "IFNormCorrection.");
        return kCacheInvalid;
    }
    return KeepCommonLines();
}

// Refuses an empty record, so the live normalisation is not overwritten with nothing. The step and
// gain records before it have been exported by then.
ReturnStatus PrbsNormCacheData::ExportData(CalibrationConstantsBexel&, IFNormCorrection& ifNorm,
                                           HDRNormCorrection&) {
    if (GetCount() <= 0) {
        VYX_API::GlobalLogger& log = GLOGGER();
        if (log.isSetCurrentLogMask(VYX_API::LOG_INFO_ALL))
            log.logMessage(VYX_API::LOG_INFO_ALL,
                           "PrbsNormCacheData::ExporttData() failed. Num PRBS norm configs must be "
                           "greater than 0.");
        return kCacheInvalid;
    }
    ifNorm.SetPrbsNormData(m_vectors[0], m_vectors[1], m_vectors[2], m_vectors[3]);
    return VYX_API::noError;
}

// There is no table check that could excuse missing data, as the PRBS record has: if the live
// object has nothing to give, the whole cache write is refused.
ReturnStatus HDRPRBSNormCacheData::ImportData(CalibrationConstantsBexel&, IFNormCorrection&,
                                              HDRNormCorrection& hdrNorm) {
    Clear();
    if (!hdrNorm.GetHdrNormData(m_vectors[0], m_vectors[1], m_vectors[2])) {
        VYX_API::GlobalLogger& log = GLOGGER();
        if (log.isSetCurrentLogMask(VYX_API::LOG_INFO_ALL))
            log.logMessage(VYX_API::LOG_INFO_ALL,
                           "HDRPRBSNormCacheData::ImportData() failed. Unable to get data from "
                           "HDRNormCorrection.");
        return kCacheInvalid;
    }
    return KeepCommonLines();
}

ReturnStatus HDRPRBSNormCacheData::ExportData(CalibrationConstantsBexel&, IFNormCorrection&,
                                              HDRNormCorrection& hdrNorm) {
    if (GetCount() <= 0) {
        VYX_API::GlobalLogger& log = GLOGGER();
        if (log.isSetCurrentLogMask(VYX_API::LOG_INFO_ALL))
            log.logMessage(VYX_API::LOG_INFO_ALL,
                           "HDRPRBSNormCacheData::ExportData() failed. Unable to get data from "
                           "HDRNormCorrection.");
        return kCacheInvalid;
    }
    // The live object's own status is passed on and becomes the answer of ReadCache, which then
    // skips the time and temperature hand-over.
    return hdrNorm.SetHdrNormData(m_vectors[0], m_vectors[1], m_vectors[2]);
}

}  // namespace VYXBexel_API
