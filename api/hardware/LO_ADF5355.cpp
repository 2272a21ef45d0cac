/*
 * Tunes one ADF5355 synthesizer, as receive LO or as tracking generator, by turning a frequency
 * request into the chip's 13 register words and sending them. SetLOFreq takes the words from a
 * store of recent tunings or computes them; WriteAllRegisters then chooses between a short bulk
 * write, when core, band and bias of the VCO are already cached for the frequency, and a full
 * auto-calibration that polls for lock. CacheVcoSettings, called after a calibrated tune, reads
 * back what the chip found so that the next tune there takes the short way; LoadVcoTable fills the
 * same cache from stored constants. Each change of that cache advances a generation counter, which
 * retires the stored tunings built on it.
 */
#include "api/hardware/LO_ADF5355.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "api/hardware/LoMath.h"
#include "api/hardware/RFControl.h"
#include "api/usb/UsbLog.h"
#include "devices/common/CalibrationBase.h"
#include "devices/common/CalibrationBaseConstants.h"
#include "devices/common/iVcoCalibConstant.h"

namespace VYX_API {

namespace {

// Bit r set where image[r] differs from written[r], for registers 1 to 12
// (both arrays hold all 13).  Four registers per compare where SSE2 is
// there: a re-tune changes one or two of them, and a compare and branch per
// register cost more than the block they pick.
std::uint32_t ChangedRegisters1To12(const std::uint32_t* image, const std::uint32_t* written) {
  std::uint32_t changed = 0;
#if defined(__SSE2__)
  // The passes start at 1, 5 and 9 and compare registers 1-4, 5-8 and 9-12, so the last load ends
  // exactly at element 12 of the two arrays.
  for (unsigned r = 1; r <= 9; r += 4) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(image + r));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(written + r));
    const auto same = static_cast<std::uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(a, b))));
    // The mask has a bit for each equal lane, so it is inverted and moved to the register's
    // position. If only register 6 differs, the pass at r = 5 gives same = 1101b, inverted 0010b,
    // and shifted by 5 that is bit 6.
    changed |= (~same & 0xFu) << r;
  }
#else
  for (unsigned r = 1; r <= 12; ++r) changed |= static_cast<std::uint32_t>(image[r] != written[r]) << r;
#endif
  return changed;
}

}  // namespace

// Each row is name, register, shift and length in bits. The rows are indexed by the Field
// enumerators, so their order must stay that of the enumeration. No shift is below 4, because the
// low four bits of a word carry the register number.
const LoFieldTableEntry LO_ADF5355::kFieldTable[kFieldCount] = {
    {"Int", 0, 4, 16},
    {"Prescaler", 0, 20, 1},
    {"VCOAutocal", 0, 21, 1},
    {"Frac1", 1, 4, 24},
    {"Mod2", 2, 4, 14},
    {"Frac2", 2, 18, 14},
    {"Phase", 3, 4, 24},
    {"PhaseAdjust", 3, 28, 1},
    {"PhaseResync", 3, 29, 1},
    {"SDLoadReset", 3, 30, 1},
    {"CounterReset", 4, 4, 1},
    {"CPThreeState", 4, 5, 1},
    {"PowerDown", 4, 6, 1},
    {"PDPolarity", 4, 7, 1},
    {"MuxLogicLevel", 4, 8, 1},
    {"RefMode", 4, 9, 1},
    {"CPCurrent", 4, 10, 4},
    {"DoubleBuffer", 4, 14, 1},
    {"RCounter", 4, 15, 10},
    {"RDivByTwo", 4, 25, 1},
    {"ReferenceDoubler", 4, 26, 1},
    {"MuxOut", 4, 27, 3},
    {"OutputPower", 6, 4, 2},
    {"RfOutAEnable", 6, 6, 1},
    {"RfOutBEnable", 6, 10, 1},
    {"MTLD", 6, 11, 1},
    {"BleedCurrent", 6, 13, 8},
    {"DividerSelect", 6, 21, 3},
    {"FeedbackSelect", 6, 24, 1},
    {"NegativeBleed", 6, 29, 1},
    {"GatedBleed", 6, 30, 1},
    {"LockDetectMode", 7, 4, 1},
    {"FracNLDPrecision", 7, 5, 2},
    {"LockLossMode", 7, 7, 1},
    {"LDCycleCount", 7, 8, 2},
    {"VCOReadback", 7, 12, 3},
    {"LESync", 7, 25, 1},
    {"SynthLockTimeout", 9, 4, 5},
    {"ALCTimeout", 9, 9, 5},
    {"VCOBandTimeout", 9, 14, 10},
    {"VCOBandDivision", 9, 24, 8},
    {"ADCEnable", 10, 4, 1},
    {"ADCConversion", 10, 5, 1},
    {"ADCClockDivider", 10, 6, 8},
    {"VCORead", 10, 26, 3},
    {"VCOWrite", 10, 29, 3},
    {"VCOBand", 11, 4, 8},
    {"VCOBias", 11, 12, 4},
    {"VCOCore", 11, 16, 4},
    {"PhaseResyncDivider", 12, 16, 16},
};

namespace {

using lomath::DistanceToNearestMultiple;
using lomath::GcdOfDoubles;
using lomath::kTwoTo24;
using lomath::RoundHalfAway;
using lomath::TruncU64;

// The constants named Word are complete and end in their register's number (0x00800025 goes to
// register 5). Those named FixedBits leave the low four bits empty and are ORed with the number
// and the fields in SetLOFreq.
constexpr std::uint32_t kReg5Word = 0x00800025;
constexpr std::uint32_t kReg6FixedBits = 0x14000000;
constexpr std::uint32_t kReg7FixedBits = 0x10000000;
constexpr std::uint32_t kReg8Word = 0x102D0428;
constexpr std::uint32_t kReg10FixedBits = 0x00C00000;
constexpr std::uint32_t kReg11FixedBits = 0x00600000;
constexpr std::uint32_t kReg11NoCoreWord = 0x0061300B;
constexpr std::uint32_t kReg12Word = 0x0000041C;
constexpr double kMod2SpacingSAHz = 1e6;
// The largest value of the 14-bit Mod2 field, which is also as wide as the Frac2 field.
constexpr std::uint32_t kMaxMod2 = 16383;
constexpr std::uint32_t kMinMod2 = 2;
constexpr double kTgSpacingDefaultHz = 5000.0;
constexpr double kTgResidueStepHz = 100.0;
// Largest VCO table taken: more points than the instrument's flash could hold.
constexpr std::int32_t kMaxVcoTablePoints = 1 << 20;

// The register values are rounded half to even, as the cache grid requires
// (6800.5 MHz belongs to the 6800 MHz key).
double RoundHalfEven(double x) { return std::nearbyint(x); }

// Clamps while still in 64 bits: a quotient beyond 32 bits then ends at hi instead of wrapping to
// some small value that looks valid.
std::uint32_t ClampU32(double x, std::uint32_t lo, std::uint32_t hi) {
  const std::uint64_t v = TruncU64(x);
  return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(v, lo, hi));
}

