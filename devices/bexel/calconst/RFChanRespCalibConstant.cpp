/*
 * Holds two float matrices of RF frequency by IF offset, with the two lists that label their axes,
 * and moves them between factory calibration, callers and a binary payload. GetCalFrequencies
 * supplies the points to measure; InitCalibData then fixes the lists and shapes, and SetCalibData
 * fills the selected matrix one row at a time. Serialize refuses to write until lists and matrices
 * agree in shape, and ParsePayload reads the same layout back. A started pass disables the table,
 * and here only an accepted payload enables it.
 */
#include "devices/bexel/calconst/RFChanRespCalibConstant.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "devices/bexel/calconst/EngineeringDump.h"
#include "devices/common/PayloadBytes.h"
#include "devices/bexel/calconst/PayloadContainers.h"
#include "devices/bexel/calconst/CalibStatus.h"
#include "devices/common/HardwareRecords.h"
#include "devices/common/cHW.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"
#include "sigcore/infra/DSPLException.h"
#include "devices/common/FrequencyUnits.h"

namespace VYXBexel_API {

using VYX_API::kMHz;

using namespace VYX_API::PayloadBytes;
using namespace PayloadContainers;

namespace {

constexpr double kEdgeStep = 10 * kMHz;        // edge points and narrow bands
constexpr double kNarrowBandWidth = 120 * kMHz;
constexpr double kLowMiddleStep = 15 * kMHz;
constexpr double kHighMiddleStep = 30 * kMHz;
constexpr double kHighBandStart = 7.5e9;

// The engineering dump of one response: a line of the IF offsets, then one
// line per RF frequency with its row.  Raises 13001 when the file cannot be
// created, 10002 when the shape does not match the lists.
void DumpResponse(const char* path, const DSPL::MatReal32& response, const DSPL::VecReal64& ifOffsets,
                  const DSPL::VecReal64& rfFreqs) {
    if (response.GetCols() != ifOffsets.GetSize() || response.GetRows() != rfFreqs.GetSize())
        DSPL_THROW(DSPL::DSPL_ERR_INVALID_PARAMETER);
    std::FILE* file = EngineeringDump::Open(path);
    // The leading comma leaves the corner cell empty, so each IF offset stands above its column
    // and the RF frequencies keep the first column to themselves.
    std::fprintf(file, ",");
    for (int c = 0; c < ifOffsets.GetSize(); ++c) std::fprintf(file, "%g, ", ifOffsets[c]);
    std::fprintf(file, "\n");
    for (int r = 0; r < rfFreqs.GetSize(); ++r) {
        std::fprintf(file, "%g, ", rfFreqs[r]);
        for (int c = 0; c < response.GetCols(); ++c) std::fprintf(file, "%g, ", static_cast<double>(response[r][c]));
        std::fprintf(file, "\n");
    }
    EngineeringDump::Close(file, path);
}

// One band's calibration points from lo to hi (Hz); with out null only counts them.
int BandPoints(double lo, double hi, double* out) {
    // The extra 1 Hz keeps an exact multiple of the step from being rounded down. With hi 40 MHz
    // above lo, w / kEdgeStep is just over 4, giving lo, +10, +20 and +30 MHz, and then hi.
    const double w = hi - lo + 1.0;
    int n = 0;
    auto put = [&](double f) {
        if (out) out[n] = f;
        ++n;
    };
    // Because of the extra hertz, a distance of exactly 120 MHz between lo and hi already takes
    // the wide branch.
    if (w <= kNarrowBandWidth) {
        const double steps = std::floor(w / kEdgeStep);
        if (steps < 0) return 0;  // a band cut off below its first point
        for (int i = 0; i < static_cast<int>(steps); ++i) put(lo + i * kEdgeStep);
        put(hi);
        return n;
    }
    for (int i = 0; i < 4; ++i) put(lo + i * kEdgeStep);
    const double s = lo < kHighBandStart ? kLowMiddleStep : kHighMiddleStep;
    // The middle section runs from a to h2, each one middle step inside the 30 MHz edge zones.
    const double a = lo + 3 * kEdgeStep + s;
    const double h2 = hi - 3 * kEdgeStep - s;
    // One point per started step, plus h2 itself; max keeps at least h2. For lo = 0, hi = 200 MHz
    // and s = 15 MHz, a is 45 and h2 is 155, so c = ceil(110 / 15) + 1 = 9: eight points from 45
    // to 150 MHz, then 155. With four points at each edge the band has 17.
    const int c = std::max(1, static_cast<int>(std::ceil((h2 - a) / s)) + 1);
    for (int i = 0; i < c - 1; ++i) put(a + i * s);
    // h2 is put separately because the span is rarely a whole number of steps; the last middle
    // step is the one that shrinks, to 5 MHz in the example above.
    put(h2);
    for (int i = 3; i >= 1; --i) put(hi - i * kEdgeStep);
    put(hi);
    return n;
}

}  // namespace

// The matrices start as 1 x 1 placeholders against five default offsets. That mismatch is what
// makes Serialize refuse a table that was neither calibrated nor loaded.
RFChanRespCalibConstant::RFChanRespCalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw)
    : CalibTable(manager, hw, kVersion, "RF channel response calibration constants", kFlashFileName, kDebugPath),
      m_ifOffsets(kDefaultOffsetCount),
      m_paOff(1, 1),
      m_paOn(1, 1) {
    for (int i = 0; i < kDefaultOffsetCount; ++i) m_ifOffsets[i] = kDefaultOffsets[i];
    m_paOff.SetZero();
    m_paOn.SetZero();
}

