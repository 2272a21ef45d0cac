/*
 * Keeps a list of frequency and DAC code pairs that Serialize turns into a payload and
 * ParsePayload reads back, each enabling the table on success. New data is built by sizing the
 * list with SetPointCount and then filling it by index with SetCalibData; GetCount and GetEntry
 * show it only once the table is enabled. SetDacCode and ReadPowerDetector leave the list alone
 * and go to the hardware through RF control, so a caller can set a code and then measure its
 * effect.
 */
#include "devices/bexel/calconst/Lo1MFCVgaDacSetting.h"

#include <cstring>
#include <new>
#include <stdexcept>

#include "api/hardware/RFControlBase.h"
#include "api/hardware/iADC.h"
#include "devices/common/PayloadBytes.h"
#include "devices/common/cHW.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"

namespace VYXBexel_API {

using VYX_API::GLOGGER;
using namespace VYX_API::PayloadBytes;

Lo1MFCVgaDacSetting::Lo1MFCVgaDacSetting(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw)
    : CalibTable(manager, hw, kVersion, "LO1 MFC VGA DAC Amplitude Setting", kFlashFileName, kDebugPath) {
    CalibConstantBase::SetEnable(false);
}

Lo1MFCVgaDacSetting::~Lo1MFCVgaDacSetting() = default;

std::int32_t Lo1MFCVgaDacSetting::GetCount() {
    return GetEnable() ? static_cast<std::int32_t>(m_entries.size()) : 0;
}

ReturnStatus Lo1MFCVgaDacSetting::GetEntry(std::int32_t index, double* freq_MHz, std::uint16_t* dacCode) {
    if (index < 0 || index >= GetCount() || !freq_MHz || !dacCode) return VYX_API::errorParameter;
    const Entry& e = m_entries[static_cast<std::size_t>(index)];
    *freq_MHz = e.Freq_MHz;
    *dacCode = e.DacCode;
    return VYX_API::noError;
}

ReturnStatus Lo1MFCVgaDacSetting::SetDacCode(std::uint16_t code) {
    VYX_API::RFControlBase* rf = m_hw.GetRFControl();
    if (!rf) return VYX_API::errorFailed;
    rf->SetMFCLOControlDAC(code);
    // Closing the transaction before sleeping makes the settle time count from the sent write; in
    // the other order the wait could pass with the code still pending.
    rf->closeTransaction();
    rf->SynchronizedSleep(kDacSettleMs);
    return VYX_API::noError;
}

ReturnStatus Lo1MFCVgaDacSetting::ReadPowerDetector(double* volts) {
    if (!volts) return VYX_API::errorParameter;
    VYX_API::RFControlBase* rf = m_hw.GetRFControl();
    VYX_API::iADC* monitor = rf ? rf->GetMonitorADC4() : nullptr;
    if (!monitor) return VYX_API::errorFailed;
    *volts = monitor->ReadVoltage(kPowerDetectorChannel);
    return VYX_API::noError;
}

ReturnStatus Lo1MFCVgaDacSetting::SetPointCount(std::int32_t n) {
    if (n < 0) return VYX_API::errorParameter;
    try {
        // Growing from 3 to 5 keeps entries 0 to 2 and adds two zero entries; shrinking drops
        // entries from the end. If the allocation fails, the vector keeps its old contents and the
        // header is not rebuilt.
        m_entries.resize(static_cast<std::size_t>(n), Entry{0.0, 0});
    } catch (const std::bad_alloc&) {
        return VYX_API::errorParameter;
    } catch (const std::length_error&) {
        return VYX_API::errorParameter;
    }
    BuildHeader();
    return VYX_API::noError;
}

// An out-of-range code is wrapped, not refused: 70000 is stored as 4464 and -1 as 65535.
ReturnStatus Lo1MFCVgaDacSetting::SetCalibData(std::int32_t index, double freq_MHz, std::int32_t dacCode) {
    // The test uses the list's own size because GetCount is 0 while the table is disabled, which
    // would make it impossible to fill.
    if (index < 0 || static_cast<std::size_t>(index) >= m_entries.size()) return VYX_API::errorParameter;
    // The code is kept as its low 16 bits, as the DAC takes it.
    m_entries[static_cast<std::size_t>(index)] = Entry{freq_MHz, static_cast<std::uint16_t>(dacCode)};
    return VYX_API::noError;
}

ReturnStatus Lo1MFCVgaDacSetting::Serialize(std::uint8_t** payload, std::int32_t* size) {
    if (!payload || !size) return VYX_API::errorParameter;
    *payload = nullptr;
    *size = 0;
    const std::int64_t n = static_cast<std::int64_t>(m_entries.size());
    // Three entries give 12 + 16 * 3 = 60 bytes. The sum is 64-bit so that the limit is tested on
    // the true size, before it is narrowed to the 32-bit output.
    const std::int64_t total = kHeaderSize + kEntrySize * n;
    if (total > kMaxFileBytes) return kConfigFileSize;
    std::uint8_t* buffer = new std::uint8_t[static_cast<std::size_t>(total)];
    // The loop below writes only 10 of each entry's 16 bytes, so this is what makes the 6 padding
    // bytes zero instead of leftover heap contents.
    std::memset(buffer, 0, static_cast<std::size_t>(total));
    PutI32(buffer + 0, kVersion);
    PutI32(buffer + 4, static_cast<std::int32_t>(n));
    PutI32(buffer + 8, kHeaderSize);
    std::uint8_t* out = buffer + kHeaderSize;
    for (const Entry& e : m_entries) {
        PutF64(out, e.Freq_MHz);
        PutU16(out + 8, e.DacCode);
        out += kEntrySize;
    }
    if (out - buffer != total) {
        delete[] buffer;
        return kConfigFileSize;
    }
    *payload = buffer;
    *size = static_cast<std::int32_t>(total);
    CalibConstantBase::SetEnable(true);
    return VYX_API::noError;
}

ReturnStatus Lo1MFCVgaDacSetting::ParsePayload(const std::uint8_t* payload, std::int32_t size) {
    CalibConstantBase::SetEnable(false);
    m_entries.clear();
    if (!payload || size < 4) return kInvalidFormat;
    // The version is stored before it is judged, so m_versionRead also tells which version a
    // refused payload had.
    m_versionRead = GetI32(payload);
    if (m_versionRead > kVersion || size < kHeaderSize) return kInvalidFormat;
    const std::int32_t n = GetI32(payload + 4), entriesAt = GetI32(payload + 8);
    // The block first: once it fits, the product below cannot overflow.
    if (!BlockInside(entriesAt, n, kEntrySize, 1, size) || kHeaderSize + kEntrySize * std::int64_t{n} > size)
        return kInvalidFormat;
    try {
        // The checks above bound n by the payload size. Reserving up front means a lack of memory
        // shows here, before any entry is added, and the loop never reallocates.
        m_entries.reserve(static_cast<std::size_t>(n));
        for (std::int32_t i = 0; i < n; ++i) {
            const std::uint8_t* e = payload + entriesAt + std::int64_t{kEntrySize} * i;
            m_entries.push_back(Entry{GetF64(e), GetU16(e + 8)});
        }
    } catch (const std::bad_alloc&) {
        m_entries.clear();
        return kInvalidFormat;
    }
    CalibConstantBase::SetEnable(true);
    VYX_API::GlobalLogger& log = GLOGGER();
    if (log.isSetCurrentLogMask(VYX_API::LOG_CAL_DATA) && log.isSetCurrentLogMask(VYX_API::LOG_INFO_ALL))
        for (const Entry& e : m_entries)
            log.logMessage(VYX_API::LOG_INFO_ALL, "LO1 MFC VGA DAC Setting:%11.3f MHz, %9d", e.Freq_MHz,
                           static_cast<int>(e.DacCode));
    return VYX_API::noError;
}

}  // namespace VYXBexel_API