// Turns a table value into a byte without an out-of-range float conversion, which C++ leaves
// undefined. The fraction is dropped and the rest wraps modulo 256: 258.7 gives 2, -1 gives 255,
// and NaN or infinity gives 0.
std::uint8_t SettingByte(float value) {
  if (!std::isfinite(value)) return 0;
  const double t = std::trunc(static_cast<double>(value));
  const double wrapped = std::fmod(t, 256.0);
  return static_cast<std::uint8_t>(static_cast<int>(wrapped < 0 ? wrapped + 256.0 : wrapped));
}

// A steady clock, so that setting the system time can neither cut short nor stretch the lock
// timeout measured with it. Its values are good only for differences.
std::uint64_t DriverClockMicroseconds() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// The index is the value of the OutputPower field, so 2 dBm is setting 2. SetOutputPower searches
// this table and GetOutputPower reads it back.
const double kPowerLevelsDbm[4] = {-4.0, -1.0, 2.0, 5.0};

}  // namespace

// The key is a frequency spacing in whole hertz and must match exactly. For a spacing that is not
// listed, SetLOFreq keeps its defaults: R 1, the wide loop filter and 5 kHz.
const std::map<std::uint32_t, LO_ADF5355::TgSpacing>& LO_ADF5355::TgSpacingTable() {
  // Never destroyed: library threads may still tune while the process exits.
  static const std::map<std::uint32_t, TgSpacing>* const table = new std::map<std::uint32_t, TgSpacing>{
      {5000, {1, 0, 2}}, {4000, {1, 0, 2}}, {3500, {1, 0, 2}},
      {3200, {2, 0, 4}}, {2800, {2, 0, 4}}, {2500, {2, 0, 4}}, {2000, {2, 0, 4}},
      {1600, {4, 0, 5}}, {1400, {4, 0, 5}}, {1000, {4, 0, 5}},
      {800, {5, 0, 6}},  {700, {5, 0, 6}},
      {500, {8, 1, 2}},  {400, {10, 1, 2}}, {200, {20, 1, 2}}, {100, {35, 1, 2}},
  };
  return *table;
}

// An instance other than kTG is taken as the receive LO throughout, for the bulk device as well as
// for the lock wait and m_instance, so the three cannot disagree.
LO_ADF5355::LO_ADF5355(RFControl* rf, int instance, std::uint16_t chipSelectMask)
    : TableDrivenLO(rf,
                    ChipAccess{.deviceNumber = kDeviceNumber,
                               .chipName = "ADF5355",
                               .chipSelectMask = chipSelectMask,
                               .bulkDeviceId = instance == kTG ? kBulkDeviceTG : kBulkDeviceSA,
                               .imageRegisters = kRegisterCount,
                               .knownRegisters = kRegisterCount,
                               .refreshOnGetField = true},
                    kFieldTable, kFieldCount),
      m_instance(instance == kTG ? kTG : kSA),
      m_lockWaitUs(instance == kTG ? kLockWaitTgOldBoardUs : kLockWaitPreselectionUs),
      m_microseconds(DriverClockMicroseconds) {}

LO_ADF5355::~LO_ADF5355() = default;

// An empty function brings back the driver clock, so AutoCalBusyWait can call the counter without
// testing it.
void LO_ADF5355::SetMicrosecondCounter(std::function<std::uint64_t()> counter) {
  m_microseconds = counter ? std::move(counter) : std::function<std::uint64_t()>(DriverClockMicroseconds);
}

void LO_ADF5355::LogRegisterAccess(RegisterAccess access, std::uint8_t reg, std::uint32_t word) {
  // Indexed by the numeric value of RegisterAccess: the texts must stay in the order of its
  // enumerators.
  static const char* const kVerb[] = {"Write", "BulkWrite", "Read shadow", "Read cached"};
  VYX_USB_LOG(LOG_LO_DETAIL, "%s (%s) ADF5355 reg %2d, 0x%08x", kVerb[static_cast<int>(access)], InstanceName(), reg,
              word);
}

// Gives the key under which VCO settings are shared by neighbouring frequencies. The cache
// functions and SetLOFreq all go through it, so a setting stored for one frequency is found again
// for any other on the same grid step.
std::uint64_t LO_ADF5355::CacheFreq(double freqHz) const {
  std::uint64_t key = 0;
  if (!IsSA() && freqHz > kMaxVcoHz && freqHz < kTgDoublerEdgeHz) {
    // The edge lies above kMaxVcoHz, and SetLOFreq picks the doubler by comparing the key with
    // that limit. Tracking-generator requests in this gap therefore share one cache entry and are
    // tuned through the doubler.
    key = static_cast<std::uint64_t>(kTgDoublerEdgeHz);
  } else {
    key = TruncU64(RoundHalfEven(freqHz / kCacheStepHz)) * static_cast<std::uint64_t>(kCacheStepHz);
  }
  VYX_USB_LOG(LOG_LO_AUTOCAL, "CalcCacheFreq(%1.6f MHz) = %1.6f MHz", freqHz / 1e6, static_cast<double>(key) / 1e6);
  return key;
}

void LO_ADF5355::Initialize(CalibrationBase* calibration) {
  // Must be set before the first tune below, which asks the calibration object for the receive
  // LO's output level.
  m_calibration = calibration;
  m_loRfOutput = LoRfOutput_0;
  // The receive LO gets its reference 10 us before the first register is written, since the chip
  // cannot calibrate or lock without one.
  if (IsSA() && m_rf) {
    m_rf->SetDisableRefToLO1(false);
    m_rf->PauseMicroseconds(10);
  }
  const double freqHz = IsSA() ? 5.62e9 : 4.62e9;
  VYX_USB_LOG(LOG_HW | LOG_LO_DETAIL, "Entered (%s) LO_ADF5355::Initialize() - freq=%1.6f MHz, writeAllRegs=1)",
              InstanceName(), freqHz / 1e6);
  // For the tracking generator this level holds until the next SetOutputPower, because SetLOFreq
  // chooses a level by itself only for the receive LO.
  SetOutputPower(IsSA() ? kSaDefaultPowerDbm : kTgDefaultPowerDbm);
  SetLOFreq(freqHz, 1e9, true);
  m_pcbRevision = m_rf ? m_rf->QueryPCBRevision() : 0;
}

void LO_ADF5355::SetLOFreq(double freqHz, double centerFreqHz, bool writeAll) {
  // The shorter overloads pass on the reference of the last tune, so a reference given once, or
  // taken from the override file, stays in use until another replaces it.
  SetLOFreq(freqHz, centerFreqHz, writeAll, m_refInUseHz);
}

