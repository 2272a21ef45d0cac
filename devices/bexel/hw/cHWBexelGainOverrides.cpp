// The hardware model's two comma-separated override tables (the IF gain
// rules and the attenuation of the high-band module's bands) and the MFC
// LO1 DAC look-up.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "api/hardware/overrides/EngineeringTextFile.h"
#include "api/hardware/overrides/OverrideFileRules.h"
#include "api/usb/UsbLog.h"
#include "devices/bexel/hw/MfcLo1VgaDacTable.h"
#include "devices/bexel/hw/cHWBexel.h"

namespace VYXBexel_API {

namespace {

// LoadIFGainRules reads f[0] to f[10] after checking for exactly this many fields, so the check
// keeps its indexing in bounds.
constexpr std::size_t kRuleColumns = 11;

// C atoi on one field (leading blanks, sign, digits up to the first other
// character, 0 without a number), held inside the int32 range.
std::int32_t AtoiField(const std::string& field) {
  errno = 0;
  // The first character that is no digit ends the number: "-12abc" gives -12, and an empty field
  // gives 0.
  const long value = std::strtol(field.c_str(), nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

// The fields of a line split at every ',', as integers.
std::vector<std::int32_t> SplitFields(const std::string& line) {
  std::vector<std::int32_t> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = line.find(',', start);
    // Without a further comma, comma is npos and the substring runs to the end of the line. A
    // trailing comma adds a field: "1,2," gives 1, 2 and 0, which changes the column count the
    // loaders test.
    fields.push_back(AtoiField(line.substr(start, comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return fields;
}

// Every line of an override table without a '#' in it, as integers; false
// when the file cannot be read.
bool ReadTable(const char* fileName, const std::function<void(const std::string&, const std::vector<std::int32_t>&)>& row) {
  std::string content;
  if (fileName == nullptr || !VYX_API::ReadEngineeringTextFile(fileName, content)) return false;
  VYX_API::ForEachOverrideLine(content, VYX_API::OverrideLongLines::Split, [&](const std::string& line) {
    // A '#' at any position drops the whole line, so a remark after valid columns disables that
    // row.
    if (line.find('#') != std::string::npos) return;
    row(line, SplitFields(line));
  });
  return true;
}

}  // namespace

bool cHWBexel::LoadIFGainRules(const char* fileName, std::int32_t pcbRevision) {
  // The old rules go before the file is read, so a failed load leaves none in force.
  m_ifGainRules.clear();
  m_ifGainRulesLoaded = false;
  ReadTable(fileName, [&](const std::string& line, const std::vector<std::int32_t>& f) {
    // One or two fields are passed over silently, blank lines among them. Longer rows with a wrong
    // count are logged.
    if (f.size() <= 2) return;
    if (f.size() != kRuleColumns) {
      VYX_USB_LOG(VYX_API::LOG_ERROR, "System IF settings override table %s, Bad column count(%d): [%s]", fileName,
                  static_cast<int>(f.size()), line.c_str());
      return;
    }
    // Rows for another board revision are dropped here, so ApplyIFGainRules need not test the
    // revision.
    if (f[10] != pcbRevision) return;
    m_ifGainRules.push_back(IFGainRule{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10]});
    VYX_USB_LOG(VYX_API::LOG_CONNECTION, "Loading Gain override: %s", line.c_str());
  });
  // A readable file with no row for this revision counts as not loaded.
  m_ifGainRulesLoaded = !m_ifGainRules.empty();
  if (m_ifGainRulesLoaded) VYX_USB_LOG(VYX_API::LOG_CONNECTION, "Loaded %s", fileName);
  return m_ifGainRulesLoaded;
}

bool cHWBexel::LoadMfcBandAttenuationOverrides(const char* fileName) {
  m_mfcBandAttenuations.clear();
  ReadTable(fileName, [&](const std::string& line, const std::vector<std::int32_t>& f) {
    // Rows without exactly two fields are skipped without a log entry.
    if (f.size() != 2) return;
    m_mfcBandAttenuations.push_back(MfcBandAttenuation{f[0], f[1]});
    VYX_USB_LOG(VYX_API::LOG_CONNECTION, "Loading MFC attenuation override: %s", line.c_str());
  });
  if (m_mfcBandAttenuations.empty()) return false;
  VYX_USB_LOG(VYX_API::LOG_CONNECTION, "Loaded %s", fileName);
  return true;
}

bool cHWBexel::ApplyIFGainRules(double cfHz, double refLevelDBm, double rfAttenDB, bool preamp, double* ifAttenDB,
                                double* ifVgaDB) const {
  if (!m_ifGainRulesLoaded) return false;
  const double mhz = std::trunc(cfHz / 1e6);
  // NaN has to leave before the integer cast, which is undefined for it.
  if (std::isnan(mhz)) return false;
  const auto c = static_cast<std::int32_t>(mhz > INT32_MAX ? INT32_MAX : mhz < INT32_MIN ? INT32_MIN : mhz);
  const std::int32_t preampState = preamp ? 1 : 0;
  bool matched = false;
  // The loop does not stop at a match, so the last matching rule in file order sets the outputs.
  for (const IFGainRule& r : m_ifGainRules) {
    // The lower bound is exclusive and the upper inclusive, on whole MHz. For a rule from 1000 to
    // 2000, 1000.5 MHz truncates to 1000 and misses, while 2000.9 MHz truncates to 2000 and
    // matches.
    if (!(r.cfLowMHz < c && c <= r.cfHighMHz)) continue;
    if (!(r.refLevelLow < refLevelDBm && refLevelDBm <= r.refLevelHigh)) continue;
    if (!(r.rfAttenLow < rfAttenDB && rfAttenDB <= r.rfAttenHigh)) continue;
    if (r.preamp != preampState) continue;
    if (ifAttenDB != nullptr) *ifAttenDB = r.ifAttenDB;
    if (ifVgaDB != nullptr) *ifVgaDB = r.ifVgaDB;
    matched = true;
    VYX_USB_LOG(VYX_API::LOG_INFO_ALL, "CF %d MHz - matched IFGain rule %d: ifattn=%1.0f, ifvga=%1.0f", c, r.number,
                static_cast<double>(r.ifAttenDB), static_cast<double>(r.ifVgaDB));
  }
  return matched;
}

bool cHWBexel::MfcBandAttenuationOverride(std::int32_t moduleBand, std::int32_t* attenDB) const {
  for (const MfcBandAttenuation& row : m_mfcBandAttenuations) {
    // A row outside 0 to 9 dB is skipped rather than ending the search, so a later valid row for
    // the band can still apply. Without a match *attenDB stays untouched; PlanRefLevel relies on
    // this to keep the nominal value.
    if (row.band != moduleBand || row.attenDB < 0 || row.attenDB > 9) continue;
    if (attenDB != nullptr) *attenDB = row.attenDB;
    return true;
  }
  return false;
}

std::uint16_t cHWBexel::MfcLo1DacCode(double freqMHz) const {
  const MfcLo1VgaDacTable& map = WorkingMfcLo1VgaDacTable();
  if (map.empty()) return 0;
  // Outside the table the nearest end's code is used. NaN takes the first entry, because it would
  // defeat the comparisons below.
  if (std::isnan(freqMHz) || freqMHz <= map.begin()->first) return map.begin()->second;
  if (freqMHz >= map.rbegin()->first) return map.rbegin()->second;
  const auto above = map.lower_bound(freqMHz);
  if (above->first == freqMHz) return above->second;
  // The frequency is above the first key here, so a previous entry exists.
  const auto below = std::prev(above);
  const double x1 = below->first, x2 = above->first;
  const double c1 = below->second, c2 = above->second;
  // Linear interpolation, truncated: with code 100 at 1000 MHz and 201 at 1010 MHz, 1005 MHz gives
  // 150.5 and returns 150.
  return static_cast<std::uint16_t>(std::trunc(c1 + (c2 - c1) / (x2 - x1) * (freqMHz - x1)));
}

}  // namespace VYXBexel_API
