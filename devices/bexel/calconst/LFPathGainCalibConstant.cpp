/*
 * Keeps the LF gain and temperature tables with one shared frequency list, converts them to and
 * from the binary payload, and interpolates them for gain look-ups. A load goes through
 * ParsePayload, which checks the header, copies the blocks, range-checks the gains and only then
 * enables the table. A calibration runs InitCalibData first, which fixes the shape and the preamp
 * mode, then SetCalibData row by row, then Serialize, which enables the table again. Look-ups
 * first test validity and table shape and fall back to nominal values when either fails. The
 * preamp mode is shared state: storing, reading back and the point settings all follow the mode
 * set last.
 */
#include "devices/bexel/calconst/LFPathGainCalibConstant.h"

#include <cmath>
#include <cstring>
#include <new>

#include "api/hardware/RFControlBase.h"
#include "devices/bexel/calconst/CalibTable.h"
#include "devices/bexel/calconst/FreqBracket.h"
#include "devices/common/PayloadBytes.h"
#include "devices/bexel/calconst/TableBlocks.h"
#include "devices/common/cHW.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"
#include "sigcore/infra/DSPLException.h"

namespace VYXBexel_API {

using VYX_API::GLOGGER;
using namespace VYX_API::PayloadBytes;

namespace {

// Entry r is the attenuator setting of row r of the 1dB tables. RFAttn1_dB searches the steps for
// neighbours, so they must stay in ascending order and match the row order.
constexpr float kNominalLFAttenSteps[LFPathGainCalibConstant::kStepCount] = {0.0f, 7.0f, 8.0f, 31.0f};
constexpr float kMaxGain_dB = 100.0f;
// The frequency, in Hz, at which GetSettingValue asks for the normalisation value.
constexpr double kNormFrequency = 10e6;
constexpr int kPerBitRows = 6;  // all sections out, then the 1, 2, 4, 8 and 16 dB sections alone

// Rows of a calibration type's tables in a complete table.
std::int32_t MaxRows(std::int32_t type) { return type == LFPathGainCalibConstant::kType1dB ? 4 : 2; }
bool ValidType(std::int32_t type) { return type >= 0 && type <= 2; }
// Needs a type that has passed ValidType, because MaxRows answers 2 for any type other than
// kType1dB.
bool ValidIndex(std::int32_t type, std::int32_t index) { return index >= 0 && index < MaxRows(type); }

// The type indexes the array unchecked, so it must be 0 to 2; the rows follow the order of the
// kType constants.
const char* TableName(std::int32_t type, bool preamp) {
    static const char* const names[3][2] = {{"LF _Atten1DbPAOFF", "LF _Atten1DbPAON"},
                                            {"LF _Atten20DbPAOFF", "LF _Atten20DbPAON"},
                                            {"LF _Atten10DbPAOFF", "LF _Atten10DbPAON"}};
    return names[type][preamp ? 1 : 0];
}

const char* DumpPath(bool temperature, std::int32_t type, bool preamp) {
    static const char* const gains[3][2] = {
        {"c:\\temp\\_pelterra\\qz__lf_Atten1dBPAOFF.csv", "c:\\temp\\_pelterra\\qz__lf_Atten1dBPAON.csv"},
        {"c:\\temp\\_pelterra\\qz__lf_Atten20dBPAOFF.csv", "c:\\temp\\_pelterra\\qz__lf_Atten20dBPAON.csv"},
        {"c:\\temp\\_pelterra\\qz__lf_Atten10dBPAOFF.csv", "c:\\temp\\_pelterra\\qz__lf_Atten10dBPAON.csv"}};
    static const char* const temps[3][2] = {
        {"c:\\temp\\_pelterra\\qz__lf_Temp1dBPAOFF.csv", "c:\\temp\\_pelterra\\qz__lf_Temp1dBPAON.csv"},
        {"c:\\temp\\_pelterra\\qz__lf_Temp20dBPAOFF.csv", "c:\\temp\\_pelterra\\qz__lf_Temp20dBPAON.csv"},
        {"c:\\temp\\_pelterra\\qz__lf_Temp10dBPAOFF.csv", "c:\\temp\\_pelterra\\qz__lf_Temp10dBPAON.csv"}};
    return (temperature ? temps : gains)[type][preamp ? 1 : 0];
}

// A payload may name rows of no frequencies: a table of no columns has no
// row table to copy into, so nothing is copied.
template <class T, class M>
void ImportBlock(M& table, const std::uint8_t* p, std::int32_t rows, std::int32_t cols) {
    // The caller must already have checked that the block lies inside the payload. T is the
    // element type in the file and must match the table's own, because the bytes are copied
    // without conversion.
    table.Resize(rows, cols);
    if (cols <= 0) return;
    for (int r = 0; r < rows; ++r) std::memcpy(table[r], p + sizeof(T) * static_cast<std::size_t>(r) * cols, sizeof(T) * cols);
}

// Row-major copy of a table at out; answers the end.
template <class T, class M>
std::uint8_t* ExportBlock(const M& table, std::uint8_t* out) {
    // Without columns the write position does not move, so the next block gets the same offset as
    // this one.
    if (table.GetCols() <= 0) return out;
    for (int r = 0; r < table.GetRows(); ++r) {
        std::memcpy(out, table[r], sizeof(T) * table.GetCols());
        out += sizeof(T) * table.GetCols();
    }
    return out;
}

// The payload header as read: counts and block offsets.
struct Layout {
    // Zero defaults matter for the 10 dB fields, which are read only from the MFC layout.
    std::int32_t m = 0, r1 = 0, r20 = 0, r10 = 0;
    std::int32_t gain[3][2] = {}, temp[3][2] = {};  // [type][preamp]
    std::int32_t freqs = 0;
    std::int32_t Rows(std::int32_t type) const { return type == 0 ? r1 : type == 1 ? r20 : r10; }
};

}  // namespace

LFPathGainCalibConstant::LFPathGainCalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw)
    : CalibConstantBase(manager, hw), m_steps(kStepCount) {
    m_expectedVersion = kVersion;
    m_description = "LF signal path gain calibration constants";
    SetFileName(kFlashFileName);
    for (int i = 0; i < kStepCount; ++i) m_steps[i] = kNominalLFAttenSteps[i];
    for (int t = 0; t < 3; ++t) {
        for (int p = 0; p < 2; ++p) {
            // One zero cell per table lets GetCalibData accept row 0 before anything is loaded and
            // answer its one-element placeholder; row 1 is still refused.
            m_gains[t][p].Resize(1, 1);
            m_gains[t][p].SetZero();
            m_temps[t][p].Resize(1, 1);
            m_temps[t][p].SetZero();
        }
        // Span and sample count are set only here; GetHWSettings rewrites just the attenuator, pad
        // and preamp fields.
        m_settings[t] = HWSettings{kSettingsSpan, kSettingsSamples, 0.0f, 0, 0, 0};
    }
}

