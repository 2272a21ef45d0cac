#pragma once
// The body shared by the two PRBS comb tables of the Bexel/Cazmir series
// (PRBSNormCalibConstant, HighPhaseCalibConstant): the comb of the internal
// PRBS source measured line by line as magnitude (dB) and phase (radians),
// rows x lines, with one row-settings record per row.  Only row 0 is stored
// in the file.  The calibration engine measures the comb, stores it with
// SetCalibData and writes it with WriteToDevice; at its construction it reads
// row 0 of each valid table.  No locking: one operation at a time.
//
// Payload (little-endian, offsets from the payload start):
//   0   int32        format version
//   4   int32        c, number of comb lines
//   8   int32        offset of the row-settings record (20)
//   12  int32        offset of the magnitudes (60)
//   16  int32        offset of the phases (60 + 4 c)
//   20  record       row-settings record of row 0, 40 bytes (RowSettings, padding 0)
//   60  float32[c]   magnitudes of row 0
//   ..  float32[c]   phases of row 0
// The reader goes by the header's offsets, each block checked against the
// payload, which must also hold at least 60 + 8 c bytes.
//
// Interface: the table's DSPL interface (iPRBSNormCalibConstant or
// iHighPhaseCalibConstant), whose slots this body fills.
#include <cstdint>
#include <vector>

#include "devices/bexel/calconst/CalibTable.h"
#include "devices/common/DeviceExport.h"
#include "sigcore/infra/MatReal32.h"
#include "sigcore/infra/VecReal32.h"

namespace VYXBexel_API {

template <class Interface>
class DEVICE_EXPORT PRBSCombCalibConstant : public CalibTable<Interface> {
public:
    // The tuning one row was measured with (40 bytes in the payload).
    struct RowSettings {
        double CenterFreq;      // Hz
        double FirstLineFreq;   // Hz; line j lies at FirstLineFreq + j x LineSpacing
        double LineSpacing;     // Hz
        double Reserved;        // the engine stores 0
        bool LO1HighSide;
    };

    static constexpr std::int32_t kHeaderSize = 20;
    static constexpr std::int32_t kRecordSize = 40;
    static constexpr std::int32_t kDataOffset = kHeaderSize + kRecordSize;
    // The comb measurement shared by both tables: 200 periods of a 2047-chip
    // sequence clocked at 112 MHz, so lines 112 MHz / 2047 apart, of which the
    // 915 within 25 MHz of the centre are kept.
    static constexpr std::int32_t kDefaultLines = 915;
    static constexpr double kSpan = 40e6;
    static constexpr double kAnalysisBandwidth = 50e6;
    static constexpr double kPRBSCenterFreq = 43e6;
    static constexpr std::int32_t kPeriods = 200;
    static constexpr std::int32_t kSequenceLength = 2047;
    static constexpr double kClock = 112e6;
    static constexpr std::int32_t kSampleCount = kPeriods * kSequenceLength;

    ~PRBSCombCalibConstant() override;


    // The row settings become rows records (new ones zero) and both tables
    // rows x lines (the values kept in flat order, as matrices resize).  A
    // table keeps at least one row: rows below 1 or negative lines change
    // nothing; a shape no memory holds leaves both tables empty.
    void Resize(std::int32_t rows, std::int32_t lines) override;
    // Stores row `row` (magnitude dB, phase radians, one value per line) with
    // its settings; records the start temperature, builds the header and
    // enables the table.  302 for a row outside the table or vectors whose
    // length is not the line count.
    ReturnStatus SetCalibData(std::int32_t row, const DSPL::VecReal32& magnitude, const DSPL::VecReal32& phase,
                              double centre_Hz, double firstLine_Hz, double spacing_Hz, double reserved,
                              bool lo1HighSide) override;
    // The full form without the row settings.
    ReturnStatus GetCalibData(std::int32_t row, std::int32_t* lines, double** freqs, float** magnitude,
                              float** phase) override;
    // Row `row`: the line count, new[]-allocated arrays of the line
    // frequencies, magnitudes and phases (released by the caller) and the
    // row's settings.  302 for a bad row or a null output, 3004 while the
    // table is not enabled.
    ReturnStatus GetCalibData(std::int32_t row, std::int32_t* lines, double** freqs, float** magnitude,
                              float** phase, double* centre_Hz, double* firstLine_Hz, double* spacing_Hz,
                              double* reserved, bool* lo1HighSide);

    // Header {expected version, c, 20, 60, 60 + 4 c}, the record and the
    // values of row 0; c = the line count.  Leaves the enable flag alone.
    ReturnStatus Serialize(std::uint8_t** payload, std::int32_t* size) override;
    // 3307 for a version the table refuses, a payload shorter than its header
    // or than 60 + 8 c bytes, a negative line count, blocks outside it.
    ReturnStatus ParsePayload(const std::uint8_t* payload, std::int32_t size) override;

    std::int32_t GetRows() const { return m_magnitude.GetRows(); }
    std::int32_t GetLines() const { return m_magnitude.GetCols(); }
    const DSPL::MatReal32& GetMagnitudes() const { return m_magnitude; }
    const DSPL::MatReal32& GetPhases() const { return m_phase; }
    const RowSettings& GetRowSettings(std::int32_t row) const { return m_rowSettings[static_cast<std::size_t>(row)]; }

protected:
    // The table's identity: the format version it writes, its display name,
    // its flash file and its engineering copy (Windows path).
    PRBSCombCalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw, std::int32_t version,
                          const char* description, const char* fileName, const char* debugPath);

    // The versions the table reads.
    virtual bool AcceptsVersion(std::int32_t version) const = 0;
    // Called once a payload of this version has been accepted.
    virtual void VersionAccepted(std::int32_t version) {}

private:
    std::vector<RowSettings> m_rowSettings;
    DSPL::MatReal32 m_magnitude;
    DSPL::MatReal32 m_phase;
};

// The two tables of this library (defined in PRBSCombCalibConstant.cpp).  The
// export mark belongs on this first declaration of each: on the definition it
// comes after the class is complete and is ignored, and the interface
// arguments, hidden themselves, would hide the instantiations.
extern template class DEVICE_EXPORT PRBSCombCalibConstant<DSPL::iPRBSNormCalibConstant>;
extern template class DEVICE_EXPORT PRBSCombCalibConstant<DSPL::iHighPhaseCalibConstant>;

}  // namespace VYXBexel_API
