#pragma once
// Positions in the series register map (cControlRegisters) of the entries
// that RF control's frequency-converter module operations and band select
// read: the module's registers, the main-board fields that concern it, the
// filter-bank fields, and the value words (codes, masks and tables) of the
// module's switches. Only the Bexel/Cazmir map fills them; in the Orlin map
// every one reads 0 (absent fields, register 0), except the Orlin band field.

namespace VYX_API {

struct MfcMapWords {
  // ---- registers ----
  static constexpr int kBoardIdentity = 3;         // 0x01
  static constexpr int kBandSelect = 36;           // Orlin 0x33; none on Bexel/Cazmir
  static constexpr int kInterfaceControl = 30;     // 0x28
  static constexpr int kMfcPaths = 39;             // 0x34: IF switch 2 and LO1 output to the module
  static constexpr int kFilterBank = 41;           // 0x36
  static constexpr int kIdentity = 76;             // 0x2800
  static constexpr int kBoardId = 77;              // 0x2802: kind and board revision
  static constexpr int kFpgaVersion = 78;          // 0x2804
  static constexpr int kSupplies18 = 81;           // 0x280A: 18 GHz supplies and amplifiers
  static constexpr int kSupplies32 = 82;           // 0x2810: 32 GHz supplies
  static constexpr int kSwitches = 84;             // 0x2820
  static constexpr int kRFAttenuator = 85;         // 0x2822
  static constexpr int kPreselectorSelect = 86;    // 0x2824 (32 GHz revision C: mid-engine filter)
  static constexpr int kPreselectorFilter = 87;    // 0x2826 (18 GHz: mid-engine filter)
  static constexpr int kLO1Path = 88;              // 0x2828
  static constexpr int kLO1X2Band = 89;            // 0x282A
  static constexpr int kBandIndex = 90;            // 0x282C

  // ---- main-board fields ----
  static constexpr int kPCBRevisionField = 100;        // 0x01[3:0]
  static constexpr int kInterfaceBit10Field = 109;     // 0x01[10]
  static constexpr int kInterfaceBit15Field = 115;     // 0x01[15]
  static constexpr int kInterfaceEnableField = 307;    // 0x28[15]
  static constexpr int kInterfacePulseField = 310;     // 0x28[14]
  static constexpr int kInterfaceAnswerField = 313;    // 0x28[13]
  static constexpr int kFreqBandSelectField = 366;     // Orlin 0x33[2:0]; absent on Bexel/Cazmir
  static constexpr int kLO1OutMFCPathSelectField = 435;  // 0x34[5]
  static constexpr int kMFCIFSW2SelectMFCField = 447;    // 0x34[1]
  // The filter bank of 0x36: the whole field and its five switches.
  static constexpr int kFilterSelect2_4Field = 498;      // bit 12
  static constexpr int kFilter2_4OutSelect4Field = 501;  // bit 11
  static constexpr int kFilter2_4InSelect2Field = 504;   // bit 10
  static constexpr int kFilter1_3OutSelect1Field = 507;  // bit 9
  static constexpr int kFilter1_3InSelect3Field = 510;   // bit 8
  static constexpr int kFilterBankField = 513;           // bits 12:8