LFPathGainCalibConstant::~LFPathGainCalibConstant() = default;

// The explicit base qualification in these forwarders is needed: an unqualified call would find
// this override again and recurse without end.
bool LFPathGainCalibConstant::GetEnable() { return CalibConstantBase::GetEnable(); }
ReturnStatus LFPathGainCalibConstant::ReadFromDevice() { return CalibConstantBase::ReadFromDevice(); }
ReturnStatus LFPathGainCalibConstant::WriteToDevice() { return CalibConstantBase::WriteToDevice(); }
ReturnStatus LFPathGainCalibConstant::LoadDebugFile() { return CalibConstantBase::LoadFromFile(kDebugPath); }
ReturnStatus LFPathGainCalibConstant::SaveDebugFile() { return CalibConstantBase::SaveToFile(kDebugPath); }

// No range check here: callers validate the type before they index through Gains or Temps.
DSPL::MatReal32& LFPathGainCalibConstant::Gains(std::int32_t type, bool preamp) { return m_gains[type][preamp ? 1 : 0]; }
DSPL::MatReal64& LFPathGainCalibConstant::Temps(std::int32_t type, bool preamp) { return m_temps[type][preamp ? 1 : 0]; }

const DSPL::MatReal32& LFPathGainCalibConstant::GetGainTable(std::int32_t type, bool preamp) const {
    return m_gains[ValidType(type) ? type : 0][preamp ? 1 : 0];
}

const DSPL::MatReal64& LFPathGainCalibConstant::GetTempTable(std::int32_t type, bool preamp) const {
    return m_temps[ValidType(type) ? type : 0][preamp ? 1 : 0];
}

bool LFPathGainCalibConstant::MFCPresent() const {
    // An instrument without an RF control object counts as one without the module, so Serialize
    // then writes the non-MFC layout.
    VYX_API::RFControlBase* rf = m_hw.GetRFControl();
    return rf && rf->IsMFCPresent();
}