// A centre frequency of 0 means none is known, which switches off the whole-number N search for
// this tune.
void LO_ADF5355::SetLOFreq(double freqHz, bool writeAll) { SetLOFreq(freqHz, 0.0, writeAll, m_refInUseHz); }

void LO_ADF5355::SetLOFreq(double freqHz) { SetLOFreq(freqHz, 0.0, false, m_refInUseHz); }

// Works in a fixed order: output level, spacing, overrides, clamping, then the look-up of a recent
// tuning. Only when that fails are the VCO range, N, the fractions and the timing dividers
// computed. Both ways end with the image filled and WriteAllRegisters sending it.
void LO_ADF5355::SetLOFreq(double freqHz, double centerFreqHz, bool writeAll, double refFreqHz) {
  VYX_USB_LOG(LOG_LO_DETAIL, "enter (%s) LO_ADF5355::SetLOFreq(freq=%1.6f MHz, writeAllRegs=%d)", InstanceName(),
              freqHz / 1e6, writeAll ? 1 : 0);
  // Cleared first so that nothing from the last tune survives; a core of 0 stands for no known VCO
  // settings.
  m_vco = VcoSettings{};
  m_doubler = 0;
  m_dividerExponent = 0;
  m_refInUseHz = refFreqHz;
  bool halving = !IsSA();
  std::uint32_t rCounter = 1;
  std::uint8_t narrow = 0;
  std::uint8_t cpCurrent = 2;
  double spacingHz = kTgSpacingDefaultHz;
  bool vcoCached = false;
  bool pfdOverridden = false;
  const int mode = Mode();

  // Output power of the receive LO, chosen on the request as asked.
  if (IsSA()) {
    if (freqHz > kMaxVcoHz || centerFreqHz > kSaHighCenterHz) {
      const double level = freqHz > kMaxVcoHz ? kSaDoubledPowerDbm : kSaHighCenterPowerDbm;
      SetOutputPower(level);
      VYX_USB_LOG(LOG_LO_DETAIL, "LO_ADF5355::SetLOFreq(%1.6f MHz) FIXED LO1 OutputPower: %1.0f dBm (enum %d)",
                  freqHz / 1e6, level, m_powerSetting);
    } else {
      std::int32_t levelDbm = 0;
      std::int32_t currentSelect = 0;
      // Without a calibration object (not initialised) the default level serves.
      if (m_calibration != nullptr &&
          m_calibration->CalLO1Level_GetOutputLevel(freqHz, &levelDbm, &currentSelect) == noError) {
        SetOutputPower(levelDbm);
        VYX_USB_LOG(LOG_LO_DETAIL, "LO_ADF5355::SetLOFreq(%1.6f MHz) CAL LO1 OutputPower: %d dBm (enum %d)",
                    freqHz / 1e6, levelDbm, m_powerSetting);
      } else {
        SetOutputPower(kSaDefaultPowerDbm);
        VYX_USB_LOG(LOG_LO_DETAIL, "LO_ADF5355::SetLOFreq(%1.6f MHz) DEFAULT LO1 OutputPower: %1.0f dBm (enum %d)",
                    freqHz / 1e6, kSaDefaultPowerDbm, m_powerSetting);
      }
    }
  }

  // Tracking-generator steps finer than 5 kHz need a finer PFD spacing.
  if (!IsSA() && m_rf && m_rf->GetPCBRevision() >= 7) {
    // The residue is what a 5 kHz grid cannot reach, cut to steps of 100 Hz. For 1000.003567 MHz
    // it is 3500 Hz; with a 100 MHz reference, halved to 50 MHz, the greatest common divisor is
    // 500 Hz, which the table lists.
    const double residue = std::floor(std::fmod(freqHz, kTgSpacingDefaultHz) / kTgResidueStepHz) * kTgResidueStepHz;
    if (residue != 0.0) {
      const double candidate = GcdOfDoubles(refFreqHz / (halving ? 2.0 : 1.0), residue);
      const auto& table = TgSpacingTable();
      const auto it = table.find(static_cast<std::uint32_t>(TruncU64(candidate)));
      if (it != table.end()) {
        rCounter = it->second.rCounter;
        narrow = it->second.narrowFilter;
        cpCurrent = it->second.cpCurrent;
        spacingHz = candidate;
      }
    }
    // Set on each tune of these boards, also when the residue is 0, so that a narrow filter from
    // an earlier fine step does not stay switched in.
    m_rf->SetNarrowTGLoopBWFilterEnable(narrow == 1);
  }

  // The option asked once for the computation's own look-ups.
  const bool overrides = OverridesActive();
  if (overrides) {
    // m_loFreqHz still holds the last tune here. The file is read at the first tune and again when
    // the frequency steps down, so a rising sweep does not read it at every point.
    if (m_loFreqHz == 0.0 || m_loFreqHz > freqHz) m_overrides.Load();
    std::int32_t divByTwo = 0;
    std::int32_t r = 0;
    if (m_overrides.GetPfdOverride(mode, kDeviceNumber, freqHz / 1e6, &divByTwo, &r)) {
      halving = divByTwo > 0;
      // An R of 0 or below is no divider; the minimum-N search starts from 1.
      rCounter = r > 0 ? static_cast<std::uint32_t>(r) : 1u;
      pfdOverridden = true;
    }
    double refHz = 0.0;
    if (m_overrides.GetRefFrequencyOverride(mode, kDeviceNumber, freqHz / 1e6, &refHz)) {
      if (refHz > 0.0) {
        m_refInUseHz = refHz;
      } else {
        VYX_USB_LOG(LOG_ERROR, "ERROR: LO_ADF5355::SetLOFreq (%s) - RefFrequency override %1.0f Hz ignored",
                    InstanceName(), refHz);
      }
    }
  }

  // The level and the override look-ups above used the request as it came; from here on the
  // clamped frequency counts, and it is the one GetLOFreq and the mailboxes refer to.
  freqHz = std::clamp(freqHz, kMinOutputHz, kMaxOutputHz);
  m_loFreqHz = freqHz;
  m_centerFreqHz = centerFreqHz;

  // The words are a pure function of the key's inputs (the TG's spacing
  // comes from the request, the reference and the board); the override file
  // and the log lines of the computation are served only by computing.
  const bool reuse = !overrides && !UsbLogMaskSet(LOG_LO_AUTOCAL | LOG_LO_DETAIL | LOG_LMX_DETAIL);
  // The power setting is in the key because register 6 contains it, and the generation because the
  // words contain core, band and bias. Without the generation, a re-tune after a change of the VCO
  // cache would bring back the old settings and the old choice of write path.
  const TuningBlocks::Key key{freqHz,
                              centerFreqHz,
                              m_refInUseHz,
                              static_cast<double>(m_powerSetting),
                              static_cast<double>(m_vcoCacheGeneration),
                              m_rf != nullptr ? static_cast<double>(m_rf->GetPCBRevision()) : -1.0};
  if (const TuningBlock* known = reuse ? m_tuningBlocks.Find(key) : nullptr) {
    // These members must be restored along with the words: GetLOFreq and SetOutputMute work from
    // them and not from the registers.
    m_doubler = known->doubler;
    m_dividerExponent = known->dividerExponent;
    m_vco = known->vco;
    SetImageWords(known->words, kRegisterCount);
    VYX_USB_LOG(LOG_APPLY_CAL, "LO_ADF5355::SetLOFreq(%s, %1.6f MHz, reg6pwr=%d setting)", InstanceName(),
                freqHz / 1e6, m_powerSetting);
    WriteAllRegisters(writeAll, known->vcoCached);
    return;
  }

  const std::uint64_t cacheFreq = CacheFreq(freqHz);
  if (const auto it = m_vcoCache.find(cacheFreq); it != m_vcoCache.end()) {
    m_vco = it->second;
    vcoCached = true;
    VYX_USB_LOG(LOG_LO_AUTOCAL, "Applying settings %s LO %10.6f MHz, core: %d band: %3d bias: %d", InstanceName(),
                freqHz / 1e6, m_vco.core, m_vco.band, m_vco.bias);
  }

  double vcoHz = freqHz;
  // The key decides, not the frequency itself, so that cached VCO settings always belong to the
  // same use of the doubler as the tune that applies them.
  if (static_cast<double>(cacheFreq) > kMaxVcoHz) {
    vcoHz = freqHz / 2.0;
    m_doubler = 1;
    if (!IsSA()) {
      // The doubler also doubles the step seen at the output: 5 kHz there needs 2.5 kHz at the
      // VCO. Hence twice the R and half the spacing.
      rCounter *= 2;
      spacingHz /= 2.0;
    }
  } else {
    // The exponent counts the halvings after the VCO: with a 3.4 GHz minimum, 1 GHz is raised to 2
    // and then 4 GHz, exponent 2, divide by 4. The loop needs kMinOutputHz above 0, as doubling 0
    // would never end it.
    while (vcoHz < kMinVcoHz) {
      vcoHz *= 2.0;
      ++m_dividerExponent;
    }
  }

  std::uint32_t prescaler = vcoHz > kPrescalerThresholdHz ? 1 : 0;
  // The smallest N the chip accepts depends on the prescaler, so the prescaler must be settled
  // before R is.
  const double minN = prescaler ? 75.0 : 23.0;
  const double pfdInputHz = m_refInUseHz / (halving ? 2.0 : 1.0);
  double pfdHz = pfdInputHz / rCounter;
  if (pfdOverridden) {
    VYX_USB_LOG(LOG_LO_DETAIL, "LO 5355 pfd override: (%s), LO freq: %1.6f MHz, pfd: %1.6f MHz", InstanceName(),
                freqHz / 1e6, pfdHz / 1e6);
  }
  double n = vcoHz / pfdHz;
  // Raising R lowers the PFD frequency and so raises N. A 4 GHz VCO with 200 MHz at the PFD input
  // has N = 20, below 23; R = 2 gives 100 MHz and N = 40. The search ends at 1023, the most the
  // 10-bit counter holds.
  while (n < minN && rCounter < FieldMask(kFieldTable[kRCounter].length)) {
    ++rCounter;
    pfdHz = pfdInputHz / rCounter;
    n = vcoHz / pfdHz;
  }

  // N is split into INT, FRAC1 in steps of 2^-24, and FRAC2/MOD2 for the remainder. For a receive
  // LO at 5620 MHz with a 100 MHz PFD, N = 56.2: INT is 56, the fraction times 2^24 is 3355443.2,
  // so FRAC1 is 3355443 and 0.2 is left over.
  std::uint32_t intN = static_cast<std::uint32_t>(std::min<std::uint64_t>(TruncU64(n), 0xFFFFFFFFu));
  const double fracPart = (n - static_cast<double>(intN)) * kTwoTo24;
  std::uint32_t frac1 = static_cast<std::uint32_t>(std::min<std::uint64_t>(TruncU64(fracPart), 0xFFFFFFu));
  const double spacingForMod2 = IsSA() ? kMod2SpacingSAHz : spacingHz;
  const RecentResults<2, double>::Key gcdKey{pfdHz, spacingForMod2};
  const double* knownGcd = m_mod2Gcds.Find(gcdKey);
  const double gcd = knownGcd != nullptr ? *knownGcd : GcdOfDoubles(pfdHz, spacingForMod2);
  if (knownGcd == nullptr) m_mod2Gcds.Store(gcdKey, gcd);
  // MOD2 is the number of spacing steps in the PFD frequency: 100 MHz and 1 MHz give 100, and the
  // 0.2 left over becomes FRAC2 = 20. A divisor of 0 ends at the minimum of 2 instead of dividing
  // by it.
  std::uint32_t mod2 = ClampU32(gcd > 0.0 ? pfdHz / gcd : 0.0, kMinMod2, kMaxMod2);
  std::uint16_t value = 0;
  const double loMHz = m_loFreqHz / 1e6;
  if (overrides && NamedOverride("Frac1", mode, loMHz, &value)) frac1 = value;
  if (overrides && NamedOverride("Mod2", mode, loMHz, &value)) mod2 = value;
  // Computed after the two overrides, so that FRAC2 follows a replaced FRAC1 or MOD2.
  std::uint32_t frac2 = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(TruncU64(RoundHalfEven((fracPart - frac1) * mod2)), 0xFFFFFFFFu));

  if (IsSA() && vcoCached && centerFreqHz > 0.0) {
    // A whole-number N keeps the fractional spurs away; pick the one whose
    // PFD-rate harmonics lie farthest from the centre frequency.
    // A pure search of (VCO, centre): a re-tune to a recent pair takes its result.
    const PreselectionSearch::Key key{vcoHz, centerFreqHz};
    const std::pair<std::uint64_t, double>* found = m_preselectionSearches.Find(key);
    if (found == nullptr) {
      // The bounds keep the PFD rate between about 60 and 125 MHz. With a VCO of 5 GHz and a
      // centre of 1 GHz the search starts at N = 40, whose eighth harmonic hits the centre; 41 is
      // 24.4 MHz away and 42 is 47.6 MHz away, so 42 is taken.
      const std::uint64_t first = TruncU64(vcoHz / 125e6);
      const std::uint64_t end = TruncU64(vcoHz / 60e6);
      std::uint64_t kept = first;
      double largest = -1.0;
      // The test for i above 0 guards the division in the loop. The end itself is not tried.
      for (std::uint64_t i = first; i < end && i > 0; ++i) {
        const double distance = DistanceToNearestMultiple(centerFreqHz, vcoHz / static_cast<double>(i));
        // Only a strictly greater distance replaces the candidate, so the lowest N wins a tie.
        // Beyond 40 MHz the search stops, even if a later N would lie farther away.
        if (distance > largest) {
          largest = distance;
          kept = i;
        }
        if (largest > 40e6) break;
      }
      m_preselectionSearches.Store(key, {kept, largest});
      // The pair just stored must be found at once, since the result is used without a null test.
      found = m_preselectionSearches.Find(key);
    }
    const auto [kept, largest] = *found;
    intN = static_cast<std::uint32_t>(kept);
    // The zero MOD2 also tells GetLOFreq that the tuning has no fractional term.
    frac1 = frac2 = mod2 = 0;
    prescaler = 0;
    VYX_USB_LOG(LOG_LO_DETAIL,
                "SA VCO pre-selection override: Core VCO %10.6f MHz, CF %10.6f MHz, N: %d, Spur Distance %10.6f MHz",
                vcoHz / 1e6, centerFreqHz / 1e6, static_cast<int>(intN), std::max(largest, 0.0) / 1e6);
  }

  // Timing dividers from the PFD rate, rounded up and held within their fields. For 100 MHz: band
  // division 41.7 becomes 42, band timeout 166.7 becomes 167, and the ADC divider 249.5 becomes
  // 250.
  const std::uint32_t bandDivision = ClampU32(std::ceil(pfdHz / 2.4e6), 2, 255);
  const std::uint32_t bandTimeout = ClampU32(std::ceil(pfdHz * 5e-5 / 30.0), 2, 1023);
  // The bleed current falls as N rises: N = 56.2 gives 26.8, rounded up to 27. With the narrow
  // filter of the tracking generator it is switched off.
  std::uint32_t bleed = ClampU32(std::ceil(5.64 / n / 0.00375), 0, 255);
  if (!IsSA() && narrow == 1) bleed = 0;
  const std::uint32_t adcDivider =
      (pfdHz > 0.0 && pfdHz <= 200e6) ? ClampU32(std::ceil((pfdHz / 100e3 - 2.0) * 0.25), 0, 255) : 140;
  VYX_USB_LOG(LOG_LMX_DETAIL, "ADF5355::SetLOFreq, %.1f, %.1f, %.3f, %.3f, %.15f, %.1f, %.1f, %.1f, %.6f",
              centerFreqHz, freqHz, vcoHz, m_refInUseHz, pfdHz, static_cast<double>(mod2), static_cast<double>(frac1),
              static_cast<double>(frac2), n);

  const std::uint32_t sa = IsSA() ? 1 : 0;
  // The position in the array is the register number, which each word also carries in its low four
  // bits. CounterReset is set only when a calibration will follow, and AutoCalBusyWait clears it
  // again. The VCO core goes in as one bit per core: core 3 becomes 100b.
  TuningBlock block{{

      0u | FieldBits(kInt, intN) | FieldBits(kPrescaler, prescaler),
      1u | FieldBits(kFrac1, frac1),
      2u | FieldBits(kMod2, mod2) | FieldBits(kFrac2, frac2),
      3u,
      4u | FieldBits(kMuxOut, sa ? 7 : 6) | FieldBits(kRDivByTwo, halving ? 1 : 0) |
          FieldBits(kCounterReset, vcoCached ? 0 : 1) | FieldBits(kCPThreeState, sa) | FieldBits(kRefMode, sa) |
          FieldBits(kCPCurrent, cpCurrent) | FieldBits(kRCounter, rCounter) | FieldBits(kPDPolarity, 1) |
          FieldBits(kMuxLogicLevel, 1) | FieldBits(kDoubleBuffer, 1),
      kReg5Word,
      6u | FieldBits(kRfOutBEnable, m_doubler != 1 ? 1 : 0) | FieldBits(kOutputPower, m_powerSetting) |
          FieldBits(kDividerSelect, m_dividerExponent) | FieldBits(kRfOutAEnable, sa ? 1 : (m_doubler == 0 ? 1 : 0)) |
          FieldBits(kBleedCurrent, bleed) | FieldBits(kFeedbackSelect, 1) | FieldBits(kNegativeBleed, 1) |
          kReg6FixedBits,
      7u | FieldBits(kLDCycleCount, (!IsSA() && narrow == 1) ? 0 : 3) | FieldBits(kLESync, 1) |
          FieldBits(kFracNLDPrecision, 3) | FieldBits(kVCOReadback, 6) | kReg7FixedBits,
      kReg8Word,
      9u | FieldBits(kVCOBandDivision, bandDivision) | FieldBits(kVCOBandTimeout, bandTimeout) |
          FieldBits(kSynthLockTimeout, 12) | FieldBits(kALCTimeout, 30),
      10u | FieldBits(kADCClockDivider, adcDivider) | FieldBits(kADCEnable, 1) | FieldBits(kADCConversion, 1) |
          kReg10FixedBits,
      m_vco.core != 0 ? 11u | FieldBits(kVCOCore, m_vco.core <= 32 ? 1u << (m_vco.core - 1) : 0u) |
                            FieldBits(kVCOBias, m_vco.bias) | FieldBits(kVCOBand, m_vco.band) | kReg11FixedBits
                      : kReg11NoCoreWord,
      kReg12Word,
  }};
  // What the words do not tell is kept beside them, for the path above that reuses a block.
  block.doubler = m_doubler;
  block.dividerExponent = m_dividerExponent;
  block.vco = m_vco;
  block.vcoCached = vcoCached;
  if (reuse) m_tuningBlocks.Store(key, block);
  SetImageWords(block.words, kRegisterCount);
  VYX_USB_LOG(LOG_APPLY_CAL, "LO_ADF5355::SetLOFreq(%s, %1.6f MHz, reg6pwr=%d setting)", InstanceName(), freqHz / 1e6,
              m_powerSetting);
  WriteAllRegisters(writeAll, vcoCached);
}

