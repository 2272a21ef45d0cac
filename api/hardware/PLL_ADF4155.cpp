/*
 * Tunes a fractional-N synthesizer by turning a requested output frequency into nine register
 * words and sending them to the chip. The short SetLOFreq overloads fill in defaults for the full
 * one, which picks doubler or output divider, derives PFD, N and modulus, and places the words in
 * the image that BusyWait sends. Equal inputs reuse earlier words unless overrides or detail
 * logging are on. GetLOFreq works backwards from the kept words and from the reference, doubler
 * and divider exponent held in members, so these must change together.
 */
#include "api/hardware/PLL_ADF4155.h"

#include <algorithm>
#include <cmath>

#include "api/hardware/LoMath.h"
#include "api/hardware/RFControl.h"
#include "api/usb/UsbLog.h"

namespace VYX_API {

using lomath::DistanceToNearestMultiple;
using lomath::GcdOfDoubles;
using lomath::kTwoTo24;
using lomath::RoundHalfAway;
using lomath::TruncU64;

// Columns are name, register, lowest bit and width: Int lies in register 0 at bits 4 to 19. The
// Field enumerators index this table, as in kFieldTable[kRCounter], so its order must match
// theirs.
const LoFieldTableEntry PLL_ADF4155::kFieldTable[kFieldCount] = {
    {"Int", 0, 4, 16},
    {"Prescaler", 0, 20, 1},
    {"Frac1", 1, 4, 24},
    {"Mod2", 2, 4, 14},
    {"Frac2", 3, 4, 14},
    {"CounterReset", 4, 4, 1},
    {"CPThreeState", 4, 5, 1},
    {"PowerDown", 4, 6, 1},
    {"PDPolarity", 4, 7, 1},
    {"MuxLogicLevel", 4, 8, 1},
    {"CPCurrent", 4, 10, 4},
    {"DoubleBuffer", 4, 14, 1},
    {"RCounter", 4, 15, 10},
    {"RDivByTwo", 4, 25, 1},
    {"ReferenceDoubler", 4, 26, 1},
    {"MuxOut", 4, 27, 3},
    {"Dither2", 4, 30, 1},
    {"CycleSlipReduction", 5, 19, 1},
    {"AbpSelect", 5, 23, 1},
    {"PulseBleed", 5, 25, 1},
    {"PulseBleedDelay", 5, 26, 2},
    {"OutputPower", 6, 4, 2},
    {"RfOutEnable", 6, 6, 1},
    {"MTLD", 6, 11, 1},
    {"NegativeBleed", 6, 12, 1},
    {"BleedCurrent", 6, 13, 8},
    {"DividerSelect", 6, 21, 3},
    {"RefMode", 6, 30, 1},
    {"LockDetectMode", 7, 4, 1},
    {"LockLossMode", 7, 7, 1},
    {"LDCycleCount", 7, 8, 2},
    {"Phase", 8, 4, 24},
    {"Dither1", 8, 28, 1},
};

namespace {

// The thirds among the table's keys, such as 280e6 / 3, have no exact double, so a reference is
// matched within this distance rather than by equality.
constexpr double kMod2KeyToleranceHz = 0.002;
constexpr double kGcdTolerance = 1e-7;
constexpr double kOffsetResidueHz = 1e-4;
constexpr double kGcdBaseMHz = 112.0;

std::uint32_t Low32(double x) { return static_cast<std::uint32_t>(TruncU64(x) & 0xFFFFFFFFu); }

}  // namespace

const std::map<double, PLL_ADF4155::Mod2Row>& PLL_ADF4155::Mod2Table() {
  // Never destroyed: library threads may still tune while the process exits.
  static const std::map<double, Mod2Row>* const table = new std::map<double, Mod2Row>{
      {70000000.0, {40, 4, 16}},  {73500000.0, {42, 4, 16}},         {77000000.0, {44, 4, 16}},
      {80000000.0, {40, 7, 8}},   {80500000.0, {46, 4, 16}},         {84000000.0, {42, 7, 8}},
      {88000000.0, {44, 7, 8}},   {92000000.0, {46, 7, 8}},          {280e6 / 3.0, {40, 6, 8}},
      {96000000.0, {48, 7, 8}},   {98000000.0, {42, 6, 8}},          {308e6 / 3.0, {44, 6, 8}},
      {322e6 / 3.0, {46, 6, 8}},  {112000000.0, {48, 6, 8}},         {117600000.0, {42, 5, 8}},
      {123200000.0, {44, 5, 8}},  {128800000.0, {46, 5, 8}},         {134400000.0, {48, 5, 8}},
      {140000000.0, {40, 4, 8}},
  };
  return *table;
}

PLL_ADF4155::PLL_ADF4155(RFControl* rf, std::uint16_t chipSelectMask)
    : TableDrivenLO(rf,
                    ChipAccess{.deviceNumber = kDeviceNumber,
                               .chipName = "ADF4155",
                               .chipSelectMask = chipSelectMask,
                               .bulkDeviceId = kBulkDevice,
                               .imageRegisters = kRegisterCount,
                               .knownRegisters = kRegisterCount,
                               .refreshOnGetField = true},
                    kFieldTable, kFieldCount) {
  m_refFrequencyHz = kDefaultRefHz;
  m_refInUseHz = kDefaultRefHz;
}

PLL_ADF4155::~PLL_ADF4155() = default;

void PLL_ADF4155::LogRegisterAccess(RegisterAccess access, std::uint8_t reg, std::uint32_t word) {
  static const char* const kVerb[] = {"Write", "BulkWrite", "Read shadow", "Read cached"};
  VYX_USB_LOG(LOG_LO_DETAIL, "%s ADF4155 reg %d, 0x%08x", kVerb[static_cast<int>(access)], reg, word);
}

void PLL_ADF4155::Initialize(CalibrationBase* calibration) {
  m_calibration = calibration;
  m_loRfOutput = LoRfOutput_0;
  VYX_USB_LOG(LOG_HW | LOG_LO_DETAIL, "Entered PLL_ADF4155::Initialize() - freq=%1.6f MHz, writeAllRegs=1)",
              kInitialFreqHz / 1e6);
  SetLOFreq(kInitialFreqHz, true);
  if (m_rf) m_rf->PauseMicroseconds(kInitializePauseUs);
}

// The reference last in use carries over, even one that an override put there.
void PLL_ADF4155::SetLOFreq(double freqHz, double centerFreqHz, bool writeAll) {
  SetLOFreq(freqHz, centerFreqHz, writeAll, m_refInUseHz);
}

void PLL_ADF4155::SetLOFreq(double freqHz, bool writeAll) { SetLOFreq(freqHz, 0.0, writeAll, m_refInUseHz); }

void PLL_ADF4155::SetLOFreq(double freqHz) { SetLOFreq(freqHz, 0.0, false, m_refInUseHz); }

// MOD2 is p * (reference MHz / divider) / g, scaled by kMod2Factor, where p is divider * b * c and
// g the common divisor of 112 * a and p. With a 48, b * c 48, 112 MHz and divider 3, p is 144 and
// g is 48, which gives 112 before scaling. Overrides are looked up at m_loFreqHz, so the caller
// must set it first.
double PLL_ADF4155::ComputeMOD2(double refFreqHz, int divider, std::uint64_t roundedFreqHz) {
  const double refMHz = refFreqHz / 1e6;
  // The table's value is a pure function of (reference, divider): a recent pair takes its result.
  const Mod2Results::Key key{refFreqHz, static_cast<double>(divider)};
  const double* known = m_tableMod2s.Find(key);
  double mod2 = known != nullptr ? *known : kMod2NotFound;
  if (known == nullptr) {
    const auto& table = Mod2Table();
    const Mod2Row* row = nullptr;
    // lower_bound gives the first key not below the reference, so a key a fraction of a hertz
    // lower is found only as its predecessor.
    auto it = table.lower_bound(refFreqHz);
    if (it != table.end() && std::fabs(it->first - refFreqHz) <= kMod2KeyToleranceHz) {
      row = &it->second;
    } else if (it != table.begin() && std::fabs(std::prev(it)->first - refFreqHz) <= kMod2KeyToleranceHz) {
      row = &std::prev(it)->second;
    }
    if (row != nullptr && divider > 0) {
      const double p = static_cast<double>(static_cast<std::int64_t>(divider) * row->c * row->b);
      const double g = GcdOfDoubles(kGcdBaseMHz * row->a, p, kGcdTolerance);
      if (g > 0.0) mod2 = p * (refMHz / divider) / g * kMod2Factor;
      m_tableMod2s.Store(key, mod2);
    } else {
      // Not kept: each such tune logs its error.
      m_mod2Missing = true;
      VYX_USB_LOG(LOG_ERROR,
                  "PLL_ADF4155::ComputeMOD2() - No Mod2 value found for a Ref Freq of %1.6f MHz with divider of %d",
                  refMHz, divider);
    }
  }
  std::uint16_t value = 0;
  const double loMHz = m_loFreqHz / 1e6;
  const int mode = OverrideLOSettingsFile::kModeSA;
  if (NamedOverride("Mod2", mode, loMHz, &value)) mod2 = value;
  if (roundedFreqHz % 2 == 1 && NamedOverride("Mod2ForOddFreq", mode, loMHz, &value)) mod2 = value;
  return mod2;
}

void PLL_ADF4155::SetLOFreq(double freqHz, double centerFreqHz, bool writeAll, double refFreqHz) {
  VYX_USB_LOG(LOG_HW | LOG_LO_DETAIL, "Entered PLL_ADF4155::SetLOFreq(freq=%1.6f MHz, writeAllRegs=%d)",
              freqHz / 1e6, writeAll ? 1 : 0);
  const int mode = OverrideLOSettingsFile::kModeSA;
  m_refInUseHz = refFreqHz;
  m_doubler = 0;
  m_dividerExponent = 0;
  std::uint32_t rCounter = 1;
  bool halving = true;
  bool pfdOverridden = false;

  // The option asked once for the computation's own look-ups.
  const bool overrides = OverridesActive();
  if (overrides) {
    const double requestMHz = freqHz / 1e6;
    // The file is loaded again while no frequency is kept or when the request falls below the last
    // one, so a rising sweep does not reload it at each step.
    if (m_loFreqHz == 0.0 || m_loFreqHz > freqHz) m_overrides.Load();
    std::int32_t divByTwo = 0;
    std::int32_t r = 0;
    if (m_overrides.GetPfdOverride(mode, kDeviceNumber, requestMHz, &divByTwo, &r)) {
      halving = divByTwo > 0;
      // An R of 0 or below is no divider; the minimum-N search starts from 1.
      rCounter = r > 0 ? static_cast<std::uint32_t>(r) : 1u;
      pfdOverridden = true;
    }
    // The field pass of the write applies it; here it is only reported.
    std::uint16_t prescaler = 0;
    NamedOverride("Prescaler", mode, requestMHz, &prescaler);
    double refHz = 0.0;
    if (m_overrides.GetRefFrequencyOverride(mode, kDeviceNumber, requestMHz, &refHz)) {
      if (refHz > 0.0) {
        m_refInUseHz = refHz;
      } else {
        VYX_USB_LOG(LOG_ERROR, "ERROR: PLL_ADF4155::SetLOFreq - RefFrequency override %1.0f Hz ignored", refHz);
      }
    }
  }

  // The look-ups above used the request as given; from here on the clamped value counts, and
  // m_loFreqHz must hold it before ComputeMOD2 and BusyWait look up theirs.
  freqHz = std::clamp(freqHz, kMinOutputHz, kMaxOutputHz);
  m_loFreqHz = freqHz;
  m_centerFreqHz = centerFreqHz;

  // The words are a pure function of the key's inputs; the override file and
  // the computation's log line are served only by computing.
  const bool tgEnabled = m_rf != nullptr && m_rf->GetTGEnableState();
  const bool reuse = !overrides && !UsbLogMaskSet(LOG_ADF4155_DETAIL);
  // The TG state is part of the key because it selects LDCycleCount. The centre frequency is not,
  // since it reaches no register word, and writeAll only affects what BusyWait sends.
  const TuningBlocks::Key key{freqHz, m_refInUseHz, m_offsetAllowed ? 1.0 : 0.0, tgEnabled ? 1.0 : 0.0};
  if (const TuningBlock* known = reuse ? m_tuningBlocks.Find(key) : nullptr) {
    // GetLOFreq needs the doubler and exponent, both zeroed above, so a reused block must restore
    // them along with its words.
    m_doubler = known->doubler;
    m_dividerExponent = known->dividerExponent;
    m_vcoHz = known->vcoHz;
    m_mod2 = known->mod2;
    SetImageWords(known->words, kRegisterCount);
    BusyWait(writeAll, overrides);
    return;
  }
  m_mod2Missing = false;
  const std::uint64_t roundedHz = TruncU64(std::round(freqHz / kFreqStepHz)) * static_cast<std::uint64_t>(kFreqStepHz);

  double vcoHz = freqHz;
  // Above the VCO's range the output is doubled from half the frequency; below it the VCO runs at
  // a power of two times the output. A request at a fifth of kMinVcoHz is doubled three times, and
  // the exponent 3 stands for division by 8.
  if (static_cast<double>(roundedHz) > kMaxVcoHz) {
    m_doubler = 1;
    vcoHz = freqHz / 2.0;
  } else {
    while (vcoHz < kMinVcoHz) {
      vcoHz *= 2.0;
      ++m_dividerExponent;
    }
  }

  const double refHz = m_refInUseHz;
  const int t = halving ? 2 : 1;
  double pfdHz = refHz / t / rCounter;
  if (pfdOverridden) {
    VYX_USB_LOG(LOG_LO_DETAIL, "LO 4155 pfd override: freq: %1.6f MHz, pfd: %1.6f MHz", freqHz / 1e6, pfdHz / 1e6);
  }
  double mod2 = ComputeMOD2(refHz, t, roundedHz);

  // The offset moves the VCO itself, so GetLOFreq reads it back, scaled by the doubler or divider.
  if (m_offsetAllowed && std::fmod(vcoHz, pfdHz) > kOffsetResidueHz) {
    std::uint16_t offset = 0;
    vcoHz += overrides && NamedOverride("FreqOffset", mode, freqHz / 1e6, &offset) ? static_cast<double>(offset)
                                                                                  : kVcoOffsetHz;
  }
  m_vcoHz = vcoHz;

  const std::uint32_t prescaler = vcoHz > kPrescalerThresholdHz ? 1 : 0;
  const double minN = prescaler ? 75.0 : 23.0;
  double n = vcoHz / pfdHz;
  // An N below the prescaler's minimum is raised by lowering the PFD. With a 112 MHz reference
  // halved to 56 MHz, a 1 GHz VCO gives N 17.86, under 23; R 2 brings the PFD to 28 MHz and N to
  // 35.71.
  if (n < minN) {
    int dividerArg = t;
    // The R counter's width bounds the search, whatever the reference.
    while (n < minN && rCounter < FieldMask(kFieldTable[kRCounter].length)) {
      ++rCounter;
      ++dividerArg;
      pfdHz = refHz / t / rCounter;
      n = vcoHz / pfdHz;
    }
    mod2 = ComputeMOD2(refHz, dividerArg, roundedHz);
  }
  m_mod2 = mod2;

  // N splits into a whole part, 24 fraction bits and a remainder in steps of the second modulus. A
  // 5 GHz VCO on a 56 MHz PFD gives N 89.285714: INT 89, a fraction of 4793490.2857, FRAC1
  // 4793490, and with mod2 / kMod2Factor at 56 the remaining 0.2857 becomes FRAC2 16.
  const std::uint32_t intN = Low32(n);
  const double fracPart = (n - static_cast<double>(intN)) * kTwoTo24;
  std::uint32_t frac1 = Low32(fracPart);
  std::uint16_t value = 0;
  if (overrides && NamedOverride("Frac1", mode, freqHz / 1e6, &value)) frac1 = value;
  const std::uint32_t frac2 = Low32(std::round(mod2 / kMod2Factor * (fracPart - frac1)));

  VYX_USB_LOG(LOG_ADF4155_DETAIL, "PLL_ADF4155::SetLOFreq, %.1f, %.1f, %.3f, %.3f, %.15f, %.1f, %.1f, %.1f, %.6f",
              centerFreqHz, freqHz, vcoHz, refHz, pfdHz, mod2, static_cast<double>(frac1), static_cast<double>(frac2),
              n);

  // This is 1504 / N rounded up, so N 89.29 gives 17; the limit of 255 is what the 8-bit field can
  // hold.
  const std::uint32_t bleed = static_cast<std::uint32_t>(std::min<std::uint64_t>(255, TruncU64(std::ceil(5.64 / n / 0.00375))));
  const std::uint32_t cpCurrent = halving ? (prescaler ? 2 : 1) : 0;

  // Each word is built whole, with its register number in the low four bits. Fields not named here
  // are 0, among them PowerDown and CPThreeState, whatever SetEnabled or SetChargePumpThreeState
  // set before.
  TuningBlock block{{
      0u | FieldBits(kInt, intN) | FieldBits(kPrescaler, prescaler),
      1u | FieldBits(kFrac1, frac1),
      2u | FieldBits(kMod2, Low32(mod2)),
      3u | FieldBits(kFrac2, frac2),
      4u | FieldBits(kRDivByTwo, halving ? 1 : 0) | FieldBits(kRCounter, rCounter) | FieldBits(kCPCurrent, cpCurrent) |
          FieldBits(kPDPolarity, 1) | FieldBits(kMuxLogicLevel, 1) | FieldBits(kDoubleBuffer, 1) |
          FieldBits(kMuxOut, 6),
      5u | FieldBits(kPulseBleed, 1),
      6u | FieldBits(kBleedCurrent, bleed) | FieldBits(kDividerSelect, m_dividerExponent),
      7u | FieldBits(kLDCycleCount, tgEnabled ? 3 : 0),
      8u | FieldBits(kPhase, kPhaseWord) | FieldBits(kDither1, 1),
  }};
  block.doubler = m_doubler;
  block.dividerExponent = m_dividerExponent;
  block.vcoHz = m_vcoHz;
  block.mod2 = m_mod2;
  // A MOD2 missing from the table is logged at every tune that needs it.
  if (reuse && !m_mod2Missing) m_tuningBlocks.Store(key, block);
  SetImageWords(block.words, kRegisterCount);
  BusyWait(writeAll, overrides);
}

// Sends registers 8 to 4 where they differ from the last written words or writeAll asks for them,
// then 3 to 0 in every case. Field overrides go in first so that the comparison sees them. Without
// RF control the queue is not committed, and the next call clears it.
void PLL_ADF4155::BusyWait(bool writeAll, bool overrides) {
  const int mode = OverrideLOSettingsFile::kModeSA;
  if (overrides) ApplyFieldOverrides(mode, m_loFreqHz / 1e6);
  // (Both words of every register of the chip are kept: no range checks.)
  const std::uint32_t* image = m_image.data();
  const std::uint32_t* written = m_lastWritten.data();
  ClearBulkQueue();
  for (std::uint8_t r = 8; r >= 4; --r) {
    if (writeAll || image[r] != written[r]) QueueBulkWordAs(r, image[r]);
  }
  // Register 0 goes last because the chip takes over its double-buffered values, such as FRAC1 and
  // the R counter, on that write. The signed counter lets the loop end below 0.
  for (int r = 3; r >= 0; --r) QueueBulkWordAs(static_cast<std::uint8_t>(r), image[r]);
  if (m_rf != nullptr) CommitBulkQueue(RFControl::OperationLock(*m_rf));
  std::uint16_t waitUs = 0;
  if (overrides && NamedOverride("BusyWait", mode, m_loFreqHz / 1e6, &waitUs) && waitUs != 0 && m_rf) {
    m_rf->PauseMicroseconds(waitUs);
  }
}

void PLL_ADF4155::SetChargePumpThreeState(bool threeState) {
  SetField(kCPThreeState, threeState ? 1 : 0);
  WriteRegister(4);
}

void PLL_ADF4155::SetEnabled(bool enabled) {
  iLO::SetEnabled(enabled);
  SetField(kPowerDown, enabled ? 0 : 1);
  WriteRegister(4);
}

// Returns whether the offset is now allowed, the opposite of the argument. Nothing is sent; the
// next tune applies it, and the flag in its key keeps blocks of the two settings apart.
bool PLL_ADF4155::SetFreqOffsetDisable(bool disable) {
  m_offsetAllowed = !disable;
  return m_offsetAllowed;
}

std::uint16_t PLL_ADF4155::GetLockWaitTime() {
  std::uint16_t value = 0;
  if (NamedOverride("LockWait", OverrideLOSettingsFile::kModeSA, m_loFreqHz / 1e6, &value)) return value;
  return kLockWaitUs;
}

// Inline here, where every caller is: without the refresh, a field of the
// constant table folds into a shift and a mask of the kept word (every
// register's word is kept, so it is read without a range check).
inline std::uint32_t PLL_ADF4155::FieldValue(Field f, bool refresh) {
  const LoFieldTableEntry& e = kFieldTable[f];
  return refresh ? GetField(e.reg, e.length, e.shift) : EntryValue(e, m_lastWritten[e.reg]);
}

double PLL_ADF4155::GetPfdFreq() { return PfdFreq(FieldReadsRefresh()); }

inline double PLL_ADF4155::PfdFreq(bool refresh) {
  const std::uint32_t divByTwo = FieldValue(kRDivByTwo, refresh);
  const std::uint32_t r = FieldValue(kRCounter, refresh);
  // Before the first tune the counter reads 0: no PFD yet.
  if (r == 0) return 0.0;
  return m_refInUseHz / (divByTwo == 1 ? 2.0 : 1.0) / r;
}

// For a 5 GHz centre and a 56 MHz PFD the neighbouring multiples are 4984 and 5040 MHz, so the
// result is 16 MHz. A PFD of 0 yields 0.
double PLL_ADF4155::GetIntegerBoundaryOffset() { return DistanceToNearestMultiple(m_centerFreqHz, GetPfdFreq()); }

// Inverts the tune: INT plus (FRAC1 + FRAC2 / MOD2) / 2^24, times the PFD, is the VCO frequency.
// At 5 GHz the doubler makes that 10 GHz, while a divider exponent of 1 makes it 2.5 GHz. Before
// the first tune the PFD, and so the result, is 0.
double PLL_ADF4155::GetLOFreq() {
  if (OverridesActive()) {
    double refHz = 0.0;
    if (m_overrides.GetRefFrequencyOverride(OverrideLOSettingsFile::kModeSA, kDeviceNumber, m_loFreqHz / 1e6,
                                            &refHz) &&
        refHz > 0.0) {
      // This must precede PfdFreq, which divides this reference; it also stays in use for later
      // tunes that name none.
      m_refInUseHz = refHz;
    }
  }
  // Asked once for the six field reads (every re-tune reads LO1 back here).
  const bool refresh = FieldReadsRefresh();
  const double pfdHz = PfdFreq(refresh);
  const double mod2 = FieldValue(kMod2, refresh);
  const double frac2Term = mod2 != 0.0 ? FieldValue(kFrac2, refresh) / mod2 : 0.0;
  const double vcoHz = pfdHz * ((frac2Term + FieldValue(kFrac1, refresh)) / kTwoTo24 + FieldValue(kInt, refresh));
  // (The inline rounding: every re-tune reads LO1 back here.)
  if (m_doubler == 1) return RoundHalfAway(2.0 * vcoHz);
  // The output divider applies: callers read the LO1 frequency here, not the VCO's.
  return RoundHalfAway(vcoHz / static_cast<double>(1u << m_dividerExponent));
}

}  // namespace VYX_API
