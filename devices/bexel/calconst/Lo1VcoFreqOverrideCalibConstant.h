#pragma once
// The LO1 VCO frequency-override table of the Bexel/Cazmir series: a factory
// list of LO1 core frequencies for which the reference-clock plan is
// overridden, each with the reference-clock frequency to use, a range and a
// frequency offset, and a free remark.  The calibration-constants container
// loads it from flash ("qz_lo1VcoFreqOverride.bin") and hands it out as
// DSPL::iLo1VcoFreqOverrideCalibConstant; at connect the hardware model
// copies every entry into its working reference-clock map (any non-empty list
// replaces the whole built-in map).  The list is edited as CSV: ImportCSV
// replaces it and stores it in flash at once, ExportCSV writes it out.  The
// table counts as enabled whatever its flag.  No locking.
//
// Payload (little-endian, offsets from the payload start; n entries):
//   0    int32      format version (0)
//   4    int32      n
//   8    int32      offset of the remark (16)
//   12   int32      offset of the entries (272)
//   16   char[256]  remark, zero-padded (no terminator when 256 long; longer ones are cut)
//   272  Entry[n]   40 bytes each, the layout of Entry
//
// CSV form, one record a line: a line holding "#remark: " gives the remark
// (the text after the marker); other lines holding "#" are comments; every
// other line is an entry: core, reference, range (decimal numbers), offset
// and the three unused words (decimal integers), separated by commas.  Lines
// are read in pieces of at most kMaxCsvLine characters; a longer line is
// logged and skipped.
#include <cstdint>
#include <string>
#include <vector>

#include "devices/bexel/calconst/CalibConstantBase.h"
// CalibTable.h declares the library's InterfaceSetEnable instantiations with
// their export mark; the declaration has to come before the base class below
// instantiates its own, or the interface argument (hidden) hides the base's
// vtable and type information.
#include "devices/bexel/calconst/CalibTable.h"
#include "devices/bexel/calconst/InterfaceSetEnable.h"
#include "devices/common/DeviceExport.h"
#include "devices/common/iLo1VcoFreqOverrideCalibConstant.h"

namespace VYXBexel_API {

class DEVICE_EXPORT Lo1VcoFreqOverrideCalibConstant
    : public CalibConstantBase,
      public InterfaceSetEnable<DSPL::iLo1VcoFreqOverrideCalibConstant> {
public:
    // One override, 40 bytes, the same layout in memory and in the file.
    struct Entry {
        double CoreFreq_MHz;
        double RefFreq_MHz;
        double Range_MHz;
        std::int32_t FreqOffset_Hz;
        std::int32_t Unused1;
        std::int32_t Unused2;
        std::int32_t Unused3;
    };
    static_assert(sizeof(Entry) == 40);

    static constexpr std::int32_t kVersion = 0;
    static constexpr std::int32_t kRemarkSize = 256;
    static constexpr std::int32_t kRemarkOffset = 16;
    static constexpr std::int32_t kEntriesOffset = kRemarkOffset + kRemarkSize;
    static constexpr std::int32_t kEntrySize = 40;
    static constexpr std::size_t kMaxCsvLine = 4096;  // characters, line end excluded
    static constexpr const char* kDebugPath = "c:\\temp\\_pelterra\\qz_lo1VcoFreqOverride.bin";

    Lo1VcoFreqOverrideCalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw);
    ~Lo1VcoFreqOverrideCalibConstant() override;

    // Disables the table and empties the list and the remark.
    void Clear();

    // Writes the CSV form to path (a Windows path of the engineering folder):
    // 3003 when the file cannot be created.
    ReturnStatus ExportCSV(std::string path) override;
    // Replaces the list by the CSV file at path and stores it in flash;
    // answers the flash write's status.  3003 when the file cannot be opened;
    // the list is gone then (it is cleared first).
    ReturnStatus ImportCSV(std::string path) override;
    // Always true.
    bool GetEnable() override;
    ReturnStatus GetEnable(bool* enabled) override;
    ReturnStatus ReadFromDevice() override;
    ReturnStatus WriteToDevice() override;
    bool IsSupported() override;
    std::int32_t GetCount() override;
    // The first four fields of entry index; 302 for an index outside the list.
    ReturnStatus GetEntry(std::int32_t index, double* core, double* ref, double* range,
                          std::int32_t* offset) override;

    ReturnStatus LoadDebugFile() override;
    ReturnStatus SaveDebugFile() override;
    // Writes the payload (n = GetCount) and enables the table.
    ReturnStatus Serialize(std::uint8_t** payload, std::int32_t* size) override;
    // Clears, then reads: 3307 for a version above 0, 3308 when the remark or
    // the entries reach beyond the payload (the table stays empty and
    // disabled then).
    ReturnStatus ParsePayload(const std::uint8_t* payload, std::int32_t size) override;

    const std::vector<Entry>& GetEntries() const { return m_entries; }
    const std::string& GetRemark() const { return m_remark; }

protected:
    void SetTableEnable(bool enable) override { CalibConstantBase::SetEnable(enable); }

private:
    // One data line of the CSV form as an entry.
    static Entry ParseCsvLine(const std::string& line);

    std::vector<Entry> m_entries;
    std::string m_remark;
};

}  // namespace VYXBexel_API
