#include "api/hardware/LO_LMX2594.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <numeric>

#include "api/hardware/RFControl.h"
#include "api/usb/UsbLog.h"

namespace VYX_API {

namespace {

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
static_assert(std::size(kFieldTable) == LO_LMX2594::kFieldCount, "one field table entry per Field");

// Power-on words of R0 to R109.  R0, R36 and R60 are composed from their
// fields in LoadDefaultRegisters (0 here).
const std::uint16_t kDefaultWords[LO_LMX2594::kImageRegisters] = {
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

constexpr std::uint32_t kDefaultPllN = 76;
constexpr std::uint32_t kDefaultLdDly = 1000;
constexpr std::uint32_t kDefaultFcalHpfdAdj = 2;

// The VCO frequency above which the higher minimum N of an order applies,
// and from which the higher sigma-delta orders need more N.
constexpr double kVco10GHz = 10000000010.0;
constexpr double kVco10GHzOrder1 = 10000010000.0;
constexpr double kVco12p5GHz = 12500000010.0;

constexpr double kMHz = 1e6;

// x truncated to an unsigned 32-bit number, saturating at both ends (a
// degenerate table entry must not make the conversion undefined).
std::uint32_t TruncU32(double x) {
  if (!(x > 0.0)) return 0;
  if (x >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(x);
}

// |round(x - k * p)| with k = trunc(x / p + 0.5): distance from x to the nearest multiple of p, whole hertz.
double DistanceToMultiple(double x, double p) {
  const std::uint32_t k = TruncU32(x / p + 0.5);
  return std::fabs(std::round(x - static_cast<double>(k) * p));
}

}  // namespace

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
  if (VYX_USB_OPTION(OPT_DISABLE_INTERNAL_LO1)) {
    // The chip stays powered down: R0 is the only register it ever gets.
    ClearImage();
    SetShadowRegister(0, kR0FixedBits | FieldBits(kPOWERDN, 1));
    WriteRegister(0);
    return;
  }
  RegisterOverrideFields();
  LoadDefaultRegisters();
}

LO_LMX2594::~LO_LMX2594() = default;

const LoFieldTableEntry* LO_LMX2594::LmxFieldTable() { return kFieldTable; }

const LO_LMX2594::PfdTable& LO_LMX2594::BuiltInIntegerTable() {
  // {fPfd, reference select, OSC_2X, PLL_R_PRE, MULT, PLL_R, fraction type, base denominator, spare,
  //  numerator offset, delay offset}
  static const PfdTable table = {
      {1, {kOscInHighHz / 9, 1, 0, 9, 1, 1, 2, 1120, -1.0, 1, 0}},
      {2, {140e6, 1, 0, 8, 1, 1, 2, 280, -1.0, 1, 0}},
      {3, {160e6, 1, 0, 7, 1, 1, 2, 320, -1.0, 1, 0}},
      {4, {168e6, 0, 0, 2, 1, 1, 2, 336, -1.0, 1, 0}},
      {5, {kOscInHighHz / 6, 1, 0, 6, 1, 1, 2, 560, -1.0, 1, 0}},
  };
  return table;
}

const LO_LMX2594::PfdTable& LO_LMX2594::BuiltInFractionalTable() {
  static const PfdTable table;
  return table;
}

void LO_LMX2594::SetShadowRegister(std::uint8_t reg, std::uint32_t value) {
  TableDrivenLO::SetShadowRegister(reg, value & 0xFFFFu);
}

void LO_LMX2594::LoadDefaultRegisters() {
  ClearImage();
  for (int r = static_cast<int>(kImageRegisters) - 1; r >= 0; --r) {
    std::uint32_t word = kDefaultWords[r];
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
  if (centerHz > 0.0 && centerHz < kSpurAvoidanceLimitHz) {
    if (centerHz < fPfdHz) return fPfdHz - centerHz;
    return DistanceToMultiple(centerHz, fPfdHz);
  }
  return kUncheckedResidualHz;
}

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
    r.altRating = std::max((i - kMinIntegerDistanceHz) / kMHz, 1.0) * std::max((d - kMinResidualDistanceHz) / kMHz, 1.0);
  } else {
    r.distanceToResidualHz = -kMHz;
    r.altRating = i / kMHz;
  }
  const double ratio = vcoHz / fPfdHz;
  const double nTerm = (vcoHz > 10e9 ? ratio >= 48.0 : ratio >= 44.0) ? 1.0 : 0.0;
  r.rating = integerTerm * residualTerm * nTerm;
  return r;
}

void LO_LMX2594::getFracOrderParams(const PfdTableEntry& entry, std::uint32_t mashOrder, double vcoHz,
                                    FracOrderParams& params) {
  auto set = [&](std::uint32_t minN, std::uint16_t delay) {
    params.minN = minN;
    params.pfdDelay = delay;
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
    default:
      VYX_USB_LOG(LOG_ERROR, "LO_LMX2594::getFracOrderParams(%d, %.0f) - Invalid mashOrder", static_cast<int>(mashOrder),
                  vcoHz);
      break;
  }
  if (entry.delayOffset != 0) {
    const int delay = static_cast<int>(params.pfdDelay) + entry.delayOffset;
    params.pfdDelay = static_cast<std::uint16_t>(std::clamp(delay, 1, 10));
  }
}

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
      den = b * (std::numeric_limits<std::uint32_t>::max() / b);
      num = TruncU32(static_cast<double>(den) * f + 0.5);
      break;
    default:
      break;
  }
  if (den == 0) den = 1;
  // The offset may push the numerator past a whole denominator either way:
  // whole multiples move into (or out of) N, so N + NUM/DEN stays the ratio.
  std::int64_t n = whole;
  std::int64_t s = static_cast<std::int64_t>(num) + numeratorOffset;
  const std::int64_t d = den;
  if (s >= d) {
    n += s / d;
    s %= d;
  } else if (s < 0) {
    const std::int64_t borrow = (-s + d - 1) / d;
    n -= borrow;
    s += borrow * d;
  }
  n = std::clamp<std::int64_t>(n, 0, std::numeric_limits<std::uint32_t>::max());
  fraction.n = static_cast<std::uint32_t>(n);
  fraction.num = static_cast<std::uint32_t>(s);
  fraction.den = den;
  fraction.freqErrorHz = static_cast<double>(fraction.num) * fPfdHz / static_cast<double>(den) +
                         static_cast<double>(fraction.n) * fPfdHz - vcoHz;
}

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

