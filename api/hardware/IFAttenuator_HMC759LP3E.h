#pragma once
// HMC759LP3E 0.25 dB step IF attenuator of the Bexel/Cazmir boards of PCB
// revision 2 and below: inverted code trunc(-4a - 1) as a signed byte,
// sign-extended into the SPI word; the attenuation reads back positive. On
// the sequencer platform it is also reported in hundredths of a dB through
// mailbox 20. The chip select is read from the register map on every write.
//
// No lock of its own: each register operation takes RF control's lock.

#include <cstdint>

#include "api/hardware/iAttenuator.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class RFControl;

class DEVICE_EXPORT IFAttenuator_HMC759LP3E : public iAttenuator {
 public:
  static constexpr double kMaxDb = 31.75;
  static constexpr unsigned kMailboxIFAttenuation = 20;

  // rf: not owned, not null.
  explicit IFAttenuator_HMC759LP3E(RFControl* rf) : m_rf(rf) {}

  void Initialize() override { SetAttenuation(0.0); }
  // dB: negative requests give 0, above kMaxDb kMaxDb.
  void SetAttenuation(double db) override;
  double GetAttenuation() override { return -(m_code + 1) * 0.25; }
  std::int8_t Code() const { return m_code; }

 private:
  RFControl* m_rf;
  std::int8_t m_code = 0;
};

}  // namespace VYX_API
