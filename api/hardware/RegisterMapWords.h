#pragma once
// Positions in the series register map (cControlRegisters) of the entries
// that the register layer of RFControl reads. Both series' maps keep the same
// positions with their own values; a position holds a register number
// (words 2 to 96) or the first of a field descriptor's three words (from 97).

namespace VYX_API {

struct RegisterMapWords {
  static constexpr int kSetAlias = 0;    // 0x8000: writing v to (register | alias) sets the bits of v
  static constexpr int kClearAlias = 1;  // 0x4000: ... clears the bits of v
  static constexpr int kPauseRegister = 2;
  static constexpr int kTestRegister = 13;
  static constexpr int kSpiControl = 21;
  static constexpr int kSpiDataLow = 23;
  static constexpr int kSpiDataHigh = 24;
  static constexpr int kSpiReadData = 25;
  static constexpr int kSpiReadbackLow = 26;
  static constexpr int kSpiReadbackHigh = 27;
  static constexpr int kTriggerControl = 47;  // 0x40
  static constexpr int kCaptureControl = 48;
  static constexpr int kFrameDescriptor = 50;  // 0x43
  static constexpr int kTriggerDelay = 52;     // 0x47
  static constexpr int kFrameIdLow = 53;
  static constexpr int kFrameIdHigh = 54;
  static constexpr int kTimeStampWord0 = 55;  // words 55 to 58: time stamp word 0 (lowest) to word 3
  // IF-power trigger levels, each as its low and high half (0x50 to 0x53).
  static constexpr int kIFPowerTriggerHighLow = 59;
  static constexpr int kIFPowerTriggerHighHigh = 60;
  static constexpr int kIFPowerTriggerLowLow = 61;
  static constexpr int kIFPowerTriggerLowHigh = 62;
  // Module registers behind the numbered control lines.
  static constexpr int kMfcPowerControl = 81;
  static constexpr int kMfcStatus = 83;
  static constexpr int kMfcSwitchControl = 84;
  static constexpr int kMfcRFAttenuator = 85;
  static constexpr int kMfcPreselectorControl = 86;
  static constexpr int kMfcMidEngineControl = 87;
  static constexpr int kMfcLO1PathControl = 88;
  // Field descriptor of the trigger-control register: IF-power computation.
  static constexpr int kIFPowerComputationField = 588;
  // Field descriptors of the capture-control register.
  static constexpr int kTimeStampLatchField = 603;
  static constexpr int kFrameIdLatchField = 606;
};

}  // namespace VYX_API
