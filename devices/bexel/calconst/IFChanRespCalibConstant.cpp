/*
 * Holds the measured IF response of each record as one matrix row, together with the settings and
 * tuning it was taken at. A calibration run calls InitCalibData to shape the table and choose
 * settings for the board, then SetCalibData once per record, which also tunes the hardware;
 * Serialize turns the result into bytes. ParsePayload is the way back and the step that enables
 * the table. GetIFChRespCalDiffMaxToCenter works only from an enabled table and keeps its answers.
 * Records and matrix rows share one index, so their counts must agree.
 */
#include "devices/bexel/calconst/IFChanRespCalibConstant.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "devices/common/PayloadBytes.h"
#include "devices/bexel/calconst/PayloadContainers.h"
#include "devices/common/HardwareRecords.h"
#include "devices/common/cHW.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"
#include "sigcore/infra/DSPLException.h"

namespace VYXBexel_API {

using VYX_API::GLOGGER;
using namespace VYX_API::PayloadBytes;

namespace {

// Measurement settings (RF attenuation, IF VGA gain, IF attenuation, dB) of
// records 0 and 1 by board.
struct MeasurementSettings {
    // The board tables below fill these by position, so {13, 20, 11} means 13 dB RF attenuation,
    // 20 dB VGA gain and 11 dB IF attenuation.
    double rfAtten, ifVga, ifAtten;
};
constexpr MeasurementSettings kOldBoard[2] = {{10, 12, 13}, {10, 12, 29}};     // PCB revision below 10
constexpr MeasurementSettings kMFCBoard[2] = {{13, 20, 11}, {10, 20, 21}};     // revision 10 on, MFC module
constexpr MeasurementSettings kPlainBoard[2] = {{17, 20, 11}, {15, 20, 21}};   // revision 10 on, no module

// Fields go to fixed offsets instead of being copied as a struct, so the file does not depend on
// compiler padding. GetRecord reads the same offsets, and the two must change together.
void PutRecord(std::uint8_t* p, const IFChanRespCalibConstant::PointRecord& r) {
    // Bytes 12 to 15 and those after byte 80 belong to no field; clearing them first keeps
    // leftover heap contents out of the file.
    std::memset(p, 0, IFChanRespCalibConstant::kRecordSize);
    PutF64(p + 0, r.Span);
    PutI32(p + 8, r.SampleCount);
    PutF64(p + 16, r.RFAttenuation);
    PutF64(p + 24, r.IFVGAGain);
    PutF64(p + 32, r.IFAttenuation);
    PutF64(p + 40, r.ReferenceValue);
    PutF64(p + 48, r.CenterFreq);
    PutF64(p + 56, r.FirstBinFreq);
    PutF64(p + 64, r.BinStep);
    PutF64(p + 72, r.TuningOffset);
    p[80] = r.LO1HighSide ? 1 : 0;
}

IFChanRespCalibConstant::PointRecord GetRecord(const std::uint8_t* p) {
    IFChanRespCalibConstant::PointRecord r{};
    r.Span = GetF64(p + 0);
    r.SampleCount = GetI32(p + 8);
    r.RFAttenuation = GetF64(p + 16);
    r.IFVGAGain = GetF64(p + 24);
    r.IFAttenuation = GetF64(p + 32);
    r.ReferenceValue = GetF64(p + 40);
    r.CenterFreq = GetF64(p + 48);
    r.FirstBinFreq = GetF64(p + 56);
    r.BinStep = GetF64(p + 64);
    r.TuningOffset = GetF64(p + 72);
    // Any nonzero byte reads as true, although PutRecord writes only 0 or 1.
    r.LO1HighSide = p[80] != 0;
    return r;
}

}  // namespace

IFChanRespCalibConstant::IFChanRespCalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw)
    : CalibTable(manager, hw, kVersion, "IF channel response calibration constants", kFlashFileName, kDebugPath),
      m_responses(1, 1) {
    m_responses.SetZero();
}

IFChanRespCalibConstant::~IFChanRespCalibConstant() = default;