// Sends the image that SetLOFreq has just filled. Field overrides go in first, so that both write
// paths carry them.
void LO_ADF5355::WriteAllRegisters(bool writeAll, bool vcoCached) {
  if (OverridesActive()) ApplyFieldOverrides(Mode(), m_loFreqHz / 1e6);
  if (m_rf) {
    // The queueing calls take the lock as an argument, so they can only be made while it is held.
    // It is released before the register writes start.
    const RFControl::OperationLock lock(*m_rf);
    if (IsSA()) {
      m_rf->QueueScratchPadDouble(lock, kMailboxLoFreqHz, m_loFreqHz);
      // The receive LO's frequency in units of 250 kHz: 5620 MHz is published as 22480. The
      // tracking generator's goes out in whole MHz.
      m_rf->QueueScratchPadU16(lock, kMailboxLoFreq250kHz,
                               static_cast<unsigned>(TruncU64(RoundHalfEven(m_loFreqHz * 4e-6))));
    } else {
      m_rf->QueueScratchPadU16(lock, kMailboxTgFreqMHz, static_cast<unsigned>(TruncU64(RoundHalfEven(m_loFreqHz * 1e-6))));
    }
  }
  if (vcoCached) {
    PreselectionBusyWait(writeAll);
  } else {
    AutoCalBusyWait();
  }
}

