/*
 * Keeps five 2 x 2 matrices, with the preamplifier state as row and the normalisation frequency as
 * column, and turns level readings into an absolute source level and a drift figure. A calibration
 * calls InitCalibData once, then SelectPreampRow and SetCalibData for each row and point; later
 * alignments replace only the ALIGN row through SetAlignLevels. AlignCW and the absolute-level
 * query take the preamplifier state as an argument and depend on the enable flag, whereas the
 * other row operations follow the shared m_preamp selection. Serialize and ParsePayload carry all
 * five matrices and enable the table on success.
 */
#include "devices/bexel/calconst/RFPathGainNormCalibConstant.h"

#include <cmath>

#include "api/hardware/RFControlBase.h"
#include "devices/bexel/calconst/CalibStatus.h"
#include "devices/common/PayloadBytes.h"
#include "devices/bexel/calconst/PayloadContainers.h"
#include "devices/common/cHW.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"

namespace VYXBexel_API {

using VYX_API::GLOGGER;
using namespace VYX_API::PayloadBytes;
using namespace PayloadContainers;

namespace {

constexpr int kMatrixCount = 5;                    // PM, CAL, ALIGN, internal level, headroom
// Two rows of two 4-byte floats make 16 bytes, so five blocks after the 28-byte header end at 108,
// which has to equal kPayloadSize.
constexpr int kBlockBytes = 2 * RFPathGainNormCalibConstant::kPointCount * 4;

// Sets the shape as well as the values, so it also serves matrices that have no size yet, such as
// the locals in ParsePayload.
void Zero2x2(DSPL::MatReal32& m) {
    m.Resize(2, RFPathGainNormCalibConstant::kPointCount);
    m.SetZero();
}

}  // namespace

RFPathGainNormCalibConstant::RFPathGainNormCalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw)
    : CalibTable(manager, hw, kVersion, "RF signal path gain normalization calibration constants", kFlashFileName,
                 kDebugPath),
      m_settings{40e6, 100000, 5, 20.0, 12.0, 17.0, {kNormFrequencies[0], kNormFrequencies[1]}, {0.0, 0.0}} {
    for (DSPL::MatReal32* m : {&m_pm, &m_cal, &m_align, &m_internal, &m_headroom}) Zero2x2(*m);
}

RFPathGainNormCalibConstant::~RFPathGainNormCalibConstant() = default;

float RFPathGainNormCalibConstant::GetInternalAlignmentAbsoluteLevel_dBm(bool lf, bool preamp) {
    // The fallback ignores the preamplifier state: without an accepted table the LF path answers
    // -10.8 dBm and the RF path -11.2 dBm either way.
    if (!GetEnable()) return lf ? kFixedInternalLevel[0] : kFixedInternalLevel[1];
    const float level = m_internal[preamp ? 1 : 0][lf ? 0 : 1];
    VYX_API::GlobalLogger& log = GLOGGER();
    if (log.isSetCurrentLogMask(VYX_API::LOG_REF_CALC))
        log.logMessage(VYX_API::LOG_REF_CALC, "GetInternalAlignmentAbsoluteLevel_dBm() lf=%d, preamp=%d, level=%1.2f dBm",
                       lf ? 1 : 0, preamp ? 1 : 0, static_cast<double>(level));
    return level;
}

ReturnStatus RFPathGainNormCalibConstant::InitCalibData(std::int32_t n) {
    // Runs before the check of n, so even a refused call records the temperature.
    RecordStartTemp();
    if (n != kPointCount) return VYX_API::errorParameter;
    for (int i = 0; i < kPointCount; ++i) {
        float level = 0.0f;
        // A failed lookup does not stop the calibration; the reference level of that frequency is
        // simply 0.
        if (GetNormAt(kNormFrequencies[i], &level) != VYX_API::noError) level = 0.0f;  // the registry is full
        m_settings.ReferenceLevels[i] = level;
    }
    // Clears both preamplifier rows. One call therefore has to cover the calibration of both
    // states; calling it again between the two would discard the row already measured.
    for (DSPL::MatReal32* m : {&m_pm, &m_cal, &m_align, &m_internal, &m_headroom}) Zero2x2(*m);
    return VYX_API::noError;
}

ReturnStatus RFPathGainNormCalibConstant::GetCalibData(std::int32_t index, double* freq, float* pm, float* cal,
                                                       float* align) {
    // The output pointers are all checked before the first is written, so a refused call leaves
    // the caller's variables untouched. The enable flag plays no part, which lets a calibration
    // read back its own points.
    if (index < 0 || index >= kPointCount || !freq || !pm || !cal || !align) return VYX_API::errorParameter;
    const int r = m_preamp ? 1 : 0;
    *freq = m_settings.NormFrequencies[index];
    *pm = m_pm[r][index];
    *cal = m_cal[r][index];
    *align = m_align[r][index];
    return VYX_API::noError;
}