// Builds the new records aside and moves them in last, so a refused shape leaves the old records
// and the enable state alone. On success the table is left disabled.
ReturnStatus IFChanRespCalibConstant::InitCalibData(std::int32_t count, std::int32_t bins) {
    // Records 0 and 1 always receive their settings.
    if (count < 2 || bins < 1) return VYX_API::errorParameter;
    const VYX_API::HardwareInfo* info = m_hw.GetHardwareInfo();
    const int pcbRevision = info ? info->PcbRevision : 0;
    // Missing hardware information counts as revision 0 and so selects the old board. The MFC
    // module matters only from revision 10 on: revision 12 with the module gives record 0 an RF
    // attenuation of 13 dB, without it 17 dB.
    const MeasurementSettings* settings = pcbRevision < 10 ? kOldBoard : m_hw.GetMFCInstalled() ? kMFCBoard : kPlainBoard;
    std::vector<PointRecord> records;
    DSPL::MatReal32 responses;
    try {
        records.assign(static_cast<std::size_t>(count), PointRecord{});
        responses.Resize(count, bins);
        responses.SetZero();
        m_responses = responses;
    } catch (const DSPL::DSPLException&) {
        return VYX_API::errorParameter;  // a shape no memory holds
    } catch (const std::bad_alloc&) {
        return VYX_API::errorParameter;
    }
    SetEnable(false);
    RecordStartTemp();
    float norm = 0.0f;
    // A missing normalisation value does not stop the run; the reference is then stored as 0.
    if (GetNormAt(kNormFrequency, &norm) != VYX_API::noError) norm = 0.0f;
    for (PointRecord& r : records) {
        r.Span = kSettingsSpan;
        r.SampleCount = kSettingsSamples;
        r.ReferenceValue = norm;
    }
    // Records from index 2 on keep zero attenuation and gain; the count check above guarantees
    // that these two exist.
    for (int i = 0; i < 2; ++i) {
        records[i].RFAttenuation = settings[i].rfAtten;
        records[i].IFVGAGain = settings[i].ifVga;
        records[i].IFAttenuation = settings[i].ifAtten;
    }
    m_records = std::move(records);
    return VYX_API::noError;
}

ReturnStatus IFChanRespCalibConstant::SetCalibData(std::int32_t index, double centre_Hz, double firstBin_Hz,
                                                   double step_Hz, std::int32_t bins, const float* response) {
    // The negated comparisons also refuse NaN, which a plain "less than 0" test would let through.
    // The bin count must equal the column count, because the copy below fills exactly one matrix
    // row.
    if (index < 0 || index >= m_responses.GetRows() || index >= GetRecordCount() || !(centre_Hz >= 0.0) ||
        !(firstBin_Hz >= 0.0) || !(step_Hz >= 0.0) || bins <= 0 || bins != m_responses.GetCols() || !response)
        return VYX_API::errorParameter;
    BuildHeader();
    // Tuning comes before any write to the record, so a failed tune leaves the record and its
    // response as they were. It must also precede GetHWSettings, whose offset and LO1 side are
    // stored as belonging to this centre.
    const ReturnStatus tuned = m_hw.SetCenterFreq(centre_Hz, true, -1.0);
    if (tuned != VYX_API::noError) return tuned;
    const VYX_API::FreqSettings* tuning = m_hw.GetHWSettings();
    if (!tuning) return VYX_API::errorFailed;
    PointRecord& r = m_records[static_cast<std::size_t>(index)];
    r.CenterFreq = centre_Hz;
    r.FirstBinFreq = firstBin_Hz;
    r.BinStep = step_Hz;
    r.TuningOffset = tuning->TuningOffset;
    r.LO1HighSide = tuning->LO1HighSide;
    std::memcpy(m_responses[index], response, sizeof(float) * static_cast<std::size_t>(bins));
    return VYX_API::noError;
}

