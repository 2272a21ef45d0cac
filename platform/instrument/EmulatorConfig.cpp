/*
 * Parses the text that describes the emulated instruments into InstrumentSpec records. Parse cuts
 * the text into entries at ";" and each entry into a head and its options at ",". Option looks
 * each option up in a single table and calls its handler, which checks the value with the small
 * text helpers and stores it in the spec. The first bad item ends the parse with one message, and
 * the specs reach the caller only when the whole text is good.
 */
#include "platform/instrument/EmulatorConfig.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace VYX_API {

namespace {

constexpr std::size_t MAX_INSTRUMENTS = 16;

// The casts to unsigned char keep std::isspace defined for bytes above 0x7F. A blank text ends
// with b == e and gives an empty string.
std::string Trim(const std::string& s) {
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b])) != 0) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])) != 0) --e;
  return s.substr(b, e - b);
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Empty parts are kept, so n separators give n + 1 parts: "a,,b" gives "a", "" and "b". An empty
// text gives one empty part, which is why Parse can read tokens[0] without a check.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = s.find(sep, start);
    parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return parts;
}

// An empty name fails here, so a caller that allows one, such as ConfigModel, has to test for it
// first.
bool IsName(const std::string& s, std::size_t maxLength) {
  if (s.empty() || s.size() > maxLength) return false;
  return std::all_of(s.begin(), s.end(), [](unsigned char c) {
    return std::isalnum(c) != 0 || c == '.' || c == '_' || c == '-';
  });
}

// Printable ASCII only; unlike IsName, this accepts an empty text.
bool IsText(const std::string& s) {
  return s.size() <= 255 &&
         std::all_of(s.begin(), s.end(), [](unsigned char c) { return c >= 0x20 && c <= 0x7E; });
}

// Decimal number in [0, maxValue]; nothing else in the text.
bool Number(const std::string& s, unsigned long maxValue, unsigned long& value) {
  // Nine digits are at most 999999999, which fits even a 32-bit unsigned long, so strtoul cannot
  // overflow. Signs and spaces are refused here, although strtoul would take them.
  if (s.empty() || s.size() > 9 ||
      !std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) {
    return false;
  }
  value = std::strtoul(s.c_str(), nullptr, 10);
  return value <= maxValue;
}

// Decimal number with an optional fraction ("1501000000", "0.5") in [0, maxValue].
bool Decimal(const std::string& s, double maxValue, double& value) {
  // Only digits and one inner point get through: signs, exponents, "inf", ".5" and "5." are
  // refused before strtod runs, and value is then left as it was.
  if (s.empty() || s.size() > 24 || std::count(s.begin(), s.end(), '.') > 1 || s.front() == '.' ||
      s.back() == '.' ||
      !std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0 || c == '.'; })) {
    return false;
  }
  value = std::strtod(s.c_str(), nullptr);
  return value <= maxValue;
}

// A signed decimal or exponent number ("-2e-6", "0.5") whose magnitude is at most maxMagnitude.
bool Fraction(const std::string& s, double maxMagnitude, double& value) {
  // The character filter keeps out "inf", "nan" and hexadecimal forms, which strtod would accept.
  if (s.empty() || s.size() > 24 ||
      !std::all_of(s.begin(), s.end(), [](unsigned char c) {
        return std::isdigit(c) != 0 || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
      })) {
    return false;
  }
  char* end = nullptr;
  value = std::strtod(s.c_str(), &end);
  // The end check refuses text that strtod reads only in part, such as "1e" or "1-2". An overflow
  // such as "1e999" becomes infinity and fails the range check.
  return end == s.c_str() + s.size() && value >= -maxMagnitude && value <= maxMagnitude;
}

constexpr double MAX_REFOSC_ERROR = 1e-3;
constexpr double MAX_REFOSC_SLOPE = 1e-5;

constexpr std::size_t MAX_TONES = 16;
constexpr double MAX_TONE_HZ = 1e11;
constexpr double MAX_TONE_COUNTS = 32767.0;
constexpr double MIN_TONE_DBM = -200.0;
constexpr double MAX_TONE_DBM = 30.0;

