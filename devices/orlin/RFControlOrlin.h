#pragma once
// The Orlin half of RF control: the power-up of the signal path, the
// temperature reading and the front-end switches that sit in this series'
// own register bits. Every access goes through the RFControlBase it was given,
// with the fields of the series map that RF control holds; the lock queries
// answer false (RF control reads the lock register itself on this series).

#include "devices/common/DeviceExport.h"
#include "devices/common/RFControlProduct.h"

namespace VYXOrlin_API {

class RFControlOrlin : public VYX_API::RFControlProduct {
 public:
  // Pause after the noise source is switched on, before it is used.
  static constexpr unsigned kNrmSourceSettleMs = 500;

  DEVICE_EXPORT explicit RFControlOrlin(VYX_API::RFControlBase& rfControl);
  /*  0 */ DEVICE_EXPORT ~RFControlOrlin() override;
  // Every supply, path and lock enable on, in the order the board needs them.
  /*  1 */ DEVICE_EXPORT void InitializeProduct() override;
  /*  2 */ void SetRFSafeState() override;
  // The sensor's reading in degC, or 0.0 while RF control has no sensor.
  /*  3 */ DEVICE_EXPORT double ReadTemp() override;
  /*  4 */ bool LO1Locked(bool checkTg, bool checkLo1Clock) override;
  /*  5 */ bool LO1ClockLocked() override;
  /*  6 */ bool LO2Locked() override;
  /*  7 */ bool LO1VcoLocked() override;
  /*  8 */ bool GetLO2Enable() override;
  /*  9 */ void SetLO2Enable(bool on) override;
  /* 10 */ bool GetMEAmpEnable() override;
  /* 11 */ void SetMEAmpEnable(bool on) override;
  /* 12 */ bool GetMEAmpSelect() override;
  /* 13 */ void SetMEAmpSelect(bool on) override;
  /* 14 */ bool GetLFAmpEnable() override;
  /* 15 */ void SetLFAmpEnable(bool on) override;
  /* 16 */ bool GetNrmSourceEnable() override;
  // Switching on waits kNrmSourceSettleMs (SynchronizedSleep) before it returns.
  /* 17 */ void SetNrmSourceEnable(bool on) override;
  /* 18 */ std::uint32_t GetDigitalPathDelaySamples() override;
  /* 19 */ void SetPreampEnable(bool on) override;
  /* 20 */ void SetInputEnable(bool on) override;
  /* 21 */ bool GetInputEnable() override;
  /* 22 */ bool ReservedFalse() override;

 private:
  // A one-bit field of the installed map: its register word and descriptor
  // position. Without a map, or for a field of width 0, a read answers false
  // and a write does nothing, without register traffic.
  bool ReadField(int registerWord, int fieldPosition);
  void WriteField(int registerWord, int fieldPosition, bool on);
};

}  // namespace VYXOrlin_API
