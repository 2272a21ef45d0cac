#pragma once
// The hardware configuration file: an engineering override file for the
// signal path.  Keyword lines force attenuators, amplifier paths, filter band
// and gains through RF control and its chip objects, supply replacement band
// and reference-level tables to the hardware class (cHW::SetBandTable,
// cHW::SetFreqGridTable), and set switches that the hardware class reads
// from the settings record while it tunes and sets the reference level.
//
// The device manager creates one object with every set of product objects
// (each takes the next number n of a process-wide counter that starts at 0),
// hands it to the hardware class and the IQ block consumer, and deletes it at
// disconnect.  It is off until SetHwConfigFileEnable(true).  The hardware
// class calls Reload at the end of every centre-frequency change and at the
// start of every reference-level change.
//
// Files, in the engineering folder: the settings "c:\temp\qx_hwConfig_n.txt"
// and the dump "c:\temp\dump_qx_hwConfig_n.txt".
//
// One line per keyword, the first word compared without regard to case, the
// next word read as the number v (a keyword that needs a number and has none,
// or one that is not finite, is ignored); "(v is 1)" is v truncated to an integer equal to 1:
//   NOREAD          the rest of the file is not read
//   RESET           forget every setting read before this line
//   20DBATTEN v     (v is 1) -> RFControlBase::Set20dBAttenEnable
//   PREAMP v        (v is 1) -> SetPreampSelect
//   MEAMP v         (v is 1) -> SetMEAmpSelect
//   RFATTEN v       v dB -> GetRFAttenuator()->SetAttenuation
//   MFC10DBATTEN v  (v is 1) -> SetMFC10dBEnable(value, false), only when the
//                   hardware class reports the high-band module; else cleared
//   FILTERBAND v    v truncated -> SetFreqBandSelect(low 8 bits)
//   IFVGA v         v dB -> GetIFGain()->SetGain
//   LFVGA v         v dB -> GetLFGain()->SetGain
//   TOTALPATHGAIN v, REFLEVELCONFIG v, APPLYGAINALIGN v, APPLYIFCRALIGN v,
//   APPLYCHANCORRCALIB v, APPLYGAINNORM v: recorded for the device library
//   CALCADCPOWER, DUMPSETTINGS, DUMPGAINNORM: flags
//   FREQBANDTABLE   rows "start end LFPath FilterBand FirstIFPath LO1HighSide
//                   SecondLOSetting SwapIQ" (Hz, flags true when non-zero)
//   REFLEVELTABLE   rows "start FilterBand IF1Freq InputPathLoss TwentyDbLoss
//                   PreampGain RFAttenError MEAmpGain IFPathLossDelta
//                   IFGainError"
// A table block runs to the first line holding no word or the end of the
// file; '#' lines inside it are skipped; fields a row lacks are zero (flags
// false); at most kMaxBandRows and kMaxRefLevelRows rows are kept, the rest
// of a longer block is cut with a log line.  Lines starting with '#' and
// empty lines are comments; lines are read up to kLineChars characters.
// Unknown keywords and malformed lines are ignored, and logged (LOG_ERROR)
// once per read.
//
// Every (re)read and a file that disappeared write the dump: the settings in
// force and the hardware class's current tables, in the file's own syntax.
//
// The device libraries reach the object through ConfigFileBase only (by
// slot: no symbol of the interface library is needed there).
//
// Its own lock serialises the enable switch (any client thread) with Reload
// (the tuning thread, the IQ block consumer).  GetSettings copies the record
// as the last change under the lock left it, without the lock while no
// change is being made.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "api/hardware/ConfigFileBase.h"
#include "devices/common/DeviceExport.h"
#include "devices/common/HardwareRecords.h"
#include "platform/os/EngineeringFileWatch.h"

namespace VYX_API {

class RFControlBase;
class cHW;

class DEVICE_EXPORT ConfigFile : public ConfigFileBase {
 public:
  static constexpr const char* kSettingsBaseName = "c:\\temp\\qx_hwConfig";
  static constexpr const char* kDumpBaseName = "c:\\temp\\dump_qx_hwConfig";
  static constexpr int kLineChars = 499;
  static constexpr int kMaxBandRows = 500;
  static constexpr int kMaxRefLevelRows = 1000;

  // hardware, rfControl: acted on, not owned; either may be null (its
  // keywords then change nothing).  Disabled, empty, the next number.
  ConfigFile(cHW* hardware, RFControlBase* rfControl);
  ~ConfigFile();

  HwConfigSettings* GetSettings(HwConfigSettings* out) override;
  bool Reload() override;
  void Reset(bool loaded) override;

  // The export's switch: true enables; false disables and resets the record.
  void SetEnabled(bool enabled);
  bool IsEnabled() const { return m_enabled.load(); }

  std::uint32_t Number() const { return m_number; }
  // The Windows paths of this object's files (mapped to the engineering folder).
  const std::string& SettingsPath() const { return m_file.WindowsPath(); }
  const std::string& DumpPath() const { return m_dumpPath; }

  // The number the next object will take.
  static std::uint32_t NextNumber();

 private:
  class Reader;

  ConfigFile(cHW* hardware, RFControlBase* rfControl, std::uint32_t number);

  void ResetLocked(bool loaded);
  // Reload once the switch was seen on.
  bool ReloadEnabled();
  void WriteDump();

  // The record as GetSettings copies it without the lock: every centre and
  // reference-level change asks for it, several times in a sweep step, and
  // the lock costs more than the copy.  Each change of m_settings under the
  // lock is published here; a copy made while a publication was under way
  // is made again under the lock.
  class PublishedSettings {
   public:
    void Publish(const HwConfigSettings& settings);
    // False when a publication overlapped the copy (out then holds no
    // record).  Inline and unrolled: a word costs a load and a store.
    bool TryCopy(HwConfigSettings* out) const {
      const std::uint32_t stamp = m_stamp.load(std::memory_order_acquire);
      if ((stamp & 1u) != 0u) return false;
      auto* bytes = reinterpret_cast<unsigned char*>(out);
#pragma GCC unroll 16
      for (std::size_t i = 0; i < kWords; ++i) {
        const std::uint64_t word = m_words[i].load(std::memory_order_acquire);
        std::memcpy(bytes + i * sizeof word, &word, sizeof word);
      }
      return m_stamp.load(std::memory_order_relaxed) == stamp;
    }

   private:
    static constexpr std::size_t kWords = sizeof(HwConfigSettings) / sizeof(std::uint64_t);
    static_assert(sizeof(HwConfigSettings) % sizeof(std::uint64_t) == 0, "the record copies as whole words");
    std::atomic<std::uint32_t> m_stamp{0};  // odd while a publication is under way
    std::atomic<std::uint64_t> m_words[kWords] = {};
  };

  // Publishes m_settings once a change under the lock is complete.
  void PublishLocked() { m_published.Publish(m_settings); }

  HwConfigSettings m_settings{};
  PublishedSettings m_published;
  vyx::os::EngineeringFileWatch m_file;  // the content last read and its time
  cHW* m_hardware;
  RFControlBase* m_rfControl;
  std::atomic<bool> m_enabled{false};
  std::uint32_t m_number;
  std::string m_dumpPath;
  bool m_unreadableLogged = false;
  std::mutex m_lock;
};

}  // namespace VYX_API