LO_LMX2594::FcalAdjust LO_LMX2594::ComputeFcalAdjust(double fPfdHz, double oscInHz) {
  FcalAdjust a;
  a.lpfdAdj = fPfdHz < 2.5e6 ? 3 : fPfdHz < 5e6 ? 2 : fPfdHz < 10e6 ? 1 : 0;
  a.hpfdAdj = fPfdHz > 200e6 ? 3 : fPfdHz > 150e6 ? 2 : fPfdHz > 100e6 ? 1 : 0;
  a.calClkDiv = oscInHz > 800e6 ? 3 : oscInHz > 400e6 ? 2 : oscInHz > 200e6 ? 1 : 0;
  return a;
}

bool LO_LMX2594::ValidatePfdTable(const PfdTable& table) {
  bool allValid = true;
  for (const auto& [id, e] : table) {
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

#define LMX_CHECK(...) VYX_USB_LOG(LOG_ERROR, "LO_LMX2594::validateLMXsettings() - " __VA_ARGS__)

void LO_LMX2594::validateLMXsettings(const State& state, const PfdTableEntry& entry) {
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
  if (state.calClkDiv < fcal.calClkDiv) {
    LMX_CHECK("For this OSCin freuqency, CAL_CLK_DIV needs to be set to %d for proper VCO Calibration",
              static_cast<int>(fcal.calClkDiv));
  } else if (state.calClkDiv > fcal.calClkDiv) {
    LMX_CHECK("VCO calibration time can be improved by adjusting CAL_CLK_DIV down to %d",
              static_cast<int>(fcal.calClkDiv));
  }
  if (state.outAPoweredDown) LMX_CHECK("Output A should always be powered on");
  if (!state.outBPoweredDown) LMX_CHECK("Output B should always be powered off");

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
  m_centerFreqHz = centerFreqHz;
  m_loFreqHz = std::clamp(freqHz, kMinLoFreqHz, kMaxLoFreqHz);
  m_currentLoFreqHz = m_loFreqHz;
  m_outputDivider = m_loFreqHz < kDividerThresholdHz ? 2 : 1;
  m_state.vcoFreqHz = m_outputDivider * m_loFreqHz;
  VYX_USB_LOG(LOG_LMX_DETAIL, "LMX2594: Find fPFD for CF == %.0fMHz, LO1 == %.0fMHz", m_centerFreqHz / kMHz,
              m_loFreqHz / kMHz);
}

bool LO_LMX2594::ForceIdentifier(std::int32_t id) {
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

const LO_LMX2594::PfdTableEntry* LO_LMX2594::FindPfd() {
  m_forcedId = -1;
  m_chosenEntry = nullptr;
  const bool overrides = OverridesActive();
  m_activeIntegerTable =
      overrides && !m_overrideIntegerTable.empty() ? &m_overrideIntegerTable : &BuiltInIntegerTable();
  m_activeFractionalTable =
      overrides && !m_overrideFractionalTable.empty() ? &m_overrideFractionalTable : &BuiltInFractionalTable();

  if (m_requestedId >= 0) {
    if (ForceIdentifier(m_requestedId)) {
      VYX_USB_LOG(LOG_LMX_DETAIL, "LMX2594: Forcing LO override for CF ==  %.0fMHz, PFD Unique ID == %d",
                  m_centerFreqHz / kMHz, static_cast<int>(m_forcedId));
    }
  } else if (overrides) {
    std::int32_t id = -1;
    if (m_overrides.GetPfdOverrideCF(m_centerFreqHz / kMHz, &id) ||
        m_overrides.GetPfdOverrideLO1(m_loFreqHz / kMHz, &id)) {
      ForceIdentifier(id);
    }
  }

  const double vco = m_state.vcoFreqHz;
  Fraction fraction{m_state.pllN, m_state.pllNum, m_state.pllDen, m_state.freqErrorHz};
  const PfdTableEntry* entry = SelectIntegerModePfd(*m_activeIntegerTable);
  if (entry) {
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
  m_state.fPfdHz = entry->fPfdHz;
  m_state.pllN = fraction.n;
  m_state.pllNum = fraction.num;
  m_state.pllDen = fraction.den;
  m_state.freqErrorHz = fraction.freqErrorHz;
  return entry;
}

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
    getFracOrderParams(e, 3, vco, params);
    if (std::trunc(vco / e.fPfdHz) < params.minN) continue;
    const PfdRating r = RatePfd(m_centerFreqHz, vco, e.fPfdHz);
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
  if (bestRating > 0.0 || fallbackAllowed) return bestRated;
  return bestAlt;
}

}  // namespace VYX_API