// A decimal with an optional leading "-" ("-20", "-7.5", "3") in [minValue, maxValue].
bool SignedDecimal(const std::string& s, double minValue, double maxValue, double& value) {
  // The sign is taken off because Decimal accepts none, and the limit is chosen to match: for the
  // range -200 to 30, "-20" is read as 20 against a limit of 200 and then negated. A second sign,
  // as in "--5", is refused by Decimal.
  const bool negative = !s.empty() && s.front() == '-';
  if (!Decimal(negative ? s.substr(1) : s, negative ? -minValue : maxValue, value)) return false;
  if (negative) value = -value;
  return value >= minValue && value <= maxValue;
}

bool Flag(const std::string& s, bool& value) {
  if (s != "0" && s != "1") return false;
  value = s == "1";
  return true;
}

// The name is matched without regard to case; an unknown one leaves kind unchanged.
bool Kind(const std::string& name, InstrumentKind& kind) {
  const std::string k = Lower(name);
  if (k == "bexel") kind = InstrumentKind::Bexel;
  else if (k == "cazmir") kind = InstrumentKind::Cazmir;
  else if (k == "orlin") kind = InstrumentKind::Orlin;
  else if (k == "fx3") kind = InstrumentKind::BareFx3;
  else if (k == "bootloader") kind = InstrumentKind::BootLoader;
  else return false;
  return true;
}

// --- the options of an instrument entry, one handler each ---
// Each handler reads the option's value (hasValue: written with "=") into the spec; false
// with `why` on a bad value.
using ConfigOptionHandler = bool (*)(const std::string& key, const std::string& value, bool hasValue,
                                     InstrumentSpec& spec, std::string& why);

bool ConfigUsb2(const std::string&, const std::string&, bool, InstrumentSpec& spec, std::string&) {
  spec.superSpeed = false;
  return true;
}

// "mfc" alone fits the 32c module; "mfc=" names the module.
bool ConfigMfc(const std::string&, const std::string& value, bool hasValue, InstrumentSpec& spec, std::string& why) {
  static const struct {
    const char* name;
    MfcModule module;
  } kModules[] = {{"18a", MfcModule::Ghz18RevA}, {"18b", MfcModule::Ghz18RevB}, {"32a", MfcModule::Ghz32RevA},
                  {"32b", MfcModule::Ghz32RevB}, {"32c", MfcModule::Ghz32RevC}};
  // None doubles as the mark for no match: after "mfc=" with an unknown or empty name the loop
  // leaves it in place, and the check below refuses it.
  spec.mfcModule = hasValue ? MfcModule::None : MfcModule::Ghz32RevC;
  for (const auto& m : kModules) {
    if (hasValue && Lower(value) == m.name) spec.mfcModule = m.module;
  }
  if (spec.mfcModule == MfcModule::None) {
    why = "mfc must be 18a, 18b, 32a, 32b or 32c";
    return false;
  }
  spec.mfc = true;
  return true;
}

// A decimal in [0, maxValue] into `field`; false with `why` = message otherwise.
template <typename Field>
bool ConfigNumber(const std::string& value, unsigned long maxValue, const char* message, Field& field,
                  std::string& why) {
  // The field is written only on success. The cast keeps the value only if maxValue fits the type
  // of the field, so a caller must pass a limit that does.
  unsigned long n = 0;
  if (!Number(value, maxValue, n)) {
    why = message;
    return false;
  }
  field = static_cast<Field>(n);
  return true;
}

bool ConfigPcb(const std::string&, const std::string& value, bool, InstrumentSpec& spec, std::string& why) {
  return ConfigNumber(value, 15, "pcb must be 0..15", spec.pcbRevision, why);
}

// The 0/1 switches: 3ghz, tg, large, ov.
bool ConfigSwitch(const std::string& key, const std::string& value, bool, InstrumentSpec& spec, std::string& why) {
  // The last arm takes whatever key is left, here "ov". A new switch in the option table needs its
  // own arm, or it would set overrideWrite.
  bool& field = key == "3ghz" ? spec.board3GHz
                : key == "tg" ? spec.trackingGenerator
                : key == "large" ? spec.largePackets
                                 : spec.overrideWrite;
  if (!Flag(value, field)) {
    why = key + " must be 0 or 1";
    return false;
  }
  return true;
}