// Returns true when a line applies, even if its value is 0; both callers then treat 0 as no
// override. Only the low 16 bits of the line's value count.
bool LO_ADF5355::BusyWaitOverride(const char* name, std::uint16_t* value) {
  if (!OverridesActive()) return false;
  const double loMHz = m_loFreqHz / 1e6;
  const int line = m_overrides.FindLine(Mode(), name, kDeviceNumber, loMHz);
  if (line < 0) return false;
  *value = static_cast<std::uint16_t>(m_overrides.Lines()[static_cast<std::size_t>(line)].value & 0xFFFF);
  VYX_USB_LOG(LOG_INFO_ALL, "Applying LO override %s: mode %s, device %d, freq %1.6lf MHz, value: %d",
              name, OverrideLOSettingsFile::ModeName(Mode()), kDeviceNumber, loMHz, *value);
  return true;
}

// The quick re-tune: it hands the chip the known core, band and bias, so no calibration or lock
// polling is needed. It sends only what differs from the last written words, apart from registers
// 10, 11 and 0, which go out each time.
void LO_ADF5355::PreselectionBusyWait(bool writeAll) {
  // (Both words of every register of the chip are kept: no range checks.)
  const std::uint32_t* image = m_image.data();
  const std::uint32_t* written = m_lastWritten.data();
  // Register 12 once, the two strobes of 10 and 11, registers 9 to 0.
  ClearBulkQueue();
  if (writeAll) QueueBulkWordAs(12, image[12]);
  // The VCO write strobes carry register 10 with VCOWrite 1 and then 3; the
  // image keeps the tuning's own word, which counts as written.
  const std::uint32_t reg10 = image[10];
  // All bits of VCOWrite are cleared first; otherwise bits left in the image would mix with the 1
  // and the 3 of the strobes.
  const std::uint32_t reg10Strobe = reg10 & ~FieldBits(kVCOWrite, ~0u);
  QueueBulkWordAs(10, reg10Strobe | FieldBits(kVCOWrite, 1));
  QueueBulkWordAs(11, image[11]);
  QueueBulkWordAs(10, reg10Strobe | FieldBits(kVCOWrite, 3));
  QueueBulkWordAs(11, image[11]);
  SetImageWord(10, reg10);
  SetLastWritten(10, reg10);
  static_assert(kRegisterCount >= 13, "the compare reads registers 1 to 12");
  // Registers 9 to 1, highest first, each one that changed (all of them under writeAll).
  std::uint32_t changed = writeAll ? 0x3FEu : ChangedRegisters1To12(image, written) & 0x3FEu;
  while (changed != 0) {
    // Picks the highest set bit: 0x44 sends register 6, then 2. The loop condition keeps 0 away
    // from __builtin_clz, whose result is undefined there.
    const auto r = static_cast<std::uint8_t>(31 - __builtin_clz(changed));
    changed &= ~(1u << r);
    QueueBulkWordAs(r, image[r]);
  }
  // Last and without a compare, because it is the write to register 0 that makes the chip take up
  // the new tuning.
  QueueBulkWordAs(0, image[0]);
  CommitBulkWrite();
  std::uint16_t waitUs = 0;
  // (The option is tested here first: a re-tune without overrides makes no call.)
  if (OverridesActive() && BusyWaitOverride("PreselectionBusyWait", &waitUs) && waitUs != 0 && m_rf) {
    m_rf->PauseMicroseconds(waitUs);
  }
  if (IsSA()) {
    m_lockWaitUs = kLockWaitPreselectionUs;
  } else {
    m_lockWaitUs = m_pcbRevision > 10 ? kLockWaitPreselectionUs : kLockWaitTgOldBoardUs;
  }
}

