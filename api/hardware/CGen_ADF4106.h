#pragma once
// ADF4106 clock-generator PLL of the Bexel/Cazmir family: locks the internal
// reference oscillator to an external reference of one of the supported
// frequencies (1 to 20 MHz). The frequency is either given or measured with
// the FPGA's reference counter and recognised by its count; the row found
// (or, when none matches, the 10 MHz row, with an error line) supplies the
// four latch words. Boards of PCB revision 3 and up use table A, older ones
// table B. The chip select is read from the register map on every call.
//
// No lock of its own: each register operation takes RF control's lock; the
// 30 ms synchronised sleep of SetExternalReference holds it.

#include <cstddef>
#include <cstdint>

#include "api/hardware/iCGen.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class RFControl;

class DEVICE_EXPORT CGen_ADF4106 : public iCGen {
 public:
  // One supported external reference: the counter's range for it and the
  // latches written begin, R, N, end.
  struct ReferenceRow {
    double frequencyMHz;
    unsigned countLow;
    unsigned countHigh;
    unsigned beginLatch;
    unsigned rLatch;
    unsigned nLatch;
    unsigned endLatch;
  };
  struct ReferenceTable {
    const ReferenceRow* rows;
    std::size_t count;
  };
  static ReferenceTable TableA();  // PCB revision 3 and up
  static ReferenceTable TableB();  // below 3

  static constexpr int kCountPolls = 50;
  static constexpr unsigned kSettleMs = 30;
  static constexpr double kNoExternalReference = -1.0;

  // rf: not owned, not null.
  explicit CGen_ADF4106(RFControl* rf) : m_rf(rf) {}

  void Initialize() override;
  // autodetect: measure the frequency (frequencyHz unused); else use the row
  // whose frequency equals frequencyHz exactly.
  void SetExternalReference(bool autodetect, double frequencyHz) override;
  void EnableExternalReference() override { SetExternalReference(true, 10e6); }
  // Hz; kNoExternalReference while no external reference is in use.
  double GetExternalReferenceFreq() override;
  void DisableExternalReference() override;
  void WriteLatch(unsigned latchWord) override;
  unsigned ReadLatch(unsigned latchWord) override;
  bool IsExternalReferenceEnabled() override { return m_external; }

 private:
  bool UsesTableA();
  // The reference counter's result (16 bits).
  unsigned MeasureReference();

  RFControl* m_rf;
  bool m_external = false;
  double m_frequencyHz = 0.0;
  unsigned m_countLow = 0;
  unsigned m_countHigh = 0;
};

}  // namespace VYX_API