int LFPathGainCalibConstant::FreqCount() const { return m_freqs.GetSize(); }

LFPathGainCalibConstant::Bracket LFPathGainCalibConstant::FreqBracket(double f) const {
    const VYXBexel_API::FreqBracket b = BracketOf(m_freqs, f);
    return {b.lo, b.hi};
}

template <class F>
double LFPathGainCalibConstant::AlongFrequency(double f, F value) const {
    // The caller supplies a function from column to value, so the same interpolation serves single
    // rows, row differences and per-bit sums. At least one frequency must exist, which callers
    // establish through Covers. With -7.0 dB at 10 MHz and -7.4 dB at 20 MHz, 15 MHz gives -7.2
    // dB.
    const Bracket b = FreqBracket(f);
    if (b.lo == b.hi) return value(b.lo);  // a one-frequency table answers its single value
    return InterpolateLinear(m_freqs[b.lo], m_freqs[b.hi], value(b.lo), value(b.hi), f);
}

bool LFPathGainCalibConstant::Covers(const DSPL::MatReal32& table, int minRows) const {
    // Columns are chosen by position in the frequency list and then used to index the table, so
    // the two sizes must be equal, not merely large enough.
    return FreqCount() >= 1 && table.GetRows() >= minRows && table.GetCols() == FreqCount();
}

double LFPathGainCalibConstant::RFAttn1_dB(bool preamp, float atten_dB, double freq_Hz) {
    // The sign is dropped, so 7 and -7 ask for the same setting.
    const double a = std::fabs(static_cast<double>(atten_dB));
    const DSPL::MatReal32& t = Gains(kType1dB, preamp);
    if (!IsValid() || !Covers(t, 1)) return -a;
    // Calibration allows at most four rows in this table, so six rows can only come from a loaded
    // file. The row test also keeps the loop below inside the table.
    if (m_versionRead == 0 && t.GetRows() >= kPerBitRows) {
        // The setting is rounded to whole dB because its bits select the attenuator sections; bits
        // for 32 dB and above are ignored.
        const long n = std::lround(a);
        // Row 0 is the path with all sections out, and each set bit adds only its section's change
        // from row 0, so the common path gain counts once. For 10 dB, bits 2 and 8 select rows 2
        // and 4: with -0.5, -2.4 and -8.6 dB in rows 0, 2 and 4 the result is -0.5 - 1.9 - 8.1 =
        // -10.5 dB.
        return AlongFrequency(freq_Hz, [&](int c) {
            double v = t[0][c];
            for (int k = 1; k < kPerBitRows; ++k)
                if (n & (1L << (k - 1))) v += static_cast<double>(t[k][c]) - t[0][c];
            return v;
        });
    }
    // The step form over the steps the table has rows for (all four in a complete table).
    const int n = t.GetRows() < kStepCount ? t.GetRows() : kStepCount;
    // A single row has no neighbour to interpolate with, so its gain is answered whatever setting
    // was asked for.
    if (n == 1) return AlongFrequency(freq_Hz, [&](int c) { return static_cast<double>(t[0][c]); });
    // The last two rows are the default pair and stay selected for a setting above the last step.
    int s0 = n - 2, s1 = n - 1;
    if (a < m_steps[0]) {
        s0 = 0;
        s1 = 1;
    } else {
        for (int r = 1; r < n; ++r) {
            // Both ends are inclusive and the first match wins, so a setting exactly on a step
            // takes the lower pair: 7 dB uses rows 0 and 1, while 10 dB falls between 8 and 31 and
            // uses rows 2 and 3.
            if (m_steps[r - 1] <= a && a <= m_steps[r]) {
                s0 = r - 1;
                s1 = r;
                break;
            }
        }
    }
    const double g0 = AlongFrequency(freq_Hz, [&](int c) { return static_cast<double>(t[s0][c]); });
    const double g1 = AlongFrequency(freq_Hz, [&](int c) { return static_cast<double>(t[s1][c]); });
    // Each row has already been interpolated in frequency; this second pass goes along the
    // attenuation. For 19.5 dB, halfway between 8 and 31, row gains of -8.2 and -31.0 dB give
    // -19.6 dB.
    return InterpolateLinear(static_cast<double>(m_steps[s0]), static_cast<double>(m_steps[s1]), g0, g1, a);
}