// The slow path for a frequency without cached settings: all registers are written with the
// counters held in reset, the reset is released, and a second write of register 0 starts the
// chip's own VCO search. Then it waits for an overridden time or polls for lock.
void LO_ADF5355::AutoCalBusyWait() {
  // The wait below ends with the transaction open again for a caller that had
  // one; without one of the caller's nothing may stay open (the register lock
  // would stay with this thread).
  const bool callerTransaction = m_rf != nullptr && m_rf->OwnsTransaction();
  // The counter is signed so that the loop can end after register 0.
  for (int r = static_cast<int>(kRegisterCount) - 1; r >= 0; --r) WriteRegister(static_cast<std::uint8_t>(r));
  SetField(kCounterReset, 0);
  SetField(kMuxOut, 7);
  SetField(kVCOReadback, 6);
  WriteRegister(4);
  if (m_rf) m_rf->PauseMicroseconds(kAutoCalPauseUs);
  // Set only now, after the registers are loaded and the pause has passed, so that the calibration
  // does not start on half-written settings.
  SetField(kVCOAutocal, 1);
  WriteRegister(0);

  std::uint16_t waitUs = 0;
  if (BusyWaitOverride("AutoCalBusyWait", &waitUs) && waitUs != 0) {
    if (m_rf) m_rf->PauseMicroseconds(waitUs);
  } else if (m_rf) {
    // The first lock read sends the words queued in the open transaction.
    const std::uint64_t start = m_microseconds();
    bool locked = false;
    std::uint64_t elapsed = 0;
    // Lock is read at least once, even if the clock has already run past the limit. A timeout is
    // only logged; the tune goes on, and the caller gets no failure.
    do {
      locked = IsSA() ? m_rf->LO1VcoLocked() : m_rf->TGLocked();
      elapsed = m_microseconds() - start;
      VYX_USB_LOG(LOG_LO_DETAIL, "Waiting for VCO auto-cal complete... %d us elapsed", static_cast<int>(elapsed));
    } while (!locked && elapsed < kAutoCalTimeoutUs);
    if (!locked) {
      VYX_USB_LOG(LOG_ERROR, "ERROR: LO_ADF5355 (%s) - VCO auto-calibration not locked after %d us, LO %1.6f MHz",
                  InstanceName(), static_cast<int>(elapsed), m_loFreqHz / 1e6);
    }
    m_rf->WriteScratchPadU16(RFControl::kMailboxSequencerPauseMs, kSequencerPauseAfterAutoCalMs);
    if (callerTransaction) m_rf->openTransaction();
  }
  if (!IsSA()) {
    // The tracking generator goes back to the MuxOut value SetLOFreq gives it; 7 was for the
    // calibration only. The receive LO works with 7 all the time.
    SetField(kMuxOut, 6);
    SetField(kVCOReadback, 0);
    WriteRegister(4);
  }
  m_lockWaitUs = kLockWaitAutoCalUs;
}