// Copies one record and its response row. The response is a new[] array that the caller must
// release with delete[]; on an error return no output is written.
ReturnStatus IFChanRespCalibConstant::GetCalibData(std::int32_t index, double* centre_Hz, double* firstBin_Hz,
                                                   double* step_Hz, std::int32_t* bins, float** response,
                                                   double* tuningOffset_Hz, bool* lo1HighSide) {
    if (index < 0 || index >= m_responses.GetRows() || !centre_Hz || !firstBin_Hz || !step_Hz || !bins || !response ||
        !tuningOffset_Hz || !lo1HighSide)
        return VYX_API::errorParameter;
    // A row that exists in the matrix but has no record is reported as a failure, not as a bad
    // parameter.
    if (index >= GetRecordCount()) return VYX_API::errorFailed;
    const PointRecord& r = m_records[static_cast<std::size_t>(index)];
    const int k = m_responses.GetCols();
    float* out = new float[static_cast<std::size_t>(k)];
    if (k > 0) std::memcpy(out, m_responses[index], sizeof(float) * static_cast<std::size_t>(k));
    *centre_Hz = r.CenterFreq;
    *firstBin_Hz = r.FirstBinFreq;
    *step_Hz = r.BinStep;
    *tuningOffset_Hz = r.TuningOffset;
    *lo1HighSide = r.LO1HighSide;
    *bins = k;
    *response = out;
    return VYX_API::noError;
}

// Answers how far the response peak stands above the bin nearest the tuned centre, for record 0 or
// 1. The first call on an enabled table computes the differences for the loaded records, and later
// calls return the stored values.
ReturnStatus IFChanRespCalibConstant::GetIFChRespCalDiffMaxToCenter(std::int32_t index, double* diff_dB) {
    if (index < 0 || index > 1 || !diff_dB) return VYX_API::errorParameter;
    VYX_API::GlobalLogger& log = GLOGGER();
    // Computed once, and only over an enabled table: before any load the
    // defaults are answered and the computation waits for the data.
    if (!m_diffComputed && GetEnable()) {
        for (std::int32_t i = 0; i < m_responseCount; ++i) {
            double centre = 0.0, first = 0.0, step = 0.0, offset = 0.0;
            std::int32_t k = 0;
            float* raw = nullptr;
            bool highSide = false;
            const ReturnStatus rc = GetCalibData(i, &centre, &first, &step, &k, &raw, &offset, &highSide);
            if (rc != VYX_API::noError) {
                if (log.isSetCurrentLogMask(VYX_API::LOG_ERROR))
                    log.logMessage(VYX_API::LOG_ERROR,
                                   "IFChanRespCalibConstant::GetIFChRespCalDiffMaxToCenter GetCalibData(%d) failed code %d",
                                   i, rc);
                // Leaving before the computed flag is set means that the next call tries again.
                return rc;
            }
            // Takes over the array from GetCalibData, so it is released on each pass, including
            // the early continue.
            const std::unique_ptr<float[]> response(raw);
            if (k < 1) continue;  // no bins: the default stays
            // The bin axis is compared with the centre shifted by the tuning offset, not with the
            // requested centre alone.
            const double c = centre + offset;
            int p = 0, q = 0;
            double nearest = std::fabs(first - c);
            // Finds the peak bin p and the nearest bin q in one pass, both starting at bin 0. With
            // bins from 100 MHz in 1 MHz steps, c = 102 MHz and responses 0, 1, 2, 4, 3 dB, p is 3
            // and q is 2, giving 2 dB at an offset of 1 MHz. Strict comparisons let the lower bin
            // win a tie.
            for (int j = 1; j < k; ++j) {
                if (response[j] > response[p]) p = j;
                const double d = std::fabs(first + j * step - c);
                if (d < nearest) {
                    nearest = d;
                    q = j;
                }
            }
            const double difference = static_cast<double>(response[p]) - static_cast<double>(response[q]);
            if (log.isSetCurrentLogMask(VYX_API::LOG_APPLY_CAL))
                log.logMessage(VYX_API::LOG_APPLY_CAL,
                               "IFChanRespCalibConstant::GetIFChRespCalDiffMaxToCenter(%d) computed -->> Freq Offset: "
                               "%1.2f MHz, %1.2f dB",
                               i, (p - q) * step / 1e6, difference);
            // Further records are computed and logged, but only the first two have a place to be
            // kept.
            if (i < 2) m_diff[i] = difference;
        }
        m_diffComputed = true;
    }
    *diff_dB = m_diff[index];
    return VYX_API::noError;
}

