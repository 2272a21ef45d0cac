/*
 * Answers the gain of a path with an RF step attenuator from measured rows, one column per
 * frequency, for preamplifier off (index 0) and on (1). An alignment calls InitCalibData, then
 * SetCalibData row by row, then Serialize; a load goes through ParsePayload. Serialize and
 * ParsePayload have RebuildDerived turn the raw gains into differences from the first row, which
 * is what Gain_dB reads. m_bitSumForm picks between two look-ups: adding up the sections named by
 * the bits of the setting, or interpolating between steps.
 */
#include "devices/bexel/calconst/RFPathRF1dBAttenCalibConstant.h"

#include <cmath>

#include "api/hardware/RFControlBase.h"
#include "devices/bexel/calconst/FreqBracket.h"
#include "devices/common/PayloadBytes.h"
#include "devices/bexel/calconst/TableBlocks.h"
#include "devices/common/cHW.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"

namespace VYXBexel_API {

using VYX_API::GLOGGER;
using namespace VYX_API::PayloadBytes;
using namespace TableBlocks;

namespace {

// Row r of a new calibration is measured at entry r; StepGain finds its segment by their order, so
// the values must rise.
constexpr float kNominalRF1dBSteps[RFPathRF1dBAttenCalibConstant::kSteps] = {0.0f, 7.0f, 8.0f, 31.0f};

const char* const kDataLine[2] = {"qz__rf_Atten1dBPAOFF data %1.0f MHz, atten=%1.0f, col=%d, row=%d, value=%1.3f",
                                  "qz_rf_Atten1dBPAON data %1.0f MHz, atten=%1.0f, col=%d, row=%d, value=%1.3f"};
const char* const kUnexpectedLine[2] = {
    "Unexpected _ccPathGainPAOFF data at %1.0f MHz, atten=%1.0f, col=%d, row=%d, value=%1.3f",
    "Unexpected _ccPathGainPAON data at %1.0f MHz, atten=%1.0f, col=%d, row=%d, value=%1.3f"};
const char* const kRawDump[2] = {"c:\\temp\\_pelterra\\qz__rf_Atten1dBPAOFF.csv",
                                 "c:\\temp\\_pelterra\\qz_rf_Atten1dBPAON.csv"};
const char* const kTempDump[2] = {"c:\\temp\\_pelterra\\qz__ccTempDataPAOFF.csv",
                                  "c:\\temp\\_pelterra\\qz__ccTempDataPAON.csv"};
const char* const kDerivedDump[2] = {"c:\\temp\\_pelterra\\qz__ccGainPAOFF.csv",
                                     "c:\\temp\\_pelterra\\qz__ccGainPAON.csv"};

}  // namespace

RFPathRF1dBAttenCalibConstant::RFPathRF1dBAttenCalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw)
    : CalibTable(manager, hw, kVersion, "RF signal path RF 1dB attenuator calibration constants", kFlashFileName,
                 kDebugPath),
      m_steps(kSteps),
      m_freqs(1),
      m_settings{RFAttenCalSetup::kSpan, RFAttenCalSetup::kSampleCount, RFAttenCalSetup::kIFVGAGain,
                 RFAttenCalSetup::kIFAttenuation, 0, {}, {}} {
    m_freqs[0] = 0.0;
    for (int i = 0; i < kSteps; ++i) {
        m_steps[i] = kNominalRF1dBSteps[i];
        m_settings.NominalRFAttenuation[i] = kNominalRF1dBSteps[i];
    }
    for (int p = 0; p < 2; ++p) {
        for (DSPL::MatReal32* t : {&m_raw[p], &m_derived[p]}) {
            t->Resize(kSteps, 1);
            t->SetZero();
        }
        m_temps[p].Resize(kSteps, 1);
        m_temps[p].SetZero();
    }
}

RFPathRF1dBAttenCalibConstant::~RFPathRF1dBAttenCalibConstant() = default;

