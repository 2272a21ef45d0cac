/*
 * Turns a requested power and frequency into generator settings by interpolating calibrated DAC
 * codes, first over frequency and then over attenuation. A calibration calls InitCalibData first,
 * because SetCalibData and SetPowerTable accept only its point count; Serialize then writes the
 * payload and enables the table. ParsePayload is the other way in and enables the table once every
 * block has been read. Gain_dB, Serialize and the getters all work on the same frequency vector
 * and six parallel columns, so a column index means the same frequency everywhere.
 */
#include "devices/bexel/calconst/TGFlatnessCalibConstant.h"

#include <climits>
#include <cmath>

#include "devices/bexel/calconst/FreqBracket.h"
#include "devices/common/PayloadBytes.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"
#include "sigcore/infra/DSPLException.h"

namespace VYXBexel_API {

using VYX_API::GLOGGER;
using namespace VYX_API::PayloadBytes;

namespace {

// x truncated toward zero into the int range (NaN: 0).
std::int32_t TruncToInt(double x) {
    // The limits are tested before the cast because converting an out-of-range double to an
    // integer is undefined in C++. Truncation goes toward zero: -7.9 becomes -7.
    const double t = std::trunc(x);
    if (!(t == t)) return 0;
    if (t <= static_cast<double>(INT_MIN)) return INT_MIN;
    if (t >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<std::int32_t>(t);
}

}  // namespace

TGFlatnessCalibConstant::TGFlatnessCalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw)
    : CalibTable(manager, hw, kVersion, "TG Flatness calibration constants", kFlashFileName, kDebugPath),
      m_freqs(1),
      m_settings{40e6, 8192, 10.0, 0, 0, 12.0, 17.0, 0, 0} {
    m_freqs[0] = 0.0;
    for (DSPL::VecInt32& c : m_columns) c.Set(0, 1);
}

TGFlatnessCalibConstant::~TGFlatnessCalibConstant() = default;

// Powers at or below -22 dBm are judged 10 dB higher and against "DAC 2". For example, -5 dBm
// needs "DAC 1" and "ATTEN 7" at both points, while -25 dBm counts as -15 and needs "DAC 2",
// "ATTEN 8" and "ATTEN 30".
bool TGFlatnessCalibConstant::Usable(int lo, int hi, double p) const {
    const double e = p > kLowPower_dBm ? p : p + 10.0;
    for (int i : {lo, hi}) {
        if (m_columns[p > kLowPower_dBm ? kDac1 : kDac2][i] <= 0) return false;
        if (e >= -7.0) {
            if (m_columns[kAtten7][i] <= 0) return false;
        } else if (m_columns[kAtten8][i] <= 0 || m_columns[kAtten30][i] <= 0) {
            return false;
        }
    }
    return true;
}

double TGFlatnessCalibConstant::AtFreq(Column c, int lo, int hi, double f) const {
    return LineAt(m_freqs[lo], m_freqs[hi], m_columns[c][lo], m_columns[c][hi], f);
}

void TGFlatnessCalibConstant::Gain_dB(double freq, double power, std::int32_t* reg6, std::int32_t* att,
                                      std::int32_t* dac) {
    VYX_API::GlobalLogger& log = GLOGGER();
    std::int32_t r = kDefaultReg6, a = kDefaultAtt, d = kDefaultDac;
    const int n = PointCount();
    // Every column is indexed with positions taken from the frequency vector, so all must have its
    // length. An InitCalibData that failed part way can leave them different.
    bool complete = n >= 1;
    for (const DSPL::VecInt32& c : m_columns) complete = complete && c.GetSize() == n;
    if (!IsValid() || !complete) {
        d = 0;
    } else {
        FreqBracket b = BracketOf(m_freqs, freq);
        // The bracket slides down one point at a time, keeping its width, until both ends are
        // usable or it reaches the first point. Only then does the search restart at the original
        // bracket and slide up, so a usable pair below wins over one above, even if the upper one
        // is closer.
        while (!Usable(b.lo, b.hi, power) && b.lo > 0) {
            --b.lo;
            --b.hi;
        }
        if (!Usable(b.lo, b.hi, power)) {
            b = BracketOf(m_freqs, freq);
            while (!Usable(b.lo, b.hi, power) && b.hi < n - 1) {
                ++b.lo;
                ++b.hi;
            }
        }
        if (!Usable(b.lo, b.hi, power)) {
            // The indices logged are those of the last bracket tried on the way up, not of the one
            // around freq.
            if (log.isSetCurrentLogMask(VYX_API::LOG_ERROR))
                log.logMessage(VYX_API::LOG_ERROR,
                               "TGFlatnessCalibConstant::Gain_dB(freq=%f, power=%f) lowerFreqIndex=%d  upperFreqIndex=%d",
                               freq, power, b.lo, b.hi);
            if (reg6) *reg6 = kDefaultReg6;
            if (att) *att = kDefaultAtt;
            if (dac) *dac = kDefaultDac;
            return;
        }
        if (power > kHighPower_dBm) {
            r = kHighPowerReg6;
        } else {
            // The register value is taken from one calibrated point and not interpolated. At equal
            // distance the upper point wins: 150 MHz between 100 and 200 MHz uses the 200 MHz
            // value.
            const int nearer = std::fabs(freq - m_freqs[b.hi]) > std::fabs(freq - m_freqs[b.lo]) ? b.lo : b.hi;
            r = m_columns[kPwr][nearer];
        }
        // Attenuation is counted from the reference power. With a reference of 0 dBm, -12 dBm
        // gives -12, and -25 dBm gives -15 because the "DAC 2" step below supplies the other 10
        // dB. A request above the reference would come out positive and is held at 0.
        const double below = power > kLowPower_dBm ? power - m_refPower : power + 10.0 - m_refPower;
        a = TruncToInt(below);
        if (a > 0) a = 0;
        // Two separate lines cover the attenuator range: "DAC 1" at 0 to "ATTEN 7" at -7, and
        // "ATTEN 8" at -8 to "ATTEN 30" at -30. As a is a whole number, nothing falls between -7
        // and -8. An a of -15 lies 7/22 of the way along the second line.
        double level;
        if (a >= -7)
            level = LineAt(0.0, -7.0, AtFreq(kDac1, b.lo, b.hi, freq), AtFreq(kAtten7, b.lo, b.hi, freq), a);
        else
            level = LineAt(-8.0, -30.0, AtFreq(kAtten8, b.lo, b.hi, freq), AtFreq(kAtten30, b.lo, b.hi, freq), a);
        // The code difference between "DAC 2" and "DAC 1" stands for a 10 dB drop. With codes 1500
        // and 2000 the step is -500: -25 dBm adds all of it, while -1 dBm adds (-3 + 1) * -500 /
        // 10 = +100. Between the two limits the level stays as interpolated.
        if (power <= kLowPower_dBm || power > kHighPower_dBm) {
            const double step = AtFreq(kDac2, b.lo, b.hi, freq) - AtFreq(kDac1, b.lo, b.hi, freq);
            level += power > kHighPower_dBm ? (kHighPower_dBm - power) * step / 10.0 : step;
        }
        d = TruncToInt(level);
    }
    if (log.isSetCurrentLogMask(VYX_API::LOG_APPLY_CAL))
        log.logMessage(VYX_API::LOG_APPLY_CAL,
                       "TGFlatnessCalibConstant::Gain_dB(freq=%1.6f MHz, power=%1.1f dBm) reg6=%d, att=%d, dac=%d",
                       freq / 1e6, power, r, a, d);
    if (reg6) *reg6 = r;
    if (att) *att = a;
    if (dac) *dac = d;
}

ReturnStatus TGFlatnessCalibConstant::GetPowerTable(std::int32_t type, std::int32_t* count, std::int32_t** values) {
    if (!count || !values) return VYX_API::errorParameter;
    const int n = PointCount();
    *values = new std::int32_t[static_cast<std::size_t>(n)]();
    if (type >= 0 && type <= 2) {
        // Relies on the three attenuator columns being consecutive in the enum, in the order of
        // the type numbers; the same holds in SetPowerTable.
        const DSPL::VecInt32& c = m_columns[kAtten7 + type];
        for (int i = 0; i < n && i < c.GetSize(); ++i) (*values)[i] = c[i];
    }
    *count = n;
    return VYX_API::noError;
}

ReturnStatus TGFlatnessCalibConstant::SetPowerTable(std::int32_t type, std::int32_t count,
                                                    const std::int32_t* values) {
    if (count != PointCount() || !values) return VYX_API::errorParameter;
    if (type >= 0 && type <= 2) m_columns[kAtten7 + type].Import(values, count);
    return VYX_API::noError;
}

ReturnStatus TGFlatnessCalibConstant::InitCalibData(std::int32_t n, const double* freqs) {
    if (n < 2 || !freqs) return VYX_API::errorParameter;
    // Look-ups are switched off before the sizes change. If a Resize then fails, the table stays
    // disabled, possibly with columns of unequal length, which Serialize refuses.
    CalibConstantBase::SetEnable(false);
    RecordStartTemp();
    try {
        m_freqs.Resize(n);
        for (int i = 0; i < n; ++i) m_freqs[i] = freqs[i];
        for (DSPL::VecInt32& c : m_columns) c.Resize(n);
    } catch (const DSPL::DSPLException&) {
        return kAllocationFailed;
    }
    return VYX_API::noError;
}

ReturnStatus TGFlatnessCalibConstant::GetTable(std::int32_t* count, double** freqs, std::int32_t** pwr,
                                               std::int32_t** dac1, std::int32_t** dac2, float* refPower) {
    if (!count || !freqs || !pwr || !dac1 || !dac2 || !refPower) return VYX_API::errorParameter;
    const int n = PointCount();
    *freqs = new double[static_cast<std::size_t>(n)];
    // The order must match the first three Column values, since the loop below uses c for both. A
    // column shorter than n leaves zeros at its end.
    std::int32_t** out[3] = {pwr, dac1, dac2};
    for (std::int32_t** o : out) *o = new std::int32_t[static_cast<std::size_t>(n)]();
    for (int i = 0; i < n; ++i) {
        (*freqs)[i] = m_freqs[i];
        for (int c = 0; c < 3; ++c)
            if (i < m_columns[c].GetSize()) (*out[c])[i] = m_columns[c][i];
    }
    *count = n;
    *refPower = m_refPower;
    return VYX_API::noError;
}

ReturnStatus TGFlatnessCalibConstant::SetCalibData(std::int32_t count, const double* freqs, const std::int32_t* pwr,
                                                   const std::int32_t* dac1, const std::int32_t* dac2,
                                                   float refPower) {
    const int n = PointCount();
    // The freqs array must be given but its values are not read. The enable flag is not touched
    // here either, so after InitCalibData the table stays disabled until Serialize.
    if (count != n || !freqs || !pwr || !dac1 || !dac2) return VYX_API::errorParameter;
    if (GLOGGER().isSetCurrentLogMask(VYX_API::LOG_INFO_ALL))
        GLOGGER().logMessage(VYX_API::LOG_INFO_ALL, "TGFlatnessCalibConstant::SetCalibData %d %d", count, n);
    BuildHeader();
    m_refPower = refPower;
    m_columns[kPwr].Import(pwr, count);
    m_columns[kDac1].Import(dac1, count);
    m_columns[kDac2].Import(dac2, count);
    return VYX_API::noError;
}

TGFlatnessCalibConstant::HWSettings* TGFlatnessCalibConstant::GetHWSettings(HWSettings* out) const {
    if (out) *out = m_settings;
    return out;
}

ReturnStatus TGFlatnessCalibConstant::Serialize(std::uint8_t** payload, std::int32_t* size) {
    if (!payload || !size) return VYX_API::errorParameter;
    *payload = nullptr;
    *size = 0;
    // The count is held in 64 bits so that 32 * n cannot overflow before the size limit is tested.
    // Each point takes 8 bytes of frequency and six 4-byte codes: 100 points make 40 + 3200 = 3240
    // bytes.
    const std::int64_t n = PointCount();
    for (const DSPL::VecInt32& c : m_columns)
        if (c.GetSize() != n) return kConfigFileSize;
    const std::int64_t total = kHeaderSize + 32 * n;
    if (total > kMaxFileBytes) return kConfigFileSize;

    std::uint8_t* buffer = new std::uint8_t[static_cast<std::size_t>(total)];
    std::uint8_t* out = buffer + kHeaderSize;
    PutI32(buffer + 0, kVersion);
    PutI32(buffer + 4, static_cast<std::int32_t>(n));
    PutI32(buffer + 8, kHeaderSize);
    PutF32(buffer + 36, m_refPower);
    for (int i = 0; i < n; ++i, out += 8) PutF64(out, m_freqs[i]);
    for (int c = 0; c < kColumnCount; ++c) {
        // Each offset is taken from the write position just before its column goes out, so offsets
        // and data cannot disagree. With 100 points, "PWR" starts at 840 and "DAC 1" at 1240.
        PutI32(buffer + 12 + 4 * c, static_cast<std::int32_t>(out - buffer));
        for (int i = 0; i < n; ++i, out += 4) PutI32(out, m_columns[c][i]);
    }
    *payload = buffer;
    *size = static_cast<std::int32_t>(total);
    CalibConstantBase::SetEnable(true);
    return VYX_API::noError;
}

ReturnStatus TGFlatnessCalibConstant::ParsePayload(const std::uint8_t* payload, std::int32_t size) {
    VYX_API::GlobalLogger& log = GLOGGER();
    CalibConstantBase::SetEnable(false);
    if (!payload || size < 4) return kInvalidFormat;
    m_versionRead = GetI32(payload);
    // Runs before the version test, so a rejected payload can still replace the reference power
    // while the frequencies and columns stay as they were.
    if (size >= kHeaderSize) m_refPower = GetF32(payload + 36);
    if (m_versionRead != kVersion || size < kHeaderSize) return kInvalidFormat;
    const std::int32_t n = GetI32(payload + 4);
    const std::int32_t freqAt = GetI32(payload + 8);
    std::int32_t columnAt[kColumnCount];
    for (int c = 0; c < kColumnCount; ++c) columnAt[c] = GetI32(payload + 12 + 4 * c);
    // Gain_dB reads a two-point bracket.
    if (n < 2) return kInvalidFormat;
    // All seven blocks are checked before anything is resized, so a bad count or offset leaves the
    // stored points unchanged and is never used to read.
    bool inside = BlockInside(freqAt, 1, n, sizeof(double), size);
    for (int c = 0; c < kColumnCount; ++c) inside = inside && BlockInside(columnAt[c], 1, n, sizeof(std::int32_t), size);
    if (!inside) return kInvalidFormat;

    try {
        m_freqs.Resize(n);
        for (int i = 0; i < n; ++i) m_freqs[i] = GetF64(payload + freqAt + 8 * static_cast<std::size_t>(i));
        for (int c = 0; c < kColumnCount; ++c) {
            m_columns[c].Resize(n);
            for (int i = 0; i < n; ++i) m_columns[c][i] = GetI32(payload + columnAt[c] + 4 * static_cast<std::size_t>(i));
        }
    } catch (const DSPL::DSPLException&) {
        return kInvalidFormat;
    }

    if (log.isSetCurrentLogMask(VYX_API::LOG_CAL_DATA) && log.isSetCurrentLogMask(VYX_API::LOG_INFO_ALL)) {
        log.logMessage(VYX_API::LOG_INFO_ALL,
                       "tgFlatness         FREQ            PWR      DAC 1(diff)       DAC 2(diff)     ATTEN 7(diff)     "
                       "ATTEN 8(diff)    ATTEN 30(diff)");
        for (int i = 0; i < n; ++i) {
            int diff[kColumnCount] = {};
            // Differences to the previous point are formed in unsigned arithmetic, because
            // subtracting two extreme codes as signed values could overflow. A code of 1500 after
            // 1520 shows -20; the first point shows 0, and "PWR" gets no difference.
            for (int c = kDac1; c < kColumnCount; ++c)
                diff[c] = i == 0 ? 0
                                 : static_cast<int>(static_cast<std::uint32_t>(m_columns[c][i]) -
                                                    static_cast<std::uint32_t>(m_columns[c][i - 1]));
            log.logMessage(VYX_API::LOG_INFO_ALL,
                           "tgFlatness %12.6f MHz:%10d,%10d(%5d),%10d(%5d),%10d(%5d),%10d(%5d),%10d(%5d)",
                           m_freqs[i] / 1e6, m_columns[kPwr][i], m_columns[kDac1][i], diff[kDac1], m_columns[kDac2][i],
                           diff[kDac2], m_columns[kAtten7][i], diff[kAtten7], m_columns[kAtten8][i], diff[kAtten8],
                           m_columns[kAtten30][i], diff[kAtten30]);
        }
    }
    // Enabling comes last, so every earlier return leaves the table disabled.
    CalibConstantBase::SetEnable(true);
    return VYX_API::noError;
}

}  // namespace VYXBexel_API
