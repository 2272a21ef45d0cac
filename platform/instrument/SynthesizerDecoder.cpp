/*
 * Works out which frequencies the synthesizer chips are programmed to from the words they were
 * sent. Single SPI transfers and bulk words end in the same per-chip handlers, which file each
 * word in that chip's register image; apart from the LO2 false-lock flag nothing is evaluated on
 * arrival. Plan and TgOutput compute from the images when called, so the words of a chip may come
 * in any order. The architecture, fixed at construction, decides which chips Plan reads, and for
 * architecture 2 it also needs the register file. A chip that gives no frequency yields a failed
 * Reading whose reason is handed up the chain.
 */
#include "platform/instrument/SynthesizerDecoder.h"

#include "platform/instrument/ChipWords.h"

namespace VYX_API {

namespace {

// The fixed modulus of FRAC1 in the fractional-N chips and of the HMC833's fractional word.
constexpr double TWO_TO_24 = 16777216.0;

// The chip decoders' shared readings, by their short names in this file.
using chipwords::Decoded;
using chipwords::Fail;
using chipwords::Field;
using chipwords::Text;

// The N loop both fractional-N chips share (INT in register 0, FRAC1 in 1, MOD2 in 2, the
// reference path in 4; FRAC2 where the chip keeps it): the VCO frequency on referenceHz.
// whyMod2Zero follows "Mod2 0" in the reason when MOD2 is 0.
SynthesizerDecoder::Reading FracNVco(const char* name, std::uint32_t r0, std::uint32_t r1, std::uint32_t r2,
                                     std::uint32_t frac2, std::uint32_t r4, double referenceHz,
                                     const char* whyMod2Zero) {
  // Field takes the lowest bit and the width, so this is bits 19:4; bits 3:0 of these words hold
  // the register number.
  const std::uint32_t intN = Field(r0, 4, 16);
  const std::uint32_t frac1 = Field(r1, 4, 24);
  const std::uint32_t mod2 = Field(r2, 4, 14);
  const std::uint32_t rCounter = Field(r4, 15, 10);
  const std::uint32_t halving = Field(r4, 25, 1);
  const std::uint32_t doubler = Field(r4, 26, 1);
  // Built before the checks so that a failure reports the field values too.
  const std::string fields =
      Text("%s: Int %u, Frac1 %u, Frac2 %u, Mod2 %u, RCounter %u, RDivByTwo %u, ReferenceDoubler %u, "
           "reference %.6f MHz",
           name, intN, frac1, frac2, mod2, rCounter, halving, doubler, referenceHz / 1e6);
  if (mod2 == 0) return Fail(fields + ": Mod2 0" + whyMod2Zero);
  if (rCounter == 0) return Fail(fields + ": RCounter 0");
  // The phase detector frequency: the reference, doubled or halved if so set, over the R counter.
  // Both zero checks must come first, as MOD2 and RCounter are divisors here and below.
  const double pfd = referenceHz * (doubler != 0 ? 2.0 : 1.0) / (halving != 0 ? 2.0 : 1.0) / rCounter;
  // FRAC2 / MOD2 refines FRAC1 below one step and needs the cast, or integer division would drop
  // it. INT 50, FRAC1 8388608 and FRAC2 0 give 50.5, which on a 98 MHz phase detector is 4949 MHz.
  const double n = intN + (frac1 + static_cast<double>(frac2) / mod2) / TWO_TO_24;
  return Decoded(pfd * n, fields);
}

}  // namespace

SynthesizerDecoder::SynthesizerDecoder(std::uint8_t pcbRevision) : m_architecture(ArchitectureOf(pcbRevision)) {}

int SynthesizerDecoder::ArchitectureOf(std::uint8_t pcbRevision) {
  // Revision 9 has to be tested first, or it would fall into architecture 1 with its neighbours.
  if (pcbRevision == 9) return 2;
  return pcbRevision < 6 ? 0 : 1;
}

// Emptying the images also forgets which registers were written, so readings fail again until the
// chips are reprogrammed. The architecture belongs to the board and stays.
void SynthesizerDecoder::PowerOn() {
  m_lo1 = {};
  m_tg = {};
  m_pll = {};
  m_clock = {};
  m_lo2 = {};
  m_lo2Vco = {};
  m_lo2FalseLock = false;
}

// Masks are compared whole, so a transfer with several select bits set reaches no chip here.
void SynthesizerDecoder::OnSpiTransfer(std::uint16_t chipSelectMask, std::uint32_t word) {
  switch (chipSelectMask) {
    case SELECT_LO1: OnLo1Word(word); break;
    case SELECT_LO1_PLL: OnPllWord(word); break;
    case SELECT_LO1_CLOCK: OnClockWord(word); break;
    case SELECT_LO2: OnLo2Word(word); break;
    case SELECT_TG: OnTgWord(word); break;
    default: break;
  }
}

// LO2 has no bulk device number here; its words come in through OnSpiTransfer.
void SynthesizerDecoder::OnBulkSpiWord(std::uint8_t device, std::uint32_t word) {
  switch (device) {
    case BULK_LO1: OnLo1Word(word); break;
    case BULK_LO1_PLL: OnPllWord(word); break;
    case BULK_LO1_CLOCK: OnClockWord(word); break;
    case BULK_TG: OnTgWord(word); break;
    default: break;
  }
}

// The word is kept whole, with its register number in bits 3:0, so the fields read from this image
// start at bit 4 or above.
void SynthesizerDecoder::OnLo1Word(std::uint32_t word) { m_lo1.Put(word & 0xF, word); }

void SynthesizerDecoder::OnTgWord(std::uint32_t word) { m_tg.Put(word & 0xF, word); }

void SynthesizerDecoder::OnPllWord(std::uint32_t word) { m_pll.Put(word & 0xF, word); }

// The address is stripped off here, so the LMX2571's fields count from bit 0 of the data: word
// 0x040010 stores 0x0010 under register 4.
void SynthesizerDecoder::OnClockWord(std::uint32_t word) { m_clock.Put(Field(word, 16, 7), word & 0xFFFF); }

// Serves whichever LO2 chip is fitted. Register 2 sets the false-lock flag on every architecture,
// and Lo2FalseLockSetUp filters by architecture later. For the VCO sub-registers, data 0x210 in
// register 5 means sub-register 2 (bits 6:3) with value 4 (from bit 7).
void SynthesizerDecoder::OnLo2Word(std::uint32_t word) {
  const std::uint32_t reg = Field(word, 25, 6);
  const std::uint32_t data = Field(word, 1, 24);
  m_lo2.Put(reg, data);
  // The HMC704's loop is laid out for a reference divider (register 2) of 2: with any
  // other its phase detector runs off its design and the loop cannot lock.
  if (reg == HMC704_REFERENCE_DIVIDER_REGISTER) m_lo2FalseLock = data != HMC704_REFERENCE_DIVIDER;
  // The HMC833 reaches its VCO sub-registers through register 5.
  if (reg == 5) m_lo2Vco.Put(Field(data, 3, 4), data >> 7);
}

// Evaluates the LO chain of the fitted architecture afresh on each call. lo1Pll and lo1Clock keep
// their default Reading except on architecture 1.
SynthesizerDecoder::LoPlan SynthesizerDecoder::Plan(const RegisterFile& registers) const {
  LoPlan plan;
  plan.architecture = m_architecture;
  switch (m_architecture) {
    case 0:
      plan.lo1 = Adf5355Output(m_lo1, "ADF5355", Adf5355Vco(m_lo1, "ADF5355", FIXED_LO1_REFERENCE_HZ));
      plan.lo2 = Hmc833Output();
      break;
    case 1:
      // The order follows the signal: the clock synthesizer's output is the PLL's reference, and
      // the PLL sets the VCO that the ADF5355's output stage passes on.
      plan.lo1Clock = Lo1ClockOutput();
      if (plan.lo1Clock.decoded) {
        plan.lo1Pll = Adf4155Vco(plan.lo1Clock.hz);
      } else {
        // Adf5355Output returns a failed VCO reading unchanged, so this reason also shows up as
        // the one for LO1.
        plan.lo1Pll = Fail("LO1 PLL without its reference: LO1 clock synthesizer " + plan.lo1Clock.fields);
      }
      // The ADF5355's own N loop is not evaluated here; its register 6 alone decides what becomes
      // of the PLL's VCO frequency.
      plan.lo1 = Adf5355Output(m_lo1, "ADF5355", plan.lo1Pll);
      plan.lo2 = Hmc833Output();
      break;
    default:
      // The LMX2594 is programmed through the FPGA window, not by SPI words, so it is read from
      // the register file.
      plan.lo1 = Lmx2594Output(registers);
      plan.lo2 = Hmc704Output(registers);
      break;
  }
  return plan;
}

// Takes the board reference on every architecture, unlike LO1, whose reference depends on the
// revision.
SynthesizerDecoder::Reading SynthesizerDecoder::TgOutput() const {
  return Adf5355Output(m_tg, "TG ADF5355", Adf5355Vco(m_tg, "TG ADF5355", BOARD_REFERENCE_HZ));
}

std::uint32_t SynthesizerDecoder::Lo1VcoReadSelect() const {
  return m_lo1.written.test(10) ? Field(m_lo1.word[10], 26, 3) : 0;
}

std::uint32_t SynthesizerDecoder::TgVcoReadSelect() const {
  return m_tg.written.test(10) ? Field(m_tg.word[10], 26, 3) : 0;
}

// Leaves *dbm untouched when it returns false; otherwise dbm must point to a valid double. Field
// value 2, for instance, gives 2 dBm.
bool SynthesizerDecoder::TgOutputPowerDbm(double* dbm) const {
  if (!m_tg.written.test(6)) return false;
  // RF output power, register 6 bits 5:4.
  static constexpr double LEVELS_DBM[4] = {-4.0, -1.0, 2.0, 5.0};
  *dbm = LEVELS_DBM[Field(m_tg.word[6], 4, 2)];
  return true;
}

SynthesizerDecoder::Reading SynthesizerDecoder::Lo1ClockOutput() const {
  // Registers 1 to 3 are not required, since they hold the fraction, which integer mode does not
  // use.
  const int missing = m_clock.Missing({0, 4, 5, 6});
  if (missing >= 0) return Fail(Text("LMX2571: register R%d not written", missing));
  const std::uint32_t r0 = m_clock.word[0];
  // The fields below belong to profile F1, so with F2 selected they would give a frequency the
  // chip does not put out.
  if (Field(r0, 6, 1) != 0) return Fail("LMX2571: profile F2 selected (F1F2_SEL 1)");
  const std::uint32_t r4 = m_clock.word[4];
  const std::uint32_t r5 = m_clock.word[5];
  const std::uint32_t r6 = m_clock.word[6];
  const std::uint32_t n = Field(r4, 0, 12);
  const std::uint32_t fracOrder = Field(r4, 12, 3);
  const std::uint32_t nPre = Field(r4, 15, 1) != 0 ? 4 : 2;
  const std::uint32_t rPre = Field(r5, 0, 8);
  const std::uint32_t r = Field(r5, 8, 8);
  const std::uint32_t mult = Field(r6, 0, 5);
  // The 2-bit code 0 to 3 means a division by 4 to 7.
  const std::uint32_t chdiv1 = Field(r6, 8, 2) + 4;
  // This divider is a power of two: code 3 divides by 8.
  const std::uint32_t chdiv2 = Field(r6, 10, 3);
  const std::string fields = Text("LMX2571: PLL_N_F1 %u, FRAC_ORDER_F1 %u, PLL_N_PRE_F1 x%u, PLL_R_PRE_F1 %u, PLL_R_F1 %u, "
                                  "MULT_F1 %u, CHDIV1_F1 /%u, CHDIV2_F1 /%u",
                                  n, fracOrder, nPre, rPre, r, mult, chdiv1, 1u << chdiv2);
  if (rPre == 0 || r == 0 || mult == 0) return Fail(fields + ": a zero divider or multiplier");
  double ratio = static_cast<double>(n);
  if (fracOrder != 0) {
    // Numerator and denominator have 24 bits each: register 1 holds both top bytes, the
    // numerator's in bits 7:0 and the denominator's in bits 15:8, and registers 2 and 3 hold the
    // low 16 bits.
    const std::uint32_t num = (Field(m_clock.word[1], 0, 8) << 16) | m_clock.word[2];
    const std::uint32_t den = (Field(m_clock.word[1], 8, 8) << 16) | m_clock.word[3];
    if (den == 0) return Fail(fields + ": fractional with PLL_DEN_F1 0");
    ratio += static_cast<double>(num) / static_cast<double>(den);
  }
  const double pfd = BOARD_REFERENCE_HZ * mult / (static_cast<double>(rPre) * r);
  // With all reference dividers and MULT at 1 the phase detector runs at 112 MHz; N 20 with
  // prescaler 2 gives 4480 MHz, and CHDIV1 /5 with CHDIV2 /8 brings that to 112 MHz.
  return Decoded(pfd * nPre * ratio / chdiv1 / static_cast<double>(1u << chdiv2), fields);
}

SynthesizerDecoder::Reading SynthesizerDecoder::Adf5355Vco(const chipwords::RegisterImage<13>& chip, const char* name,
                                                           double referenceHz) {
  const int missing = chip.Missing({0, 1, 2, 4});
  if (missing >= 0) return Fail(Text("%s: register %d not written", name, missing));
  // FRAC2 shares register 2 with MOD2 on this chip.
  return FracNVco(name, chip.word[0], chip.word[1], chip.word[2], Field(chip.word[2], 18, 14), chip.word[4],
                  referenceHz,
                  // The integer pre-selection form: only a PLL that locks the VCO sets its frequency.
                  " (integer pre-selection form, the VCO held by no PLL on this board)");
}

SynthesizerDecoder::Reading SynthesizerDecoder::Adf4155Vco(double referenceHz) const {
  const int missing = m_pll.Missing({0, 1, 2, 3, 4});
  if (missing >= 0) return Fail(Text("ADF4155: register %d not written", missing));
  // This chip keeps FRAC2 in register 3, which is why that register is required here and not for
  // the ADF5355. A zero MOD2 has no special meaning to explain, so the suffix is empty.
  return FracNVco("ADF4155", m_pll.word[0], m_pll.word[1], m_pll.word[2], Field(m_pll.word[3], 4, 14),
                  m_pll.word[4], referenceHz, "");
}

SynthesizerDecoder::Reading SynthesizerDecoder::Adf5355Output(const chipwords::RegisterImage<13>& chip,
                                                              const char* name, const Reading& vco) {
  // Passes the reason on as it is, so the caller sees which chip up the chain failed.
  if (!vco.decoded) return vco;
  if (!chip.written.test(6)) return Fail(Text("%s: register 6 (output stage) not written", name));
  const std::uint32_t r6 = chip.word[6];
  // Output B clear is the doubled VCO; otherwise the divided one.
  const bool doubled = Field(r6, 10, 1) == 0;
  // A power-of-two code that is ignored when the output is doubled. A 6 GHz VCO gives 12 GHz
  // doubled, or 1.5 GHz divided with code 2.
  const std::uint32_t divider = Field(r6, 21, 3);
  const std::string fields =
      vco.fields + Text("; output stage: RfOutBEnable %u, DividerSelect %u", doubled ? 0u : 1u, divider);
  if (doubled) return Decoded(2.0 * vco.hz, fields);
  return Decoded(vco.hz / static_cast<double>(1u << divider), fields);
}

// Computes the VCO frequency ahead of the output multiplexer. It is kept apart from Lmx2594Output
// because Lo1VcoOutOfRange has to judge the VCO itself, not the divided output.
SynthesizerDecoder::Reading SynthesizerDecoder::Lmx2594Vco(const RegisterFile& registers) const {
  auto reg = [&registers](unsigned r) -> std::uint32_t {
    return registers.Peek(static_cast<std::uint16_t>(LMX2594_WINDOW | r));
  };
  const std::uint32_t r0 = reg(0);
  // The register file is read without any record of what was written, so a zero R0 stands for a
  // chip that was never programmed.
  if (r0 == 0) return Fail("LMX2594: register R0 not written");
  if (Field(r0, 0, 1) != 0) return Fail("LMX2594: POWERDN 1");
  const std::uint32_t osc2x = Field(reg(9), 12, 1);
  const std::uint32_t mult = Field(reg(10), 7, 5);
  const std::uint32_t pllR = Field(reg(11), 4, 8);
  const std::uint32_t rPre = Field(reg(12), 0, 12);
  // N has 19 bits: the top three come from R34 and the low 16 from R36, so R34 = 1 adds 65,536.
  const std::uint32_t n = (Field(reg(34), 0, 3) << 16) | reg(36);
  const std::uint32_t den = (reg(38) << 16) | reg(39);
  const std::uint32_t num = (reg(42) << 16) | reg(43);
  const std::uint32_t mash = Field(reg(44), 0, 3);
  const std::uint32_t outAPowerDown = Field(reg(44), 6, 1);
  const std::uint32_t outAMux = Field(reg(45), 11, 2);
  const std::uint32_t chdiv = Field(reg(75), 6, 5);
  // The LO1 clock path switch decides the chip's input frequency, so the same chip words give
  // another VCO frequency when it changes.
  const bool highPath = (registers.Peek(REG_PATH_SWITCHES) & LO1_CLOCK_HIGH_PATH) != 0;
  const double oscIn = highPath ? 1120e6 : 336e6;
  const std::string fields = Text("LMX2594: OSCin %.0f MHz, OSC_2X %u, MULT %u, PLL_R_PRE %u, PLL_R %u, PLL_N %u, "
                                  "PLL_NUM %u, PLL_DEN %u, MASH_ORDER %u, OUTA_MUX %u, CHDIV %u",
                                  oscIn / 1e6, osc2x, mult, rPre, pllR, n, num, den, mash, outAMux, chdiv);
  // Checked in the VCO reading, so with output A off Lo1VcoOutOfRange reports false as well.
  if (outAPowerDown != 0) return Fail(fields + ": OUTA_PD 1");
  if (mult == 0 || pllR == 0 || rPre == 0) return Fail(fields + ": a zero divider or multiplier");
  double ratio = static_cast<double>(n);
  // With MASH_ORDER 0 the fraction is ignored, and a zero denominator does no harm.
  if (mash != 0) {
    if (den == 0) return Fail(fields + ": fractional with PLL_DEN 0");
    ratio += static_cast<double>(num) / static_cast<double>(den);
  }
  // OSC_2X is 0 or 1, so the factor is 1 or 2. From 1120 MHz with MULT 1, PLL_R_PRE 1 and PLL_R 4
  // the phase detector gets 280 MHz, and N 40 gives 11.2 GHz.
  return Decoded(oscIn * (1.0 + osc2x) * mult / (static_cast<double>(rPre) * pllR) * ratio, fields);
}

SynthesizerDecoder::Reading SynthesizerDecoder::Lmx2594Output(const RegisterFile& registers) const {
  const Reading vco = Lmx2594Vco(registers);
  if (!vco.decoded) return vco;
  // Read again because a Reading carries the frequency and a text, not the single fields.
  const std::uint32_t outAMux = Field(registers.Peek(static_cast<std::uint16_t>(LMX2594_WINDOW | 45)), 11, 2);
  const std::uint32_t chdiv = Field(registers.Peek(static_cast<std::uint16_t>(LMX2594_WINDOW | 75)), 6, 5);
  if (outAMux == 1) return vco;
  if (outAMux != 0) return Fail(vco.fields + ": OUTA_MUX selects neither the VCO nor the channel divider");
  // The chip's channel-divider codes.
  static constexpr std::uint32_t DIVIDES[] = {2, 4, 6, 8, 12, 16, 24, 32, 48, 64, 72, 96, 128, 192, 256, 384, 512, 768};
  // The 5-bit field can hold up to 31 but the table ends at code 17, so the check must come before
  // the lookup. Code 3 divides by 8: 11.2 GHz becomes 1.4 GHz.
  if (chdiv >= sizeof DIVIDES / sizeof DIVIDES[0]) return Fail(vco.fields + ": CHDIV code unknown");
  return Decoded(vco.hz / DIVIDES[chdiv], vco.fields);
}

// A VCO that cannot be decoded counts as not out of range, and so do the two limits themselves.
bool SynthesizerDecoder::Lo1VcoOutOfRange(const RegisterFile& registers) const {
  if (m_architecture != 2) return false;
  const Reading vco = Lmx2594Vco(registers);
  return vco.decoded && (vco.hz < LMX2594_VCO_MIN_HZ || vco.hz > LMX2594_VCO_MAX_HZ);
}

SynthesizerDecoder::Reading SynthesizerDecoder::Hmc833Output() const {
  const int missing = m_lo2.Missing({2, 3});
  if (missing >= 0) return Fail(Text("HMC833: register %d not written", missing));
  const int vcoMissing = m_lo2Vco.Missing({2, 3});
  if (vcoMissing >= 0) return Fail(Text("HMC833: VCO sub-register %d not written", vcoMissing));
  const std::uint32_t r = Field(m_lo2.word[2], 0, 14);
  const std::uint32_t n = Field(m_lo2.word[3], 0, 19);
  // Register 4 is optional: if it was never written, the loop is taken as an integer one.
  const std::uint32_t frac = m_lo2.written.test(4) ? m_lo2.word[4] : 0;
  const std::uint32_t outputDivider = Field(m_lo2Vco.word[2], 0, 6);
  const std::uint32_t fundamental = Field(m_lo2Vco.word[3], 0, 1);
  const std::string fields = Text("HMC833: R %u, N %u, frac %u, VCO register 2 divider %u, VCO register 3 %s", r, n,
                                  frac, outputDivider, fundamental != 0 ? "fundamental" : "doubler");
  if (r == 0) return Fail(fields + ": R 0");
  // R 2 and N 50 without a fraction give 56 MHz x 50 = 2800 MHz.
  const double vco = BOARD_REFERENCE_HZ / r * (n + frac / TWO_TO_24);
  // The doubler bypasses the output divider, so a divider of 0 is an error in fundamental mode
  // alone.
  if (fundamental == 0) return Decoded(2.0 * vco, fields);
  if (outputDivider == 0) return Fail(fields + ": output divider 0");
  return Decoded(vco / outputDivider, fields);
}

// The words sent to the chip prove only that it was programmed; the frequency follows from the
// band switch, not from the divider values.
SynthesizerDecoder::Reading SynthesizerDecoder::Hmc704Output(const RegisterFile& registers) const {
  if (m_lo2.written.none()) return Fail("HMC704: never programmed");
  const bool low = (registers.Peek(REG_PATH_SWITCHES) & LO2_LOW_BAND) != 0;
  return Decoded(low ? 1.12e9 : 4.48e9, low ? "HMC704: LO2 band switch low" : "HMC704: LO2 band switch high");
}

// The architecture test is needed because register 2 of an HMC833 sets the same flag, and there
// any nonzero R is valid.
bool SynthesizerDecoder::Lo2FalseLockSetUp() const { return m_architecture == 2 && m_lo2FalseLock; }

}  // namespace VYX_API