// The look-ups, GetCalibData and Serialize index the matrices by these sizes. Two steps are the
// minimum because StepGain works on a segment of two.
bool RFPathRF1dBAttenCalibConstant::Complete() const {
    const int n = m_steps.GetSize(), m = m_freqs.GetSize();
    if (n < 2 || m < 1) return false;
    for (int p = 0; p < 2; ++p)
        if (m_raw[p].GetRows() != n || m_raw[p].GetCols() != m || m_temps[p].GetRows() != n ||
            m_temps[p].GetCols() != m)
            return false;
    return true;
}

// Row 0 stays absolute, the others become the change against it: raw -2.0 at 0 dB and -9.1 at 7 dB
// give -2.0 and -7.1. The raw gains are not touched, so a repeated call gives the same result.
void RFPathRF1dBAttenCalibConstant::RebuildDerived() {
    for (int p = 0; p < 2; ++p) {
        const DSPL::MatReal32& raw = m_raw[p];
        DSPL::MatReal32& d = m_derived[p];
        d.Resize(raw.GetRows(), raw.GetCols());
        for (int c = 0; c < raw.GetCols(); ++c) {
            d[0][c] = raw[0][c];
            for (int r = 1; r < raw.GetRows(); ++r) d[r][c] = raw[r][c] - raw[0][c];
        }
    }
    // This enables the table, so a caller that may still reject the data has to disable it
    // afterwards, as ParsePayload does.
    SetEnable(true);
}

// Row 0 plus one row for each section that is in, computed at both ends of the frequency bracket
// and then interpolated. A setting of 19.4 becomes 19 = 1 + 2 + 16, so rows 1, 2 and 5 are added
// to row 0.
double RFPathRF1dBAttenCalibConstant::BitSumGain(const DSPL::MatReal32& d, double a, double freq_Hz) const {
    // The setting to the nearest whole dB (halves away from zero); its bits
    // 0-4 name the sections that are in.
    const double whole = std::round(a);
    // fmod comes before the cast, so a huge setting cannot overflow the int; 35 wraps to 3, and a
    // setting that is not finite counts as 0.
    const int k = std::isfinite(whole) ? static_cast<int>(std::fmod(whole, 32.0)) : 0;
    auto value = [&](int c) {
        double v = d[0][c];
        for (int r = 1; r < kBitSumRows; ++r)
            if (k & (1 << (r - 1))) v += d[r][c];
        return v;
    };
    const FreqBracket b = BracketOf(m_freqs, freq_Hz);
    if (b.lo == b.hi) return value(b.lo);
    return InterpolateLinear(m_freqs[b.lo], m_freqs[b.hi], value(b.lo), value(b.hi), freq_Hz);
}

// Interpolates along frequency at two neighbouring steps, then between the steps. With steps 0, 7,
// 8, 31 a setting of 3.5 lies halfway between rows 0 and 1, while 10 lies 2/23 of the way from row
// 2 to row 3.
double RFPathRF1dBAttenCalibConstant::StepGain(const DSPL::MatReal32& d, double a, double freq_Hz) const {
    const int n = m_steps.GetSize();
    // The last segment is the default, so a setting above the highest step uses it; n is at least
    // 2 here, since Gain_dB has checked Complete().
    int s0 = n - 2, s1 = n - 1;
    if (a < m_steps[0]) {
        s0 = 0;
        s1 = 1;
    } else {
        for (int r = 1; r < n; ++r)
            if (m_steps[r - 1] <= a && a <= m_steps[r]) {
                s0 = r - 1;
                s1 = r;
                break;
            }
    }
    // With the module the table answers the change from the unattenuated
    // path, without it the absolute gain.
    VYX_API::RFControlBase* rf = m_hw.GetRFControl();
    const bool mfc = rf && rf->IsMFCPresent();
    auto value = [&](int r, int c) -> double {
        // For derived rows of -2.0 and -7.1 the module case gives 0 and -7.1, the other -2.0 and
        // -9.1.
        if (r == 0) return mfc ? 0.0 : d[0][c];
        return mfc ? static_cast<double>(d[r][c]) : static_cast<double>(d[0][c]) + d[r][c];
    };
    const FreqBracket b = BracketOf(m_freqs, freq_Hz);
    auto alongFrequency = [&](int r) {
        return LineAt(m_freqs[b.lo], m_freqs[b.hi], value(r, b.lo), value(r, b.hi), freq_Hz);
    };
    return LineAt(m_steps[s0], m_steps[s1], alongFrequency(s0), alongFrequency(s1), a);
}