double LFPathGainCalibConstant::GetAttenGain_dB(bool preamp, bool attenIn, double freq_Hz) {
    if (!attenIn) return 0.0;
    const DSPL::MatReal32& t = Gains(kType10dB, preamp);
    // Both preamp tables must be complete although only one is read, so the two modes switch
    // between measured and nominal values together. Subtracting the row with the attenuator out
    // cancels the rest of the path.
    if (IsValid() && Covers(Gains(kType10dB, false), 2) && Covers(Gains(kType10dB, true), 2))
        return AlongFrequency(freq_Hz, [&](int c) { return static_cast<double>(t[1][c]) - t[0][c]; });
    return preamp ? 10.0 : -10.0;
}

double LFPathGainCalibConstant::GetAttenGainAlt_dB(bool preamp, bool padIn, double freq_Hz) {
    if (!padIn) return 0.0;
    const DSPL::MatReal32& t = Gains(kType20dB, preamp);
    // Unlike the 10 dB look-up, only the table of the requested preamp mode has to be complete.
    if (IsValid() && Covers(t, 2))
        return AlongFrequency(freq_Hz, [&](int c) { return static_cast<double>(t[1][c]) - t[0][c]; });
    return preamp ? 0.0 : -20.0;
}

ReturnStatus LFPathGainCalibConstant::GetSettingValue(std::int32_t type, std::int32_t index, float* value) {
    if (!ValidType(type) || !ValidIndex(type, index) || !value) return VYX_API::errorParameter;
    float norm = 0.0f;
    // A missing normalisation value counts as 0 dB, so the point still gets a usable level instead
    // of an error.
    if (GetNormAt(kNormFrequency, &norm) != VYX_API::noError) norm = 0.0f;
    const float x = norm - 10.0f;
    // The mode comes from the last InitCalibData call. Adding the element's attenuation to the
    // source level offsets the loss it switches in, and the preamp lowers the level by 20 dB. With
    // a normalisation of -1.5 dB, the 31 dB step and the preamp on: -11.5 + 31 - 20 = -0.5 dBm.
    const float p = m_preamp ? -20.0f : 0.0f;
    switch (type) {
        case kType1dB: *value = x + m_steps[index] + p; break;
        case kType20dB: *value = x + p + (index == 1 ? 20.0f : 0.0f); break;
        default: *value = x + p + (index == 1 ? 10.0f : 0.0f); break;
    }
    return VYX_API::noError;
}

LFPathGainCalibConstant::HWSettings* LFPathGainCalibConstant::GetHWSettings(HWSettings* out, std::int32_t type,
                                                                            std::int32_t index) {
    if (!ValidType(type) || !ValidIndex(type, index)) {
        if (GLOGGER().isSetCurrentLogMask(VYX_API::LOG_ERROR))
            GLOGGER().logMessage(VYX_API::LOG_ERROR, "LFPathGainCalibConstant::GetHWSettings(%d, %d)  - Invalid parameter",
                                 type, index);
        // The type is repaired first, then the index is tested against the repaired type. Type 5
        // with index 3 becomes type 1, index 0; a valid type with a bad index keeps its type and
        // only the index drops to 0.
        if (!ValidType(type)) type = kType20dB;
        if (!ValidIndex(type, index)) index = 0;
    }
    HWSettings& s = m_settings[type];
    // The record is reused between calls, so each switchable element is reset before one of them
    // is set; otherwise the previous point's setting would stay in.
    s.StepAtten_dB = 0.0f;
    s.MFCAtten10dB = 0;
    s.Pad20dB = 0;
    s.Preamp = m_preamp ? 1 : 0;
    m_lastType = type;
    m_lastIndex = index;
    switch (type) {
        case kType1dB: s.StepAtten_dB = kNominalLFAttenSteps[index]; break;
        case kType20dB: s.Pad20dB = index != 0 ? 1 : 0; break;
        default: s.MFCAtten10dB = index != 0 ? 1 : 0; break;
    }
    // A null out still updates the record and the last type and index, and the null is returned.
    if (out) *out = s;
    return out;
}