// Starts from the words last written, not from the image, so that nothing pending in the image
// reaches the chip along with the selection. ReadbackVcoSettings passes 1 for core and band and 3
// for bias.
void LO_ADF5355::SelectVcoReadback(std::uint32_t sel) {
  SetImageWord(10, LastWrittenWord(10));
  SetField(kVCORead, sel);
  WriteRegister(10);
  SetImageWord(7, LastWrittenWord(7));
  SetField(kVCOReadback, 7);
  WriteRegister(7);
}

// Needs m_rf; its caller returns early without one.
std::uint32_t LO_ADF5355::StartAndReadVcoReadback() {
  if (IsSA()) {
    m_rf->StartLO1VcoReadback();
    return m_rf->GetLO1VcoReadback();
  }
  m_rf->StartTGVcoReadback();
  return m_rf->GetTGVcoReadback();
}

// Reads core and band, then bias, from the chip and keeps them in m_vco. The out parameters
// receive the raw words, not the decoded values, and either may be null. Without m_rf nothing
// changes.
void LO_ADF5355::ReadbackVcoSettings(std::int32_t* coreBand, std::int32_t* bias) {
  if (!m_rf) return;
  const double loMHz = m_loFreqHz / 1e6;
  VYX_USB_LOG(LOG_LO_DETAIL, "LO_ADF5355::ReadbackVcoSettings (%s) start readback sequence freq: %1.6f MHz",
              InstanceName(), loMHz);
  // A transaction this sequence opens for itself is closed at its end (the
  // caller's own stays open).
  const bool callerTransaction = m_rf->OwnsTransaction();
  m_rf->openTransaction();
  if (IsSA()) {
    m_rf->SetDisableRefToLO1(false);
    m_rf->PauseMicroseconds(10);
  } else {
    // Built on the last written word for the same reason as in SelectVcoReadback; the MuxOut
    // change is undone after the second read.
    SetImageWord(4, LastWrittenWord(4));
    SetField(kMuxOut, 7);
    WriteRegister(4);
  }
  SelectVcoReadback(1);
  VYX_USB_LOG(LOG_LO_DETAIL,
              "LO_ADF5355::ReadbackVcoSettings (%s) initiating core/band readback state machine freq: %1.6f MHz",
              InstanceName(), loMHz);
  const std::uint32_t coreBandWord = StartAndReadVcoReadback();
  m_rf->openTransaction();
  SelectVcoReadback(3);
  VYX_USB_LOG(LOG_LO_DETAIL,
              "LO_ADF5355::ReadbackVcoSettings (%s) initiating Bias code readback state machine freq: %1.6f MHz",
              InstanceName(), loMHz);
  const std::uint32_t biasWord = StartAndReadVcoReadback();
  if (IsSA()) {
    m_rf->SetDisableRefToLO1(true);
    m_rf->LO1Locked();
  } else {
    m_rf->openTransaction();
    SetImageWord(4, LastWrittenWord(4));
    SetField(kMuxOut, 6);
    WriteRegister(4);
    m_rf->TGLocked();
  }
  if (!callerTransaction) m_rf->closeTransaction();
  // A word of 0x25A00000 holds core 2 in bits 28 to 30 and band 0x5A, that is 90, in bits 20 to
  // 27. The bias is four bits from bit 20 of the second word.
  m_vco.core = static_cast<std::uint8_t>((coreBandWord >> 28) & 0x7);
  m_vco.band = static_cast<std::uint8_t>((coreBandWord >> 20) & 0xFF);
  m_vco.bias = static_cast<std::uint8_t>((biasWord >> 20) & 0xF);
  if (coreBand) *coreBand = static_cast<std::int32_t>(coreBandWord);
  if (bias) *bias = static_cast<std::int32_t>(biasWord);
  VYX_USB_LOG(LOG_LO_AUTOCAL, "Readback settings %s LO %10.6f MHz, core: %d band: %3d bias: %d", InstanceName(), loMHz,
              m_vco.core, m_vco.band, m_vco.bias);
}

// To be called while the chip is still tuned to m_loFreqHz, since the settings read back are filed
// under that frequency. An existing entry is left as it is, without touching the chip.
void LO_ADF5355::CacheVcoSettings() {
  if (IsVcoCached(m_loFreqHz)) return;
  ReadbackVcoSettings(nullptr, nullptr);
  m_vcoCache[CacheFreq(m_loFreqHz)] = m_vco;
  // Blocks stored before this were built for calibration; the new generation makes the next tune
  // compute afresh and take the quick path.
  ++m_vcoCacheGeneration;
  VYX_USB_LOG(LOG_LO_AUTOCAL, "LO_ADF5355::CacheVcoSettings (%s) LO freq: %1.6f MHz, core: %d band: %d bias: %d",
              InstanceName(), m_loFreqHz / 1e6, m_vco.core, m_vco.band, m_vco.bias);
}

// Gives the settings of the last tune or readback. A core of 0 means none were known; null
// pointers are skipped.
void LO_ADF5355::GetVcoSettings(std::uint8_t* core, std::uint8_t* band, std::uint8_t* bias) {
  if (core) *core = m_vco.core;
  if (band) *band = m_vco.band;
  if (bias) *bias = m_vco.bias;
}

// The entry is shared by the whole grid step, so its neighbours lose their settings too and will
// calibrate at their next tune.
void LO_ADF5355::RemoveVcoCacheEntry(double freqHz) {
  const auto it = m_vcoCache.find(CacheFreq(freqHz));
  if (it == m_vcoCache.end()) {
    VYX_USB_LOG(LOG_LO_AUTOCAL, "LO_ADF5355::RemoveVcoCacheEntry (%s) No existing cache entry for %1.6f MHz to remove",
                InstanceName(), freqHz / 1e6);
    return;
  }
  VYX_USB_LOG(LOG_LO_AUTOCAL, "LO_ADF5355::RemoveVcoCacheEntry (%s) LO freq: %1.6f MHz, core: %d band: %3d bias: %d",
              InstanceName(), freqHz / 1e6, it->second.core, it->second.band, it->second.bias);
  m_vcoCache.erase(it);
  ++m_vcoCacheGeneration;
}

bool LO_ADF5355::IsVcoCached(double freqHz) { return m_vcoCache.count(CacheFreq(freqHz)) != 0; }

void LO_ADF5355::ClearVcoTable() {
  VYX_USB_LOG(LOG_LO_AUTOCAL, "LO_ADF5355::ClearVcoTable (%s)", InstanceName());
  m_vcoCache.clear();
  ++m_vcoCacheGeneration;
}

