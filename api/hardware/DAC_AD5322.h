#pragma once
// AD5322 dual 12-bit DAC on the frequency-converter module (the LO control
// DAC that GetAuxDAC2 hands out). The module's FPGA presents it as one
// register: a write carries the channel bits (0x1000, 0x2000 or 0x3000 for
// channels 1 to 3, none for 0), the 12-bit code and the load bit 0x4000.
// Nothing is written and 0 is read back while no module is present.
//
// No lock of its own: each register operation takes RF control's lock.

#include <cstdint>

#include "api/hardware/iDAC.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class RFControl;

class DEVICE_EXPORT DAC_AD5322 : public iDAC {
 public:
  static constexpr unsigned kCodeMask = 0xFFF;
  static constexpr unsigned kLoadBit = 0x4000;

  // rf: not owned, not null. registerAddress: the module register of the DAC (0x2900).
  DAC_AD5322(RFControl* rf, std::uint16_t registerAddress);

  // SetValue(stored code, 0).
  void Initialize() override;
  // code: 12 bits used. channel: 1 to 3 select a channel word, anything else 0.
  void SetValue(unsigned code, unsigned channel) override;
  void SetValue(unsigned code) override;
  // With the module present: the register read back, its low 12 bits stored
  // and returned (a failed read keeps and answers the stored code). Without
  // the module: 0, which is stored too.
  unsigned GetValue() override;

  // The word a write of code to channel carries.
  static unsigned RegisterWord(unsigned code, unsigned channel);

 private:
  RFControl* m_rf;
  std::uint16_t m_register;
  unsigned m_code = 0;
  unsigned m_channel = 0;
};

}  // namespace VYX_API
