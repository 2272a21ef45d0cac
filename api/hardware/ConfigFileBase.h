#pragma once
// The hardware configuration file as the device libraries' hardware class
// sees it: the settings record and the two operations it calls while it tunes
// and sets the reference level.  Each set flag says that its keyword appeared
// in the last read; a value is valid only while its flag is set.  Field order
// and widths are part of the binary contract with the device libraries.
#include <cstdint>

namespace VYX_API {

struct HwConfigSettings {
  bool Loaded;                   // a file has been read since the last reset
  alignas(8) std::int64_t ModificationTime; // of the settings file, seconds since 1970
  bool Stop;                     // NOREAD was seen during the last read
  bool TwentyDbAttenSet;         // 20DBATTEN
  bool TwentyDbAtten;
  bool PreampSelectSet;          // PREAMP
  bool PreampSelect;
  bool MEAmpSelectSet;           // MEAMP
  bool MEAmpSelect;
  bool RFAttenSet;               // RFATTEN
  alignas(8) double RFAtten;                // dB
  bool MFC10dBAttenSet;          // MFC10DBATTEN
  bool MFC10dBAtten;
  bool FilterBandSet;            // FILTERBAND
  std::int32_t FilterBand;
  bool IFVGASet;                 // IFVGA
  alignas(8) double IFVGA;                  // dB
  bool LFVGASet;                 // LFVGA
  alignas(8) double LFVGA;                  // dB
  bool TotalPathGainSet;         // TOTALPATHGAIN
  alignas(8) double TotalPathGain;          // dB
  bool CalcADCPower;             // CALCADCPOWER
  bool DumpSettings;             // DUMPSETTINGS
  bool RefLevelConfigSet;        // REFLEVELCONFIG
  std::int32_t RefLevelConfig;
  bool ApplyGainAlignSet;        // APPLYGAINALIGN
  bool ApplyGainAlign;
  bool ApplyIFCRAlignSet;        // APPLYIFCRALIGN
  bool ApplyIFCRAlign;
  bool ApplyChanCorrCalibSet;    // APPLYCHANCORRCALIB
  bool ApplyChanCorrCalib;
  bool ApplyGainNormSet;         // APPLYGAINNORM
  bool ApplyGainNorm;
  bool DumpGainNorm;             // DUMPGAINNORM
  bool StaticRefLevel;           // no keyword sets it
};

// Three operations, in this slot order.  Objects are owned and deleted by the
// interface library through their own type, never through this interface.
class ConfigFileBase {
 public:
  // Copies the settings record into out and returns out (null stays null).
  virtual HwConfigSettings* GetSettings(HwConfigSettings* out) = 0;
  // Reads the file again when it changed; true when it was (re)read.
  virtual bool Reload() = 0;
  // Loaded := loaded; clears the stop flag and every set flag (values stay).
  virtual void Reset(bool loaded) = 0;

 protected:
  ConfigFileBase() = default;
  ConfigFileBase(const ConfigFileBase&) = delete;
  ConfigFileBase& operator=(const ConfigFileBase&) = delete;
  ~ConfigFileBase() = default;
};

}  // namespace VYX_API