RFChanRespCalibConstant::~RFChanRespCalibConstant() = default;

ReturnStatus RFChanRespCalibConstant::InitCalibData(bool preamp, std::int32_t m, const double* ifOffsets,
                                                    std::int32_t k, const double* rfFreqs) {
    if (m < 1 || k < 1 || !ifOffsets || !rfFreqs) return VYX_API::errorParameter;
    // A shape no memory holds is refused.
    const ReturnStatus taken = TakeContainers(
        [&] {
            // The lists are built in locals first, so a failure while allocating them leaves the
            // members as they were.
            DSPL::VecReal64 offsets(m), freqs(k);
            std::memcpy(offsets.GetPtr(), ifOffsets, sizeof(double) * static_cast<std::size_t>(m));
            std::memcpy(freqs.GetPtr(), rfFreqs, sizeof(double) * static_cast<std::size_t>(k));
            // Only the counts are compared, not the list values. After a pass with the same m and
            // k but other frequencies, a row holds its earlier values until SetCalibData
            // overwrites it, so a pass has to write every row.
            const bool sameShape = m_paOff.GetRows() == k && m_paOff.GetCols() == m && m_paOn.GetRows() == k &&
                                   m_paOn.GetCols() == m;
            if (!sameShape) {
                DSPL::MatReal32 off(k, m), on(k, m);
                off.SetZero();
                on.SetZero();
                m_paOff = off;
                m_paOn = on;
            }
            m_ifOffsets = offsets;
            m_rfFreqs = freqs;
        },
        VYX_API::errorParameter);
    if (taken != VYX_API::noError) return taken;
    // Reached only once the lists are taken; a refused call leaves both the enable flag and the
    // selected matrix alone.
    SetEnable(false);
    m_preamp = preamp;
    return VYX_API::noError;
}