ReturnStatus IFChanRespCalibConstant::GetPointSettings(PointRecord* out, std::int32_t index) const {
    if (!out || index < 0 || index >= GetRecordCount()) return VYX_API::errorParameter;
    *out = m_records[static_cast<std::size_t>(index)];
    return VYX_API::noError;
}

// Lays out the header, then the records, then the responses, and stores both block positions in
// the header for ParsePayload. The buffer comes from new[] and passes to the caller; on an error
// return after the null check the pointer is null and the size 0.
ReturnStatus IFChanRespCalibConstant::Serialize(std::uint8_t** payload, std::int32_t* size) {
    if (!payload || !size) return VYX_API::errorParameter;
    *payload = nullptr;
    *size = 0;
    const std::int32_t n = m_responses.GetRows(), k = m_responses.GetCols();
    if (n != GetRecordCount()) return kConfigFileSize;
    const std::int64_t recordsAt = kHeaderSize, responsesAt = recordsAt + std::int64_t{kRecordSize} * n;
    // The total is formed in 64 bits so that the limit is tested before it is narrowed to the
    // 32-bit size. Two records of 100 bins need 800 bytes of responses.
    const std::int64_t total = responsesAt + 4 * std::int64_t{n} * k;
    if (total > kMaxFileBytes) return kConfigFileSize;
    std::uint8_t* buffer = new std::uint8_t[static_cast<std::size_t>(total)];
    PutI32(buffer + 0, m_expectedVersion);
    PutI32(buffer + 4, n);
    PutI32(buffer + 8, k);
    PutI32(buffer + 12, static_cast<std::int32_t>(recordsAt));
    PutI32(buffer + 16, static_cast<std::int32_t>(responsesAt));
    for (std::int32_t i = 0; i < n; ++i) PutRecord(buffer + recordsAt + std::int64_t{kRecordSize} * i, m_records[i]);
    PayloadContainers::WriteMatrix32(m_responses, buffer + responsesAt);
    *payload = buffer;
    *size = static_cast<std::int32_t>(total);
    return VYX_API::noError;
}

ReturnStatus IFChanRespCalibConstant::ParsePayload(const std::uint8_t* payload, std::int32_t size) {
    // Disabling first means that a payload refused at any later check leaves the table disabled,
    // even though the earlier data may still be in memory.
    SetEnable(false);
    if (!payload || size < 4) return kInvalidFormat;
    // Recorded before it is checked, so the version found remains known when the payload is
    // refused.
    m_versionRead = GetI32(payload);
    if (m_versionRead != kVersion || size < kHeaderSize) return kInvalidFormat;
    const std::int32_t n = GetI32(payload + 4), k = GetI32(payload + 8);
    const std::int32_t recordsAt = GetI32(payload + 12), responsesAt = GetI32(payload + 16);
    if (n < 0 || k < 0) return kInvalidFormat;
    // The blocks first: once they fit, no product below can overflow.
    if (!BlockInside(recordsAt, n, kRecordSize, 1, size) || !BlockInside(responsesAt, n, k, sizeof(float), size))
        return kInvalidFormat;
    // Each block can fit on its own while both cover the same bytes, so the payload must also be
    // long enough for the header and the two blocks together.
    if (kHeaderSize + std::int64_t{kRecordSize} * n + 4 * std::int64_t{n} * k > size) return kInvalidFormat;
    const ReturnStatus taken = PayloadContainers::TakeContainers(
        [&] {
            // Both containers are filled as locals before a member changes, so an exception while
            // reading leaves the previous records and responses in place.
            std::vector<PointRecord> records(static_cast<std::size_t>(n));
            for (std::int32_t i = 0; i < n; ++i)
                records[i] = GetRecord(payload + recordsAt + std::int64_t{kRecordSize} * i);
            DSPL::MatReal32 responses;
            PayloadContainers::ReadMatrix32(responses, payload + responsesAt, n, k);
            m_records = std::move(records);
            m_responses = responses;
            // This count bounds the loop in GetIFChRespCalDiffMaxToCenter, so it has to match the
            // rows just taken over.
            m_responseCount = n;
        },
        kInvalidFormat);
    if (taken != VYX_API::noError) return taken;
    SetEnable(true);
    return VYX_API::noError;
}

}  // namespace VYXBexel_API