ReturnStatus LFPathGainCalibConstant::InitCalibData(std::int32_t type, bool preamp, std::int32_t rows,
                                                    std::int32_t cols, const double* freqs) {
    if (!ValidType(type) || !freqs) return VYX_API::errorParameter;
    RecordStartTemp();
    // The mode is taken before the shape check, so a call refused for its row or column count has
    // already changed it.
    m_preamp = preamp;
    if (rows < 1 || rows > MaxRows(type) || cols < 0) return VYX_API::errorParameter;
    // Look-ups must not use the tables while they are only partly measured; a successful Serialize
    // or ParsePayload enables them again.
    SetEnable(false);
    try {
        // Both preamp states get the new shape although one is being calibrated, because Serialize
        // refuses tables whose companions differ in size.
        for (bool p : {false, true}) {
            Gains(type, p).Resize(rows, cols);
            Temps(type, p).Resize(rows, cols);
        }
        if (cols > 0) {
            // The list is shared by the three types. Calibrating one type with another column
            // count leaves the others unmatched, so their look-ups turn nominal and Serialize
            // refuses to write until they are resized too.
            m_freqs.Resize(cols);
            for (int i = 0; i < cols; ++i) m_freqs[i] = freqs[i];
        }
    } catch (const DSPL::DSPLException&) {
        return VYX_API::errorParameter;  // a column count no memory holds
    }
    return VYX_API::noError;
}

ReturnStatus LFPathGainCalibConstant::SetCalibData(std::int32_t type, std::int32_t row, std::int32_t count,
                                                   const float* gains, const double* temps) {
    if (!ValidType(type) || row < 0 || !gains || !temps) return VYX_API::errorParameter;
    // The target is the table of the mode set by InitCalibData, which therefore has to run first.
    DSPL::MatReal32& g = Gains(type, m_preamp);
    DSPL::MatReal64& t = Temps(type, m_preamp);
    // Row and count are tested against both tables because the copies below are raw and would
    // write past a shorter row. A count below the column count is allowed and leaves the rest of
    // the row as it was.
    if (row >= g.GetRows() || row >= t.GetRows() || count < 0 || count > g.GetCols() || count > t.GetCols())
        return VYX_API::errorParameter;
    BuildHeader();
    std::memcpy(g[row], gains, sizeof(float) * static_cast<std::size_t>(count));
    std::memcpy(t[row], temps, sizeof(double) * static_cast<std::size_t>(count));
    return VYX_API::noError;
}

ReturnStatus LFPathGainCalibConstant::GetCalibDataForMode(std::int32_t type, bool preamp, std::int32_t row,
                                                          std::int32_t* count, float** gains, double** freqs,
                                                          double** temps) {
    const bool saved = m_preamp;
    // GetCalibData takes the mode from the member, so it is switched for this one call and put
    // back whatever status is returned, leaving the mode of a calibration in progress unchanged.
    m_preamp = preamp;
    const ReturnStatus rc = GetCalibData(type, row, count, gains, freqs, temps);
    m_preamp = saved;
    return rc;
}

ReturnStatus LFPathGainCalibConstant::GetCalibData(std::int32_t type, std::int32_t row, std::int32_t* count,
                                                   float** gains, double** freqs, double** temps) {
    if (!ValidType(type) || !count || !gains || !freqs || !temps) return VYX_API::errorParameter;
    const DSPL::MatReal32& g = Gains(type, m_preamp);
    const DSPL::MatReal64& t = Temps(type, m_preamp);
    // This test comes before the validity test, so a row beyond the current shape is refused even
    // when only placeholders would be answered.
    if (row < 0 || row >= g.GetRows()) return VYX_API::errorParameter;
    if (!IsValid()) {
        *gains = new float[1]{0.0f};
        *freqs = new double[1]{0.0};
        *temps = new double[1]{0.0};
        *count = 1;
        return VYX_API::noError;
    }
    const int m = FreqCount();
    // Tested before anything is allocated, so a refused call leaves the outputs untouched and the
    // caller has nothing to release.
    if (g.GetCols() != m || t.GetCols() != m || row >= t.GetRows()) return VYX_API::errorParameter;
    *gains = new float[static_cast<std::size_t>(m)];
    *freqs = new double[static_cast<std::size_t>(m)];
    *temps = new double[static_cast<std::size_t>(m)];
    for (int c = 0; c < m; ++c) {
        (*gains)[c] = g[row][c];
        (*freqs)[c] = m_freqs[c];
        (*temps)[c] = t[row][c];
    }
    *count = m;
    return VYX_API::noError;
}

