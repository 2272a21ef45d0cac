#pragma once
// PE43704 7-bit 0.25 dB step attenuator: the two RF attenuators of the
// Bexel/Cazmir boards. The SPI word carries the code in bits 0 to 6 and the
// caller's extra byte (the chip's address bits) in bits 8 to 15. On the
// sequencer platform the first attenuator (select 0x8) reports the
// attenuation in hundredths of a dB through mailbox 19, the second (0x100)
// through mailbox 23.
//
// No lock of its own: each register operation takes RF control's lock.

#include <cstdint>

#include "api/hardware/iAttenuator.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class RFControl;

class DEVICE_EXPORT Attenuator_PE43704 : public iAttenuator {
 public:
  static constexpr double kMaxDb = 31.75;
  static constexpr std::uint16_t kFirstSelect = 0x8;
  static constexpr std::uint16_t kSecondSelect = 0x100;
  static constexpr unsigned kMailboxFirst = 19;
  static constexpr unsigned kMailboxSecond = 23;

  // rf: not owned, not null. chipSelectMask: the chip's SPI select bits.
  Attenuator_PE43704(RFControl* rf, std::uint16_t chipSelectMask) : m_rf(rf), m_select(chipSelectMask) {}

  void Initialize() override { SetAttenuation(0.0, 0); }
  // dB: its magnitude is used, at most kMaxDb. extra: bits 8 to 15 of the word.
  void SetAttenuation(double db, std::uint8_t extra) override;
  void SetAttenuation(double db) override { SetAttenuation(db, 0); }
  double ReadAttenuation(std::uint8_t extra) override { return m_code * 0.25; }
  double GetAttenuation() override { return ReadAttenuation(0); }
  std::uint8_t Code() const { return m_code; }

 private:
  RFControl* m_rf;
  std::uint16_t m_select;
  std::uint8_t m_code = 0;
};

}  // namespace VYX_API
