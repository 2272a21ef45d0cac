#pragma once
// Records and enumerations that cross the hardware-model interface cHW between
// the interface library and the device libraries. Field order and widths are
// part of the binary contract (natural alignment, no packing).

#include <cstdint>

#include "api/hardware/LoRfOutput.h"
#include "meascore/VNACoaxCalKitCorrection.h"

namespace VYX_API {

// Tracking-generator bridge path: 0-2 select a bridge path, 3 = no bridge.
enum TgBridgePath : std::int32_t {
  TgBridgePath_0 = 0,
  TgBridgePath_1 = 1,
  TgBridgePath_2 = 2,
  TgBridgePath_None = 3,
};

// First-IF path: 0 high first IF (4.62 GHz), 1 low first IF (1.26 GHz).
enum FirstIFPathType : std::int32_t {
  FirstIFPath_High = 0,
  FirstIFPath_Low = 1,
};

// Second-LO choice: 1.12 GHz, 4.48 GHz, 1.4 GHz, 4.76 GHz.
enum SecondLOSettingType : std::int32_t {
  SecondLO_1120MHz = 0,
  SecondLO_4480MHz = 1,
  SecondLO_1400MHz = 2,
  SecondLO_4760MHz = 3,
};

// Band number of the band plan: 0-4 below 7.5 GHz, 10-45 the high-band module bands.
enum FilterBandType : std::int32_t {
  FilterBand_LF = 0,
  FilterBand_FirstHighBand = 10,
  FilterBand_LastHighBand = 45,
};

// Signal path mode of cHW slots 26/27.
enum SignalPathMode : std::int32_t {
  SignalPathMode_ForceLF = 1,
  SignalPathMode_ForceRF = 2,
  SignalPathMode_Auto = 3,
};

// The tuning state.
struct FreqSettings {
  bool LFPath;                     // direct low-frequency path (band 0, up to 22 MHz)
  std::int32_t FilterBand;         // band number, also the filter-band selection
  std::int32_t Reserved;           // never written by the Bexel/Cazmir series
  std::int32_t SecondLOSetting;    // SecondLOSettingType
  std::int32_t Lo1RfOuputSelected; // LoRfOutput
  std::int32_t RFPathSelected;     // FirstIFPathType
  bool LO1HighSide;
  bool SwapIQ;                     // LO1 above the signal (spectrum inverted)
  alignas(8) double LO1Freq;                  // Hz, as programmed
  alignas(8) double LO1ClockFreq;             // Hz
  alignas(8) double LO2Freq;                  // Hz
  alignas(8) double IF1Freq;                  // Hz
  alignas(8) double DigitalIFFreq;            // Hz, the signal in the digitised IF
  alignas(8) double TuningOffset;             // Hz, tuned minus requested centre frequency
  alignas(8) double CenterFreq;               // Hz, requested
  alignas(8) double TunedCenterFreq;          // Hz, actually tuned
};

// The gain state.
struct GainSettings {
  alignas(8) double RefLevel;          // dBm
  bool PreampEnable;
  bool Reserved1;           // always 0
  bool MEAmpEnable;
  bool MEAmpSelect;
  alignas(8) double RF1dBAttenSetting; // dB
  bool RF20dBAttenSetting;
  bool MFC10dBAttenSetting;
  alignas(8) double IFVGASetting;      // dB
  alignas(8) double IFAttenSetting;    // dB
  bool LFVGASetting;
  alignas(8) double Reserved2;
};

// The tracking-generator state.
struct TgSettings {
  bool Enabled;
  alignas(8) double RequestedFreq;          // Hz, after clamping
  alignas(8) double RoundedFreq;            // Hz, rounded to the TG resolution
  alignas(8) double ActualFreq;             // Hz
  alignas(8) double FreqOffset;             // ActualFreq - RequestedFreq
  bool DerivedFromLO1;           // below 3.7 GHz
  alignas(8) double LO1Freq;                // Hz, when the TG was tuned
  std::int32_t Above6800MHz;
  alignas(8) double OutputLevel;            // dBm
  std::int32_t BridgePath;       // TgBridgePath
  alignas(8) double IntegerBoundaryOffset;
  alignas(8) double PfdFreq;                // Hz
};

// The number of gain-plan limits carried by HardwareInfo.
inline constexpr int kGainPlanLimitCount = 13;

struct HardwareInfo {
  std::int32_t PcbRevision;
  bool Is3GHzBoard;
  bool TgPresent;
  bool MfcPresent;               // high-band module above 7.5 GHz fitted
  bool Mfc18GHzModule;
  std::int32_t LOArchitecture;   // 0, 1 or 2
  alignas(8) double MaxCenterFreq;          // Hz
  alignas(8) double MinCenterFreq;          // Hz
  alignas(8) double HighFirstIF;            // Hz
  alignas(8) double LowFirstIF;             // Hz
  alignas(8) double DigitalIF;              // Hz
  alignas(8) double GainPlanLimits[kGainPlanLimitCount];  // dB
  std::int32_t MaxRefOscDacCode;               // 1023
  std::int32_t DefaultRefOscDacCode;           // 512
};

// Instrument limits filled by cHW slot 4 into a record the device manager owns:
// twelve 8-byte values.
struct InstrumentLimits {
  alignas(8) double MaxIQBandwidth;      // Hz
  alignas(8) double MinIQBandwidth;      // Hz
  alignas(8) double MaxCenterFreq;       // Hz
  alignas(8) double MinCenterFreq;       // Hz
  alignas(8) double ADCSampleRate;       // Hz
  alignas(8) double PresetCenterFreq;    // Hz
  alignas(8) double PresetIQBandwidth;   // Hz
  alignas(8) double PresetRefLevel;      // dBm
  std::int32_t PresetIQRecordLength;  // samples, in an 8-byte slot
  alignas(8) double PresetValue15;       // 15.0, kept by the device manager at preset
  alignas(8) double MinVNAFreq;          // Hz
  alignas(8) double MaxVNAFreq;          // Hz
};

// One band of a band table.
struct BandRecord {
  alignas(8) double StartFreq;  // Hz, exclusive except for the first band of a table
  alignas(8) double StopFreq;   // Hz, inclusive
  bool LFPath;
  std::int32_t FilterBand;
  std::int32_t Reserved;
  std::int32_t SecondLOSetting;
  std::int32_t Lo1RfOuputSelected;
  std::int32_t RFPathSelected;
  bool LO1HighSide;
  bool SwapIQ;
};

struct FreqGridRecord {
  alignas(8) double Frequency;
  std::int32_t Value;
  alignas(8) double Values[8];
};

// Measurement levels of one VNA mode.
struct TgLevelLimits {
  alignas(8) double RefLevel;        // dBm
  alignas(8) double TgOutputLevel;   // dBm
  bool AutoAttenuation;
  alignas(8) double RFAttenuation;   // dB
  bool PreampEnable;
};

// Hardware configuration of one VNA source power level: what a calibration
// was measured with and what a measurement runs with.  The interface
// library's VNA engine fills it from TgLevelLimits; the Bexel/Cazmir VNA
// calibration engine fills it from its stored settings.  Stored in VNA
// calibration records (whose file carries every field but AutoRF and
// RFAtten).
struct VNAHwConfig {
  alignas(8) double IQBandwidth;        // Hz (40e6)
  std::int32_t NumSamples;   // samples per capture: ADC rate / IF bandwidth, truncated
  alignas(8) double RxRefLevel;         // receiver reference level, dBm
  alignas(8) double SrcPwrLevelIndBm;   // tracking-generator output level, dBm
  bool AutoRF;               // automatic RF attenuation
  alignas(8) double RFAtten;            // RF attenuation, dB
  bool PA;                   // preamplifier
};

// The client's calibration-kit record: the kit model's 14 values, then an
// 8-byte value and a 1,024-byte block that the libraries copy, store and
// write to calibration files without interpreting them.
struct VNACalKitData {
  DSPL::VNACoaxCalKitCorrection::VNACoaxCalKitInfo CalKitInfo;
  std::uint8_t OpaqueValue[8];
  std::uint8_t OpaqueBlock[1024];
};
static_assert(sizeof(VNACalKitData) == 1144, "the client's cal-kit record is 1,144 bytes");

inline constexpr int kLevelConstantCount = 10;

struct LevelConstants {
  alignas(8) double Values[kLevelConstantCount];
};

}  // namespace VYX_API