ReturnStatus LFPathGainCalibConstant::Serialize(std::uint8_t** payload, std::int32_t* size) {
    if (!payload || !size) return VYX_API::errorParameter;
    *payload = nullptr;
    *size = 0;
    // The fitted hardware decides the layout, not the version of the file that was loaded.
    const bool mfc = MFCPresent();
    const std::int32_t version = mfc ? kVersion : kNonMFCVersion;
    const int types = mfc ? 3 : 2;
    const std::int32_t m = FreqCount();
    // Every block written must be rows x m with its companions of the same
    // shape, or the header would describe blocks the file does not hold.
    for (int type = 0; type < types; ++type) {
        const DSPL::MatReal32& g = Gains(type, false);
        for (bool p : {false, true}) {
            if (Gains(type, p).GetCols() != m || Gains(type, p).GetRows() != g.GetRows() ||
                Temps(type, p).GetCols() != m || Temps(type, p).GetRows() != g.GetRows())
                return kConfigFileSize;
        }
    }
    if (GLOGGER().isSetCurrentLogMask(VYX_API::LOG_CAL_DATA))
        GLOGGER().logMessage(VYX_API::LOG_CAL_DATA,
                             mfc ? "LF Path Gain Cal Data: Writing MFC NVRam data format version %d"
                                 : "LF Path Gain Cal Data: Writing Non-MFC NVRam data format version %d",
                             version);

    // 64-bit arithmetic keeps the size from overflowing before it is compared with the limit.
    const std::int64_t r1 = Gains(kType1dB, false).GetRows(), r20 = Gains(kType20dB, false).GetRows();
    const std::int64_t r10 = mfc ? Gains(kType10dB, false).GetRows() : 0;
    const std::int64_t h = mfc ? kMFCHeaderSize : kHeaderSize;
    // Each point takes 24 bytes: a 4-byte gain and an 8-byte temperature for both preamp states.
    // With 4, 2 and 2 rows and 100 frequencies in the MFC layout: 76 + 14400 + 4800 + 800 = 20076
    // bytes.
    const std::int64_t total = h + 24 * (r1 + r20) * m + 24 * r10 * m + 8 * std::int64_t{m};
    if (total > kMaxFileBytes) return kConfigFileSize;

    std::uint8_t* buffer = new std::uint8_t[static_cast<std::size_t>(total)];
    // Blocks are written first and the header last, because the header needs the offsets noted on
    // the way. In the 20076-byte example the first gain block starts at 76 and the second at 76 +
    // 4 x 100 x 4 = 1676.
    std::uint8_t* out = buffer + h;
    auto offset = [&]() { return static_cast<std::int32_t>(out - buffer); };
    std::int32_t gainAt[3][2] = {}, tempAt[3][2] = {};
    for (int type = 0; type < 2; ++type)
        for (int p = 0; p < 2; ++p) {
            gainAt[type][p] = offset();
            out = ExportBlock<float>(m_gains[type][p], out);
        }
    for (int type = 0; type < 2; ++type)
        for (int p = 0; p < 2; ++p) {
            tempAt[type][p] = offset();
            out = ExportBlock<double>(m_temps[type][p], out);
        }
    // The 10 dB blocks follow the others, so the order of the 1 dB and 20 dB blocks is the same in
    // both layouts.
    if (mfc) {
        for (int p = 0; p < 2; ++p) {
            gainAt[kType10dB][p] = offset();
            out = ExportBlock<float>(m_gains[kType10dB][p], out);
        }
        for (int p = 0; p < 2; ++p) {
            tempAt[kType10dB][p] = offset();
            out = ExportBlock<double>(m_temps[kType10dB][p], out);
        }
    }
    const std::int32_t freqAt = offset();
    for (int c = 0; c < m; ++c) {
        const double f = m_freqs[c];
        std::memcpy(out, &f, sizeof f);
        out += sizeof f;
    }

    PutI32(buffer + 0, version);
    PutI32(buffer + 4, 2);
    PutI32(buffer + 8, m);
    PutI32(buffer + 12, static_cast<std::int32_t>(r1));
    PutI32(buffer + 16, static_cast<std::int32_t>(r20));
    PutI32(buffer + 20, gainAt[kType1dB][0]);
    PutI32(buffer + 24, gainAt[kType1dB][1]);
    PutI32(buffer + 28, gainAt[kType20dB][0]);
    PutI32(buffer + 32, gainAt[kType20dB][1]);
    PutI32(buffer + 36, tempAt[kType1dB][0]);
    PutI32(buffer + 40, tempAt[kType1dB][1]);
    PutI32(buffer + 44, tempAt[kType20dB][0]);
    PutI32(buffer + 48, tempAt[kType20dB][1]);
    PutI32(buffer + 52, freqAt);
    // These fields extend the 56-byte header; without the module byte 56 already belongs to the
    // first block.
    if (mfc) {
        PutI32(buffer + 56, static_cast<std::int32_t>(r10));
        PutI32(buffer + 60, gainAt[kType10dB][0]);
        PutI32(buffer + 64, gainAt[kType10dB][1]);
        PutI32(buffer + 68, tempAt[kType10dB][0]);
        PutI32(buffer + 72, tempAt[kType10dB][1]);
    }
    *payload = buffer;
    *size = static_cast<std::int32_t>(total);
    // Reached only when the payload is complete; the earlier error returns leave the enable flag
    // as it was.
    SetEnable(true);
    return VYX_API::noError;
}