// Replaces the cache, it does not merge: null constants leave it alone, but a missing, rejected or
// unreadable table leaves it empty, and tunes then calibrate.
void LO_ADF5355::LoadVcoTable(CalibrationBaseConstants* constants) {
  if (constants == nullptr) return;
  m_vcoCache.clear();
  // Counted before the table is read: every way out below leaves a changed cache.
  ++m_vcoCacheGeneration;
  DSPL::iVcoCalibConstant* table = IsSA() ? constants->GetLo1VcoConstant() : constants->GetTgVcoConstant();
  if (table == nullptr) return;
  const std::int32_t points = table->GetPointCount();
  const std::int32_t rows = table->GetRowCount();
  // The table comes from the instrument's flash: its counts size the buffers, so check them first.
  if (points <= 0 || rows < 3 || points > kMaxVcoTablePoints || rows > 16) {
    VYX_USB_LOG(LOG_ERROR, "ERROR: LO_ADF5355::LoadVcoTable (%s) - table of %d points and %d rows not taken",
                InstanceName(), points, rows);
    return;
  }
  std::vector<double> freqs(static_cast<std::size_t>(points));
  std::vector<float> settings(static_cast<std::size_t>(points) * static_cast<std::size_t>(rows));
  std::int32_t count = 0;
  if (table->GetTable(&count, settings.data(), freqs.data()) != noError) return;
  const std::size_t n = static_cast<std::size_t>(points);
  // The count reported by the read is held to the size of the buffers before it is used as a loop
  // bound.
  const std::size_t used = static_cast<std::size_t>(std::clamp(count, 0, points));
  for (std::size_t i = 0; i < used; ++i) {
    // Written as a negated comparison so that NaN is dropped along with frequencies below the VCO
    // range.
    if (!(freqs[i] >= kMinVcoHz)) continue;
    // The settings lie row after row, one value per point: with 4 points, point 1 takes elements
    // 1, 5 and 9. When two points share a key, the later one wins.
    m_vcoCache[CacheFreq(freqs[i])] =
        VcoSettings{SettingByte(settings[i]), SettingByte(settings[n + i]), SettingByte(settings[2 * n + i])};
  }
}

// Computed from the register fields and not from the tuning's variables, so field overrides show
// in the result. A 100 MHz reference, halved and with R = 1, gives 50 MHz.
double LO_ADF5355::GetPfdFreq() {
  const std::uint32_t divByTwo = GetField(kFieldTable[kRDivByTwo].reg, kFieldTable[kRDivByTwo].length,
                                          kFieldTable[kRDivByTwo].shift);
  const std::uint32_t r =
      GetField(kFieldTable[kRCounter].reg, kFieldTable[kRCounter].length, kFieldTable[kRCounter].shift);
  // Before the first tune the counter reads 0: no PFD yet.
  if (r == 0) return 0.0;
  return m_refInUseHz / (divByTwo == 1 ? 2.0 : 1.0) / r;
}

double LO_ADF5355::GetLOFreq() {
  if (OverridesActive()) {
    double refHz = 0.0;
    // Must come before GetPfdFreq, which divides the reference stored here.
    if (m_overrides.GetRefFrequencyOverride(Mode(), kDeviceNumber, m_loFreqHz / 1e6, &refHz) && refHz > 0.0) {
      m_refInUseHz = refHz;
    }
  }
  auto field = [this](Field f) {
    const LoFieldTableEntry& e = kFieldTable[f];
    return static_cast<double>(GetField(e.reg, e.length, e.shift));
  };
  const double pfdHz = GetPfdFreq();
  const double mod2 = field(kMod2);
  // After a pre-selection tune MOD2 is 0 and so is FRAC2: no fractional term.
  const double frac2Term = mod2 != 0.0 ? field(kFrac2) / mod2 : 0.0;
  // The reverse of the split in SetLOFreq: (20 / 100 + 3355443) / 2^24 + 56 is 56.2, and at a 100
  // MHz PFD that is 5620 MHz. The output stage is then applied: twice for the doubler, or divided
  // by 4 for exponent 2.
  const double vcoHz = pfdHz * ((frac2Term + field(kFrac1)) / kTwoTo24 + field(kInt));
  if (m_doubler == 1) return RoundHalfEven(2.0 * vcoHz);
  return RoundHalfEven(vcoHz / static_cast<double>(1u << m_dividerExponent));
}

double LO_ADF5355::GetIntegerBoundaryOffset() {
  // With a centre of 1030 MHz and a 100 MHz PFD, the result is 30 MHz.
  return DistanceToNearestMultiple(m_centerFreqHz, GetPfdFreq());
}

// Only records the setting; the chip gets it with register 6 at the next tune. After rounding, a
// level must match the table exactly: 1.6 dBm becomes setting 2, while 3 dBm falls back to the
// default of 2 for the receive LO or 0 for the tracking generator, as NaN does.
void LO_ADF5355::SetOutputPower(double dBm) {
  const double rounded = RoundHalfAway(dBm);  // every LO1 tune sets the power
  std::uint8_t setting = IsSA() ? 2 : 0;
  for (std::uint8_t i = 0; i < 4; ++i) {
    if (rounded == kPowerLevelsDbm[i]) setting = i;
  }
  m_powerSetting = setting;
  VYX_USB_LOG(LOG_APPLY_CAL, "LO_ADF5355::SetOutputPower(%s, %d dBm, setting=%d)", InstanceName(),
              std::isfinite(rounded) ? static_cast<int>(std::clamp(rounded, -1e6, 1e6)) : 0, setting);
}

double LO_ADF5355::GetOutputPower() { return kPowerLevelsDbm[m_powerSetting & 3]; }

// Acts at once through register 6. A mute lasts only until the next tune, whose words enable the
// outputs again.
void LO_ADF5355::SetOutputMute(bool mute) {
  if (mute) {
    SetField(kRfOutAEnable, 0);
    SetField(kRfOutBEnable, 0);
  } else {
    // The same enables as the tuning gives, so unmuting never opens the other output.
    SetField(kRfOutAEnable, IsSA() ? 1 : (m_doubler == 0 ? 1 : 0));
    SetField(kRfOutBEnable, m_doubler != 1 ? 1 : 0);
  }
  WriteRegister(6);
}

// The wait belongs to the path the last tune took, so ask after tuning. Here an override of 0
// counts and means no wait, unlike in the two busy-wait functions.
std::uint16_t LO_ADF5355::GetLockWaitTime() {
  std::uint16_t value = 0;
  if (NamedOverride("LockWait", Mode(), m_loFreqHz / 1e6, &value)) return value;
  return m_lockWaitUs;
}

}  // namespace VYX_API
