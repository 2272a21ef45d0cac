#pragma once
// ADL5201 IF variable-gain amplifier: gain code trunc(40 - 2g) for g from
// -11.5 to +20 dB in 0.5 dB steps (code 0 is the highest gain). On the
// sequencer platform the gain is also reported through mailbox 21 as
// (g + 100) hundredths of a dB. The chip select is read from the register map
// on every write.
//
// No lock of its own: each register operation takes RF control's lock.

#include <cstdint>

#include "api/hardware/iGain.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class RFControl;

class DEVICE_EXPORT IFGain_ADL5201 : public iGain {
 public:
  static constexpr double kMinDb = -11.5;
  static constexpr double kMaxDb = 20.0;
  static constexpr unsigned kMailboxIFGain = 21;

  // rf: not owned, not null.
  explicit IFGain_ADL5201(RFControl* rf) : m_rf(rf) {}

  void Initialize() override { SetGain(0.0); }
  // db: clamped to kMinDb .. kMaxDb.
  void SetGain(double db) override;
  double GetGain() override { return (m_code - 40) * -0.5; }
  int Code() const { return m_code; }

 private:
  RFControl* m_rf;
  int m_code = 0;
};

}  // namespace VYX_API
