#include "api/hardware/ConfigFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

#include "api/hardware/RFControlBase.h"
#include "api/hardware/iAttenuator.h"
#include "api/hardware/iGain.h"
#include "api/usb/UsbLog.h"
#include "devices/common/cHW.h"
#include "platform/os/EngineeringDir.h"
#include "platform/os/ErrorText.h"
#include "platform/os/TextLines.h"

namespace VYX_API {

namespace {

std::atomic<std::uint32_t> g_nextNumber{0};

std::string NumberedPath(const char* base, std::uint32_t number) {
  char path[256];
  std::snprintf(path, sizeof path, "%s_%u.txt", base, number);
  return path;
}

// A scanf-like cursor over one line: white space is skipped before each
// item, and the first item that does not convert ends the scan.
class LineScanner {
 public:
  explicit LineScanner(const std::string& line) : m_pos(line.c_str()) {}

  bool Word(std::string& word) {
    SkipSpace();
    const char* start = m_pos;
    while (*m_pos != '\0' && !std::isspace(static_cast<unsigned char>(*m_pos))) ++m_pos;
    word.assign(start, m_pos);
    return !word.empty();
  }
  // A finite number: "nan" and "inf" do not convert, so that no chip driver
  // is handed a value it cannot clamp.
  bool Double(double& value) {
    SkipSpace();
    char* end = nullptr;
    const double v = std::strtod(m_pos, &end);
    if (end == m_pos || !std::isfinite(v)) return false;
    value = v;
    m_pos = end;
    return true;
  }
  // A decimal integer; one beyond the 32-bit range is kept at its limit.
  bool Int(std::int32_t& value) {
    SkipSpace();
    char* end = nullptr;
    const long long v = std::strtoll(m_pos, &end, 10);
    if (end == m_pos) return false;
    if (v < std::numeric_limits<std::int32_t>::min()) {
      value = std::numeric_limits<std::int32_t>::min();
    } else if (v > std::numeric_limits<std::int32_t>::max()) {
      value = std::numeric_limits<std::int32_t>::max();
    } else {
      value = static_cast<std::int32_t>(v);
    }
    m_pos = end;
    return true;
  }