ReturnStatus RFChanRespCalibConstant::SetCalibData(std::int32_t rfIndex, std::int32_t count, const float* values) {
    DSPL::MatReal32& target = m_preamp ? m_paOn : m_paOff;
    const std::int32_t k = m_rfFreqs.GetSize(), m = m_ifOffsets.GetSize();
    // The index is checked against the list as well as the matrix. Before the first InitCalibData
    // or load the frequency list is empty, so any index is refused although the placeholder matrix
    // has a row. A count below m is accepted and leaves the rest of the row unchanged.
    if (rfIndex < 0 || rfIndex >= k || rfIndex >= target.GetRows() || count < 1 || count > m ||
        count > target.GetCols() || !values)
        return VYX_API::errorParameter;
    BuildHeader();
    std::memcpy(target[rfIndex], values, sizeof(float) * static_cast<std::size_t>(count));
    return VYX_API::noError;
}

// The enable flag is not consulted: during a calibration pass this hands out partly filled
// matrices, so callers that need accepted data must check the flag themselves.
ReturnStatus RFChanRespCalibConstant::GetResponseTables(DSPL::VecReal64& ifOffsets, DSPL::VecReal64& rfFreqs,
                                                        DSPL::MatReal32& paOff, DSPL::MatReal32& paOn) {
    ifOffsets = m_ifOffsets;
    rfFreqs = m_rfFreqs;
    paOff = m_paOff;
    paOn = m_paOn;
    return VYX_API::noError;
}

void RFChanRespCalibConstant::GetCalFrequencies(DSPL::VecReal64& freqs) {
    std::int32_t count = 0;
    VYX_API::BandRecord* bands = nullptr;
    m_hw.GetBandTable(&count, &bands);
    const VYX_API::HardwareInfo* info = m_hw.GetHardwareInfo();
    if (!bands || count < 1 || !info) {
        freqs.Resize(0);
        return;
    }
    const double maxFreq = info->MaxCenterFreq;
    // Band 0 counts as reached without a test; a later band counts when the maximum frequency is
    // at least 1 Hz above its start. The scan stops at the first band out of reach, so it relies
    // on ascending start frequencies. p ends one past the last usable band.
    int p = 1;
    while (p < count && maxFreq >= bands[p].StartFreq + 1.0) ++p;
    // Only the last usable band is cut at the maximum frequency. If it starts at 7.5 GHz and the
    // maximum is 7.5005 GHz, lo is 7.501 GHz, above hi, and BandPoints gives no points for it.
    auto range = [&](int b, double& lo, double& hi) {
        lo = b == 0 ? 0.0 : bands[b].StartFreq + kMHz;
        hi = bands[b].StopFreq;
        if (b == p - 1 && hi > maxFreq) hi = maxFreq;
    };
    int total = 0;
    for (int b = 1; b < p; ++b) {
        double lo, hi;
        range(b, lo, hi);
        total += BandPoints(lo, hi, nullptr);
    }
    freqs.Resize(total);
    freqs.SetZero();
    int at = 0;
    for (int b = 1; b < p; ++b) {
        double lo, hi;
        range(b, lo, hi);
        at += BandPoints(lo, hi, freqs.GetPtr(at));
    }
}

