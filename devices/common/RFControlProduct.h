#pragma once
// The series-specific half of the register and chip layer: RFControlBase
// forwards the few operations whose hardware differs between the series to
// this object (RFControlBexel, RFControlOrlin), which programs the hardware
// only through RFControlBase. Slot order (comments) is shared with the
// interface library; the bodies here are the series defaults.

#include <cstdint>

namespace VYX_API {

class RFControlBase;

class RFControlProduct {
 public:
  static constexpr int kSlotCount = 23;

  explicit RFControlProduct(RFControlBase& rfControl);
  RFControlProduct(const RFControlProduct&) = delete;
  RFControlProduct& operator=(const RFControlProduct&) = delete;

  /*  0 */ virtual ~RFControlProduct();
  /*  1 */ virtual void InitializeProduct();
  /*  2 */ virtual void SetRFSafeState();
  /*  3 */ virtual double ReadTemp();  // degrees Celsius
  /*  4 */ virtual bool LO1Locked(bool checkTg, bool checkLo1Clock);
  /*  5 */ virtual bool LO1ClockLocked();
  /*  6 */ virtual bool LO2Locked();
  /*  7 */ virtual bool LO1VcoLocked();
  /*  8 */ virtual bool GetLO2Enable();
  /*  9 */ virtual void SetLO2Enable(bool on);
  /* 10 */ virtual bool GetMEAmpEnable();
  /* 11 */ virtual void SetMEAmpEnable(bool on);
  /* 12 */ virtual bool GetMEAmpSelect();
  /* 13 */ virtual void SetMEAmpSelect(bool on);
  /* 14 */ virtual bool GetLFAmpEnable();
  /* 15 */ virtual void SetLFAmpEnable(bool on);
  /* 16 */ virtual bool GetNrmSourceEnable();
  /* 17 */ virtual void SetNrmSourceEnable(bool on);
  /* 18 */ virtual std::uint32_t GetDigitalPathDelaySamples();
  /* 19 */ virtual void SetPreampEnable(bool on);
  /* 20 */ virtual void SetInputEnable(bool on);
  /* 21 */ virtual bool GetInputEnable();
  /* 22 */ virtual bool ReservedFalse();

 protected:
  RFControlBase* m_rfControl;  // not owned
};

}  // namespace VYX_API