bool ConfigModel(const std::string&, const std::string& value, bool, InstrumentSpec& spec, std::string& why) {
  // An empty value, written "model=", is accepted and clears the model.
  if (!value.empty() && !IsName(value, 15)) {
    why = "model must be up to 15 of A-Z a-z 0-9 . _ -";
    return false;
  }
  spec.model = value;
  return true;
}

// The block 0 text fields: board, options.
bool ConfigBlockText(const std::string& key, const std::string& value, bool, InstrumentSpec& spec, std::string& why) {
  if (!IsText(value)) {
    why = key + " must be up to 255 printable characters";
    return false;
  }
  (key == "board" ? spec.boardSerial : spec.options) = value;
  return true;
}

// The versions: fx3, fpga, mfcfpga.
bool ConfigVersion(const std::string& key, const std::string& value, bool, InstrumentSpec& spec, std::string& why) {
  // The text is cut at the first point, so "1.12" gives major 1 and minor 12. "1.2.3" fails
  // because Number refuses the point in "2.3".
  const std::size_t dot = value.find('.');
  unsigned long major = 0;
  unsigned long minor = 0;
  if (dot == std::string::npos || !Number(value.substr(0, dot), 255, major) ||
      !Number(value.substr(dot + 1), 255, minor)) {
    why = key + " must be major.minor, each 0..255";
    return false;
  }
  // Both chains must name the same version for a key, and their last arm stands for "mfcfpga". The
  // 255 limit above makes the narrowing to eight bits lossless.
  std::uint8_t& majorField = key == "fx3" ? spec.fx3Major : key == "fpga" ? spec.fpgaMajor : spec.mfcFpgaMajor;
  std::uint8_t& minorField = key == "fx3" ? spec.fx3Minor : key == "fpga" ? spec.fpgaMinor : spec.mfcFpgaMinor;
  majorField = static_cast<std::uint8_t>(major);
  minorField = static_cast<std::uint8_t>(minor);
  return true;
}

// The unit picks the list: "1501000000:-20dBm" becomes an input tone with a level of -20, while
// "1501000000:500" becomes an RF tone with an amplitude of 500 counts.
bool ConfigTone(const std::string&, const std::string& value, bool, InstrumentSpec& spec, std::string& why) {
  const std::size_t colon = value.find(':');
  const std::string level = colon == std::string::npos ? std::string() : Trim(value.substr(colon + 1));
  InstrumentSpec::RfTone tone;
  InstrumentSpec::InputTone input;
  // The length test comes first so that the subtraction cannot wrap, and it also requires
  // something in front of the unit.
  const bool dBm = level.size() > 3 && Lower(level.substr(level.size() - 3)) == "dbm";
  // The colon test must precede the frequency: without it, a value lacking a colon would be read
  // whole as the frequency.
  bool ok = colon != std::string::npos && Decimal(Trim(value.substr(0, colon)), MAX_TONE_HZ, tone.frequencyHz);
  if (ok && dBm) {
    ok = SignedDecimal(Trim(level.substr(0, level.size() - 3)), MIN_TONE_DBM, MAX_TONE_DBM, input.levelDbm);
    input.frequencyHz = tone.frequencyHz;
  } else if (ok) {
    ok = Decimal(level, MAX_TONE_COUNTS, tone.amplitude);
  }
  if (!ok) {
    why = "tone must be hertz:counts or hertz:leveldBm (RF frequency up to 1e11 Hz, peak up to 32767 ADC "
          "counts, level -200 to 30 dBm)";
    return false;
  }
  // The limit covers both lists together, so 10 input tones leave room for 6 RF tones.
  if (spec.rfTones.size() + spec.inputTones.size() >= MAX_TONES) {
    why = "more than 16 tones";
    return false;
  }
  if (dBm) {
    spec.inputTones.push_back(input);
  } else {
    spec.rfTones.push_back(tone);
  }
  return true;
}

bool ConfigReboot(const std::string&, const std::string& value, bool, InstrumentSpec& spec, std::string& why) {
  return ConfigNumber(value, 600000, "reboot must be 0..600000 milliseconds", spec.rebootMs, why);
}