ReturnStatus RFPathGainNormCalibConstant::SetCalibData(std::int32_t normidx, double normFreq, float PpmExtCw,
                                                       float PadcExtCw, float PadcIntCw) {
    if (normidx < 0 || normidx >= kPointCount) return VYX_API::errorParameter;
    VYX_API::GlobalLogger& log = GLOGGER();
    if (log.isSetCurrentLogMask(VYX_API::LOG_INFO_ALL))
        log.logMessage(VYX_API::LOG_INFO_ALL,
                       "RFPathGainNormCalibConstant::SetCalibData(normidx=%d, normFreq=%1.2f, PpmExtCw=%1.2f, "
                       "PadcExtCw=%1.2f, PadcIntCw=%1.2f)",
                       normidx, normFreq / 1e6, static_cast<double>(PpmExtCw), static_cast<double>(PadcExtCw),
                       static_cast<double>(PadcIntCw));
    ReturnStatus result = VYX_API::noError;
    const float d = std::fabs(PadcExtCw - PadcIntCw);
    // Exceeding the limit changes only the returned status. The point is still stored below, so
    // the caller must look at the result to know that it is doubtful.
    if (d > kMaxSourceDifference_dB) {
        if (log.isSetCurrentLogMask(VYX_API::LOG_ERROR))
            log.logMessage(VYX_API::LOG_ERROR,
                           "Freq: %1.0f MHz,  Measured ext siggen: %1.2f dB,  Internal normalization source: %1.2f dB,  "
                           "Diff: %1.2f dB,  max allowed: %1.2f dB",
                           normFreq / 1e6, static_cast<double>(PadcExtCw), static_cast<double>(PadcIntCw),
                           static_cast<double>(d), static_cast<double>(kMaxSourceDifference_dB));
        result = kCWNormFailure;
    }
    BuildHeader();
    const int r = m_preamp ? 1 : 0, c = normidx;
    VYX_API::RFControlBase* rf = m_hw.GetRFControl();
    // With the module present PM keeps its earlier value, which is 0 after InitCalibData, but
    // PpmExtCw still enters the internal level below.
    if (!(rf && rf->IsMFCPresent())) m_pm[r][c] = PpmExtCw;
    m_cal[r][c] = PadcIntCw;
    // ALIGN starts equal to CAL, so AlignCW reports no drift until SetAlignLevels stores a newer
    // reading.
    m_align[r][c] = PadcIntCw;
    // The external signal, known from the power meter, shows how far the ADC reading is off, and
    // that offset is applied to the internal source. With PpmExtCw = -10, PadcExtCw = -12 and
    // PadcIntCw = -13 the ADC reads 2 dB low, so the internal level is -13 + 12 - 10 = -11 dBm.
    m_internal[r][c] = PadcIntCw - PadcExtCw + PpmExtCw;
    if (log.isSetCurrentLogMask(VYX_API::LOG_INFO_ALL))
        log.logMessage(VYX_API::LOG_INFO_ALL,
                       c == 0 ? "10 MHz internal CW signal, preamp: %d, measured %1.3f dBm"
                              : "112 MHz internal CW signal, preamp: %d, measured %1.3f dBm",
                       r, static_cast<double>(m_internal[r][c]));
    return result;
}

ReturnStatus RFPathGainNormCalibConstant::GetTableInfo(std::int32_t, bool* mfc10dB, bool* pad20dB, bool* preamp,
                                                       bool* meAmp) {
    if (!mfc10dB || !pad20dB || !preamp || !meAmp) return VYX_API::errorParameter;
    *mfc10dB = false;
    *pad20dB = m_preamp;
    *preamp = m_preamp;
    *meAmp = false;
    return VYX_API::noError;
}

// CAL is deliberately not touched, since it is the reference against which AlignCW measures the
// new values. Only the selected row changes, so SelectPreampRow has to come first.
ReturnStatus RFPathGainNormCalibConstant::SetAlignLevels(std::int32_t n, const float* values) {
    if (n != kPointCount || !values) return VYX_API::errorParameter;
    const int r = m_preamp ? 1 : 0;
    m_align[r][0] = values[0];
    m_align[r][1] = values[1];
    return VYX_API::noError;
}

