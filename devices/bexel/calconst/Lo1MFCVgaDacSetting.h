#pragma once
// The LO1 MFC VGA DAC table of the Bexel/Cazmir series
// ("qz_lo1MFCVgaDacSetting.bin"): for the LO1 path into the MFC high-band
// module, the code of the module's LO control DAC by LO1 frequency (MHz).
// The calibration-constants container loads it from flash and hands it out
// as DSPL::iLo1MFCVgaDacSetting; with the module of board revision 11 the
// hardware model rebuilds its working DAC table from an enabled table.  The
// interface also carries the two hardware steps of the factory procedure
// that finds the codes (setting the DAC, reading the module's LO power
// detector), which must run only while the calibration owns the hardware.
// No locking.
//
// Payload (little-endian, offsets from the payload start):
//   0   int32      format version (0)
//   4   int32      n, number of entries
//   8   int32      offset of the entries (12)
//   12  entry[n]   16 bytes each: float64 LO1 frequency (MHz), uint16 DAC code, 6 bytes of padding (0)
// The reader goes by the entry offset, checked against the payload, which
// must also hold at least 12 + 16 n bytes.
#include <cstdint>
#include <vector>

#include "devices/bexel/calconst/CalibTable.h"
#include "devices/bexel/calconst/InterfaceSetEnable.h"
#include "devices/common/DeviceExport.h"
#include "devices/common/iLo1MFCVgaDacSetting.h"

namespace VYXBexel_API {

class DEVICE_EXPORT Lo1MFCVgaDacSetting : public CalibTable<InterfaceSetEnable<DSPL::iLo1MFCVgaDacSetting>> {
public:
    struct Entry {
        double Freq_MHz;
        std::uint16_t DacCode;
    };

    static constexpr std::int32_t kVersion = 0;
    static constexpr std::int32_t kHeaderSize = 12;
    static constexpr std::int32_t kEntrySize = 16;
    // Monitor converter channel of the module's LO power detector.
    static constexpr int kPowerDetectorChannel = 2;
    static constexpr unsigned kDacSettleMs = 200;
    static constexpr const char* kFlashFileName = "qz_lo1MFCVgaDacSetting.bin";
    static constexpr const char* kDebugPath = "c:\\temp\\_pelterra\\qz_lo1MFCVgaDacSetting.bin";

    Lo1MFCVgaDacSetting(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw);
    ~Lo1MFCVgaDacSetting() override;

    // The number of entries while enabled, else 0.
    std::int32_t GetCount() override;
    // 302 for an index at or beyond GetCount (every index while disabled) or
    // a null output.
    ReturnStatus GetEntry(std::int32_t index, double* freq_MHz, std::uint16_t* dacCode) override;
    // Writes the LO control DAC through RF control, sends the transaction at
    // once and waits 200 ms.  3004 without RF control.
    ReturnStatus SetDacCode(std::uint16_t code) override;
    // The LO power detector's voltage (monitor converter 4, channel 2).  302
    // for a null output, 3004 without RF control or converter.
    ReturnStatus ReadPowerDetector(double* volts) override;
    // n entries: new ones (0 MHz, 0), the others kept; builds the header.
    // 302 for a negative count or one no memory holds.
    ReturnStatus SetPointCount(std::int32_t n) override;
    // Entry index := (freq_MHz, dacCode taken as 16 bits); 302 for an index
    // outside the entries.  Neither this nor SetPointCount touches the
    // enable flag.
    ReturnStatus SetCalibData(std::int32_t index, double freq_MHz, std::int32_t dacCode) override;

    // Header {0, n, 12} and the entries; enables the table.
    ReturnStatus Serialize(std::uint8_t** payload, std::int32_t* size) override;
    // 3307 for a version above 0, a payload shorter than its header or its
    // entries, a negative count, entries outside it; the table is then
    // disabled and empty.
    ReturnStatus ParsePayload(const std::uint8_t* payload, std::int32_t size) override;

    const std::vector<Entry>& GetEntries() const { return m_entries; }

private:
    void SetTableEnable(bool enable) override { CalibConstantBase::SetEnable(enable); }

    std::vector<Entry> m_entries;
};

}  // namespace VYXBexel_API