bool ConfigCal(const std::string&, const std::string& value, bool, InstrumentSpec& spec, std::string& why) {
  if (Lower(value) != "nominal") {
    why = "cal must be nominal";
    return false;
  }
  // Parse sets the kind from the head of the entry before any option runs, so this check does not
  // depend on where "cal" stands among the options.
  if (spec.kind != InstrumentKind::Bexel && spec.kind != InstrumentKind::Cazmir && spec.kind != InstrumentKind::Orlin) {
    why = "cal=nominal needs a bexel, cazmir or orlin instrument";
    return false;
  }
  spec.nominalCalibration = true;
  return true;
}

bool ConfigLoad(const std::string&, const std::string& value, bool, InstrumentSpec& spec, std::string& why) {
  // The lower-case form is what gets stored, so "load=OPEN" and "load=open" give the same spec.
  const std::string name = Lower(value);
  if (name != "open" && name != "short" && name != "load" && name != "dut") {
    why = "load must be open, short, load or dut";
    return false;
  }
  spec.bridgeLoad = name;
  return true;
}

bool ConfigExtRef(const std::string&, const std::string& value, bool, InstrumentSpec& spec, std::string& why) {
  return ConfigNumber(value, 60000, "extref must be 0..60000 milliseconds", spec.extRefLockMs, why);
}

bool ConfigRefOsc(const std::string&, const std::string& value, bool, InstrumentSpec& spec, std::string& why) {
  const std::size_t colon = value.find(':');
  double slope = 0.0;
  // Without a colon, substr(0, npos) yields the whole value as the error and slope stays 0. A
  // written slope must be above 0, so a stored 0 means that none was given. "-2e-6:1e-8" stores an
  // error of -2e-6 and a slope of 1e-8.
  if (!Fraction(Trim(value.substr(0, colon)), MAX_REFOSC_ERROR, spec.refOscError) ||
      (colon != std::string::npos &&
       (!Fraction(Trim(value.substr(colon + 1)), MAX_REFOSC_SLOPE, slope) || slope <= 0.0))) {
    why = "refosc must be ERROR[:SLOPE] (fractions: |ERROR| up to 1e-3, SLOPE per DAC code above 0 up to 1e-5)";
    return false;
  }
  spec.refOsc = true;
  spec.refOscSlope = slope;
  return true;
}

constexpr unsigned long MAX_FAULT_AFTER_MS = 3600000;  // an hour of frames
constexpr std::size_t MAX_FAULTS = 16;

// All fault handlers add through here, so the limit counts faults of every kind for one
// instrument. Repeated options add up: "stall=100,stall=900" describes two faults.
bool ConfigAddFault(InstrumentSpec& spec, const InstrumentSpec::DescribedFault& fault, std::string& why) {
  if (spec.faults.size() >= MAX_FAULTS) {
    why = "more than 16 faults";
    return false;
  }
  spec.faults.push_back(fault);
  return true;
}

// "unlock=" synthesizer ":" milliseconds: which synthesizer loses lock, and when.
bool ConfigUnlock(const std::string&, const std::string& value, bool, InstrumentSpec& spec, std::string& why) {
  // The lock bits of register 0x16 (InstrumentFirmware::LOCK_BITS) by synthesizer.
  static const struct {
    const char* name;
    std::uint16_t bits;
  } kSynthesizers[] = {{"ref", 0x0001}, {"lo1", 0x0002}, {"lo2", 0x0004}, {"tg", 0x0008}, {"lo1clock", 0x0400}};
  const std::size_t colon = value.find(':');
  InstrumentSpec::DescribedFault fault;
  fault.kind = InstrumentSpec::FaultKind::LockLoss;
  const std::string name = Lower(Trim(value.substr(0, colon)));
  // A name outside the table leaves lockBits untouched, and the check below treats 0 as no match.
  // "lo1:500" gives bits 0x0002 and a start of 500 ms.
  for (const auto& s : kSynthesizers) {
    if (name == s.name) fault.lockBits = s.bits;
  }
  unsigned long after = 0;
  // The colon is tested before the time is cut out: npos + 1 wraps to 0, so a value without a
  // colon would otherwise be read whole as the time.
  if (fault.lockBits == 0 || colon == std::string::npos ||
      !Number(Trim(value.substr(colon + 1)), MAX_FAULT_AFTER_MS, after)) {
    why = "unlock must be LO:MS (LO ref, lo1, lo2, tg or lo1clock; MS 0..3600000)";
    return false;
  }
  fault.afterMs = static_cast<std::uint32_t>(after);
  return ConfigAddFault(spec, fault, why);
}