// Headroom does not depend on the preamplifier selection. Row 1 of the matrix is not written here,
// yet Serialize stores it along with row 0.
ReturnStatus RFPathGainNormCalibConstant::SetHeadroom(float lf, float rf) {
    m_headroom[0][0] = lf;
    m_headroom[0][1] = rf;
    return VYX_API::noError;
}

ReturnStatus RFPathGainNormCalibConstant::GetHeadroom(float* lf, float* rf) {
    if (!lf || !rf) return VYX_API::errorParameter;
    *lf = m_headroom[0][0];
    *rf = m_headroom[0][1];
    return VYX_API::noError;
}

// A null out is allowed and is returned as null, with nothing copied.
RFPathGainNormCalibConstant::HWSettings* RFPathGainNormCalibConstant::GetHWSettings(HWSettings* out) const {
    if (out) *out = m_settings;
    return out;
}

// The selection survives InitCalibData and ParsePayload and is not part of the payload, so callers
// should set it before each run of row operations rather than assume row 0.
ReturnStatus RFPathGainNormCalibConstant::SelectPreampRow(bool preamp) {
    m_preamp = preamp;
    return VYX_API::noError;
}

ReturnStatus RFPathGainNormCalibConstant::GetNormFrequencies(std::int32_t* n, const double** freqs) const {
    if (!n || !freqs) return VYX_API::errorParameter;
    *n = kPointCount;
    *freqs = m_settings.NormFrequencies;
    // The caller receives a pointer into this object's settings; it must not free it or use it
    // after the table is destroyed.
    return VYX_API::noError;
}

ReturnStatus RFPathGainNormCalibConstant::GetAlignLevels(std::int32_t* n, const float** levels) const {
    if (!n || !levels) return VYX_API::errorParameter;
    *n = kPointCount;
    *levels = m_align[m_preamp ? 1 : 0];
    return VYX_API::noError;
}

double RFPathGainNormCalibConstant::AlignCW(bool preamp, std::int32_t index) {
    // The 0 dB answer means no correction, so a caller can add the result without testing the
    // enable flag itself.
    if (index < 0 || index >= kPointCount || !GetEnable()) return 0.0;
    const int r = preamp ? 1 : 0;
    const double cal = m_cal[r][index], align = m_align[r][index];
    // Positive when the path now reads lower than at calibration: CAL = -13.0 and ALIGN = -13.4
    // give +0.4 dB, the amount to add back.
    const double diff = cal - align;
    VYX_API::GlobalLogger& log = GLOGGER();
    if (log.isSetCurrentLogMask(VYX_API::LOG_APPLY_CAL))
        log.logMessage(VYX_API::LOG_APPLY_CAL, "Align CW(preamp=%d, LF=%d):  CAL=%1.3f  ALIGN=%1.3f, diff = %1.3f dB", r,
                       index == 0 ? 1 : 0, cal, align, diff);
    return diff;
}

ReturnStatus RFPathGainNormCalibConstant::Serialize(std::uint8_t** payload, std::int32_t* size) {
    if (!payload || !size) return VYX_API::errorParameter;
    std::uint8_t* buffer = new std::uint8_t[kPayloadSize];
    PutI32(buffer + 0, m_expectedVersion);
    PutI32(buffer + 4, kPointCount);
    // The order of this list fixes the file layout and must match the indices of read in
    // ParsePayload.
    const DSPL::MatReal32* blocks[kMatrixCount] = {&m_pm, &m_cal, &m_align, &m_internal, &m_headroom};
    for (int b = 0; b < kMatrixCount; ++b) {
        // Block 3, the internal level, lands at 28 + 3 * 16 = 76, and its offset is stored in the
        // header word at 8 + 4 * 3 = 20.
        const std::int32_t at = kHeaderSizeV2 + b * kBlockBytes;
        PutI32(buffer + 8 + 4 * b, at);
        WriteMatrix32(*blocks[b], buffer + at);
    }
    *payload = buffer;
    *size = kPayloadSize;
    // The table becomes usable as soon as its payload is built, without being read back first. The
    // buffer now belongs to the caller, who releases it with delete[].
    SetEnable(true);
    return VYX_API::noError;
}