 private:
  void SkipSpace() {
    while (*m_pos != '\0' && std::isspace(static_cast<unsigned char>(*m_pos))) ++m_pos;
  }
  const char* m_pos;
};

// v truncated to a 32-bit integer (kept inside the range; NaN gives 0).
std::int32_t Truncated(double v) {
  if (std::isnan(v)) return 0;
  const double t = std::trunc(v);
  if (t <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (t >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(t);
}

bool IsOne(double v) { return v >= 1.0 && v < 2.0; }

enum class Kind { Flag, Bool, Int, Double, NoRead, Reset, BandTable, RefLevelTable };

enum class Setting {
  None,
  TwentyDbAtten,
  Preamp,
  MEAmp,
  RFAtten,
  MFC10dBAtten,
  FilterBand,
  IFVGA,
  LFVGA,
  TotalPathGain,
  CalcADCPower,
  DumpSettings,
  RefLevelConfig,
  ApplyGainAlign,
  ApplyIFCRAlign,
  ApplyChanCorrCalib,
  ApplyGainNorm,
  DumpGainNorm,
};

// One keyword: its set flag and value in the record (a flag keyword has only
// the flag).  The settings stand in dump order.
struct Keyword {
  const char* name;
  Kind kind;
  Setting setting;
  bool HwConfigSettings::*set;
  bool HwConfigSettings::*boolValue;
  std::int32_t HwConfigSettings::*intValue;
  double HwConfigSettings::*doubleValue;
};

using S = HwConfigSettings;
constexpr Keyword kKeywords[] = {
    {"20DBATTEN", Kind::Bool, Setting::TwentyDbAtten, &S::TwentyDbAttenSet, &S::TwentyDbAtten, nullptr, nullptr},
    {"PREAMP", Kind::Bool, Setting::Preamp, &S::PreampSelectSet, &S::PreampSelect, nullptr, nullptr},
    {"MEAMP", Kind::Bool, Setting::MEAmp, &S::MEAmpSelectSet, &S::MEAmpSelect, nullptr, nullptr},
    {"RFATTEN", Kind::Double, Setting::RFAtten, &S::RFAttenSet, nullptr, nullptr, &S::RFAtten},
    {"MFC10DBATTEN", Kind::Bool, Setting::MFC10dBAtten, &S::MFC10dBAttenSet, &S::MFC10dBAtten, nullptr, nullptr},
    {"FILTERBAND", Kind::Int, Setting::FilterBand, &S::FilterBandSet, nullptr, &S::FilterBand, nullptr},
    {"IFVGA", Kind::Double, Setting::IFVGA, &S::IFVGASet, nullptr, nullptr, &S::IFVGA},
    {"LFVGA", Kind::Double, Setting::LFVGA, &S::LFVGASet, nullptr, nullptr, &S::LFVGA},
    {"TOTALPATHGAIN", Kind::Double, Setting::TotalPathGain, &S::TotalPathGainSet, nullptr, nullptr,
     &S::TotalPathGain},
    {"CALCADCPOWER", Kind::Flag, Setting::CalcADCPower, &S::CalcADCPower, nullptr, nullptr, nullptr},
    {"DUMPSETTINGS", Kind::Flag, Setting::DumpSettings, &S::DumpSettings, nullptr, nullptr, nullptr},
    {"REFLEVELCONFIG", Kind::Int, Setting::RefLevelConfig, &S::RefLevelConfigSet, nullptr, &S::RefLevelConfig,
     nullptr},
    {"APPLYGAINALIGN", Kind::Bool, Setting::ApplyGainAlign, &S::ApplyGainAlignSet, &S::ApplyGainAlign, nullptr,
     nullptr},
    {"APPLYIFCRALIGN", Kind::Bool, Setting::ApplyIFCRAlign, &S::ApplyIFCRAlignSet, &S::ApplyIFCRAlign, nullptr,
     nullptr},
    {"APPLYCHANCORRCALIB", Kind::Bool, Setting::ApplyChanCorrCalib, &S::ApplyChanCorrCalibSet,
     &S::ApplyChanCorrCalib, nullptr, nullptr},
    {"APPLYGAINNORM", Kind::Bool, Setting::ApplyGainNorm, &S::ApplyGainNormSet, &S::ApplyGainNorm, nullptr,
     nullptr},
    {"DUMPGAINNORM", Kind::Flag, Setting::DumpGainNorm, &S::DumpGainNorm, nullptr, nullptr, nullptr},
    {"NOREAD", Kind::NoRead, Setting::None, nullptr, nullptr, nullptr, nullptr},
    {"RESET", Kind::Reset, Setting::None, nullptr, nullptr, nullptr, nullptr},
    {"FREQBANDTABLE", Kind::BandTable, Setting::None, nullptr, nullptr, nullptr, nullptr},
    {"REFLEVELTABLE", Kind::RefLevelTable, Setting::None, nullptr, nullptr, nullptr, nullptr},
};

const Keyword* FindKeyword(const std::string& upper) {
  for (const Keyword& k : kKeywords) {
    if (upper == k.name) return &k;
  }
  return nullptr;
}

constexpr const char* kBandTableHeader =
    "#StartFreq EndFreq LFPath FilterBand FirstIFPath LO1HighSide SecondLOSetting SwapIQ";
constexpr const char* kRefLevelTableHeader =
    "#StartFreq FilterBand IF1Freq InputPathLoss TwentyDbLoss PreampGain RFAttenError MEAmpGain IFPathLossDelta "
    "IFGainError";

}  // namespace

// One read of the file's content: the keyword lines in order, the table
// blocks collected and handed over, the first malformed line kept for the
// one log line of the read.
class ConfigFile::Reader {
 public:
  Reader(ConfigFile& owner, const std::string& content) : m_owner(owner), m_lines(content) {}

  void Run() {
    std::string line;
    while (m_lines.Next(line, kLineChars)) {
      if (line.empty() || line[0] == '#') continue;
      if (!Handle(line)) break;
    }
    if (m_malformed > 0) {
      VYX_USB_LOG(LOG_ERROR, "ConfigFile::Reload() %d line(s) of '%s' ignored, the first at line %d: '%s'",
                  m_malformed, vyx::os::engineeringFilePath(m_owner.SettingsPath()).c_str(), m_firstMalformedLine,
                  m_firstMalformed.c_str());
    }
  }

 private:
  // false after NOREAD.
  bool Handle(const std::string& line) {
    LineScanner scan(line);
    std::string word;
    if (!scan.Word(word)) return true;
    for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const Keyword* keyword = FindKeyword(word);
    if (keyword == nullptr) {
      Malformed(line);
      return true;
    }
    HwConfigSettings& s = m_owner.m_settings;
    switch (keyword->kind) {
      case Kind::NoRead:
        s.Stop = true;
        return false;
      case Kind::Reset:
        m_owner.ResetLocked(true);
        return true;
      case Kind::BandTable:
        ReadBandTable();
        return true;
      case Kind::RefLevelTable:
        ReadRefLevelTable();
        return true;
      case Kind::Flag:
        s.*(keyword->set) = true;
        return true;
      default:
        break;
    }
    double v = 0.0;
    if (!scan.Double(v)) {
      Malformed(line);
      return true;
    }
    Apply(*keyword, v);
    return true;
  }

  void Apply(const Keyword& keyword, double v) {
    HwConfigSettings& s = m_owner.m_settings;
    RFControlBase* rf = m_owner.m_rfControl;
    if (keyword.setting == Setting::MFC10dBAtten) {
      const HardwareInfo* info = m_owner.m_hardware != nullptr ? m_owner.m_hardware->GetHardwareInfo() : nullptr;
      if (info == nullptr || !info->MfcPresent) {
        s.MFC10dBAttenSet = false;
        s.MFC10dBAtten = false;
        return;
      }
    }
    s.*(keyword.set) = true;
    switch (keyword.kind) {
      case Kind::Bool:
        s.*(keyword.boolValue) = IsOne(v);
        break;
      case Kind::Int:
        s.*(keyword.intValue) = Truncated(v);
        break;
      case Kind::Double:
        s.*(keyword.doubleValue) = v;
        break;
      default:
        break;
    }
    if (rf == nullptr) return;
    switch (keyword.setting) {
      case Setting::TwentyDbAtten:
        rf->Set20dBAttenEnable(s.TwentyDbAtten);
        break;
      case Setting::Preamp:
        rf->SetPreampSelect(s.PreampSelect);
        break;
      case Setting::MEAmp:
        rf->SetMEAmpSelect(s.MEAmpSelect);
        break;
      case Setting::RFAtten:
        if (iAttenuator* attenuator = rf->GetRFAttenuator()) attenuator->SetAttenuation(s.RFAtten);
        break;
      case Setting::MFC10dBAtten:
        rf->SetMFC10dBEnable(s.MFC10dBAtten, false);
        break;
      case Setting::FilterBand:
        rf->SetFreqBandSelect(static_cast<std::uint8_t>(static_cast<std::uint32_t>(s.FilterBand) & 0xFFu));
        break;
      case Setting::IFVGA:
        if (iGain* gain = rf->GetIFGain()) gain->SetGain(s.IFVGA);
        break;
      case Setting::LFVGA:
        if (iGain* gain = rf->GetLFGain()) gain->SetGain(s.LFVGA);
        break;
      default:
        break;
    }
  }

  // The next row of a table block into row; false at its end.
  bool NextRow(std::string& row) {
    while (m_lines.Next(row, kLineChars)) {
      LineScanner scan(row);
      std::string first;
      if (!scan.Word(first)) return false;
      if (first[0] == '#') continue;
      return true;
    }
    return false;
  }

  // The rows of a table block, at most maxRows of them (the rest is read and
  // dropped with a log line); parse(scanner, row) fills one row and tells
  // whether the line gave all its fields.
  template <class Row, class Parse>
  std::vector<Row> ReadRows(const char* table, int maxRows, Parse parse) {
    std::vector<Row> rows;
    int total = 0;
    std::string line;
    while (NextRow(line)) {
      ++total;
      if (static_cast<int>(rows.size()) >= maxRows) continue;
      Row row{};
      LineScanner scan(line);
      if (!parse(scan, row)) Malformed(line);
      rows.push_back(row);
    }
    if (total > maxRows) {
      VYX_USB_LOG(LOG_ERROR, "ConfigFile::Reload() %s of '%s' holds %d rows, only the first %d are used", table,
                  vyx::os::engineeringFilePath(m_owner.SettingsPath()).c_str(), total, maxRows);
    }
    return rows;
  }

  void ReadBandTable() {
    const std::vector<BandRecord> rows =
        ReadRows<BandRecord>("FREQBANDTABLE", kMaxBandRows, [](LineScanner& scan, BandRecord& r) {
          std::int32_t lfPath = 0, highSide = 0, swapIQ = 0;
          const bool complete = scan.Double(r.StartFreq) && scan.Double(r.StopFreq) && scan.Int(lfPath) &&
                                scan.Int(r.FilterBand) && scan.Int(r.RFPathSelected) && scan.Int(highSide) &&
                                scan.Int(r.SecondLOSetting) && scan.Int(swapIQ);
          r.LFPath = lfPath != 0;
          r.LO1HighSide = highSide != 0;
          r.SwapIQ = swapIQ != 0;
          return complete;
        });
    if (m_owner.m_hardware != nullptr) {
      m_owner.m_hardware->SetBandTable(rows.data(), static_cast<std::int32_t>(rows.size()));
    }
  }

  void ReadRefLevelTable() {
    const std::vector<FreqGridRecord> rows =
        ReadRows<FreqGridRecord>("REFLEVELTABLE", kMaxRefLevelRows, [](LineScanner& scan, FreqGridRecord& r) {
          bool complete = scan.Double(r.Frequency) && scan.Int(r.Value);
          for (double& value : r.Values) complete = complete && scan.Double(value);
          return complete;
        });
    if (m_owner.m_hardware != nullptr) {
      m_owner.m_hardware->SetFreqGridTable(rows.data(), static_cast<std::int32_t>(rows.size()));
    }
  }

  void Malformed(const std::string& line) {
    if (m_malformed++ == 0) {
      m_firstMalformed = line;
      m_firstMalformedLine = m_lines.LineNumber();
    }
  }

  ConfigFile& m_owner;
  vyx::os::TextLines m_lines;
  int m_malformed = 0;
  int m_firstMalformedLine = 0;
  std::string m_firstMalformed;
};

ConfigFile::ConfigFile(cHW* hardware, RFControlBase* rfControl)
    : ConfigFile(hardware, rfControl, g_nextNumber.fetch_add(1)) {}

ConfigFile::ConfigFile(cHW* hardware, RFControlBase* rfControl, std::uint32_t number)
    : m_file(NumberedPath(kSettingsBaseName, number)),
      m_hardware(hardware),
      m_rfControl(rfControl),
      m_number(number),
      m_dumpPath(NumberedPath(kDumpBaseName, number)) {}

ConfigFile::~ConfigFile() = default;

std::uint32_t ConfigFile::NextNumber() { return g_nextNumber.load(); }

// A sequence lock: the stamp is odd while the words change, and a copy taken
// between two reads of the same even stamp is one publication whole.  Each
// word is stored with release after the odd stamp and loaded with acquire
// before the copy's second read of the stamp, so a copy that read any word
// of a publication under way reads the changed stamp after it.  On x86 these
// are the plain moves of relaxed access, and the thread sanitizer follows
// this order, which it does not for stand-alone fences.
void ConfigFile::PublishedSettings::Publish(const HwConfigSettings& settings) {
  std::uint64_t words[kWords];
  std::memcpy(words, &settings, sizeof words);
  const std::uint32_t stamp = m_stamp.load(std::memory_order_relaxed);
  m_stamp.store(stamp + 1, std::memory_order_relaxed);
#pragma GCC unroll 16
  for (std::size_t i = 0; i < kWords; ++i) m_words[i].store(words[i], std::memory_order_release);
  m_stamp.store(stamp + 2, std::memory_order_release);
}

HwConfigSettings* ConfigFile::GetSettings(HwConfigSettings* out) {
  if (out == nullptr) return nullptr;
  if (m_published.TryCopy(out)) return out;
  std::lock_guard<std::mutex> lock(m_lock);
  *out = m_settings;
  return out;
}

void ConfigFile::Reset(bool loaded) {
  std::lock_guard<std::mutex> lock(m_lock);
  ResetLocked(loaded);
  PublishLocked();
}

void ConfigFile::ResetLocked(bool loaded) {
  HwConfigSettings& s = m_settings;
  s.Loaded = loaded;
  s.Stop = false;
  for (const Keyword& k : kKeywords) {
    if (k.set != nullptr) s.*(k.set) = false;
  }
  // Nothing counts as read any more: the next Reload reads the file even
  // when it did not change, so that its settings come back.
  if (!loaded) m_file.Forget();
}

void ConfigFile::SetEnabled(bool enabled) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_enabled.store(enabled);
  if (!enabled) {
    ResetLocked(false);
    PublishLocked();
  }
}

bool ConfigFile::Reload() {
  // Off, as it is unless engineering switches it on, there is nothing to
  // look at: every centre and reference-level change asks, so the answer
  // comes without the lock (and without the set-up of the reading below).
  // Under the lock the switch is asked again: that answer is the one that
  // counts while it is on.
  if (!m_enabled.load()) return false;
  return ReloadEnabled();
}

bool ConfigFile::ReloadEnabled() {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!m_enabled.load()) return false;
  using State = vyx::os::EngineeringFileWatch::State;
  const State state = m_file.Refresh();
  if (state != State::Unreadable) m_unreadableLogged = false;
  switch (state) {
    case State::Missing:
      if (m_settings.Loaded) {
        ResetLocked(false);
        PublishLocked();
        WriteDump();
      }
      return false;
    case State::Unreadable:
      if (!m_unreadableLogged) {
        m_unreadableLogged = true;
        VYX_USB_LOG(LOG_ERROR, "ConfigFile::Reload() unable to read '%s': %s",
                    vyx::os::engineeringFilePath(SettingsPath()).c_str(),
                    vyx::os::errorText(m_file.LastError()).c_str());
      }
      return false;
    case State::Unchanged:
      return false;
    case State::Changed:
      break;
  }
  ResetLocked(true);
  m_settings.ModificationTime = m_file.ModificationTimeNs() / 1000000000;
  Reader(*this, m_file.Content()).Run();
  PublishLocked();
  WriteDump();
  return true;
}

void ConfigFile::WriteDump() {
  int fd = -1;
  if (vyx::os::openEngineeringFile(m_dumpPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, true, fd) != 0) return;
  std::FILE* f = ::fdopen(fd, "w");
  if (f == nullptr) {
    ::close(fd);
    return;
  }
  const HwConfigSettings& s = m_settings;
  for (const Keyword& k : kKeywords) {
    if (k.set == nullptr || !(s.*(k.set))) continue;
    switch (k.kind) {
      case Kind::Flag:
        std::fprintf(f, "\n%s", k.name);
        break;
      case Kind::Bool:
        std::fprintf(f, "\n%s %d", k.name, s.*(k.boolValue) ? 1 : 0);
        break;
      case Kind::Int:
        std::fprintf(f, "\n%s %d", k.name, s.*(k.intValue));
        break;
      case Kind::Double:
        std::fprintf(f, "\n%s %le", k.name, s.*(k.doubleValue));
        break;
      default:
        break;
    }
  }

  std::int32_t count = 0;
  BandRecord* bands = nullptr;
  if (m_hardware != nullptr) m_hardware->GetBandTable(&count, &bands);
  std::fprintf(f, "\n");
  std::fprintf(f, "\n%s", kBandTableHeader);
  std::fprintf(f, "\nFREQBANDTABLE");
  for (std::int32_t i = 0; bands != nullptr && i < count; ++i) {
    const BandRecord& r = bands[i];
    std::fprintf(f, "\n%le %le %d %d %d %d %d %d", r.StartFreq, r.StopFreq, r.LFPath ? 1 : 0, r.FilterBand,
                 r.RFPathSelected, r.LO1HighSide ? 1 : 0, r.SecondLOSetting, r.SwapIQ ? 1 : 0);
  }

  count = 0;
  FreqGridRecord* grid = nullptr;
  if (m_hardware != nullptr) m_hardware->GetFreqGridTable(&count, &grid);
  std::fprintf(f, "\n");
  std::fprintf(f, "\n%s", kRefLevelTableHeader);
  std::fprintf(f, "\nREFLEVELTABLE");
  for (std::int32_t i = 0; grid != nullptr && i < count; ++i) {
    const FreqGridRecord& r = grid[i];
    std::fprintf(f, "\n%le %d %le %le %le %le %le %le %le %le", r.Frequency, r.Value, r.Values[0], r.Values[1],
                 r.Values[2], r.Values[3], r.Values[4], r.Values[5], r.Values[6], r.Values[7]);
  }
  std::fclose(f);
}

}  // namespace VYX_API