// The faults with a start alone: remove, stall, datafail, short, corrupt.
bool ConfigFaultAfter(const std::string& key, const std::string& value, bool, InstrumentSpec& spec,
                      std::string& why) {
  using Kind = InstrumentSpec::FaultKind;
  InstrumentSpec::DescribedFault fault;
  // The last arm stands for "corrupt"; any other key routed to this handler without its own arm
  // would also become CorruptReplies.
  fault.kind = key == "remove"     ? Kind::Removal
               : key == "stall"    ? Kind::DataStall
               : key == "datafail" ? Kind::DataFailure
               : key == "short"    ? Kind::ShortReplies
                                   : Kind::CorruptReplies;
  unsigned long after = 0;
  if (!Number(value, MAX_FAULT_AFTER_MS, after)) {
    why = key + " must be 0..3600000 milliseconds";
    return false;
  }
  fault.afterMs = static_cast<std::uint32_t>(after);
  return ConfigAddFault(spec, fault, why);
}

// Whether an option is written bare ("usb2"), with a value ("pcb=3") or either way ("mfc").
enum class ConfigValueForm { Bare, Valued, Either };

// One row of the option table. The form is checked before the handler is called, so a Valued
// handler can count on an "=" in the text, though the value after it may be empty.
struct ConfigOption {
  const char* name;  // lower case
  ConfigValueForm form;
  ConfigOptionHandler handler;
};

// Every option of an instrument entry: the parser dispatches on this table, and the
// documentation check reads the option names from it (EmulatorConfig::OptionNames).
constexpr ConfigOption kConfigOptions[] = {
    {"model", ConfigValueForm::Valued, ConfigModel},
    {"board", ConfigValueForm::Valued, ConfigBlockText},
    {"options", ConfigValueForm::Valued, ConfigBlockText},
    {"usb2", ConfigValueForm::Bare, ConfigUsb2},
    {"fx3", ConfigValueForm::Valued, ConfigVersion},
    {"fpga", ConfigValueForm::Valued, ConfigVersion},
    {"large", ConfigValueForm::Valued, ConfigSwitch},
    {"ov", ConfigValueForm::Valued, ConfigSwitch},
    {"mfc", ConfigValueForm::Either, ConfigMfc},
    {"mfcfpga", ConfigValueForm::Valued, ConfigVersion},
    {"pcb", ConfigValueForm::Valued, ConfigPcb},
    {"3ghz", ConfigValueForm::Valued, ConfigSwitch},
    {"tg", ConfigValueForm::Valued, ConfigSwitch},
    {"reboot", ConfigValueForm::Valued, ConfigReboot},
    {"tone", ConfigValueForm::Valued, ConfigTone},
    {"cal", ConfigValueForm::Valued, ConfigCal},
    {"load", ConfigValueForm::Valued, ConfigLoad},
    {"extref", ConfigValueForm::Valued, ConfigExtRef},
    {"refosc", ConfigValueForm::Valued, ConfigRefOsc},
    {"unlock", ConfigValueForm::Valued, ConfigUnlock},
    {"remove", ConfigValueForm::Valued, ConfigFaultAfter},
    {"stall", ConfigValueForm::Valued, ConfigFaultAfter},
    {"datafail", ConfigValueForm::Valued, ConfigFaultAfter},
    {"short", ConfigValueForm::Valued, ConfigFaultAfter},
    {"corrupt", ConfigValueForm::Valued, ConfigFaultAfter},
};