ReturnStatus RFPathGainNormCalibConstant::ParsePayload(const std::uint8_t* payload, std::int32_t size) {
    // A refused payload leaves the old matrices in memory but the table disabled, so the level
    // query falls back to the fixed values and AlignCW to 0.
    SetEnable(false);
    if (!payload || size < 4) return kMismatchedSize;
    m_versionRead = GetI32(payload);
    if (m_versionRead < 1 || m_versionRead > 2) return kInvalidFormat;
    const bool v2 = m_versionRead == 2;
    const int blockCount = v2 ? kMatrixCount : 3;
    // The header length follows from the block count: 8 + 3 * 4 = 20 bytes for version 1 and 8 + 5
    // * 4 = 28 for version 2. It has to be checked before the offset words are read.
    if (size < (v2 ? kHeaderSizeV2 : kHeaderSizeV1)) return kMismatchedSize;
    const std::int32_t n = GetI32(payload + 4);
    if (n != kPointCount) return kMismatchedSize;
    std::int32_t at[kMatrixCount] = {};
    for (int b = 0; b < blockCount; ++b) {
        at[b] = GetI32(payload + 8 + 4 * b);
        if (!BlockInside(at[b], 2, n, sizeof(float), size)) return kMismatchedSize;
    }
    const ReturnStatus taken = TakeContainers(
        [&] {
            DSPL::MatReal32 read[kMatrixCount];
            for (int b = 0; b < blockCount; ++b) ReadMatrix32(read[b], payload + at[b], 2, n);
            // A version 1 payload fills only read[0] to read[2]. The fixed internal level goes
            // into both preamplifier rows, the fixed headroom only into row 0, the row GetHeadroom
            // reads.
            if (!v2) {
                Zero2x2(read[3]);
                Zero2x2(read[4]);
                for (int c = 0; c < kPointCount; ++c) {
                    read[3][0][c] = read[3][1][c] = kFixedInternalLevel[c];
                    read[4][0][c] = kFixedHeadroom[c];
                }
            }
            // Members are assigned only after all blocks have been read, so an exception while
            // reading cannot mix old and new matrices.
            m_pm = read[0];
            m_cal = read[1];
            m_align = read[2];
            m_internal = read[3];
            m_headroom = read[4];
        },
        kInvalidFormat);
    if (taken != VYX_API::noError) return taken;
    LogTable();
    SetEnable(true);
    return VYX_API::noError;
}

void RFPathGainNormCalibConstant::LogTable() const {
    VYX_API::GlobalLogger& log = GLOGGER();
    if (!log.isSetCurrentLogMask(VYX_API::LOG_CAL_DATA)) return;
    // The message formats of one frequency. The off and on texts take three values each, the
    // others one; since the format is chosen at run time, a change to a text must be matched by
    // hand in the calls below.
    struct Column {
        const char* off;
        const char* on;
        const char* levelOff;
        const char* levelOn;
        const char* headroom;
    };
    static constexpr Column kColumns[kPointCount] = {
        {" 10 MHz internal CW signal, preamp OFF: PM = %1.3f dBm,  EXT = %1.3f dBm, INT = %1.3f dBm",
         " 10 MHz internal CW signal, preamp ON: PM = %1.3f dBm,  EXT = %1.3f dBm, INT = %1.3f dBm",
         " 10 MHz internal CW signal, preamp OFF, %1.3f dBm", " 10 MHz internal CW signal, preamp  ON, %1.3f dBm",
         " 10 MHz headroom CW signal, %1.3f dB"},
        {"112 MHz internal CW signal, preamp OFF: PM = %1.3f dBm,  EXT = %1.3f dBm, INT = %1.3f dBm",
         "112 MHz internal CW signal, preamp ON: PM = %1.3f dBm,  EXT = %1.3f dBm, INT = %1.3f dBm",
         "112 MHz internal CW signal, preamp OFF, %1.3f dBm", "112 MHz internal CW signal, preamp  ON, %1.3f dBm",
         "112 MHz headroom CW signal, %1.3f dB"}};
    auto d = [](float v) { return static_cast<double>(v); };
    for (int c = 0; c < kPointCount; ++c) {
        const Column& k = kColumns[c];
        log.logMessage(VYX_API::LOG_CAL_DATA, k.off, d(m_pm[0][c]), d(m_cal[0][c]), d(m_align[0][c]));
        log.logMessage(VYX_API::LOG_CAL_DATA, k.on, d(m_pm[1][c]), d(m_cal[1][c]), d(m_align[1][c]));
        log.logMessage(VYX_API::LOG_CAL_DATA, k.levelOff, d(m_internal[0][c]));
        log.logMessage(VYX_API::LOG_CAL_DATA, k.levelOn, d(m_internal[1][c]));
        // Only row 0 is logged, because the headroom has no separate value for the preamplifier
        // on.
        log.logMessage(VYX_API::LOG_CAL_DATA, k.headroom, d(m_headroom[0][c]));
    }
}

}  // namespace VYXBexel_API