double RFPathRF1dBAttenCalibConstant::Gain_dB(bool preamp, double atten_dB, double freq_Hz) {
    const double a = std::fabs(atten_dB);
    // The fallback is the nominal loss, the same for both preamplifier modes.
    if (!IsValid() || !Complete()) return -a;
    const DSPL::MatReal32& d = m_derived[preamp ? 1 : 0];
    if (m_bitSumForm && d.GetRows() >= kBitSumRows) return BitSumGain(d, a, freq_Hz);
    return StepGain(d, a, freq_Hz);
}

ReturnStatus RFPathRF1dBAttenCalibConstant::InitCalibData(bool preamp, std::int32_t n, const double* freqs) {
    // Checked before anything changes, so a refused call leaves the table as it was.
    if (n < 2 || !freqs) return VYX_API::errorParameter;
    SetEnable(false);
    RecordStartTemp();
    m_preamp = preamp;
    // The new rows are attenuation steps, so the per-bit look-up of a payload read earlier must
    // not be applied to them.
    m_bitSumForm = false;
    try {
        m_freqs.Resize(n);
        for (int i = 0; i < n; ++i) m_freqs[i] = freqs[i];
        m_steps.Resize(kSteps);
        for (int i = 0; i < kSteps; ++i) m_steps[i] = kNominalRF1dBSteps[i];
        // The frequency list is shared, so the matrices of both modes get the new column count,
        // not just those of the mode being measured; otherwise Complete() would fail.
        for (int p = 0; p < 2; ++p) {
            m_raw[p].Resize(kSteps, n);
            m_derived[p].Resize(kSteps, n);
            m_temps[p].Resize(kSteps, n);
        }
    } catch (const DSPL::DSPLException&) {
        return kAllocationFailed;
    }
    float x = 0.0f;
    if (GetNormAt(RFAttenCalSetup::kNormFrequency, &x) != VYX_API::noError) x = 0.0f;
    // A normalisation value of 3 gives 3, 10, 11 and 34; without one the list is the bare steps.
    for (int i = 0; i < kSteps; ++i) m_settings.SettingValues[i] = x + kNominalRF1dBSteps[i];
    return VYX_API::noError;
}

ReturnStatus RFPathRF1dBAttenCalibConstant::GetSettingValue(std::int32_t index, float* value) {
    if (!IsIndexValid(index) || !value) return VYX_API::errorParameter;
    *value = static_cast<float>(m_settings.SettingValues[index]);
    if (m_preamp) *value -= RFAttenCalSetup::kPreampSettingOffset_dB;
    return VYX_API::noError;
}

ReturnStatus RFPathRF1dBAttenCalibConstant::SetCalibData(std::uint32_t index, std::int32_t count, const float* gains,
                                                         const double* temps) {
    if (index >= kSteps || count < 1 || count > m_freqs.GetSize() || !gains || !temps) return VYX_API::errorParameter;
    const int row = static_cast<int>(index), p = m_preamp ? 1 : 0;
    if (!RowFits(m_raw[p], m_temps[p], row, count)) return VYX_API::errorParameter;
    BuildHeader();
    // Stores raw gains and temperatures alone; the derived rows follow when Serialize rebuilds
    // them.
    StoreRow(m_raw[p], m_temps[p], row, count, gains, temps);
    return VYX_API::noError;
}

ReturnStatus RFPathRF1dBAttenCalibConstant::GetCalibDataForMode(std::uint32_t index, bool preamp, std::int32_t* count,
                                                                float** gains, double** freqs, double** temps) {
    // GetCalibData picks its matrices by m_preamp, so the mode is switched for this one call and
    // put back whatever status it returns.
    const bool saved = m_preamp;
    m_preamp = preamp;
    const ReturnStatus rc = GetCalibData(index, count, gains, freqs, temps);
    m_preamp = saved;
    return rc;
}