ReturnStatus RFChanRespCalibConstant::Serialize(std::uint8_t** payload, std::int32_t* size) {
    if (!payload || !size) return VYX_API::errorParameter;
    *payload = nullptr;
    *size = 0;
    const std::int64_t m = m_ifOffsets.GetSize(), k = m_rfFreqs.GetSize();
    // The matrices are k x m once a calibration or a load set the lists; a
    // table that has neither has nothing to write.
    if (m_paOff.GetRows() != k || m_paOff.GetCols() != m || m_paOn.GetRows() != k || m_paOn.GetCols() != m)
        return kConfigFileSize;
    // Computed in 64 bits so that large counts cannot wrap before the size limit is tested. For m
    // = 5 and k = 100 the blocks start at 28, 68, 868 and 2868, and the total is 4868 bytes.
    const std::int64_t ifAt = kHeaderSize, rfAt = ifAt + 8 * m, offAt = rfAt + 8 * k, onAt = offAt + 4 * m * k;
    const std::int64_t total = onAt + 4 * m * k;
    if (total > kMaxFileBytes) return kConfigFileSize;
    // The array passes to the caller through payload, to be released with delete[].
    std::uint8_t* buffer = new std::uint8_t[static_cast<std::size_t>(total)];
    PutI32(buffer + 0, m_expectedVersion);
    PutI32(buffer + 4, static_cast<std::int32_t>(m));
    PutI32(buffer + 8, static_cast<std::int32_t>(k));
    PutI32(buffer + 12, static_cast<std::int32_t>(ifAt));
    PutI32(buffer + 16, static_cast<std::int32_t>(rfAt));
    PutI32(buffer + 20, static_cast<std::int32_t>(offAt));
    PutI32(buffer + 24, static_cast<std::int32_t>(onAt));
    for (int i = 0; i < m; ++i) PutF64(buffer + ifAt + 8 * i, m_ifOffsets[i]);
    for (int i = 0; i < k; ++i) PutF64(buffer + rfAt + 8 * i, m_rfFreqs[i]);
    // The inner call runs first and its result is the destination of the second matrix, so the two
    // blocks are adjacent. That position has to agree with onAt in the header.
    WriteMatrix32(m_paOn, WriteMatrix32(m_paOff, buffer + offAt));
    *payload = buffer;
    *size = static_cast<std::int32_t>(total);
    return VYX_API::noError;
}

ReturnStatus RFChanRespCalibConstant::ParsePayload(const std::uint8_t* payload, std::int32_t size) {
    // Disabling first means that each refusal below leaves the table disabled, while the lists and
    // matrices of an earlier load stay in place.
    SetEnable(false);
    if (!payload || size < 4) return kMismatchedSize;
    m_versionRead = GetI32(payload);
    // The version is judged before the full header length, so a short payload of an unknown
    // version is reported as a format error and not as a size error. The rejected number remains
    // in m_versionRead.
    if (m_versionRead != kVersion) return kInvalidFormat;
    if (size < kHeaderSize) return kMismatchedSize;
    const std::int32_t m = GetI32(payload + 4), k = GetI32(payload + 8);
    const std::int32_t ifAt = GetI32(payload + 12), rfAt = GetI32(payload + 16);
    const std::int32_t offAt = GetI32(payload + 20), onAt = GetI32(payload + 24);
    // An empty list would leave the channel correction a response without
    // points.
    if (m < 1 || k < 1) return kMismatchedSize;
    if (!BlockInside(ifAt, 1, m, sizeof(double), size) || !BlockInside(rfAt, 1, k, sizeof(double), size) ||
        !BlockInside(offAt, k, m, sizeof(float), size) || !BlockInside(onAt, k, m, sizeof(float), size))
        return kMismatchedSize;
    const bool dump = VYX_API::GLOGGER().isSetCurrentOptionMask(VYX_API::OPT_DUMP_CAL_DATA);
    const ReturnStatus taken = TakeContainers(
        [&] {
            DSPL::VecReal64 offsets(m), freqs(k);
            for (std::int32_t i = 0; i < m; ++i) offsets[i] = GetF64(payload + ifAt + 8 * static_cast<std::int64_t>(i));
            for (std::int32_t i = 0; i < k; ++i) freqs[i] = GetF64(payload + rfAt + 8 * static_cast<std::int64_t>(i));
            // Everything is read, and dumped if asked, into locals before a member is assigned, so
            // a failing dump cannot leave new lists beside old matrices.
            DSPL::MatReal32 off, on;
            ReadMatrix32(off, payload + offAt, k, m);
            if (dump) DumpResponse(kDumpPAOff, off, offsets, freqs);
            ReadMatrix32(on, payload + onAt, k, m);
            if (dump) DumpResponse(kDumpPAOn, on, offsets, freqs);
            m_ifOffsets = offsets;
            m_rfFreqs = freqs;
            m_paOff = off;
            m_paOn = on;
        },
        kInvalidFormat);
    if (taken != VYX_API::noError) return taken;
    SetEnable(true);
    return VYX_API::noError;
}

}  // namespace VYXBexel_API
