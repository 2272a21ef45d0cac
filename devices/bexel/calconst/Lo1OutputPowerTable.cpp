/*
 * Holds three parallel columns (frequency, power code, current selection) and answers look-ups by
 * stepping through the frequencies. Two states decide the answer: the override pair, which wins
 * whenever it is active, and the enable flag, which gates the stored columns.
 * SetManufacturingOutputLevel disables the table and starts the override; SetCalibData, Serialize
 * and ParsePayload reverse both, but only when they succeed. The three columns must keep equal
 * lengths, since the loops index them together.
 */
#include "devices/bexel/calconst/Lo1OutputPowerTable.h"

#include <new>

#include "devices/common/PayloadBytes.h"
#include "devices/common/iLo1MFCOutputPowerCalibConstant.h"
#include "devices/common/iLo1OutputPowerCalibConstant.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"
#include "sigcore/infra/DSPLException.h"

namespace VYXBexel_API {

using VYX_API::GLOGGER;
using namespace VYX_API::PayloadBytes;

namespace {

// The override's log lines go out under either category.
constexpr std::uint64_t kOverrideMask = VYX_API::LOG_CAL | VYX_API::LOG_LO_DETAIL;

}  // namespace

// Only the logWord pointer is kept, not a copy of the text, so it must outlive the table; the
// derived classes pass string literals.
template <class Interface>
Lo1OutputPowerTable<Interface>::Lo1OutputPowerTable(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw,
                                                    const char* description, const char* fileName,
                                                    const char* debugPath, const char* logWord, bool logEntries)
    : CalibTable<InterfaceSetEnable<Interface>>(manager, hw, kVersion, description, fileName, debugPath),
      m_logWord(logWord), m_logEntries(logEntries) {}

template <class Interface>
Lo1OutputPowerTable<Interface>::~Lo1OutputPowerTable() = default;

template <class Interface>
ReturnStatus Lo1OutputPowerTable<Interface>::GetOutputLevel(double freq_Hz, std::int32_t* powerCode,
                                                            std::int32_t* currentSel) {
    if (!powerCode || !currentSel) return VYX_API::errorParameter;
    // This has to come before the enable test: setting the override disables the table, so in the
    // other order every overridden look-up would fail with kConfigInvalid.
    if (m_overrideActive) {
        *powerCode = m_overridePowerCode;
        *currentSel = m_overrideCurrentSel;
        if (GLOGGER().isSetCurrentLogMask(kOverrideMask))
            GLOGGER().logMessage(kOverrideMask, "%s GetOutputLevel(%1.6f MHz) using MFG override: %d powerlevel   %d outIsel",
                                 m_logWord, freq_Hz / 1e6, m_overridePowerCode, m_overrideCurrentSel);
        return VYX_API::noError;
    }
    if (!this->GetEnable()) return kConfigInvalid;
    const int n = m_freqs.GetSize();
    // An enabled table can be empty, since Serialize enables it whatever its count; without this
    // test the reads below would use element 0 of empty columns.
    if (n < 1) return VYX_API::errorParameter;
    // The scan relies on ascending frequencies and stops at the first following entry above
    // freq_Hz. With entries at 4000, 5000 and 6000 MHz, 5500 MHz ends at i = 1, 3000 MHz stays at
    // i = 0 and 7000 MHz ends at i = 2, where the bound on i + 1 stops it.
    int i = 0;
    while (i + 1 < n && m_freqs[i + 1] <= freq_Hz) ++i;
    *powerCode = m_powerCodes[i];
    *currentSel = m_currentSel[i];
    return VYX_API::noError;
}

template <class Interface>
ReturnStatus Lo1OutputPowerTable<Interface>::SetManufacturingOutputLevel(double freq_Hz, std::int32_t powerCode,
                                                                         std::int32_t currentSel) {
    // While disabled the table also refuses GetCalibData, but its columns are not cleared, and
    // Serialize, which does not test the flag, can still write them.
    CalibConstantBase::SetEnable(false);
    if (GLOGGER().isSetCurrentLogMask(kOverrideMask))
        GLOGGER().logMessage(kOverrideMask, "%s SetManufacturingOutputLevel(%1.6f MHz) setting MFG override: %d   outIsel: %d",
                             m_logWord, freq_Hz / 1e6, powerCode, currentSel);
    m_overrideActive = true;
    m_overridePowerCode = powerCode;
    m_overrideCurrentSel = currentSel;
    return VYX_API::noError;
}

template <class Interface>
ReturnStatus Lo1OutputPowerTable<Interface>::SetCalibData(std::int32_t n, const double* freqs_Hz,
                                                          const std::int32_t* powerCodes,
                                                          const std::int32_t* currentSel) {
    // Disabling first covers every early return. After an argument error the old columns and an
    // active override are still in place, but the table itself no longer answers.
    CalibConstantBase::SetEnable(false);
    if (n < 1 || !freqs_Hz || !powerCodes) return VYX_API::errorParameter;
    this->RecordStartTemp();
    this->BuildHeader();
    VYX_API::GlobalLogger& log = GLOGGER();
    if (m_logEntries && log.isSetCurrentLogMask(VYX_API::LOG_CAL_DATA))
        for (std::int32_t i = 0; i < n; ++i)
            log.logMessage(VYX_API::LOG_CAL_DATA,
                           "Lo1OutputPowerCalibConstant::SetCalibData %d  freq:%1.1f MHz  power: %d  outisel: %d", i,
                           freqs_Hz[i] / 1e6, powerCodes[i], currentSel ? currentSel[i] : 0);
    try {
        m_freqs.Resize(n);
        m_powerCodes.Resize(n);
        m_currentSel.Resize(n);
    } catch (const DSPL::DSPLException&) {
        // Any of the three resizes can fail after an earlier one succeeded, so all columns go back
        // to 0 to keep their lengths equal.
        m_freqs.Resize(0);
        m_powerCodes.Resize(0);
        m_currentSel.Resize(0);
        return kAllocationFailed;
    }
    // Entries are stored in the order given, with no sorting, so the caller must pass ascending
    // frequencies for GetOutputLevel to find the right one.
    for (std::int32_t i = 0; i < n; ++i) {
        m_freqs[i] = freqs_Hz[i];
        m_powerCodes[i] = powerCodes[i];
        m_currentSel[i] = currentSel ? currentSel[i] : 0;
    }
    // The flag alone tells whether the column exists. The column itself is filled with zeros when
    // absent, so GetOutputLevel can read it without testing the flag.
    m_hasCurrentSel = currentSel != nullptr;
    m_overrideActive = false;
    CalibConstantBase::SetEnable(true);
    return VYX_API::noError;
}

template <class Interface>
ReturnStatus Lo1OutputPowerTable<Interface>::GetCalibData(std::int32_t* n, double** freqs_Hz,
                                                          std::int32_t** powerCodes, std::int32_t** currentSel) {
    if (!this->GetEnable() || !n || !freqs_Hz || !powerCodes || (m_hasCurrentSel && !currentSel))
        return VYX_API::errorParameter;
    const int count = m_freqs.GetSize();
    if (count < 1) return VYX_API::errorParameter;
    const auto size = static_cast<std::size_t>(count);
    double* f = new double[size];
    std::int32_t* p = new std::int32_t[size];
    std::int32_t* s = m_hasCurrentSel ? new std::int32_t[size] : nullptr;
    for (int i = 0; i < count; ++i) {
        f[i] = m_freqs[i];
        p[i] = m_powerCodes[i];
        if (s) s[i] = m_currentSel[i];
    }
    *n = count;
    *freqs_Hz = f;
    *powerCodes = p;
    // Without the column the caller's pointer is left untouched, so it should start as null if it
    // is going to be freed, as ReplaceLowBandEntries does.
    if (s) *currentSel = s;
    return VYX_API::noError;
}

template <class Interface>
ReturnStatus Lo1OutputPowerTable<Interface>::Serialize(std::uint8_t** payload, std::int32_t* size) {
    if (!payload || !size) return VYX_API::errorParameter;
    *payload = nullptr;
    *size = 0;
    const std::int32_t n = m_freqs.GetSize();
    const std::int32_t version = m_hasCurrentSel ? 1 : 0;
    // For n = 3 the codes start at 20 + 24 = 44 and the selections at 44 + 12 = 56. The total is
    // then 68 bytes in version 1 and 56 in version 0, where the selection offset points just past
    // the end.
    const std::int64_t codesAt = kHeaderSize + 8 * std::int64_t{n}, selAt = codesAt + 4 * std::int64_t{n};
    const std::int64_t total = selAt + (m_hasCurrentSel ? 4 * std::int64_t{n} : 0);
    // Unequal columns are refused before anything is allocated, because the loops below read all
    // of them up to n.
    if (total > this->kMaxFileBytes || m_powerCodes.GetSize() != n || m_currentSel.GetSize() != n) return kConfigFileSize;
    std::uint8_t* buffer = new std::uint8_t[static_cast<std::size_t>(total)];
    PutI32(buffer + 0, version);
    PutI32(buffer + 4, n);
    PutI32(buffer + 8, kHeaderSize);
    PutI32(buffer + 12, static_cast<std::int32_t>(codesAt));
    PutI32(buffer + 16, static_cast<std::int32_t>(selAt));
    std::uint8_t* out = buffer + kHeaderSize;
    for (int i = 0; i < n; ++i, out += 8) PutF64(out, m_freqs[i]);
    for (int i = 0; i < n; ++i, out += 4) PutI32(out, m_powerCodes[i]);
    if (m_hasCurrentSel)
        for (int i = 0; i < n; ++i, out += 4) PutI32(out, m_currentSel[i]);
    if (out - buffer != total) {
        delete[] buffer;
        return kConfigFileSize;
    }
    *payload = buffer;
    *size = static_cast<std::int32_t>(total);
    // The state changes only once the payload is complete; a failed call leaves the enable flag
    // and the override as they were.
    CalibConstantBase::SetEnable(true);
    m_overrideActive = false;
    return VYX_API::noError;
}

template <class Interface>
ReturnStatus Lo1OutputPowerTable<Interface>::ParsePayload(const std::uint8_t* payload, std::int32_t size) {
    // A payload refused by the format checks returns before the columns are resized: the old
    // entries remain but are disabled, and an active override goes on answering.
    CalibConstantBase::SetEnable(false);
    if (!payload || size < 4) return kInvalidFormat;
    const std::int32_t version = GetI32(payload);
    this->m_versionRead = version;
    if (version > kVersion || size < kHeaderSize) return kInvalidFormat;
    const bool hasSel = version == 1;
    const std::int32_t n = GetI32(payload + 4);
    const std::int32_t freqsAt = GetI32(payload + 8), codesAt = GetI32(payload + 12), selAt = GetI32(payload + 16);
    // The blocks first: once they fit, no product below can overflow.
    if (!BlockInside(freqsAt, 1, n, sizeof(double), size) || !BlockInside(codesAt, 1, n, 4, size) ||
        (hasSel && !BlockInside(selAt, 1, n, 4, size)))
        return kInvalidFormat;
    // Each block may fit on its own while sharing bytes with another, so the payload must also
    // have room for all of them together: with n = 3, 68 bytes in version 1 or 56 in version 0.
    if (kHeaderSize + (hasSel ? 16 : 12) * std::int64_t{n} > size) return kInvalidFormat;
    try {
        m_freqs.Resize(n);
        m_powerCodes.Resize(n);
        m_currentSel.Resize(n);
    } catch (const DSPL::DSPLException&) {
        return kInvalidFormat;
    }
    for (std::int32_t i = 0; i < n; ++i) {
        m_freqs[i] = GetF64(payload + freqsAt + 8 * std::int64_t{i});
        m_powerCodes[i] = GetI32(payload + codesAt + 4 * std::int64_t{i});
        // Version 0 gets zeros here, as in SetCalibData, and its selection offset is neither
        // checked nor used.
        m_currentSel[i] = hasSel ? GetI32(payload + selAt + 4 * std::int64_t{i}) : 0;
    }
    m_hasCurrentSel = hasSel;
    CalibConstantBase::SetEnable(true);
    m_overrideActive = false;
    VYX_API::GlobalLogger& log = GLOGGER();
    if (log.isSetCurrentLogMask(VYX_API::LOG_CAL_DATA)) {
        log.logMessage(VYX_API::LOG_CAL_DATA, "%s Output power level calibration data, version %d: %d entries", m_logWord,
                       version, n);
        for (std::int32_t i = 0; i < n; ++i) {
            if (hasSel)
                log.logMessage(VYX_API::LOG_CAL_DATA, "   Index %d: Freq: %1.6f MHz   OUTA_PWR: %2d   OUT_I_SEL: %2d", i,
                               m_freqs[i] / 1e6, m_powerCodes[i], m_currentSel[i]);
            else
                log.logMessage(VYX_API::LOG_CAL_DATA, "   Index %d: Freq: %1.6f MHz   Power level: %d", i,
                               m_freqs[i] / 1e6, m_powerCodes[i]);
        }
    }
    return VYX_API::noError;
}

// The instantiations the library exports; the export mark is on their extern
// declarations in the header, where it takes effect.
template class Lo1OutputPowerTable<DSPL::iLo1OutputPowerCalibConstant>;
// The member bodies exist only in this source file, so a table for a further interface needs its
// own instantiation here or its users will not link.
template class Lo1OutputPowerTable<DSPL::iLo1MFCOutputPowerCalibConstant>;

}  // namespace VYXBexel_API
