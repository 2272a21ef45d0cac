/*
 * Turns an LO1 request into register words for the LMX2594 and sends them through a register
 * window of the FPGA. A tune clamps the request, picks a row of a phase-detector table (exact
 * integer ratios first, then a rating that keeps away from spurs), works out N and the fraction
 * into m_state, copies m_state into the register image and writes the registers that changed, with
 * R0 last. Initialize resets the chip and sends the whole image, so it belongs before the first
 * tune. Two engineering files can replace the phase-detector rows, held per instance, and supply
 * VCO calibration rows, which the whole process shares under a mutex.
 */
#include "api/hardware/LO_LMX2594.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <mutex>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "api/hardware/overrides/EngineeringTextFile.h"
#include "api/hardware/RFControl.h"
#include "api/usb/UsbLog.h"
#include "devices/common/CalibrationBase.h"
#include "platform/os/EngineeringDir.h"
#include "devices/common/FrequencyUnits.h"

namespace VYX_API {

namespace {

// Each entry is name, register, lowest bit and width, in the order of the Field enumeration that
// indexes the table: MULT is 5 bits of R10 starting at bit 7. Numbers wider than one register
// appear as two entries, such as PLL_NUM_31_16 in R42 and PLL_NUM in R43, and both have to be
// written for a change to be whole.
const LoFieldTableEntry kFieldTable[] = {
    {"POWERDN", 0, 0, 1},              {"RESET", 0, 1, 1},
    {"MUXOUT_LD_SEL", 0, 2, 1},        {"FCAL_EN", 0, 3, 1},
    {"FCAL_LPFD_ADJ", 0, 5, 2},        {"FCAL_HPFD_ADJ", 0, 7, 2},
    {"OUT_MUTE", 0, 9, 1},             {"VCO_PHASE_SYNC_EN", 0, 14, 1},
    {"RAMP_EN", 0, 15, 1},             {"CAL_CLK_DIV", 1, 0, 2},
    {"DOBUF_OVRD", 7, 14, 1},          {"VCO_CAPCTRL_FORCE", 8, 11, 1},
    {"VCO_DACISET_FORCE", 8, 14, 1},   {"OSC_2X", 9, 12, 1},
    {"MULT", 10, 7, 5},                {"PLL_R", 11, 4, 8},
    {"PLL_R_PRE", 12, 0, 12},          {"CP_EN", 13, 14, 1},
    {"CP_IUP", 14, 4, 3},              {"CP_IDN", 14, 9, 3},
    {"VCO_DACISET", 16, 0, 9},         {"VCO_DACISET_STRT", 17, 0, 9},
    {"VCO_CAPCTRL", 19, 0, 8},         {"VCO_SEL_FORCE", 20, 10, 1},
    {"VCO_SEL", 20, 11, 3},            {"VCO_SEL_START", 20, 14, 1},
    {"PLL_N_18_16", 34, 0, 3},         {"PLL_N", 36, 0, 16},
    {"PFD_DLY_SEL", 37, 8, 6},         {"MASH_SYNC_EN", 37, 15, 1},
    {"PLL_DEN_31_16", 38, 0, 16},      {"PLL_DEN", 39, 0, 16},
    {"MASH_SEED_31_16", 40, 0, 16},    {"MASH_SEED", 41, 0, 16},
    {"PLL_NUM_31_16", 42, 0, 16},      {"PLL_NUM", 43, 0, 16},
    {"MASH_ORDER", 44, 0, 3},          {"MASH_RESET_N", 44, 5, 1},
    {"OUTA_PD", 44, 6, 1},             {"OUTB_PD", 44, 7, 1},
    {"OUTA_PWR", 44, 8, 6},            {"OUTB_PWR", 45, 0, 6},
    {"OUT_ISEL", 45, 9, 2},            {"OUTA_MUX", 45, 11, 2},
    {"OUTB_MUX", 46, 0, 2},            {"LD_TYPE", 59, 0, 1},
    {"LD_DLY", 60, 0, 16},             {"MASH_RST_CNT_31_16", 69, 0, 16},
    {"MASH_RST_CNT", 70, 0, 16},       {"SYSREF_REPEAT", 71, 2, 1},
    {"SYSREF_EN", 71, 3, 1},           {"SYSREF_PULSE", 71, 4, 1},
    {"SYSREF_DIV_PRE", 71, 5, 3},      {"SYSREF_DIV", 72, 0, 11},
    {"JESD_DAC1_CTRL", 73, 0, 6},      {"JESD_DAC2_CTRL", 73, 6, 6},
    {"JESD_DAC3_CTRL", 74, 0, 6},      {"JESD_DAC4_CTRL", 74, 6, 6},
    {"SYSREF_PULSE_CNT", 74, 12, 4},   {"CHDIV", 75, 6, 5},
    {"VCO_CAPCODE_START", 78, 0, 1},   {"VCO_CAPCODE", 78, 1, 8},
    {"QUICK_RECAL_EN", 78, 9, 1},      {"RB_VCO_SEL", 110, 5, 3},
    {"RB_LD_VTUNE", 110, 9, 2},        {"RB_VCO_CAPCTRL", 111, 0, 8},
    {"RB_VCO_DACISET", 112, 0, 9},
};
// Catches a missing or surplus entry, but not two entries in swapped order; that would compile and
// send values to the wrong bits.
static_assert(std::size(kFieldTable) == LO_LMX2594::kFieldCount, "one field table entry per Field");

// Power-on words of R0 to R109.  R0, R36 and R60 are composed from their
// fields in LoadDefaultRegisters (0 here).
const std::uint16_t kLmx2594DefaultWords[LO_LMX2594::kImageRegisters] = {
    0x0000, 0x080B, 0x0500, 0x0642, 0x0A43, 0x00C8, 0xC802, 0x40B2, 0x2000, 0x0604,  // R0-R9
    0x10D8, 0x0018, 0x5007, 0x4000, 0x1A50, 0x064F, 0x0080, 0x00FA, 0x0064, 0x27B7,  // R10-R19
    0xE04C, 0x0401, 0x0001, 0x007C, 0x071A, 0x0624, 0x0DB0, 0x0002, 0x0488, 0x2108,  // R20-R29
    0x2108, 0x43E8, 0x0393, 0x1E21, 0x0000, 0x0004, 0x0000, 0x0404, 0x0000, 0x0140,  // R30-R39
    0x0000, 0x0000, 0x0000, 0x00A0, 0x1FA3, 0xC0C0, 0x07FF, 0x0300, 0x0300, 0x4180,  // R40-R49
    0x0000, 0x0080, 0x0820, 0x0000, 0x0000, 0x0000, 0x0000, 0x0020, 0x8001, 0x0001,  // R50-R59
    0x0000, 0x00BC, 0x00AF, 0x0000, 0x1388, 0x0000, 0x01F4, 0x0000, 0x03E8, 0x0000,  // R60-R69
    0x0000, 0x0081, 0x0000, 0x003F, 0x0000, 0x0800, 0x0000, 0x0000, 0x0000, 0x004C,  // R70-R79
    0xCCCC, 0x0000, 0x0A00, 0x0000, 0x0001, 0xBF00, 0x0000, 0x0001, 0xD800, 0x0000,  // R80-R89
    0x0001, 0xEC00, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0888, 0x0400, 0x0000,  // R90-R99
    0x0000, 0x0011, 0x3F00, 0x0000, 0x0000, 0x0021, 0x0000, 0x0000, 0x0000, 0x0000,  // R100-R109
};

// Composed into R36 by LoadDefaultRegisters; it holds until the first tune writes its own N.
constexpr std::uint32_t kDefaultPllN = 76;
constexpr std::uint32_t kDefaultLdDly = 1000;
// The setting ComputeFcalAdjust gives for a phase-detector frequency above 150 MHz and up to 200
// MHz.
constexpr std::uint32_t kDefaultFcalHpfdAdj = 2;

// The VCO frequency above which the higher minimum N of an order applies,
// and from which the higher sigma-delta orders need more N.
constexpr double kVco10GHz = 10000000010.0;
// Order 1 changes band 10 kHz above 10 GHz, the other orders 10 Hz above it. The margins keep a
// VCO frequency of exactly 10 GHz, or one a rounding error higher, in the lower band.
constexpr double kVco10GHzOrder1 = 10000010000.0;
// Orders 0 and 1 have this further step, again 10 Hz above the round figure.
constexpr double kVco12p5GHz = 12500000010.0;

// x truncated to an unsigned 32-bit number, saturating at both ends (a
// degenerate table entry must not make the conversion undefined).
std::uint32_t TruncU32(double x) {
  // Written as a negated comparison so that NaN, which fails every comparison, also gives 0.
  if (!(x > 0.0)) return 0;
  if (x >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(x);
}

// |round(x - k * p)| with k = trunc(x / p + 0.5): distance from x to the nearest multiple of p, whole hertz.
double DistanceToMultiple(double x, double p) {
  // For x = 5000 MHz and p = 140 MHz the ratio is 35.7, so k is 36, the nearest multiple 5040 MHz
  // and the distance 40 MHz.
  const std::uint32_t k = TruncU32(x / p + 0.5);
  return std::fabs(std::round(x - static_cast<double>(k) * p));
}

// The VCO calibration rows (under g_vcoCalLock), shared by every instance: one
// construction may read the file while another instance tunes.  Never
// destroyed: library threads may still tune while the process exits.
std::mutex g_vcoCalLock;
// Takes no lock itself: its callers hold g_vcoCalLock for as long as they use the reference.
std::map<double, LO_LMX2594::VcoCalEntry>& VcoCalRows() {
  static std::map<double, LO_LMX2594::VcoCalEntry>* const rows = new std::map<double, LO_LMX2594::VcoCalEntry>();
  return *rows;
}

// The lines of text without their line breaks (a CR before the LF included).
std::vector<std::string_view> Lines(const std::string& text) {
  // The views point into text, which must outlive them. Empty lines are kept, so that index + 1 is
  // the line number quoted in the log messages; a line break at the very end adds no extra line.
  std::vector<std::string_view> lines;
  std::string_view rest(text);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // A last line without a line break ends here. Going on would add 1 to npos, which wraps to 0,
    // and the same line would be read for ever.
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return lines;
}

// Comma-separated columns, each as a zero-terminated string.
std::vector<std::string> Columns(std::string_view line) {
  // Empty columns count: "a,,b" gives three columns and "a," gives two. A line without a comma
  // gives one, so the result is never empty. The pieces are copied because the number conversions
  // need a terminating zero, which a view into the file's text lacks.
  std::vector<std::string> columns;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = line.find(',', start);
    columns.emplace_back(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return columns;
}

// A '#' anywhere drops the line, not just one in the first column, so a remark behind a row
// disables that row. A line of blanks is not skipped; it gives a single column and counts as a
// syntax error in both files.
bool SkippedLine(std::string_view line) { return line.empty() || line.find('#') != std::string_view::npos; }

// Text that is not a number reads as 0.
long long IntegerOf(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }
// Like IntegerOf, stops at the first character that cannot belong to the number, so "140 MHz"
// reads as 140.
double DecimalOf(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

}  // namespace

// The base is told not to register the override fields, which leaves that step to the body, after
// the check for a disabled LO1. The active tables start at the built-in ones, so they are valid
// pointers before Initialize or a tune has chosen any.
LO_LMX2594::LO_LMX2594(RFControl* rf, std::uint16_t windowBase)
    : TableDrivenLO(rf,
                    ChipAccess{.deviceNumber = kDeviceNumber,
                               .chipName = "LMX2594",
                               .imageRegisters = kImageRegisters,
                               .knownRegisters = kKnownRegisters,
                               .refreshOnGetField = false},
                    kFieldTable, kFieldCount, /*registerOverrideFields=*/false),
      m_windowBase(windowBase),
      m_activeIntegerTable(&BuiltInIntegerTable()),
      m_activeFractionalTable(&BuiltInFractionalTable()) {
  if (InternalLo1Disabled()) {
    // The chip stays powered down: R0 is the only register it ever gets.
    ClearImage();
    SetShadowRegister(0, kR0FixedBits | FieldBits(kPOWERDN, 1));
    WriteAllRegisters(false);
    return;
  }
  RegisterOverrideFields();
  LoadDefaultRegisters();
  // Replaces the rows for the whole process: constructing another instance also changes what the
  // existing ones use. No other method here reads the file, so an edited file takes effect with
  // the next construction.
  readVcoCalibrationFile();
}

bool LO_LMX2594::InternalLo1Disabled() { return VYX_USB_OPTION(OPT_DISABLE_INTERNAL_LO1); }

LO_LMX2594::~LO_LMX2594() = default;

const LoFieldTableEntry* LO_LMX2594::LmxFieldTable() { return kFieldTable; }

// Each fPfd must equal reference x (2 with OSC_2X) x MULT / (PLL_R_PRE x PLL_R), which
// ValidatePfdTable checks. Row 2 is 1120 MHz / 8 = 140 MHz from the high reference; row 4 is 336
// MHz / 2 = 168 MHz from the other one. The numerator offset of 1 applies to fractional tunes;
// integer mode passes 0 instead.
const LO_LMX2594::PfdTable& LO_LMX2594::BuiltInIntegerTable() {
  // {fPfd, reference select, OSC_2X, PLL_R_PRE, MULT, PLL_R, fraction type, base denominator, spare,
  //  numerator offset, delay offset}
  // Never destroyed: library threads may still tune while the process exits.
  static const PfdTable* const table = new PfdTable{
      {1, {kOscInHighHz / 9, 1, 0, 9, 1, 1, 2, 1120, -1.0, 1, 0}},
      {2, {140e6, 1, 0, 8, 1, 1, 2, 280, -1.0, 1, 0}},
      {3, {160e6, 1, 0, 7, 1, 1, 2, 320, -1.0, 1, 0}},
      {4, {168e6, 0, 0, 2, 1, 1, 2, 336, -1.0, 1, 0}},
      {5, {kOscInHighHz / 6, 1, 0, 6, 1, 1, 2, 560, -1.0, 1, 0}},
  };
  return *table;
}

// Empty, and FindPfd relies on that: with no fractional rows to turn to, it lets SelectRatedPfd
// settle for an integer-table row whose rating is 0.
const LO_LMX2594::PfdTable& LO_LMX2594::BuiltInFractionalTable() {
  // Never destroyed: library threads may still tune while the process exits.
  static const PfdTable* const table = new PfdTable();
  return *table;
}

// Keeps the image to the 16 data bits. WriteAllRegisters compares image words with last-written
// words, which the read methods also store as 16 bits; stray upper bits would make a register look
// changed on every tune.
void LO_LMX2594::SetShadowRegister(std::uint8_t reg, std::uint32_t value) {
  TableDrivenLO::SetShadowRegister(reg, value & 0xFFFFu);
}

// Fills the image and sends nothing; the words reach the chip with the next write, normally the
// full one in Initialize. The image is emptied first so that no field of an earlier tune survives.
void LO_LMX2594::LoadDefaultRegisters() {
  ClearImage();
  for (int r = static_cast<int>(kImageRegisters) - 1; r >= 0; --r) {
    std::uint32_t word = kLmx2594DefaultWords[r];
    switch (r) {
      case 0:
        word = kR0FixedBits | FieldBits(kMUXOUT_LD_SEL, 1) | FieldBits(kFCAL_EN, 1) |
               FieldBits(kFCAL_HPFD_ADJ, kDefaultFcalHpfdAdj);
        break;
      case 36:
        word = FieldBits(kPLL_N, kDefaultPllN);
        break;
      case 60:
        word = FieldBits(kLD_DLY, kDefaultLdDly);
        break;
      default:
        break;
    }
    SetShadowRegister(static_cast<std::uint8_t>(r), word);
  }
}

// The register number takes the low 7 bits of the window address, so R75 goes to window base |
// 0x4B. Without an RFControl the word is dropped silently.
void LO_LMX2594::SendRegisterWord(std::uint8_t reg, std::uint32_t word) {
  if (m_rf) m_rf->writeRegister(m_windowBase | (reg & 0x7Fu), word & 0xFFFFu);
}

void LO_LMX2594::LogRegisterAccess(RegisterAccess access, std::uint8_t reg, std::uint32_t word) {
  const bool read = access == RegisterAccess::ReadShadow || access == RegisterAccess::ReadCached;
  VYX_USB_LOG(LOG_LO_DETAIL, "%s LMX2594 reg %3d, 0x%04x", read ? "Read" : "Write", reg, word & 0xFFFFu);
}

// ---------------------------------------------------------------------------
// The decision core: functions of the tables and the state.

double LO_LMX2594::DistanceToResidual(double centerHz, double fPfdHz) {
  // A centre frequency of 0, which the SetLOFreq overloads without a centre pass, or one at or
  // above the limit is not checked for residual spurs and gets the fixed unchecked distance.
  if (centerHz > 0.0 && centerHz < kSpurAvoidanceLimitHz) {
    // Below one fPfd the nearest multiple could be 0, which is not the distance wanted: for a
    // centre of 30 MHz and an fPfd of 140 MHz the answer is 110 MHz, not 30 MHz.
    if (centerHz < fPfdHz) return fPfdHz - centerHz;
    return DistanceToMultiple(centerHz, fPfdHz);
  }
  return kUncheckedResidualHz;
}

// Scores one phase-detector frequency for a fractional tune in two ways. The rating is a product,
// so a VCO too near an integer multiple, a centre too near a residual or too small an N each make
// it 0. The alternative rating grades rows by distance alone, for when no row passes those tests.
LO_LMX2594::PfdRating LO_LMX2594::RatePfd(double centerHz, double vcoHz, double fPfdHz) {
  PfdRating r;
  const double i = DistanceToMultiple(vcoHz, fPfdHz);
  r.distanceToIntegerHz = i;
  const double integerTerm = i > kMinIntegerDistanceHz ? i / kMinIntegerDistanceHz : 0.0;
  double residualTerm = 1.0;
  if (centerHz > 0.0 && centerHz < kSpurAvoidanceLimitHz) {
    const double d = DistanceToResidual(centerHz, fPfdHz);
    r.distanceToResidualHz = d;
    residualTerm = d > kMinResidualDistanceHz ? d / kMinResidualDistanceHz : 0.0;
    // Each factor is at least 1, so a row that fails a minimum still gets a usable figure: 6 MHz
    // beyond one minimum and 3 MHz beyond the other gives 18, while failing both gives 1.
    r.altRating = std::max((i - kMinIntegerDistanceHz) / kMHz, 1.0) * std::max((d - kMinResidualDistanceHz) / kMHz, 1.0);
  } else {
    // A negative distance marks in the log that the residual was not checked; the alternative
    // rating then rests on the integer distance alone.
    r.distanceToResidualHz = -kMHz;
    r.altRating = i / kMHz;
  }
  const double ratio = vcoHz / fPfdHz;
  // 44 and 48 are the smallest N that order 4 accepts in getFracOrderParams. A VCO at 8 GHz with
  // an fPfd of 186.67 MHz has a ratio of 42.9 and so rates 0.
  const double nTerm = (vcoHz > 10e9 ? ratio >= 48.0 : ratio >= 44.0) ? 1.0 : 0.0;
  r.rating = integerTerm * residualTerm * nTerm;
  return r;
}

// Gives the smallest N and the phase-detector delay code for a sigma-delta order at a VCO
// frequency. SelectMashOrder uses the delay, the row selection the minimum N, and
// validateLMXsettings both, so a changed limit here alters selection and checking together; the N
// limits in SelectMashOrder are separate and must be kept in step.
void LO_LMX2594::getFracOrderParams(const PfdTableEntry& entry, std::uint32_t mashOrder, double vcoHz,
                                    FracOrderParams& params) {
  auto set = [&](std::uint32_t minN, std::uint16_t delay) {
    params.minN = minN;
    params.pfdDelay = delay;
    // The highest phase-detector frequency that still reaches the minimum N: 10.8 GHz at a minimum
    // of 36 gives 300 MHz.
    params.vcoPerMinN = vcoHz / minN;
  };
  switch (mashOrder) {
    case 0:
      vcoHz < kVco12p5GHz ? set(28, 1) : set(32, 2);
      break;
    case 1:
      vcoHz < kVco10GHzOrder1 ? set(28, 1) : vcoHz < kVco12p5GHz ? set(32, 2) : set(36, 3);
      break;
    case 2:
      vcoHz < kVco10GHz ? set(32, 2) : set(36, 3);
      break;
    case 3:
      vcoHz < kVco10GHz ? set(36, 3) : set(40, 4);
      break;
    case 4:
      vcoHz < kVco10GHz ? set(44, 5) : set(48, 6);
      break;
    // An unknown order leaves the minimum N and the delay as the caller passed them.
    default:
      VYX_USB_LOG(LOG_ERROR, "LO_LMX2594::getFracOrderParams(%d, %.0f) - Invalid mashOrder", static_cast<int>(mashOrder),
                  vcoHz);
      break;
  }
  if (entry.delayOffset != 0) {
    // Added as a signed int, so that a negative offset cannot wrap before the clamp: delay 1 with
    // offset -3 becomes 1, and delay 6 with offset 5 becomes 10.
    const int delay = static_cast<int>(params.pfdDelay) + entry.delayOffset;
    params.pfdDelay = static_cast<std::uint16_t>(std::clamp(delay, 1, 10));
  }
}

// Splits VCO / fPfd into N + NUM/DEN. For 12250 MHz and 140 MHz the ratio is 87.5, so N is 87;
// with base denominator 280, type 0 gives the reduced 1/2, type 1 gives 140/280, and type 2 gives
// 2147483520/4294967040. The result goes into fraction, whose old contents remain on an unusable
// fPfd.
void LO_LMX2594::ComputeFractionalN(double fPfdHz, double vcoHz, std::uint32_t baseDenominator,
                                    std::uint32_t fractionType, std::int32_t numeratorOffset, Fraction& fraction) {
  if (!(fPfdHz > 0.0)) {
    VYX_USB_LOG(LOG_ERROR, "LO_LMX2594::ComputeFractionalN() - fPfd of %.6fMHz cannot divide the VCO", fPfdHz / kMHz);
    return;
  }
  // A denominator of 0 would divide by zero; the smallest meaningful one is 1.
  const std::uint32_t b = std::max<std::uint32_t>(baseDenominator, 1);
  const double q = vcoHz / fPfdHz;
  const std::uint32_t whole = TruncU32(q);
  const double f = q - static_cast<double>(whole);
  // Rounding can lift a to the full base denominator: a remainder of 0.999 with base 280 gives
  // 280, a fraction of one whole. The carry further down then moves it into N.
  const std::uint32_t a = TruncU32(f * b + 0.5);
  std::uint32_t num = fraction.num;
  std::uint32_t den = fraction.den;
  switch (fractionType) {
    case 0:
      if (a == 0) {
        num = 0;
        den = 1;
      } else {
        const std::uint32_t g = std::gcd(a, b);
        num = a / g;
        den = b / g;
      }
      break;
    case 1:
      num = a;
      den = b;
      break;
    case 2:
      // The largest multiple of the base denominator that fits 32 bits, for the finest steps that
      // still hold the base's fractions exactly: 280 x 15339168 = 4294967040.
      den = b * (std::numeric_limits<std::uint32_t>::max() / b);
      num = TruncU32(static_cast<double>(den) * f + 0.5);
      break;
    // Any other type keeps the numerator and denominator passed in, which for FindPfd are those of
    // the previous tune.
    default:
      break;
  }
  if (den == 0) den = 1;
  // The offset may push the numerator past a whole denominator either way:
  // whole multiples move into (or out of) N, so N + NUM/DEN stays the ratio.
  std::int64_t n = whole;
  // Signed 64-bit, since a numerator near 2^32 plus the offset would overflow 32 bits and a
  // negative offset may take it below 0.
  std::int64_t s = static_cast<std::int64_t>(num) + numeratorOffset;
  const std::int64_t d = den;
  if (s >= d) {
    n += s / d;
    s %= d;
  } else if (s < 0) {
    // Rounded up, so that the numerator ends at 0 or above: with denominator 280, -1 borrows one
    // whole and becomes 279, and -281 borrows two and also becomes 279.
    const std::int64_t borrow = (-s + d - 1) / d;
    n -= borrow;
    s += borrow * d;
  }
  n = std::clamp<std::int64_t>(n, 0, std::numeric_limits<std::uint32_t>::max());
  fraction.n = static_cast<std::uint32_t>(n);
  fraction.num = static_cast<std::uint32_t>(s);
  fraction.den = den;
  // Taken from the final numbers, so the numerator offset shows up as error: an offset of 1 on a
  // denominator of 4294967040 at 140 MHz adds about 0.03 Hz.
  fraction.freqErrorHz = static_cast<double>(fraction.num) * fPfdHz / static_cast<double>(den) +
                         static_cast<double>(fraction.n) * fPfdHz - vcoHz;
}

// Takes the highest order whose minimum N is met. Order 4 also needs an fPfd of at most 240 MHz,
// the limit validateLMXsettings checks. At 12.25 GHz with 140 MHz, N = 87 gives order 4; at the
// same VCO with 280 MHz, N = 43 gives order 3. N must be the value after the numerator offset has
// been carried.
LO_LMX2594::MashChoice LO_LMX2594::SelectMashOrder(const PfdTableEntry& entry, double vcoHz, std::uint32_t n) {
  MashChoice choice;
  const bool order4Pfd = entry.fPfdHz <= 240e6;
  if (n == 0) {
    choice.order = 0;
  } else if (vcoHz >= kVco10GHz) {
    choice.order = (n > 47 && order4Pfd) ? 4 : n > 39 ? 3 : n < 36 ? 1 : 2;
  } else {
    choice.order = (n > 43 && order4Pfd) ? 4 : n > 35 ? 3 : n < 32 ? 1 : 2;
  }
  FracOrderParams params;
  getFracOrderParams(entry, choice.order, vcoHz, params);
  choice.pfdDelay = params.pfdDelay;
  return choice;
}

// The limits are exclusive: 200 MHz exactly still gives a high adjustment of 2. An 1120 MHz
// reference gives a calibration clock divider of 3, a 336 MHz one gives 1. ProgramPfd stores these
// values and validateLMXsettings computes them again for comparison.
LO_LMX2594::FcalAdjust LO_LMX2594::ComputeFcalAdjust(double fPfdHz, double oscInHz) {
  FcalAdjust a;
  a.lpfdAdj = fPfdHz < 2.5e6 ? 3 : fPfdHz < 5e6 ? 2 : fPfdHz < 10e6 ? 1 : 0;
  a.hpfdAdj = fPfdHz > 200e6 ? 3 : fPfdHz > 150e6 ? 2 : fPfdHz > 100e6 ? 1 : 0;
  a.calClkDiv = oscInHz > 800e6 ? 3 : oscInHz > 400e6 ? 2 : oscInHz > 200e6 ? 1 : 0;
  return a;
}

// Reports and changes nothing: a row that does not match is logged and stays in the table. The
// answer is true for an empty table.
bool LO_LMX2594::ValidatePfdTable(const PfdTable& table) {
  bool allValid = true;
  for (const auto& [id, e] : table) {
    // Both sides are cut to whole hertz before the comparison, so frequencies without an exact
    // decimal form, such as 1120 MHz / 9 = 124444444.4 Hz, still match.
    const double computed = OscInHz(e.refSelect) * (e.osc2x ? 2.0 : 1.0) * e.mult /
                            (static_cast<double>(e.pllRPre) * static_cast<double>(e.pllR));
    // Compared in floating point: a zero divider gives inf or NaN, which differs from every fPfd.
    if (std::trunc(e.fPfdHz) != std::trunc(computed)) {
      VYX_USB_LOG(LOG_ERROR, "LO_LMX2594::LO_LMX2594() - Bad fPfd table entry for %.6fMHz [%d]", e.fPfdHz / kMHz,
                  static_cast<int>(id));
      allValid = false;
    } else {
      VYX_USB_LOG(LOG_LMX_DETAIL, "LO_LMX2594::LO_LMX2594() - Validated fPfd entry for %.6fMHz [%d]", e.fPfdHz / kMHz,
                  static_cast<int>(id));
    }
  }
  return allValid;
}

// Joins the prefix and the message as adjacent literals, so the first argument has to be a string
// literal, not a variable.
#define LMX_CHECK(...) VYX_USB_LOG(LOG_ERROR, "LO_LMX2594::validateLMXsettings() - " __VA_ARGS__)

// Checks the settings against the chip's limits and logs each breach; it neither corrects a value
// nor stops a tune. ProgramPfd calls it after the registers have been written, Initialize after
// the full write.
void LO_LMX2594::validateLMXsettings(const State& state, const PfdTableEntry& entry) {
  // A pre-divider of 0 counts as 1 to avoid a division by zero. In the next lines, in is the
  // frequency entering the multiplier and m the one leaving it.
  const double preDivider = entry.pllRPre == 0 ? 1.0 : entry.pllRPre;
  const double in = (1 + entry.osc2x) * state.oscInHz / preDivider;
  const double m = entry.mult * in;

  if (entry.osc2x == 1 && 2 * state.oscInHz > 1.4e9) LMX_CHECK("Maximum Input Frequency for the OSCin doubler is 700 MHz");
  if (entry.mult == 2) {
    LMX_CHECK("A Multiply value of 2 is not supported");
  } else if (entry.mult > 6) {
    LMX_CHECK("Multiply Values of greater than 6 are not supported");
  } else if (entry.mult != 1) {
    if (in < 30e6) {
      LMX_CHECK("Minimum input frequency to the Multiplier is 30 MHz");
    } else if (in > 70e6) {
      LMX_CHECK("Maximum input frequency to the Multiplier is 70 MHz");
    } else if (m < 180e6) {
      LMX_CHECK("When the multiplier is engaged, the output frequency has to be at least 180 MHz");
    } else if (m > 250e6) {
      LMX_CHECK("When the multiplier is engaged, the output frequency can not be greater than 250 MHz");
    }
  }
  if (m > 250e6 && entry.pllR > 1) {
    LMX_CHECK("The PLL_R divider maximum input freqeuncy is 250 MHz, the PLL_R_PRE divider needs to to reduce this "
              "input frequency");
  }
  if (state.pllNum >= state.pllDen) LMX_CHECK("Numerator is >= Denominator, %ul >= %ul", state.pllNum, state.pllDen);

  // Works on a copy without the delay offset, to get the plain delay for the order. The delay is
  // compared only for rows that have no offset of their own, since an offset departs from it on
  // purpose.
  PfdTableEntry plain = entry;
  plain.delayOffset = 0;
  FracOrderParams order;
  getFracOrderParams(plain, state.mashOrder, state.vcoFreqHz, order);
  if (state.pllN < 28) {
    LMX_CHECK("PLL_N values below 28 are not supported");
  } else if (state.pllN < order.minN) {
    LMX_CHECK("This PLL_N value is too low for this MASH_ORDER, but could be supported if the MASH_ORDER is reduced");
  }
  if (entry.delayOffset == 0 && state.pfdDelay != order.pfdDelay) {
    LMX_CHECK("Invalid PFD_DLY_SELECT, should be %d", static_cast<int>(order.pfdDelay));
  }
  // An order above 4 gets a limit of 0, which turns this check off.
  const double maxPfdHz = state.mashOrder == 0 ? 400e6 : state.mashOrder <= 3 ? 300e6 : state.mashOrder == 4 ? 240e6 : 0.0;
  if (maxPfdHz > 0.0 && state.fPfdHz > maxPfdHz) {
    LMX_CHECK("Maximum Phase Detector Frequency for this MASH_ORDER is %.0fMHz", maxPfdHz / kMHz);
  }
  if (state.vcoFreqHz < kMinVcoFreqHz) LMX_CHECK("Minimum VCO Frequency is 7.5 GHz");
  if (state.vcoFreqHz > kMaxVcoFreqHz) LMX_CHECK("Maximum VCO Frequency is 15 GHz");

  const FcalAdjust fcal = ComputeFcalAdjust(state.fPfdHz, state.oscInHz);
  if (state.fcalLpfdAdj != fcal.lpfdAdj) {
    LMX_CHECK("FCAL_LPFD_ADJ should be set to %d for this phase detector frequency", static_cast<int>(fcal.lpfdAdj));
  }
  if (state.fcalHpfdAdj != fcal.hpfdAdj) {
    LMX_CHECK("FCAL_HPFD_ADJ should be set to %d for this phase detector frequency", static_cast<int>(fcal.hpfdAdj));
  }
  // Too small a divider is reported as a wrong setting, too large a one merely as costing
  // calibration time.
  if (state.calClkDiv < fcal.calClkDiv) {
    LMX_CHECK("For this OSCin freuqency, CAL_CLK_DIV needs to be set to %d for proper VCO Calibration",
              static_cast<int>(fcal.calClkDiv));
  } else if (state.calClkDiv > fcal.calClkDiv) {
    LMX_CHECK("VCO calibration time can be improved by adjusting CAL_CLK_DIV down to %d",
              static_cast<int>(fcal.calClkDiv));
  }
  if (state.outAPoweredDown) LMX_CHECK("Output A should always be powered on");
  if (!state.outBPoweredDown) LMX_CHECK("Output B should always be powered off");

  // Looks at the CHDIV field code, not at the division it stands for. Codes 0 to 2 have no limit
  // here; above them odd codes are held to 11.3 GHz and even ones to 10 GHz. The phase-sync
  // message is reached only when that limit is not exceeded.
  const double chDivLimitHz = state.chDiv <= 2 ? 0.0 : (state.chDiv % 2) ? 11.3e9 : 10e9;
  if (chDivLimitHz > 0.0 && state.vcoFreqHz > chDivLimitHz) {
    LMX_CHECK(" The maximum frequency of %.0f GHz for current channel divider value has been exceeded",
              chDivLimitHz / 1e9);
  } else if (state.chDiv > 15 && state.vcoPhaseSync) {
    LMX_CHECK(" VCO Phase SYNC for channel divider does not work above a channel divide value of 256");
  }
}

#undef LMX_CHECK

// ---------------------------------------------------------------------------
// The decision steps of one tuning request.

void LO_LMX2594::SetTuningTarget(double freqHz, double centerFreqHz) {
  // Everything after this step works on the clamped frequency; only the calibration-row lookup in
  // ProgramPfd still uses the request itself.
  m_centerFreqHz = centerFreqHz;
  m_loFreqHz = std::clamp(freqHz, kMinLoFreqHz, kMaxLoFreqHz);
  m_currentLoFreqHz = m_loFreqHz;
  // Below the threshold the VCO runs at twice the LO and output A takes the divided signal: with
  // divider 2, an LO of 5 GHz needs a VCO of 10 GHz.
  m_outputDivider = m_loFreqHz < kDividerThresholdHz ? 2 : 1;
  m_state.vcoFreqHz = m_outputDivider * m_loFreqHz;
  VYX_USB_LOG(LOG_LMX_DETAIL, "LMX2594: Find fPFD for CF == %.0fMHz, LO1 == %.0fMHz", m_centerFreqHz / kMHz,
              m_loFreqHz / kMHz);
}

bool LO_LMX2594::ForceIdentifier(std::int32_t id) {
  // Searches the active tables, so FindPfd must have chosen them first. The stored pointer leads
  // into a map node and holds until that table is cleared; FindPfd drops it at the start of each
  // tune. An unknown identifier returns false and leaves the choice automatic.
  for (const PfdTable* table : {m_activeIntegerTable, m_activeFractionalTable}) {
    const auto it = table->find(id);
    if (it != table->end()) {
      m_chosenEntry = &it->second;
      m_forcedId = id;
      return true;
    }
  }
  return false;
}

// Chooses the row for the target in m_state.vcoFreqHz and works out N, the fraction, the order and
// the delay. Integer mode comes first, as it needs no fraction; then the integer table is rated
// for fractional use, and then the fractional table. Returns null when no row is usable.
const LO_LMX2594::PfdTableEntry* LO_LMX2594::FindPfd() {
  m_forcedId = -1;
  m_chosenEntry = nullptr;
  const bool overrides = OverridesActive();
  // Each table falls back on its own: an override file with fractional rows alone leaves the
  // built-in integer rows in use.
  m_activeIntegerTable =
      overrides && !m_overrideIntegerTable.empty() ? &m_overrideIntegerTable : &BuiltInIntegerTable();
  m_activeFractionalTable =
      overrides && !m_overrideFractionalTable.empty() ? &m_overrideFractionalTable : &BuiltInFractionalTable();

  // An identifier asked for by RetuneFromScratchPad comes before the override file, which is then
  // not consulted at all.
  if (m_requestedId >= 0) {
    if (ForceIdentifier(m_requestedId)) {
      VYX_USB_LOG(LOG_LMX_DETAIL, "LMX2594: Forcing LO override for CF ==  %.0fMHz, PFD Unique ID == %d",
                  m_centerFreqHz / kMHz, static_cast<int>(m_forcedId));
    }
  } else if (overrides) {
    std::int32_t id = -1;
    // A match on the centre frequency wins; the LO1 frequency is looked up only without one.
    if (m_overrides.GetPfdOverrideCF(m_centerFreqHz / kMHz, &id) ||
        m_overrides.GetPfdOverrideLO1(m_loFreqHz / kMHz, &id)) {
      ForceIdentifier(id);
    }
  }

  const double vco = m_state.vcoFreqHz;
  // Seeded from the present state because ComputeFractionalN may leave some of its members
  // untouched.
  Fraction fraction{m_state.pllN, m_state.pllNum, m_state.pllDen, m_state.freqErrorHz};
  const PfdTableEntry* entry = SelectIntegerModePfd(*m_activeIntegerTable);
  if (entry) {
    // The offset is 0 here whatever the row says; the row's own offset would put a fraction back
    // into an integer ratio.
    ComputeFractionalN(entry->fPfdHz, vco, entry->baseDenominator, entry->fractionType, 0, fraction);
    FracOrderParams params;
    getFracOrderParams(*entry, 0, vco, params);
    m_state.mashOrder = 0;
    m_state.pfdDelay = params.pfdDelay;
  } else {
    entry = SelectRatedPfd(*m_activeIntegerTable, m_activeFractionalTable->empty());
    if (!entry) entry = SelectRatedPfd(*m_activeFractionalTable, false);
    if (!entry) {
      VYX_USB_LOG(LOG_LMX_DETAIL | LOG_ERROR,
                  "LMX2594: Integer/Spurious Avoidance: Failed to find non-zero rated fPfd, CF == %.0fMHz, LO1 == "
                  "%.0fMHz",
                  m_centerFreqHz / kMHz, m_loFreqHz / kMHz);
      VYX_USB_LOG(LOG_LMX_DETAIL | LOG_ERROR,
                  "LMX2594: No suitable PFD found for L01 frequency of %1.6f MHz (CF == %1.6f MHz)",
                  m_loFreqHz / kMHz, m_centerFreqHz / kMHz);
      return nullptr;
    }
    VYX_USB_LOG(LOG_LMX_DETAIL, "LMX2594: Final Integer/Spurious Avoidance: fPfd = %.6fMHz", entry->fPfdHz / kMHz);
    ComputeFractionalN(entry->fPfdHz, vco, entry->baseDenominator, entry->fractionType, entry->numeratorOffset,
                       fraction);
    const MashChoice mash = SelectMashOrder(*entry, vco, fraction.n);
    m_state.mashOrder = mash.order;
    m_state.pfdDelay = mash.pfdDelay;
  }
  // Reached only with a row in hand. On failure m_state still holds the earlier values, apart from
  // the VCO frequency that SetTuningTarget set and SetLOFreq puts back.
  m_state.fPfdHz = entry->fPfdHz;
  m_state.pllN = fraction.n;
  m_state.pllNum = fraction.num;
  m_state.pllDen = fraction.den;
  m_state.freqErrorHz = fraction.freqErrorHz;
  return entry;
}

// Returns the highest fPfd that divides the VCO to a whole N of at least the order 0 minimum. With
// the built-in rows a VCO of 9.24 GHz is 66 x 140 MHz and 55 x 168 MHz, so 168 MHz wins unless the
// spur check rejects it. A forced row skips the spur check but must still divide exactly; if it
// does not, the result is null and SelectRatedPfd takes over.
const LO_LMX2594::PfdTableEntry* LO_LMX2594::SelectIntegerModePfd(const PfdTable& table) {
  const double vco = m_state.vcoFreqHz;
  const bool forced = m_forcedId >= 0;
  double bestPfdHz = -1.0;
  const PfdTableEntry* best = nullptr;
  bool rejectedForSpurs = false;
  for (const auto& [id, e] : table) {
    if (forced && &e != m_chosenEntry) continue;
    if (!(e.fPfdHz > 0.0)) continue;
    const double q = vco / e.fPfdHz;
    const double whole = std::trunc(q);
    FracOrderParams params;
    getFracOrderParams(e, 0, vco, params);
    if (!(std::fabs(q - whole) < kIntegerTolerance && e.fPfdHz > bestPfdHz && whole >= params.minN)) continue;
    if (forced) {
      VYX_USB_LOG(LOG_LMX_DETAIL, "LMX2594: Using Integer Mode Override: fPfd = %.6fMHz [%d]", e.fPfdHz / kMHz,
                  static_cast<int>(id));
    } else {
      const double d = DistanceToResidual(m_centerFreqHz, e.fPfdHz);
      VYX_USB_LOG(LOG_LMX_DETAIL,
                  "LMX2594: Integer Mode Spurious Avoidance: fPfd = %.6fMHz [%d], distance to residual = %.6fMHz",
                  e.fPfdHz / kMHz, static_cast<int>(id), d / kMHz);
      // Skipped before the best frequency is raised, so a lower fPfd that passes can still be
      // chosen.
      if (d <= kMinResidualDistanceHz) {
        rejectedForSpurs = true;
        continue;
      }
    }
    bestPfdHz = e.fPfdHz;
    best = &e;
  }
  if (!best && rejectedForSpurs) {
    VYX_USB_LOG(LOG_LMX_DETAIL, "LMX2594: Integer Mode Spurious Avoidance for CF of %.6fMHz", m_centerFreqHz / kMHz);
  }
  return best;
}

// Chooses a row for fractional use by the ratings of RatePfd. A forced row is returned at once,
// without a frequency limit or minimum N; if it belongs to the other table this call finds
// nothing, and FindPfd goes on to that one.
const LO_LMX2594::PfdTableEntry* LO_LMX2594::SelectRatedPfd(const PfdTable& table, bool fallbackAllowed) {
  const double vco = m_state.vcoFreqHz;
  const bool forced = m_forcedId >= 0;
  double bestRating = 0.0;
  double bestAltRating = 0.0;
  const PfdTableEntry* bestRated = nullptr;
  const PfdTableEntry* bestAlt = nullptr;
  for (const auto& [id, e] : table) {
    if (forced && &e != m_chosenEntry) continue;
    if (forced) {
      VYX_USB_LOG(LOG_LMX_DETAIL, "LMX2594: Using Fractional Mode Override: fPfd = %.6fMHz [%d]", e.fPfdHz / kMHz,
                  static_cast<int>(id));
      return &e;
    }
    if (!(e.fPfdHz > 0.0) || e.fPfdHz > kMaxRatedPfdHz) continue;
    FracOrderParams params;
    // Eligibility is judged by the order 3 minimum, 36 or 40; SelectMashOrder settles the actual
    // order later, once N is known.
    getFracOrderParams(e, 3, vco, params);
    if (std::trunc(vco / e.fPfdHz) < params.minN) continue;
    const PfdRating r = RatePfd(m_centerFreqHz, vco, e.fPfdHz);
    // With "or equal", ties go to the higher identifier, and a rating of 0 still records a row,
    // which the fallback below depends on.
    if (r.rating >= bestRating) {
      bestRating = r.rating;
      bestRated = &e;
    }
    if (r.altRating >= bestAltRating) {
      bestAltRating = r.altRating;
      bestAlt = &e;
    }
    VYX_USB_LOG(LOG_LMX_DETAIL,
                "LMX2594: Integer/Spurious Avoidance: fPfd = %.6fMHz [%d], distance to Int = %.6fMHz, distance to "
                "residual = %.6fMHz, rating = %f, [alt rating = %f]",
                e.fPfdHz / kMHz, static_cast<int>(id), r.distanceToIntegerHz / kMHz, r.distanceToResidualHz / kMHz,
                r.rating, r.altRating);
  }
  // If no row rates above 0, the fallback returns the last row tied at 0, otherwise the one with
  // the best alternative rating. Null therefore means that no row was eligible at all.
  if (bestRating > 0.0 || fallbackAllowed) return bestRated;
  return bestAlt;
}

// ---------------------------------------------------------------------------
// Register access through the FPGA window.

void LO_LMX2594::WriteAllRegisters(bool force, bool /*vcoCached*/) {
  if (InternalLo1Disabled()) {
    WriteRegister(0);
    return;
  }
  // Applied to the image before the comparison below, so an overridden field is sent if it changes
  // a word and not otherwise.
  if (OverridesActive()) ApplyFieldOverrides(OverrideLOSettingsFile::kModeSA, m_currentLoFreqHz / kMHz);
  // R0 last: writing it with FCAL_EN set starts the chip's VCO calibration on the new settings.
  for (int r = static_cast<int>(kImageRegisters) - 1; r >= 0; --r) {
    const auto reg = static_cast<std::uint8_t>(r);
    if (!HasImageWord(reg)) continue;
    // R0 goes out even when unchanged, since the write itself is what triggers the calibration.
    if (!force && reg != 0 && ImageWord(reg) == LastWrittenWord(reg)) continue;
    WriteRegister(reg);
  }
}

std::uint32_t LO_LMX2594::ReadShadowRegister(std::uint8_t reg) {
  // Gives 0 without touching the chip or the last-written words.
  if (InternalLo1Disabled() || !m_rf) return 0;
  const std::uint32_t word = m_rf->readRegister(m_windowBase | (reg & 0x7Fu));
  if (word == RFControl::kRegisterReadFailed) {
    VYX_USB_LOG(LOG_ERROR, "ERROR: LO_LMX2594::ReadShadowRegister - read of reg %d failed, last-known word kept", reg);
    return word;
  }
  // Recording what the chip really holds makes the next differential write compare against that,
  // so a register that has drifted from the image is sent again.
  SetLastWritten(reg, word & 0xFFFFu);
  LogRegisterAccess(RegisterAccess::ReadShadow, reg, word);
  return word & 0xFFFFu;
}

bool LO_LMX2594::ReadRegisters(const std::uint8_t* regs, std::uint32_t* values, int count) {
  // Checked before anything is allocated or filled; on refusal values is left untouched. A count
  // of 0 passes.
  if (regs == nullptr || values == nullptr || count < 0 || count > kMaxReadRegisters) {
    VYX_USB_LOG(LOG_ERROR, "ERROR: LO_LMX2594::ReadRegisters(%d) - no arrays or too many registers", count);
    return false;
  }
  if (InternalLo1Disabled()) {
    std::fill(values, values + count, 0u);
    return true;
  }
  if (!m_rf) return false;
  std::vector<RegisterEntry> entries(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) entries[i] = RegisterEntry{m_windowBase | (regs[i] & 0x7Fu), 0};
  const bool ok = m_rf->readRegisters(entries.data(), count, false);
  for (int i = 0; i < count; ++i) {
    const auto reg = static_cast<std::uint8_t>(regs[i] & 0x7Fu);
    // Filled in on failure as well, so a caller must look at the answer before using the values.
    values[i] = entries[i].value & 0xFFFFu;
    // A failed request leaves no value that could pass for the chip's.
    if (ok && reg < kKnownRegisters) SetLastWritten(reg, values[i]);
  }
  return ok;
}

// ---------------------------------------------------------------------------
// The engineering files.

void LO_LMX2594::readVcoCalibrationFile() {
  std::lock_guard<std::mutex> lock(g_vcoCalLock);
  // Cleared before the file is opened: a missing file means no rows, not the rows of an earlier
  // load. The lock is held throughout, so a tune in another instance waits rather than seeing half
  // a table.
  VcoCalRows().clear();
  std::string content;
  if (!ReadEngineeringTextFile(kVcoCalibrationFile, content)) return;
  const std::string path = vyx::os::engineeringFilePath(kVcoCalibrationFile);
  VYX_USB_LOG(LOG_INFO_ALL, "Found LO1 VCO cal data %s, loading...", path.c_str());
  const std::vector<std::string_view> lines = Lines(content);
  int rows = 0;
  // Line 1 is the header.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (SkippedLine(lines[i])) continue;
    const std::vector<std::string> c = Columns(lines[i]);
    // One short line discards the whole file, including the rows already read, so that a damaged
    // file is never used in part.
    if (c.size() < 8) {
      VYX_USB_LOG(LOG_ERROR, "LO_LMX2594::readVcoCalibrationFile(): Syntax error at line %d", static_cast<int>(i + 1));
      VcoCalRows().clear();
      return;
    }
    VcoCalEntry e;
    // Columns count from 0: the frequency in MHz is column 0 and the three VCO settings are
    // columns 5 to 7; the others are ignored. Each value is cut to the width of its member.
    e.vcoSel = static_cast<std::uint8_t>(IntegerOf(c[5]));
    e.vcoCapCtrl = static_cast<std::uint8_t>(IntegerOf(c[6]));
    e.vcoDacIset = static_cast<std::uint16_t>(IntegerOf(c[7]));
    VcoCalRows().emplace(DecimalOf(c[0]) * kMHz, e);  // a repeated frequency keeps its first row
    // Counts accepted lines, so the figure logged includes repeated frequencies that added no row.
    ++rows;
  }
  VYX_USB_LOG(LOG_INFO_ALL, "Finished loading LO1 VCO cal data for %d frequencies.", rows);
}

bool LO_LMX2594::FindVcoCalibration(double loFreqHz, VcoCalEntry* entry) {
  std::lock_guard<std::mutex> lock(g_vcoCalLock);
  // An exact match of doubles: a row serves a request only if its MHz figure times a million gives
  // the very same value. A request 1 Hz away finds nothing and leaves the chip to calibrate
  // itself.
  const auto it = VcoCalRows().find(loFreqHz);
  if (it == VcoCalRows().end()) return false;
  if (entry) *entry = it->second;
  return true;
}

std::size_t LO_LMX2594::VcoCalibrationCount() {
  std::lock_guard<std::mutex> lock(g_vcoCalLock);
  return VcoCalRows().size();
}

// Replaces both override tables or neither: a short line throws away everything read. If the file
// cannot be read the answer is false and the tables stay as they were; Initialize then clears
// them, while the reload request in SetLOFreq keeps them.
bool LO_LMX2594::readPfdTableOverrideFile() {
  std::string content;
  if (!ReadEngineeringTextFile(kPfdTableOverrideFile, content)) return false;
  m_overrideIntegerTable.clear();
  m_overrideFractionalTable.clear();
  const std::string path = vyx::os::engineeringFilePath(kPfdTableOverrideFile);
  VYX_USB_LOG(LOG_LMX_DETAIL, "LO_LMX2594::readPfdTableOverrideFile() - Found Pfd Table override file %s. Parsing overrides...",
              path.c_str());
  const std::vector<std::string_view> lines = Lines(content);
  bool readToEnd = true;
  std::int8_t delayOffset = 0;  // an absent twelfth column keeps the previous line's
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int lineNumber = static_cast<int>(i + 1);
    if (SkippedLine(lines[i])) continue;
    const std::vector<std::string> c = Columns(lines[i]);
    if (c.size() < 11) {
      VYX_USB_LOG(LOG_ERROR, "LO_LMX2594::readPfdTableOverrideFile(): Syntax error at line %d", lineNumber);
      readToEnd = false;
      break;
    }
    const auto id = static_cast<std::int32_t>(IntegerOf(c[0]));
    PfdTableEntry e;
    e.refSelect = IntegerOf(c[1]) == 1120 ? 1 : 0;
    e.fPfdHz = DecimalOf(c[2]) * kMHz;
    e.osc2x = static_cast<std::uint8_t>(IntegerOf(c[3]));
    // Held in a byte like the other small dividers, so the file must keep it within 0 to 255; 300
    // would be stored as 44.
    e.pllRPre = static_cast<std::uint8_t>(IntegerOf(c[4]));
    e.mult = static_cast<std::uint8_t>(IntegerOf(c[5]));
    e.pllR = static_cast<std::uint8_t>(IntegerOf(c[6]));
    e.fractionType = static_cast<std::uint32_t>(IntegerOf(c[7]));
    e.baseDenominator = static_cast<std::uint32_t>(IntegerOf(c[8]));
    e.spare = DecimalOf(c[9]);
    e.numeratorOffset = static_cast<std::int32_t>(IntegerOf(c[10]));
    // Goes through an unsigned byte, so both -1 and 255 in the file mean an offset of -1.
    if (c.size() > 11) delayOffset = static_cast<std::int8_t>(static_cast<std::uint8_t>(IntegerOf(c[11])));
    e.delayOffset = delayOffset;
    if (e.baseDenominator == 0) {
      // The fraction is formed by dividing by it.
      VYX_USB_LOG(LOG_ERROR,
                  "LO_LMX2594::readPfdTableOverrideFile(): base denominator 0 at line %d, entry [%d] refused",
                  lineNumber, static_cast<int>(id));
      continue;
    }
    // Identifiers below 100 are integer-table rows, 100 and above fractional ones. FindPfd may use
    // an integer-table row for a fractional tune too, but never a fractional-table row for integer
    // mode.
    PfdTable& table = id < 100 ? m_overrideIntegerTable : m_overrideFractionalTable;
    table.emplace(id, e);  // an identifier already there keeps its first line
  }
  const std::size_t stored = m_overrideIntegerTable.size() + m_overrideFractionalTable.size();
  if (readToEnd && stored > 0) {
    VYX_USB_LOG(LOG_LMX_DETAIL,
                "LO_LMX2594::readPfdTableOverrideFile() - Finished parsing Pfd table override file. %d entries parsed "
                "successfully.",
                static_cast<int>(stored));
    if (!m_overrideIntegerTable.empty()) ValidatePfdTable(m_overrideIntegerTable);
    if (!m_overrideFractionalTable.empty()) ValidatePfdTable(m_overrideFractionalTable);
  } else {
    m_overrideIntegerTable.clear();
    m_overrideFractionalTable.clear();
    VYX_USB_LOG(LOG_LMX_DETAIL,
                "LO_LMX2594::readPfdTableOverrideFile() - Error parsing Pfd table override file. No overrides found, "
                "using default Pfd tables.");
  }
  // True also for a readable file without a single usable row. The tables are then empty, and
  // FindPfd falls back to the built-in ones.
  return readToEnd;
}

// ---------------------------------------------------------------------------
// Initialisation and tuning.

void LO_LMX2594::Initialize(CalibrationBase* calibration) {
  // Leaves before the calibration pointer is stored, as a disabled LO1 never tunes.
  if (InternalLo1Disabled()) return;
  m_calibration = calibration;
  VYX_USB_LOG(LOG_HW | LOG_LO_DETAIL, "Entered LO_LMX2594::Initialize()");
  m_outputState = 0;
  // Without overrides, or with a file that is missing or broken, the built-in tables are put in
  // place and any older override rows dropped.
  if (!(OverridesActive() && readPfdTableOverrideFile())) {
    m_activeIntegerTable = &BuiltInIntegerTable();
    m_activeFractionalTable = &BuiltInFractionalTable();
    m_overrideIntegerTable.clear();
    m_overrideFractionalTable.clear();
    ValidatePfdTable(BuiltInIntegerTable());
    ValidatePfdTable(BuiltInFractionalTable());
  }

  // The reset has to be set, held for the pause and released before the image is sent, because it
  // returns the chip's registers to their power-on values. The pause is queued through a mailbox,
  // in line with the register writes, rather than slept here.
  SetField(kRESET, 1);
  WriteRegister(0);
  if (m_rf) m_rf->WriteScratchPadU16(RFControl::kMailboxSequencerPauseMs, kResetPauseMs);
  SetField(kRESET, 0);
  WriteRegister(0);
  WriteAllRegisters(true);
  // R0 once more, after the full write has ended with it: FCAL_EN, set in the default word, makes
  // this start another VCO calibration with every register in place.
  WriteRegister(0);

  // What the chip now holds, from the words just written.
  auto field = [this](Field f) {
    const LoFieldTableEntry& e = m_table[f];
    return GetField(e.reg, e.length, e.shift);
  };
  PfdTableEntry entry;
  // Assumed, not read back: the reference is selected outside the chip, and ProgramPfd sets that
  // path at each tune.
  entry.refSelect = 1;
  entry.osc2x = static_cast<std::uint8_t>(field(kOSC_2X));
  entry.pllRPre = static_cast<std::uint8_t>(field(kPLL_R_PRE));
  entry.mult = static_cast<std::uint8_t>(field(kMULT));
  entry.pllR = static_cast<std::uint8_t>(field(kPLL_R));
  entry.delayOffset = 0;
  State& s = m_state;
  s.oscInHz = kOscInHighHz;
  const double dividers = static_cast<double>(entry.pllR) * static_cast<double>(entry.pllRPre);
  // A divider field of 0 gives an fPfd of 0 instead of a division by zero.
  s.fPfdHz = dividers > 0.0 ? kOscInHighHz * (entry.osc2x + 1) * entry.mult / dividers : 0.0;
  // The words above 16 bits belong to the same numbers.
  s.pllN = field(kPLL_N) | (field(kPLL_N_18_16) << 16);
  s.pllNum = field(kPLL_NUM) | (field(kPLL_NUM_31_16) << 16);
  s.pllDen = field(kPLL_DEN) | (field(kPLL_DEN_31_16) << 16);
  const double fraction = s.pllDen != 0 ? static_cast<double>(s.pllNum) / s.pllDen : 0.0;
  s.vcoFreqHz = (s.pllN + fraction) * s.fPfdHz;
  s.mashOrder = field(kMASH_ORDER);
  s.pfdDelay = static_cast<std::uint16_t>(field(kPFD_DLY_SEL));
  s.outASource = field(kOUTA_MUX);
  s.outBSource = static_cast<std::uint16_t>(field(kOUTB_MUX));
  s.chDiv = static_cast<std::uint16_t>(field(kCHDIV));
  s.fcalLpfdAdj = static_cast<std::uint16_t>(field(kFCAL_LPFD_ADJ));
  s.fcalHpfdAdj = static_cast<std::uint16_t>(field(kFCAL_HPFD_ADJ));
  s.calClkDiv = static_cast<std::uint16_t>(field(kCAL_CLK_DIV));
  s.outAPoweredDown = field(kOUTA_PD) == 1;
  s.outBPoweredDown = field(kOUTB_PD) == 1;
  s.vcoPhaseSync = field(kVCO_PHASE_SYNC_EN) == 1;
  validateLMXsettings(s, entry);

  if (m_rf) m_rf->WriteScratchPadU16(RFControl::kMailboxPauseUs, kInitializePauseUs);
}

// The reference frequency is ignored; the chosen row decides which reference is used.
void LO_LMX2594::SetLOFreq(double freqHz, double centerFreqHz, bool writeAll, double /*refFreqHz*/) {
  SetLOFreq(freqHz, centerFreqHz, writeAll);
}

// A centre of 0 means none: the residual check is skipped and the MFC path is not selected.
void LO_LMX2594::SetLOFreq(double freqHz, bool writeAll) { SetLOFreq(freqHz, 0.0, writeAll); }

void LO_LMX2594::SetLOFreq(double freqHz) { SetLOFreq(freqHz, 0.0, false); }

// The entry point the other overloads lead to. Two special frequencies act as commands, one
// resetting the chip and one reloading the override files; other requests go through
// SetTuningTarget, FindPfd and ProgramPfd.
void LO_LMX2594::SetLOFreq(double freqHz, double centerFreqHz, bool writeAll) {
  if (InternalLo1Disabled()) {
    // Powered down: only the device library's view of the LO is kept current.
    m_currentLoFreqHz = freqHz;
    if (m_rf) {
      m_rf->WriteScratchPadDouble(kMailboxLoFreq, freqHz);
      // In units of 250 kHz: 10 GHz becomes 40000, which still fits the 16-bit mailbox.
      m_rf->WriteScratchPadU16(kMailboxLoFreq250kHz, static_cast<unsigned>(std::lround(freqHz * 4e-6)));
    }
    return;
  }
  // The command values are compared in whole hertz, so a fractional part on the request does not
  // hide them.
  const double wholeHz = std::trunc(freqHz);
  if (wholeHz == kResetFreqHz) {
    VYX_USB_LOG(LOG_INFO_ALL, "Powerdown, powerup, reset, and reinitializing LMX2594");
    // The power-down write must leave before the wait, not with the rest of the transaction.
    if (m_rf) m_rf->closeTransaction();
    SetField(kPOWERDN, 1);
    WriteRegister(0);
    if (m_rf) m_rf->SynchronizedSleep(kResetSleepMs);
    SetField(kPOWERDN, 0);
    WriteRegister(0);
    // Initialize sends the image as it stands, so the defaults must be loaded first or the last
    // tune's fields would be written back. The chip is left on the default words; the caller has
    // to tune again.
    LoadDefaultRegisters();
    Initialize(m_calibration);
    return;
  }
  VYX_USB_LOG(LOG_HW | LOG_LO_DETAIL, "enter LO_LMX2594::SetLOFreq(loFreq=%1.6f MHz, cf=%1.6f MHz, writeAllRegs=%d)",
              freqHz / kMHz, centerFreqHz / kMHz, writeAll ? 1 : 0);
  m_centerFreqHz = centerFreqHz;
  if (OverridesActive()) {
    // Recognised only while overrides are active; otherwise the value is an ordinary request and
    // is clamped like any other.
    if (wholeHz == kReloadFreqHz) {
      m_overrides.Load();
      readPfdTableOverrideFile();
      return;
    }
    // A step down in frequency reloads the file, so an upward sweep picks up edits when it starts
    // over, without reading the file at each step.
    if (freqHz < m_currentLoFreqHz) m_overrides.Load();
  }

  // What the chip holds, should no fPfd be usable for the request.
  const double heldCurrentHz = m_currentLoFreqHz;
  const double heldLoHz = m_loFreqHz;
  const std::uint16_t heldDivider = m_outputDivider;
  const double heldVcoHz = m_state.vcoFreqHz;
  SetTuningTarget(freqHz, centerFreqHz);
  const PfdTableEntry* entry = FindPfd();
  // Nothing has been sent at this point, so the chip goes on producing the former LO and the
  // members are put back to describe it.
  if (!entry) {
    m_currentLoFreqHz = heldCurrentHz;
    m_loFreqHz = heldLoHz;
    m_outputDivider = heldDivider;
    m_state.vcoFreqHz = heldVcoHz;
    return;
  }
  ProgramPfd(centerFreqHz, freqHz, *entry);
}

// Carries the result of FindPfd to the hardware: signal paths, output power, image fields,
// mailboxes and then the registers. It relies on m_state and the LO frequency having been set for
// this same row.
void LO_LMX2594::ProgramPfd(double centerFreqHz, double requestedHz, const PfdTableEntry& entry) {
  State& s = m_state;
  // Logged only; the tune goes ahead with the nearest frequency found.
  if (std::fabs(s.freqErrorHz) > kMaxFrequencyErrorHz) {
    VYX_USB_LOG(LOG_LMX_DETAIL | LOG_ERROR, "LMX2594: Frequency error exceeds maximum allowable value (%.6fHz)",
                s.freqErrorHz);
  }
  // Divider 1 takes source 1, the VCO itself; divider 2 takes source 0. The CHDIV field is not set
  // here.
  s.outASource = m_outputDivider == 1 ? 1 : 0;
  s.oscInHz = OscInHz(entry.refSelect);
  const FcalAdjust fcal = ComputeFcalAdjust(s.fPfdHz, s.oscInHz);
  s.fcalLpfdAdj = fcal.lpfdAdj;
  s.fcalHpfdAdj = fcal.hpfdAdj;
  s.calClkDiv = fcal.calClkDiv;

  // The MFC path follows the centre frequency, whereas the filtered path below follows the LO, so
  // the two can differ for one tune. The choice also decides which level calibration is asked.
  const bool mfcPath = centerFreqHz > kDividerThresholdHz;
  if (m_rf) {
    m_rf->SetLO1ClockInHighFreqPathSelect(entry.refSelect != 0);
    m_rf->SetLO1OutFilteredPathSelect(m_loFreqHz < kDividerThresholdHz);
    m_rf->SetLO1OutMFCPathSelect(mfcPath);
  }

  std::int32_t power = 0;
  std::int32_t iSel = 0;
  // Starts as failed, so that a missing calibration object and a failed lookup both end in the
  // fixed levels: power 31, with a current setting of 3 below 8 GHz and 0 from there on.
  ReturnStatus status = errorFailed;
  if (m_calibration) {
    status = mfcPath ? m_calibration->CalLO1MFCLevel_GetOutputLevel(m_loFreqHz, &power, &iSel)
                     : m_calibration->CalLO1Level_GetOutputLevel(m_loFreqHz, &power, &iSel);
  }
  if (status == noError) {
    s.outAPower = static_cast<std::uint16_t>(power);
    s.outISel = static_cast<std::uint8_t>(iSel);
    VYX_USB_LOG(LOG_LMX_DETAIL, "LO_LMX2594::SetLOFreq(%1.6f MHz, %s Path) LO1 OutputPower: 0x%02x  LO1 OutISel: 0x%x",
                m_loFreqHz / kMHz, mfcPath ? "MFC" : "RF", static_cast<unsigned>(s.outAPower),
                static_cast<unsigned>(s.outISel));
  } else {
    s.outAPower = 31;
    s.outISel = m_loFreqHz < 8e9 ? 3 : 0;
  }

  SetField(kOSC_2X, entry.osc2x);
  SetField(kPLL_R_PRE, entry.pllRPre);
  SetField(kMULT, entry.mult);
  SetField(kPLL_R, entry.pllR);
  SetField(kPLL_N, s.pllN & 0xFFFFu);
  SetField(kPLL_N_18_16, (s.pllN >> 16) & 7u);
  SetField(kPLL_NUM, s.pllNum & 0xFFFFu);
  SetField(kPLL_NUM_31_16, s.pllNum >> 16);
  // Two registers for one number: 4294967040 is 0xFFFFFF00, so 0xFF00 goes here and 0xFFFF into
  // the upper half. N is split likewise, with 3 upper bits.
  SetField(kPLL_DEN, s.pllDen & 0xFFFFu);
  SetField(kPLL_DEN_31_16, s.pllDen >> 16);
  SetField(kMASH_ORDER, s.mashOrder);
  SetField(kPFD_DLY_SEL, s.pfdDelay);
  SetField(kOUTA_MUX, s.outASource);
  SetField(kOUTA_PWR, s.outAPower);
  SetField(kOUT_ISEL, s.outISel);
  SetField(kFCAL_LPFD_ADJ, s.fcalLpfdAdj);
  SetField(kFCAL_HPFD_ADJ, s.fcalHpfdAdj);
  SetField(kCAL_CLK_DIV, s.calClkDiv);

  // A calibration row for exactly this request replaces the chip's own VCO calibration.
  VcoCalEntry cal;
  const bool forced = FindVcoCalibration(requestedHz, &cal);
  // Written on every tune, so that a request without a calibration row releases the settings
  // forced by an earlier one.
  SetField(kVCO_SEL_FORCE, forced ? 1 : 0);
  SetField(kVCO_DACISET_FORCE, forced ? 1 : 0);
  SetField(kVCO_CAPCTRL_FORCE, forced ? 1 : 0);
  if (forced) {
    SetField(kVCO_SEL, cal.vcoSel);
    SetField(kVCO_DACISET, cal.vcoDacIset);
    SetField(kVCO_CAPCTRL, cal.vcoCapCtrl);
  }
  // Off with forced settings, so that the closing R0 write does not start a calibration in their
  // place.
  SetField(kFCAL_EN, forced ? 0 : 1);

  if (m_rf) {
    m_rf->WriteScratchPadDouble(kMailboxLoFreq, m_loFreqHz);
    m_rf->WriteScratchPadU16(kMailboxLoFreq250kHz, static_cast<unsigned>(std::lround(m_loFreqHz * 4e-6)));
    // In units of 10 kHz, truncated: 186.67 MHz becomes 18666.
    m_rf->WriteScratchPadU16(kMailboxPfd10kHz, static_cast<unsigned>(std::trunc(s.fPfdHz * 1e-4)));
  }
  WriteAllRegisters(false);
  VYX_USB_LOG(LOG_LMX_DETAIL, "LMX2594: CF == %.0fMHz, LO1 == %.0fMHz, fPfd == %.6fMHz, %s Mode", centerFreqHz / kMHz,
              m_loFreqHz / kMHz, s.fPfdHz / kMHz, s.mashOrder == 0 ? "Integer" : "Fract");
  validateLMXsettings(s, entry);
}

// Repeats a tune from the frequencies held in the scratch pad with a chosen row. An identifier
// found in neither active table leaves the choice automatic, though the override file is still
// passed over for this tune.
void LO_LMX2594::RetuneFromScratchPad(std::uint32_t id) {
  if (InternalLo1Disabled() || !m_rf) return;
  const double freqHz = m_rf->ReadScratchPadDouble(kMailboxLoFreq);
  const double centerFreqHz = m_rf->ReadScratchPadDouble(kMailboxCenterFreq);
  m_requestedId = static_cast<std::int32_t>(id);
  SetLOFreq(freqHz, centerFreqHz, true);
  // The identifier applies to one tune; left in place it would force the same row on every later
  // request.
  m_requestedId = -1;
}

// Makes the loop aim at a frequency it cannot reach. Doubling the pre-divider halves fPfd while N
// stays: 80 x 140 MHz = 11.2 GHz becomes 80 x 70 MHz = 5.6 GHz, under the VCO's 7.5 GHz minimum.
// Only the registers change; m_state still describes the normal tune.
bool LO_LMX2594::SetupFalseLockTest() {
  SetLOFreq(kFalseLockTestFreqHz);
  const LoFieldTableEntry& pre = m_table[kPLL_R_PRE];
  SetField(kPLL_R_PRE, 2 * GetField(pre.reg, pre.length, pre.shift));
  // Needed when the test frequency has a calibration row, as the tune above then leaves FCAL_EN at
  // 0.
  SetField(kFCAL_EN, 1);
  WriteAllRegisters(false);
  if (m_rf) m_rf->WriteScratchPadU16(RFControl::kMailboxPauseUs, kFalseLockPauseUs);
  return true;
}

// A normal tune to the same frequency takes the pre-divider from the table row again, which undoes
// the doubling.
void LO_LMX2594::EndFalseLockTest() { SetLOFreq(kFalseLockTestFreqHz); }

std::uint16_t LO_LMX2594::GetLockWaitTime() {
  std::uint16_t value = 0;
  // An override for the current LO frequency comes before the default wait.
  if (NamedOverride("LockWait", OverrideLOSettingsFile::kModeSA, m_currentLoFreqHz / kMHz, &value)) return value;
  return kDefaultLockWaitUs;
}

// Copies the active tables, integer rows first, each by ascending identifier, and stops at count.
// The answer is the number copied, 0 for missing arrays or a disabled LO1. Identifiers are cut to
// 16 bits.
int LO_LMX2594::GetPfdTable(std::uint16_t* keys, std::uint64_t* values, int count) {
  if (InternalLo1Disabled() || keys == nullptr || values == nullptr || count <= 0) return 0;
  int n = 0;
  for (const PfdTable* table : {m_activeIntegerTable, m_activeFractionalTable}) {
    for (const auto& [id, e] : *table) {
      if (n == count) return n;
      keys[n] = static_cast<std::uint16_t>(id);
      // Copies the bit pattern of the double; an assignment would convert the frequency to a whole
      // number.
      std::memcpy(&values[n], &e.fPfdHz, sizeof values[n]);
      ++n;
    }
  }
  return n;
}

}  // namespace VYX_API
