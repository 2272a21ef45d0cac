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
  // The FPGA's incrementing test data (bit 13 of the capture-control
  // register on Bexel/Cazmir): while set, the sample words of the frames are
  // a 16-bit count that goes on from frame to frame, for the data-path test.
  static constexpr int kIncrementingDataField = 609;
  // ---- named accessors ----
  // Register words of the named fields (Bexel/Cazmir register; Orlin register).
  static constexpr int kProjectCode = 2;          // 0x00 both
  static constexpr int kBoardIdentity = 3;        // 0x01 both
  static constexpr int kFirmwareRevision = 4;     // 0x02 both
  static constexpr int kFpgaSerialWord0 = 5;      // words 5 to 8: 0x04 to 0x07, lowest first
  static constexpr int kFiveVoltEnable = 11;      // none; 0x12
  static constexpr int kReferenceSelect = 14;     // 0x14 both
  static constexpr int kLockEnable = 15;          // 0x15 both
  static constexpr int kLockStatus = 16;          // 0x16 both
  static constexpr int kReferenceCount = 18;      // 0x18; none (counter control, 28 V supply)
  static constexpr int kReferenceSticky = 20;     // 0x1B; none
  static constexpr int kFrontEnd = 33;            // 0x30 both
  static constexpr int kLFPath = 35;              // 0x31; 0x32
  static constexpr int kConverterControl = 37;    // 0x32; 0x34 (first mixer, LO1 output)
  static constexpr int kIFControl = 38;           // 0x33; 0x35 (IF path, second mixer)
  static constexpr int kIFFilterControl = 39;     // 0x34; none
  static constexpr int kTrackingGenerator = 40;   // 0x35; none
  static constexpr int kPathSwitches = 41;        // 0x36; none
  static constexpr int kReferenceControl = 42;    // 0x37; none (readback pulses, PRBS, normalisation)
  static constexpr int kLO1VcoReadbackLow = 43;   // 0x38; none
  static constexpr int kLO1VcoReadbackHigh = 44;  // 0x39; none
  static constexpr int kTGVcoReadbackLow = 45;    // 0x3A; none
  static constexpr int kTGVcoReadbackHigh = 46;   // 0x3B; none

  // Field descriptors (first word of three).
  static constexpr int kProjectCodeField = 97;
  static constexpr int kPCBRevisionField = 100;
  static constexpr int kIs3GHzBoardField = 103;
  static constexpr int kTGPresentField = 106;
  static constexpr int kFWMajorRevField = 118;
  static constexpr int kFWMinorRevField = 121;
  static constexpr int kFpgaSerialField0 = 124;  // 124, 127, 130, 133: the four serial words
  static constexpr int kFiveVoltEnableField = 151;
  static constexpr int kExtRefSelectField = 160;
  static constexpr int kLO1ClockLockEnField = 163;
  static constexpr int kTGLockEnField = 166;
  static constexpr int kLO2LockEnField = 169;
  static constexpr int kLO1LockEnField = 172;
  static constexpr int kRefClkLockEnField = 175;
  static constexpr int kLO1ClockLockedStickyField = 178;
  static constexpr int kLO1ClockLockedField = 181;
  static constexpr int kTGLockedStickyField = 184;
  static constexpr int kLO2LockedStickyField = 187;
  static constexpr int kLO1LockedStickyField = 190;
  static constexpr int kLO1VcoLockedField = 193;
  static constexpr int kTGLockedField = 196;
  static constexpr int kLO2LockedField = 199;
  static constexpr int kLO1LockedField = 202;
  static constexpr int kRefClkLockedField = 205;
  static constexpr int kReferenceCountOverflowField = 208;
  static constexpr int kReferenceCountDoneField = 211;
  static constexpr int kReferenceCountStartField = 214;
  static constexpr int kReferenceCountEnableField = 217;
  static constexpr int k28VoltOutputEnableField = 223;
  static constexpr int k28VoltPowerEnableField = 226;
  static constexpr int kRefClkLockedStickyField = 232;
  static constexpr int kHBAmpEnableField = 327;
  static constexpr int kPreampEnableField = 339;
  static constexpr int kPreampSelectField = 342;
  static constexpr int kNrmSourceSelectField = 345;
  static constexpr int k20dBAttenEnableField = 351;
  static constexpr int k20dBAttenSelectField = 354;
  static constexpr int kLFPathPowerUpField = 360;
  static constexpr int kLFPathEnableField = 363;
  static constexpr int kFirstMixerEnableField = 369;
  static constexpr int kFirstIFSelectField = 372;
  static constexpr int kLO1OutEnableField = 375;
  static constexpr int kLO1PowerField = 378;
  static constexpr int kIFPathSelectField = 381;
  static constexpr int kIFPowerModeField = 384;
  static constexpr int kIFPathEnableField = 387;
  static constexpr int kSecondMixerEnableField = 393;
  static constexpr int kDisableRefToLO1Field = 405;
  static constexpr int kHighIFEnableField = 411;
  static constexpr int kLowIFEnableField = 414;
  static constexpr int kLO1SynthEnableField = 417;
  static constexpr int kLO2LowFreqPowerEnableField = 420;
  static constexpr int kIFAmp3EnableField = 423;
  static constexpr int kLO2HighFreqPowerEnableField = 426;
  static constexpr int kIFAmpLowPowerModeField = 429;
  static constexpr int kIFAmpEnableField = 432;
  static constexpr int kNarrowIFFilterInputSelectNarrowField = 438;
  static constexpr int kNarrowIFFilterOutputSelectWideField = 441;
  static constexpr int kNarrowTGLoopBWFilterEnableField = 453;
  static constexpr int kTGCrossoverField = 456;
  static constexpr int kTGBridgeSelectField = 459;
  static constexpr int kTGMBHBSourceHighbandSelectField = 462;
  static constexpr int kTGBridgeEnableSecondField = 465;  // written with the bridge enable, never read
  static constexpr int kTGBandHighbandSelectField = 471;
  static constexpr int kTGVNASelectField = 477;
  static constexpr int kTGBridgeEnableField = 480;
  static constexpr int kTGEnableField = 483;
  static constexpr int kLO1Clock2DisableField = 486;
  static constexpr int kLO1ClockInHighFreqPathSelectField = 489;
  static constexpr int kLO1ClockBypassField = 492;
  static constexpr int kIF2LowSelectField = 495;
  static constexpr int kFilterSelect2_4Field = 498;
  static constexpr int kFilter2_4OutSelect4Field = 501;
  static constexpr int kFilter2_4InSelect2Field = 504;
  static constexpr int kFilter1_3OutSelect1Field = 507;
  static constexpr int kFilter1_3InSelect3Field = 510;
  static constexpr int kLO2RFHighbandSelectField = 516;
  static constexpr int kLO1OutFilteredPathSelectField = 519;  // also the LO1 RF output
  static constexpr int kLO1RFLowbandSelectField = 522;
  static constexpr int kRFLowPathSelectField = 525;
  static constexpr int kBridgeSwitchSelectField = 534;
  static constexpr int kInputSwitchSelectField = 537;
  static constexpr int kLO1ClockEnableField = 540;  // active low
  static constexpr int kPRBSOutputDisableField = 543;
  static constexpr int kPRBSHiResEnableField = 546;
  static constexpr int kPRBSEnableField = 549;
  static constexpr int kStartLO1VcoReadbackField = 552;
  static constexpr int kStartTGVcoReadbackField = 555;
  static constexpr int kNorm125MHzSelectField = 558;
  static constexpr int kNorm10MHzEnableField = 561;
  static constexpr int kInternalReferenceOutField = 564;
  static constexpr int kNormPRBSResetField = 567;
  // Trigger control 0x40 (the IF-power computation field above).
  static constexpr int kSelGps1PpsModeField = 582;
  static constexpr int kTriggerModeField = 585;
  static constexpr int kTriggerTransitionField = 591;
  static constexpr int kTriggerSourceField = 594;
  static constexpr int k1PPsEnableField = 597;
  static constexpr int kDataInvField = 600;
};

}  // namespace VYX_API