ReturnStatus RFPathRF1dBAttenCalibConstant::GetCalibData(std::uint32_t index, std::int32_t* count, float** gains,
                                                         double** freqs, double** temps) {
    if (index >= kSteps || !count || !gains || !freqs || !temps) return VYX_API::errorParameter;
    const int row = static_cast<int>(index), p = m_preamp ? 1 : 0;
    if (!Complete() || row >= m_raw[p].GetRows()) return VYX_API::errorParameter;
    FetchRow(m_raw[p], m_temps[p], m_freqs, row, count, gains, freqs, temps);
    return VYX_API::noError;
}

ReturnStatus RFPathRF1dBAttenCalibConstant::GetTableInfo(std::int32_t index, bool* mfc10dB, bool* atten20dB,
                                                         bool* preamp, bool* meAmp) {
    // *preamp is an input here, unlike the other three flags: the caller sets it before the call,
    // and meAmp follows from it.
    if (!IsIndexValid(index) || !mfc10dB || !atten20dB || !preamp || !meAmp) return VYX_API::errorParameter;
    *mfc10dB = false;
    *atten20dB = false;
    *meAmp = *preamp && !m_hw.IsRFPathDeselected();
    return VYX_API::noError;
}

RFPathRF1dBAttenCalibConstant::HWSettings* RFPathRF1dBAttenCalibConstant::GetHWSettings(HWSettings* out) {
    m_settings.Preamp = m_preamp ? 1 : 0;
    if (out) *out = m_settings;
    return out;
}

ReturnStatus RFPathRF1dBAttenCalibConstant::Serialize(std::uint8_t** payload, std::int32_t* size) {
    if (!payload || !size) return VYX_API::errorParameter;
    *payload = nullptr;
    *size = 0;
    if (!Complete()) return kConfigFileSize;
    RebuildDerived();
    const std::int64_t n = m_steps.GetSize(), m = m_freqs.GetSize();
    // Steps take 4n bytes, frequencies 8m, and the two modes 2 x (4 + 8) = 24 bytes per cell: 4
    // steps by 100 frequencies make 16 + 800 + 9600 = 10416 after the header. The sum is 64-bit so
    // that the limit is checked before narrowing.
    const std::int64_t total = kHeaderSize + 4 * n + 8 * m + 24 * n * m;
    if (total > kMaxFileBytes) return kConfigFileSize;
    const int rows = static_cast<int>(n), cols = static_cast<int>(m);

    std::uint8_t* buffer = new std::uint8_t[static_cast<std::size_t>(total)];
    std::uint8_t* out = buffer + kHeaderSize;
    auto offset = [&]() { return static_cast<std::int32_t>(out - buffer); };
    PutI32(buffer + 0, kVersion);
    PutI32(buffer + 4, rows);
    PutI32(buffer + 8, cols);
    PutI32(buffer + 12, offset());
    out = ExportVector<float>(m_steps, rows, out);
    PutI32(buffer + 16, offset());
    out = ExportVector<double>(m_freqs, cols, out);
    // Preamplifier-on blocks are written before the preamplifier-off ones, while the header keeps
    // off at 20 and 28 and on at 24 and 32; a reader must follow the offsets, not the block order.
    PutI32(buffer + 24, offset());
    out = ExportRows<float>(m_raw[1], rows, cols, out);
    PutI32(buffer + 20, offset());
    out = ExportRows<float>(m_raw[0], rows, cols, out);
    PutI32(buffer + 32, offset());
    out = ExportRows<double>(m_temps[1], rows, cols, out);
    PutI32(buffer + 28, offset());
    out = ExportRows<double>(m_temps[0], rows, cols, out);
    *payload = buffer;
    *size = static_cast<std::int32_t>(total);
    SetEnable(true);
    return VYX_API::noError;
}