ReturnStatus LFPathGainCalibConstant::ParsePayload(const std::uint8_t* payload, std::int32_t size) {
    VYX_API::GlobalLogger& log = GLOGGER();
    // Disabled before the first check, so each failing return below leaves the table off.
    SetEnable(false);
    if (!payload || size < 4) return kInvalidFormat;
    const std::int32_t version = GetI32(payload);
    // Kept because RFAttn1_dB uses it to tell the per-bit form of version 0 from the step form.
    m_versionRead = version;
    if (version < 0) {
        if (log.isSetCurrentLogMask(VYX_API::LOG_ERROR))
            log.logMessage(VYX_API::LOG_ERROR, "LF Path Gain Cal Data: Invalid NVRam data format version - %d", version);
        return kInvalidFormat;
    }
    const bool mfcLayout = version >= kFirstMFCVersion;
    // Only this combination is refused: an instrument without the module still reads an MFC file.
    if (MFCPresent() && !mfcLayout) {
        if (log.isSetCurrentLogMask(VYX_API::LOG_ERROR))
            log.logMessage(VYX_API::LOG_ERROR, "LF Path Gain Cal Data: MFC HW installed but loading non-MFC NVRam data format");
        return kInvalidFormat;
    }
    if (log.isSetCurrentLogMask(VYX_API::LOG_CAL_DATA))
        log.logMessage(VYX_API::LOG_CAL_DATA,
                       mfcLayout ? "LF Path Gain Cal Data: Reading MFC NVRam data format version %d"
                                 : "LF Path Gain Cal Data: Reading Non-MFC NVRam data format version %d",
                       version);

    // The header and every block it names must lie inside the payload.
    if (size < (mfcLayout ? kMFCHeaderSize : kHeaderSize)) return kInvalidFormat;
    Layout l;
    l.m = GetI32(payload + 8);
    l.r1 = GetI32(payload + 12);
    l.r20 = GetI32(payload + 16);
    for (int type = 0; type < 2; ++type)
        for (int p = 0; p < 2; ++p) {
            // The offsets form two groups of four, by type and then preamp state: type 1 with the
            // preamp on reads its gain offset at 20 + 8 + 4 = 32 and its temperature offset at 48,
            // where Serialize puts them.
            l.gain[type][p] = GetI32(payload + 20 + 8 * type + 4 * p);
            l.temp[type][p] = GetI32(payload + 36 + 8 * type + 4 * p);
        }
    l.freqs = GetI32(payload + 52);
    if (mfcLayout) {
        l.r10 = GetI32(payload + 56);
        for (int p = 0; p < 2; ++p) {
            l.gain[kType10dB][p] = GetI32(payload + 60 + 4 * p);
            l.temp[kType10dB][p] = GetI32(payload + 68 + 4 * p);
        }
    }
    const int types = mfcLayout ? 3 : 2;
    bool inside = BlockInside(l.freqs, 1, l.m, sizeof(double), size);
    for (int type = 0; type < types; ++type)
        for (int p = 0; p < 2; ++p)
            inside = inside && BlockInside(l.gain[type][p], l.Rows(type), l.m, sizeof(float), size) &&
                     BlockInside(l.temp[type][p], l.Rows(type), l.m, sizeof(double), size);
    // Nothing has been resized yet, so a header refused here leaves the previous table contents in
    // place, though disabled.
    if (!inside) return kInvalidFormat;

    const bool dump = log.isSetCurrentOptionMask(VYX_API::OPT_DUMP_CAL_DATA);
    int errors = 0;
    try {
        // The frequencies come first because the table dumps below need them.
        m_freqs.Resize(l.m);
        // Copied bytewise because an offset from the file need not be aligned for a double.
        for (int c = 0; c < l.m; ++c) std::memcpy(&m_freqs[c], payload + l.freqs + 8 * static_cast<std::size_t>(c), 8);
        auto importGains = [&](std::int32_t type) {
            for (bool p : {false, true}) {
                ImportBlock<float>(Gains(type, p), payload + l.gain[type][p ? 1 : 0], l.Rows(type), l.m);
                if (dump) TableBlocks::DumpCsv(DumpPath(false, type, p), Gains(type, p), m_freqs);
            }
        };
        auto importTemps = [&](std::int32_t type) {
            for (bool p : {false, true}) {
                ImportBlock<double>(Temps(type, p), payload + l.temp[type][p ? 1 : 0], l.Rows(type), l.m);
                if (dump) TableBlocks::DumpCsv(DumpPath(true, type, p), Temps(type, p), m_freqs);
            }
        };
        importGains(kType1dB);
        importGains(kType20dB);
        importTemps(kType1dB);
        importTemps(kType20dB);
        if (mfcLayout) {
            importGains(kType10dB);
            importTemps(kType10dB);
        } else {
            // Not in the file; consulted only with the 10 dB attenuator in, which needs the module.
            for (bool p : {false, true}) {
                // The tables still get m columns, so they match the new frequency list and
                // GetCalibData can answer rows of this type.
                Gains(kType10dB, p).Resize(l.r20, l.m);
                Gains(kType10dB, p).SetZero();
                Temps(kType10dB, p).Resize(l.r20, l.m);
                Temps(kType10dB, p).SetZero();
            }
        }

        // Covers only the types the file holds. Errors are counted rather than returned at once,
        // so the log can name every bad value; temperatures are not range-checked.
        for (int type = 0; type < types; ++type) {
            for (bool p : {false, true}) {
                const DSPL::MatReal32& t = Gains(type, p);
                const char* name = TableName(type, p);
                if (t.GetRows() != l.Rows(type) || t.GetCols() != l.m) {
                    if (log.isSetCurrentLogMask(VYX_API::LOG_ERROR))
                        log.logMessage(VYX_API::LOG_ERROR, "Unexpected %s data - rows: %d == %d, cols: %d == %d", name,
                                       l.Rows(type), t.GetRows(), l.m, t.GetCols());
                    ++errors;
                    continue;
                }
                for (int c = 0; c < t.GetCols(); ++c) {
                    const double mhz = m_freqs[c] / 1e6;
                    for (int r = 0; r < t.GetRows(); ++r) {
                        const double v = t[r][c];
                        if (log.isSetCurrentLogMask(VYX_API::LOG_CAL_DATA))
                            log.logMessage(VYX_API::LOG_CAL_DATA, "%s data %1.3f MHz, col=%d, row=%d, value=%1.3f", name,
                                           mhz, c, r, v);
                        // The negated comparison also catches NaN, for which a plain greater-than
                        // test would be false. Exactly 100 dB passes and 100.5 dB counts as an
                        // error.
                        if (!(std::fabs(v) <= kMaxGain_dB)) {
                            if (log.isSetCurrentLogMask(VYX_API::LOG_ERROR))
                                log.logMessage(VYX_API::LOG_ERROR,
                                               "Unexpected %s data at %1.3f MHz, col=%d, row=%d, value=%1.3f", name, mhz,
                                               c, r, v);
                            ++errors;
                        }
                    }
                }
            }
        }
    } catch (const DSPL::DSPLException&) {
        // The tables may be partly replaced at this point, but they are still disabled.
        return kInvalidFormat;
    }

    // With the option set, out-of-range values are kept as read and the table is enabled all the
    // same.
    if (errors == 0 || log.isSetCurrentOptionMask(VYX_API::OPT_ALLOW_INVALID_CAL_DATA)) {
        SetEnable(true);
        return VYX_API::noError;
    }
    if (log.isSetCurrentLogMask(VYX_API::LOG_ERROR))
        log.logMessage(VYX_API::LOG_ERROR, "Exiting LF calibration data load, %d errors", errors);
    // The values read stay in the tables, but without the enable flag the look-ups answer nominal
    // gains.
    return kConfigInvalid;
}

}  // namespace VYXBexel_API
