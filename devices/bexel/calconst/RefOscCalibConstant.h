#pragma once
// The reference-oscillator table of the Bexel/Cazmir series: the code of the
// DAC that tunes the internal reference oscillator onto its nominal
// frequency.  Unlike the other tables it drives hardware itself: a code it
// receives, from an accepted file or from the factory calibration, is
// written to the reference-oscillator DAC at once.  The calibration-constants
// container loads it at connect and hands it out as
// DSPL::iRefOscCalibConstant; the factory calibration sets trial codes
// through SetDAC and stores the last one.  No locking: the DAC write goes
// through RF control, which serialises hardware access.
//
// Payload (little-endian), 8 bytes:
//   0  int32  format version (0; only version 0 is read)
//   4  int32  DAC code
#include <cstdint>

#include "devices/bexel/calconst/CalibTable.h"
#include "devices/common/DeviceExport.h"
#include "devices/common/iRefOscCalibConstant.h"

namespace VYXBexel_API {

class DEVICE_EXPORT RefOscCalibConstant : public CalibTable<InterfaceGetEnable<DSPL::iRefOscCalibConstant>> {
public:
    static constexpr std::int32_t kVersion = 0;
    static constexpr std::int32_t kPayloadSize = 8;
    static constexpr const char* kFlashFileName = "qz_refOscCC.bin";
    static constexpr const char* kDebugPath = "c:\\temp\\_pelterra\\qz_refOscCC.bin";

    RefOscCalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw);
    ~RefOscCalibConstant() override;

    // Takes code (unchecked: the DAC driver receives it as it is), records
    // the start temperature, builds the header, enables the table and writes
    // the code to the DAC.  Answers 0.
    ReturnStatus SetDAC(std::int32_t code) override;
    // *code := the table's code while it is valid, else the hardware model's
    // default reference-oscillator DAC code (512 on this series).  302 for a
    // null pointer.
    ReturnStatus GetDAC(std::int32_t* code) override;

    // {version 0, DAC code}; the enable flag is left as it is.
    ReturnStatus Serialize(std::uint8_t** payload, std::int32_t* size) override;
    // 3307 for a version other than 0, 3308 for a payload shorter than
    // 8 bytes; the DAC is written only when the payload is accepted.
    ReturnStatus ParsePayload(const std::uint8_t* payload, std::int32_t size) override;

private:
    // Writes the code to the reference-oscillator DAC of RF control (when
    // the board has one); the driver reports nothing back.
    void ApplyToHardware();

    std::int32_t m_code = 0;
};

}  // namespace VYXBexel_API