// One option of an instrument entry; false with `why` on a bad one.
bool Option(const std::string& token, InstrumentSpec& spec, std::string& why) {
  // Only the first "=" separates, so a value may contain more of them. With no "=", substr(0,
  // npos) makes the whole token the key.
  const std::size_t eq = token.find('=');
  const std::string key = Lower(Trim(token.substr(0, eq)));
  const bool hasValue = eq != std::string::npos;
  const std::string value = hasValue ? Trim(token.substr(eq + 1)) : std::string();
  for (const ConfigOption& option : kConfigOptions) {
    // The key is already in lower case and the comparison is exact, so a table name with a capital
    // letter would never match.
    if (key != option.name) continue;
    // An option written in a form it does not take is no option ("usb2=1", a bare "pcb").
    if ((option.form == ConfigValueForm::Bare && hasValue) || (option.form == ConfigValueForm::Valued && !hasValue)) {
      break;
    }
    // The handler gets the lowered key as well, because several options share one handler and it
    // picks the field by that key.
    return option.handler(key, value, hasValue, spec, why);
  }
  why = "unknown option";
  return false;
}

}  // namespace

// The names come out in table order, so a new table row shows up here without further change.
std::vector<std::string> EmulatorConfig::OptionNames() {
  std::vector<std::string> names;
  for (const ConfigOption& option : kConfigOptions) names.emplace_back(option.name);
  return names;
}

// The result is false with a message in error, or true with at least one spec in out. Since out is
// cleared first and filled last, a failed parse leaves it empty, even when earlier entries were
// good.
bool EmulatorConfig::Parse(const std::string& description, std::vector<InstrumentSpec>& out,
                           std::string& error) {
  out.clear();
  error.clear();
  const std::string all = Trim(description);
  // A blank text or a plain "1" stands for one default Bexel instrument.
  if (all.empty() || all == "1") {
    out.push_back(InstrumentSpec::ForKind(InstrumentKind::Bexel, 1));
    return true;
  }
  std::vector<InstrumentSpec> parsed;
  // The text is cut before any value is looked at, so no value can contain ";" or ",", not even
  // the free text of "board" and "options".
  const std::vector<std::string> entries = Split(all, ';');
  // Empty entries count too. A trailing ";" as in "bexel;" makes a second, empty entry, which then
  // fails as an unknown kind.
  if (entries.size() > MAX_INSTRUMENTS) {
    error = "more than 16 instruments";
    return false;
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Messages count instruments from 1, the same number that ForKind receives below.
    const std::string where = "instrument " + std::to_string(i + 1);
    const std::vector<std::string> tokens = Split(entries[i], ',');
    const std::string head = Trim(tokens[0]);
    const std::size_t colon = head.find(':');
    InstrumentKind kind{};
    if (!Kind(Trim(head.substr(0, colon)), kind)) {
      error = where + ": unknown kind \"" + Trim(head.substr(0, colon)) +
              "\" (bexel, cazmir, orlin, fx3, bootloader)";
      return false;
    }
    // The spec starts from the defaults of its kind, and the serial and the options then overwrite
    // single fields.
    InstrumentSpec spec = InstrumentSpec::ForKind(kind, static_cast<int>(i + 1));
    if (colon != std::string::npos) {
      const std::string serial = Trim(head.substr(colon + 1));
      // "bexel:" with nothing after the colon is an error, as IsName refuses an empty serial;
      // leaving out the colon keeps the default.
      if (!IsName(serial, 32)) {
        error = where + ": serial \"" + serial + "\" must be 1 to 32 of A-Z a-z 0-9 . _ -";
        return false;
      }
      spec.serial = serial;
      // The board serial follows the serial, so "bexel:A1" gives "PCB-A1". This has to come before
      // the options so that "board=" can still replace it.
      spec.boardSerial = "PCB-" + serial;
    }
    // Token 0 is the head, so options start at 1 and apply from left to right. When a
    // single-valued option is repeated, the last one wins, while tones and faults pile up.
    for (std::size_t t = 1; t < tokens.size(); ++t) {
      std::string why;
      // A handler may have changed the spec before it failed, which does no harm because the spec
      // is dropped on return.
      if (!Option(tokens[t], spec, why)) {
        error = where + ": option \"" + Trim(tokens[t]) + "\": " + why;
        return false;
      }
    }
    parsed.push_back(spec);
  }
  out = std::move(parsed);
  return true;
}

}  // namespace VYX_API