ReturnStatus RFPathRF1dBAttenCalibConstant::ParsePayload(const std::uint8_t* payload, std::int32_t size) {
    VYX_API::GlobalLogger& log = GLOGGER();
    SetEnable(false);
    if (!payload || size < 4) return kInvalidFormat;
    m_versionRead = GetI32(payload);
    if (m_versionRead > kVersion) return kInvalidFormat;
    if (size < kHeaderSize) return kInvalidFormat;
    const std::int32_t n = GetI32(payload + 4);
    const std::int32_t m = GetI32(payload + 8);
    const std::int32_t stepsAt = GetI32(payload + 12);
    const std::int32_t freqAt = GetI32(payload + 16);
    const std::int32_t rawAt[2] = {GetI32(payload + 20), GetI32(payload + 24)};
    const std::int32_t tempAt[2] = {GetI32(payload + 28), GetI32(payload + 32)};
    // Version 0 stores a row per attenuator bit, to be summed; otherwise the rows are steps to
    // interpolate between.
    const bool bitSum = m_versionRead == 0;
    // What the look-ups read: a two-point frequency bracket, rows 0-5 of
    // the per-bit form or a two-point step bracket.
    if (m < 2 || n < (bitSum ? kBitSumRows : 2)) return kInvalidFormat;
    // The offsets come from the payload, so the blocks are checked against size before the import
    // starts to overwrite the old data.
    bool inside = BlockInside(stepsAt, 1, n, sizeof(float), size) && BlockInside(freqAt, 1, m, sizeof(double), size);
    for (int p = 0; p < 2; ++p)
        inside = inside && BlockInside(rawAt[p], n, m, sizeof(float), size) &&
                 BlockInside(tempAt[p], n, m, sizeof(double), size);
    if (!inside) return kInvalidFormat;

    const bool dump = log.isSetCurrentOptionMask(VYX_API::OPT_DUMP_CAL_DATA);
    int errors = 0;
    try {
        // Cleared during the import and set once it is complete, so a throw in between cannot
        // leave the per-bit look-up chosen for a partly filled table.
        m_bitSumForm = false;
        ImportVector<float>(m_steps, payload + stepsAt, n);
        ImportVector<double>(m_freqs, payload + freqAt, m);
        for (int p = 0; p < 2; ++p) {
            ImportRows<float>(m_raw[p], payload + rawAt[p], n, m);
            ImportRows<double>(m_temps[p], payload + tempAt[p], n, m);
        }
        m_bitSumForm = bitSum;
        for (int p = 0; p < 2; ++p) {
            const DSPL::MatReal32& g = m_raw[p];
            for (int c = 0; c < m; ++c) {
                const double mhz = m_freqs[c] / 1e6;
                for (int r = 0; r < n; ++r) {
                    const double step = m_steps[r], v = g[r][c];
                    if (log.isSetCurrentLogMask(VYX_API::LOG_CAL_DATA))
                        log.logMessage(VYX_API::LOG_CAL_DATA, kDataLine[p], mhz, step, c, r, v);
                    // Written as a negated <= so that NaN counts as an error too; the scan then
                    // goes on to count the rest.
                    if (!(std::fabs(g[r][c]) <= RFAttenCalSetup::kMaxGain_dB)) {
                        if (log.isSetCurrentLogMask(VYX_API::LOG_ERROR))
                            log.logMessage(VYX_API::LOG_ERROR, kUnexpectedLine[p], mhz, step, c, r, v);
                        ++errors;
                    }
                }
            }
        }
        if (dump) {
            for (int p = 0; p < 2; ++p) DumpCsv(kRawDump[p], m_raw[p], m_freqs, &m_steps);
            for (int p : {1, 0}) DumpCsv(kTempDump[p], m_temps[p], m_freqs, &m_steps);
        }
        // Errors are judged after this step, because the rebuild enables the table.
        RebuildDerived();
        if (dump)
            for (int p = 0; p < 2; ++p) DumpCsv(kDerivedDump[p], m_derived[p], m_freqs, &m_steps);
    } catch (const DSPL::DSPLException&) {
        SetEnable(false);
        return kInvalidFormat;
    }

    // With the option set, out-of-range data are used as loaded and the table stays enabled.
    if (errors == 0 || log.isSetCurrentOptionMask(VYX_API::OPT_ALLOW_INVALID_CAL_DATA)) return VYX_API::noError;
    // Data the load found out of range are not used: the table stays
    // disabled, as the other attenuator tables do.
    SetEnable(false);
    if (log.isSetCurrentLogMask(VYX_API::LOG_ERROR))
        log.logMessage(VYX_API::LOG_ERROR, "Exiting RF 1dB calibration data load, %d errors", errors);
    return kConfigInvalid;
}

}  // namespace VYXBexel_API