  // ---- module fields and value words ----
  static constexpr int kIdentityField = 790;       // 0x2800[15:0]
  static constexpr int kIdentityWord = 793;        // 0xA526
  static constexpr int kRevisionField = 794;       // 0x2802[3:0]
  static constexpr int k18GHzField = 797;          // 0x2802[8]
  static constexpr int kFpgaVersionField = 803;    // 0x2804[15:0]
  static constexpr int kPreampField = 830;         // bit 3 of the supply register of either kind
  static constexpr int kMEAmpField = 845;          // 0x280A[7:5]
  static constexpr int kLOAmpField = 848;          // 0x280A[8]
  static constexpr int kMEAmpOnWord = 851;         // 7
  static constexpr int kMEAmpOffWord = 852;        // 5
  static constexpr int kSuppliesOn18Word = 853;    // 0x1FB
  static constexpr int kSuppliesOn32Word = 855;    // 0x1F
  // The latching 10 dB relay in 0x2820.
  static constexpr int kRelaySetCoilField = 869;       // bit 0
  static constexpr int kRelayResetCoilField = 872;     // bit 1
  static constexpr int kRelayOnState32Field = 875;     // bit 2
  static constexpr int kRelayOffState32Field = 878;    // bit 3
  static constexpr int kRelayOffState18Field = 881;    // bit 2
  static constexpr int kRelayClearMask32Word = 884;    // 0xF
  static constexpr int kRelayClearMask18Word = 885;    // 0x7
  // High-band select.
  static constexpr int kHighBand32Field = 886;     // 0x2820[5:4]
  static constexpr int kHighBand18Field = 889;     // 0x2820[3]
  static constexpr int kHighBandOff18Word = 891;   // 0
  static constexpr int kHighBandOn18Word = 892;    // 1
  static constexpr int kHighBandOn32Word = 893;    // 2
  static constexpr int kHighBandOff32Word = 894;   // 1
  // 32 GHz switches.
  static constexpr int k20dBSwitchField = 895;     // 0x2820[7:6]
  static constexpr int k20dBSwitchOnWord = 898;    // 1
  static constexpr int k20dBSwitchOffWord = 899;   // 2
  static constexpr int kPreampSwitchField = 900;   // 0x2820[9:8]
  static constexpr int kPreampSwitchOffWord = 903;  // 1
  static constexpr int kPreampSwitchOnWord = 904;   // 2
  static constexpr int kSwitchOutField = 905;      // 0x2820[12:10]
  static constexpr int kSwitchOutPath2Word = 908;  // 1; path 1 at 909 (2), path 0 at 910 (4)
  // Through/preamplifier path words, path 2 first (path 2, 1, 0).
  static constexpr int kPath32Field = 911;         // 0x2820[12:6]
  static constexpr int kPath32Path2Word = 914;     // 0x15, 0x26, 0x4A
  static constexpr int kPath18Field = 926;         // 0x2820[14:8]
  static constexpr int kPath18Path2Word = 936;     // 0x54, 0x49, 0x22
  static constexpr int kAttenuatorField = 939;     // 0x2822[4:0]
  // Preselector.
  static constexpr int kSelectPath1Word = 942;     // 0x3, 0xC, 0x30, 0xC0 at 942 to 945
  static constexpr int kBypassSelectWord = 946;    // 0x8000
  static constexpr int kFilter32Field = 947;       // 0x2826[15:0]
  static constexpr int kFilter18Field = 950;       // 0x2826[9:0]
  static constexpr int kFilterTableAWord = 953;    // paths 1 to 8 of table A, 953 to 960
  static constexpr int kRevABypassFilterWord = 961;  // 0x10
  static constexpr int kFilterTableBWord = 962;    // paths 1 to 8 of table B, 962 to 969
  // Mid-engine amplifier filter band, bands 0 to 2.
  static constexpr int kMidEngine18Field = 970;    // 0x2826[15:10]
  static constexpr int kMidEngine18Band0Word = 973;  // 0x3, 0xC, 0x30
  static constexpr int kMidEngine32Field = 976;    // 0x2824[10:8]
  static constexpr int kMidEngine32Band0Word = 979;  // 1, 2, 4
  // LO1 band paths.
  static constexpr int kLO1InputField = 982;       // 0x2828[5:0]
  static constexpr int kLO1InputPath0Word = 985;   // 0x3, 0xC, 0x30 for paths 0 to 2
  static constexpr int kLO1X2Field = 988;          // 0x2828[14:6]
  static constexpr int kLO1X2Path2Word = 991;      // 0xF, 0x30, 0x1C0 for x2 paths 2 to 4
  static constexpr int kLO1X2BandPath1Word = 997;  // 0x3 (revision A, x2 path 1)
  static constexpr int kLO1X2BandWord = 998;       // 0xC (x2 paths 2 to 4)
  static constexpr int kLO1X2BandPath0Word = 999;  // 0x10 (revision A, x2 path 0)
};

}  // namespace VYX_API
