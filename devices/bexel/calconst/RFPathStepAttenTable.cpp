/*
 * Holds the gains and temperatures of a two-state attenuator by frequency, for preamp off and on,
 * and moves them between calibration, binary payload and look-up. StartCalibration disables and
 * sizes the table, SetCalibData then fills one row at a time in the mode kept in m_preamp, and
 * Serialize writes both modes and enables the table again. ParsePayload fills the same members
 * from a payload and enables the table when the gains pass the range check or an option admits
 * them. In every array pair index 0 is preamp off and index 1 preamp on.
 */
#include "devices/bexel/calconst/RFPathStepAttenTable.h"

#include <cmath>
#include <cstring>

#include "devices/bexel/calconst/FreqBracket.h"
#include "devices/common/PayloadBytes.h"
#include "devices/bexel/calconst/TableBlocks.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"

namespace VYXBexel_API {

using VYX_API::GLOGGER;
using namespace VYX_API::PayloadBytes;
using namespace TableBlocks;

template <class Interface>
RFPathStepAttenTable<Interface>::RFPathStepAttenTable(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw,
                                                      const char* description, const char* fileName,
                                                      const char* debugPath, const StepAttenTexts& texts)
    : CalibTable<InterfaceGetEnable<Interface>>(manager, hw, kVersion, description, fileName, debugPath),
      m_freqs(1),
      m_settings{RFAttenCalSetup::kSpan, RFAttenCalSetup::kSampleCount, 0.0, RFAttenCalSetup::kIFVGAGain,
                 RFAttenCalSetup::kIFAttenuation, 0, {0.0, 0.0}},
      m_texts(texts) {
    // One frequency and zeroed two-row tables give a look-up made before any load valid elements
    // to index, and it answers 0.
    m_freqs[0] = 0.0;
    for (int p = 0; p < 2; ++p) {
        m_gains[p].Resize(kRows, 1);
        m_gains[p].SetZero();
        m_temps[p].Resize(kRows, 1);
        m_temps[p].SetZero();
    }
}

template <class Interface>
RFPathStepAttenTable<Interface>::~RFPathStepAttenTable() = default;

// The mode-specific tables share one frequency list, so both must have its column count. More than
// kRows rows are accepted, because ParsePayload keeps every row a payload brings.
template <class Interface>
bool RFPathStepAttenTable<Interface>::Complete() const {
    const int m = m_freqs.GetSize();
    for (int p = 0; p < 2; ++p)
        if (m_gains[p].GetRows() < kRows || m_gains[p].GetCols() != m || m_temps[p].GetRows() < kRows ||
            m_temps[p].GetCols() != m)
            return false;
    return m >= 1;
}

// Interpolates between the two calibrated frequencies around freq_Hz. A negative row selects the
// change the attenuator causes, row 1 minus row 0: gains of 12.0 and -7.8 dB give -19.8 dB.
// Otherwise row must exist in the table, as it is not checked here.
template <class Interface>
double RFPathStepAttenTable<Interface>::AlongFrequency(bool preamp, int row, double freq_Hz) const {
    const DSPL::MatReal32& g = m_gains[preamp ? 1 : 0];
    auto value = [&](int c) {
        return row < 0 ? static_cast<double>(g[1][c]) - static_cast<double>(g[0][c]) : static_cast<double>(g[row][c]);
    };
    const FreqBracket b = BracketOf(m_freqs, freq_Hz);
    if (b.lo == b.hi) return value(b.lo);  // a table of one frequency (never loaded) answers its value
    return this->InterpolateLinear(m_freqs[b.lo], m_freqs[b.hi], value(b.lo), value(b.hi), freq_Hz);
}

template <class Interface>
ReturnStatus RFPathStepAttenTable<Interface>::StartCalibration(bool preamp, std::int32_t n, const double* freqs,
                                                               double step_dB) {
    // Two frequencies are the least that can be interpolated and the least ParsePayload takes
    // back. The test precedes every change, so a refused call leaves the table as it was.
    if (n < 2 || !freqs) return VYX_API::errorParameter;
    this->SetEnable(false);
    this->RecordStartTemp();
    m_preamp = preamp;
    try {
        m_freqs.Resize(n);
        for (int i = 0; i < n; ++i) m_freqs[i] = freqs[i];
        // Both modes are resized although only one is being calibrated: they share m_freqs, and
        // Complete fails if either keeps its old width.
        for (int p = 0; p < 2; ++p) {
            m_gains[p].Resize(kRows, n);
            m_temps[p].Resize(kRows, n);
        }
    } catch (const DSPL::DSPLException&) {
        return kAllocationFailed;
    }
    // Without a normalisation value the settings start from 0 dB. With x = -3 and a step of 20
    // they become -3 and 17 dB.
    float x = 0.0f;
    if (CalibConstantBase::GetNormAt(RFAttenCalSetup::kNormFrequency, &x) != VYX_API::noError) x = 0.0f;
    m_settings.SettingValues[0] = x;
    m_settings.SettingValues[1] = x + step_dB;
    return VYX_API::noError;
}

template <class Interface>
ReturnStatus RFPathStepAttenTable<Interface>::SetCalibData(std::uint32_t index, std::int32_t count,
                                                           const float* gains, const double* temps) {
    if (index > 1 || count < 1 || count > m_freqs.GetSize() || !gains || !temps) return VYX_API::errorParameter;
    const int row = static_cast<int>(index), p = m_preamp ? 1 : 0;
    // The index and count tests above cover the frequency list; this one covers the matrices that
    // are written.
    if (!RowFits(m_gains[p], m_temps[p], row, count)) return VYX_API::errorParameter;
    this->BuildHeader();
    StoreRow(m_gains[p], m_temps[p], row, count, gains, temps);
    return VYX_API::noError;
}

template <class Interface>
ReturnStatus RFPathStepAttenTable<Interface>::GetCalibData(std::uint32_t index, std::int32_t* count, float** gains,
                                                           double** freqs, double** temps) {
    if (index > 1 || !count || !gains || !freqs || !temps) return VYX_API::errorParameter;
    // The row is fetched at full width, so the tables must match the frequency list first.
    if (!Complete()) return VYX_API::errorParameter;
    const int p = m_preamp ? 1 : 0;
    FetchRow(m_gains[p], m_temps[p], m_freqs, static_cast<int>(index), count, gains, freqs, temps);
    return VYX_API::noError;
}

template <class Interface>
ReturnStatus RFPathStepAttenTable<Interface>::GetSettingValue(std::int32_t index, float* value) {
    if (!IsIndexValid(index) || !value) return VYX_API::errorParameter;
    *value = static_cast<float>(m_settings.SettingValues[index]);
    // The stored settings are the same for both modes; the preamp offset is taken off the answer
    // only, so repeated calls do not accumulate it.
    if (m_preamp) *value -= RFAttenCalSetup::kPreampSettingOffset_dB;
    return VYX_API::noError;
}

template <class Interface>
typename RFPathStepAttenTable<Interface>::HWSettings* RFPathStepAttenTable<Interface>::GetHWSettings(HWSettings* out) {
    // Refreshed here because StartCalibration changes m_preamp without touching this record.
    m_settings.Preamp = m_preamp ? 1 : 0;
    if (out) *out = m_settings;
    return out;
}

// Writes the header, the frequencies, both gain tables and then both temperature tables. The
// outputs are cleared first, so a refused call leaves null and 0; on success the caller receives a
// new[] buffer. Only the first kRows rows are written, even if a load brought more.
template <class Interface>
ReturnStatus RFPathStepAttenTable<Interface>::Serialize(std::uint8_t** payload, std::int32_t* size) {
    if (!payload || !size) return VYX_API::errorParameter;
    *payload = nullptr;
    *size = 0;
    if (!Complete()) return kConfigFileSize;
    const std::int64_t m = m_freqs.GetSize();
    // Per frequency: 8 bytes for itself, 2 modes x 2 rows x 4 for gains and 2 x 2 x 8 for
    // temperatures, 56 in all. The 64-bit sum lets the size limit be tested before anything is
    // narrowed to 32 bits.
    const std::int64_t total = kHeaderSize + 56 * m;
    if (total > CalibConstantBase::kMaxFileBytes) return kConfigFileSize;
    const int cols = static_cast<int>(m);

    std::uint8_t* buffer = new std::uint8_t[static_cast<std::size_t>(total)];
    std::uint8_t* out = buffer + kHeaderSize;
    // Reads the moving write position, so each offset must be stored before its block is exported.
    // From the end of the header the blocks start at 0, 8m, 16m, 24m and 40m bytes.
    auto offset = [&]() { return static_cast<std::int32_t>(out - buffer); };
    PutI32(buffer + 0, kVersion);
    PutI32(buffer + 4, kRows);
    PutI32(buffer + 8, cols);
    PutI32(buffer + 12, offset());
    out = ExportVector<double>(m_freqs, cols, out);
    for (int p = 0; p < 2; ++p) {
        PutI32(buffer + 16 + 4 * p, offset());
        out = ExportRows<float>(m_gains[p], kRows, cols, out);
    }
    for (int p = 0; p < 2; ++p) {
        PutI32(buffer + 24 + 4 * p, offset());
        out = ExportRows<double>(m_temps[p], kRows, cols, out);
    }
    *payload = buffer;
    *size = static_cast<std::int32_t>(total);
    this->SetEnable(true);
    return VYX_API::noError;
}

template <class Interface>
ReturnStatus RFPathStepAttenTable<Interface>::ParsePayload(const std::uint8_t* payload, std::int32_t size) {
    VYX_API::GlobalLogger& log = GLOGGER();
    // Disabled first, so that every failing return below leaves the table disabled.
    this->SetEnable(false);
    if (!payload || size < 4) return kInvalidFormat;
    // Recorded before it is judged, so m_versionRead also tells the version of a refused payload.
    this->m_versionRead = GetI32(payload);
    if (this->m_versionRead != kVersion) return kInvalidFormat;
    if (size < kHeaderSize) return kInvalidFormat;
    const std::int32_t rows = GetI32(payload + 4);
    const std::int32_t m = GetI32(payload + 8);
    const std::int32_t freqAt = GetI32(payload + 12);
    const std::int32_t gainAt[2] = {GetI32(payload + 16), GetI32(payload + 20)};
    const std::int32_t tempAt[2] = {GetI32(payload + 24), GetI32(payload + 28)};
    // Rows 0 and 1 and a two-point bracket are what the look-ups read.
    if (rows < kRows || m < 2) return kInvalidFormat;
    // Offsets and counts come from the payload itself, so each block is checked against its size
    // before a byte is copied.
    bool inside = BlockInside(freqAt, 1, m, sizeof(double), size);
    for (int p = 0; p < 2; ++p)
        inside = inside && BlockInside(gainAt[p], rows, m, sizeof(float), size) &&
                 BlockInside(tempAt[p], rows, m, sizeof(double), size);
    if (!inside) return kInvalidFormat;

    int errors = 0;
    try {
        ImportVector<double>(m_freqs, payload + freqAt, m);
        for (int p = 0; p < 2; ++p) {
            ImportRows<float>(m_gains[p], payload + gainAt[p], rows, m);
            ImportRows<double>(m_temps[p], payload + tempAt[p], rows, m);
        }
        for (int p = 0; p < 2; ++p) {
            const DSPL::MatReal32& g = m_gains[p];
            for (int c = 0; c < m; ++c) {
                const double mhz = m_freqs[c] / 1e6;
                for (int r = 0; r < rows; ++r) {
                    const float v = g[r][c];
                    if (log.isSetCurrentLogMask(VYX_API::LOG_CAL_DATA))
                        log.logMessage(VYX_API::LOG_CAL_DATA, m_texts.dataLine[p], mhz, c, r, static_cast<double>(v));
                    // Written as a negated comparison so that NaN, for which every comparison is
                    // false, counts as an error too. The loop carries on after a bad value, so the
                    // log names all of them and the exit line gives the total.
                    if (!(std::fabs(v) <= RFAttenCalSetup::kMaxGain_dB)) {
                        if (log.isSetCurrentLogMask(VYX_API::LOG_ERROR))
                            log.logMessage(VYX_API::LOG_ERROR, m_texts.unexpectedLine[p], mhz, c, r,
                                           static_cast<double>(v));
                        ++errors;
                    }
                    if (p == 1) SeenPAONValue(m_freqs[c], v);
                }
            }
        }
        // This one name stands for all four: a table that sets it must supply the other dump names
        // as well.
        if (m_texts.gainDump[0] && log.isSetCurrentOptionMask(VYX_API::OPT_DUMP_CAL_DATA)) {
            for (int p = 0; p < 2; ++p) DumpCsv(m_texts.gainDump[p], m_gains[p], m_freqs);
            for (int p = 0; p < 2; ++p) DumpCsv(m_texts.tempDump[p], m_temps[p], m_freqs);
        }
    } catch (const DSPL::DSPLException&) {
        // The members may be partly overwritten by now, but the table is still disabled.
        return kInvalidFormat;
    }

    // One bad gain is enough to refuse the table unless the option is set. The imported values
    // stay in the members either way; only the enabling differs.
    if (errors == 0 || log.isSetCurrentOptionMask(VYX_API::OPT_ALLOW_INVALID_CAL_DATA)) {
        this->SetEnable(true);
        return VYX_API::noError;
    }
    if (log.isSetCurrentLogMask(VYX_API::LOG_ERROR)) log.logMessage(VYX_API::LOG_ERROR, m_texts.exitLine, errors);
    return kConfigInvalid;
}

// The instantiations the library exports; the export mark is on their extern
// declarations in the header, where it takes effect.
template class RFPathStepAttenTable<DSPL::iRFPathRF10dBAttenCalibConstant>;
// The member templates are defined in this source file, so a table on a further interface needs
// its own instantiation here to link.
template class RFPathStepAttenTable<DSPL::iRFPathRF20dBAttenCalibConstant>;

}  // namespace VYXBexel_API
