#pragma once
// The body shared by the two LO1 output power tables of the Bexel/Cazmir
// series (Lo1OutputPowerCalibConstant for the RF section's LO1 path,
// Lo1MFCOutputPowerCalibConstant for the path into the MFC high-band
// module): the LO1 synthesizer's output power code ("OUTA_PWR") and, in the
// newer format, its output current selection ("OUT_I_SEL") by LO1
// frequency, and the manufacturing override that replaces every look-up
// while the LO1 level is being calibrated.  The LO1 driver asks
// GetOutputLevel (through the calibration engine) on every LO1 tune; the
// engine's LO1 level operations set the override and store new tables.  No
// locking: look-ups and calibrations never overlap.
//
// Payload (little-endian, offsets from the payload start):
//   0   int32       format version: 1 with the current selection column, else 0
//   4   int32       n, number of entries
//   8   int32       offset of the frequencies (20)
//   12  int32       offset of the power codes (20 + 8 n)
//   16  int32       offset of the current selections (20 + 12 n; written in both versions)
//   20  float64[n]  frequencies, Hz, ascending
//   ..  int32[n]    power codes
//   ..  int32[n]    current selections (version 1 only)
// The reader goes by the header's offsets, each block checked against the
// payload, which must also hold at least 20 + 12 n (version 0) or 20 + 16 n
// (version 1) bytes.
//
// Interface: iLo1OutputPowerCalibConstant or iLo1MFCOutputPowerCalibConstant.
#include <cstdint>

#include "devices/bexel/calconst/CalibTable.h"
#include "devices/bexel/calconst/InterfaceSetEnable.h"
#include "devices/common/DeviceExport.h"
#include "sigcore/infra/VecInt32.h"
#include "sigcore/infra/VecReal64.h"

namespace VYXBexel_API {

template <class Interface>
class DEVICE_EXPORT Lo1OutputPowerTable : public CalibTable<InterfaceSetEnable<Interface>> {
public:
    static constexpr std::int32_t kVersion = 1;
    static constexpr std::int32_t kHeaderSize = 20;

    ~Lo1OutputPowerTable() override;

    // The entry with the largest frequency not above freq_Hz (entry 0 below
    // the second entry, the last one above the table), no interpolation.
    // The manufacturing override answers first, enabled or not; then 3309
    // while the table is not enabled, 302 without entries or for a null
    // output.
    ReturnStatus GetOutputLevel(double freq_Hz, std::int32_t* powerCode, std::int32_t* currentSel) override;
    // Takes n entries (currentSel may be null: no current selection column)
    // with a new header, ends the override and enables the table.  302 for
    // n < 1 or a missing array, 301 when n entries cannot be held; the table
    // is left disabled.
    ReturnStatus SetCalibData(std::int32_t n, const double* freqs_Hz, const std::int32_t* powerCodes,
                              const std::int32_t* currentSel) override;
    // Copies of the entries in new[]-allocated arrays released by the caller;
    // currentSel is filled only when the table has that column (and must then
    // be given).  302 while not enabled, without entries or for a missing
    // output.
    ReturnStatus GetCalibData(std::int32_t* n, double** freqs_Hz, std::int32_t** powerCodes,
                              std::int32_t** currentSel);
    // Disables the table and answers powerCode and currentSel to every
    // look-up until the next SetCalibData, Serialize or accepted payload;
    // the frequency is only logged.
    ReturnStatus SetManufacturingOutputLevel(double freq_Hz, std::int32_t powerCode, std::int32_t currentSel);

    // Version 1 with the current selection column, else 0; ends the override
    // and enables the table.
    ReturnStatus Serialize(std::uint8_t** payload, std::int32_t* size) override;
    // 3307 for a version above 1, a payload shorter than its header or its
    // entries, a negative count, blocks outside it.
    ReturnStatus ParsePayload(const std::uint8_t* payload, std::int32_t size) override;

    std::int32_t GetEntryCount() const { return m_freqs.GetSize(); }
    bool HasCurrentSelection() const { return m_hasCurrentSel; }
    bool IsOverrideActive() const { return m_overrideActive; }

protected:
    // The table's identity; logWord names the path in log lines ("LO1" or
    // "LO1 MFC"); logEntries: SetCalibData logs every entry it takes.
    Lo1OutputPowerTable(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw, const char* description,
                        const char* fileName, const char* debugPath, const char* logWord, bool logEntries);

    void SetTableEnable(bool enable) override { CalibConstantBase::SetEnable(enable); }

private:
    const char* m_logWord;
    bool m_logEntries;
    DSPL::VecReal64 m_freqs;
    DSPL::VecInt32 m_powerCodes;
    DSPL::VecInt32 m_currentSel;
    bool m_hasCurrentSel = false;
    bool m_overrideActive = false;
    std::int32_t m_overridePowerCode = 0;
    std::int32_t m_overrideCurrentSel = 0;
};

// The two tables of this library (defined in Lo1OutputPowerTable.cpp).  The
// export mark belongs on this first declaration of each: on the definition it
// comes after the class is complete and is ignored, and the interface
// arguments, hidden themselves, would hide the instantiations.
extern template class DEVICE_EXPORT Lo1OutputPowerTable<DSPL::iLo1OutputPowerCalibConstant>;
extern template class DEVICE_EXPORT Lo1OutputPowerTable<DSPL::iLo1MFCOutputPowerCalibConstant>;

}  // namespace VYXBexel_API
