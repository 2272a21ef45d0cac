/*
 * Keeps the last word written to each register of the two LO chips and turns those words into
 * frequencies on demand. OnSpiTransfer only stores; Plan decodes both images afresh at each call,
 * so the words may arrive in any order and a half-programmed chip shows as a failed reading. Each
 * decoder extracts the fields, refuses settings that give no output, computes the VCO, checks its
 * range and then applies the output divider. The two readings are independent: one chip can fail
 * while the other decodes.
 */
#include "platform/instrument/OrlinSynthesizerDecoder.h"

namespace VYX_API {

namespace {

// The MAX2870's VCO range and the N values it counts in each mode.
constexpr double MAX2870_VCO_LOW_HZ = 3.0e9;
constexpr double MAX2870_VCO_HIGH_HZ = 6.0e9;
constexpr std::uint32_t MAX2870_FRAC_N_MIN = 19;
constexpr std::uint32_t MAX2870_FRAC_N_MAX = 4091;
constexpr std::uint32_t MAX2870_INT_N_MIN = 16;
// The ADF4360's VCO range and its smallest B counter.
constexpr double ADF4360_VCO_LOW_HZ = 2.050e9;
constexpr double ADF4360_VCO_HIGH_HZ = 2.450e9;
constexpr std::uint32_t ADF4360_B_MIN = 3;
// The latch numbers are the control bits of the word, and also index the image and LATCH_NAMES.
constexpr int ADF4360_CONTROL = 0;
constexpr int ADF4360_R_COUNTER = 1;
constexpr int ADF4360_N_COUNTER = 2;

}  // namespace

void OrlinSynthesizerDecoder::PowerOn() {
  m_lo1 = {};
  m_lo2 = {};
}

void OrlinSynthesizerDecoder::OnSpiTransfer(std::uint16_t chipSelectMask, std::uint32_t word) {
  // The mask must equal one chip's select; a transfer that selects both chips at once reaches
  // neither image.
  if (chipSelectMask == SELECT_LO1) {
    m_lo1.Put(word & 0x7u, word);
  } else if (chipSelectMask == SELECT_LO2) {
    // Control bits 3 name none of the three latches: the image keeps nothing of them.
    m_lo2.Put(word & 0x3u, word & 0xFFFFFFu);
  }
}

OrlinSynthesizerDecoder::LoPlan OrlinSynthesizerDecoder::Plan() const { return {Max2870Output(), Adf4360Output()}; }

OrlinSynthesizerDecoder::Reading OrlinSynthesizerDecoder::Max2870Output() const {
  // Registers 3 and 5 are not required, since no field used below comes from them.
  const int missing = m_lo1.Missing({0, 1, 2, 4});
  if (missing >= 0) return chipwords::Fail(chipwords::Text("MAX2870: register %d not written", missing));
  const std::uint32_t r0 = m_lo1.word[0];
  const std::uint32_t r2 = m_lo1.word[2];
  const std::uint32_t r4 = m_lo1.word[4];
  const std::uint32_t integer = chipwords::Field(r0, 31, 1);
  const std::uint32_t n = chipwords::Field(r0, 15, 16);
  const std::uint32_t frac = chipwords::Field(r0, 3, 12);
  const std::uint32_t m = chipwords::Field(m_lo1.word[1], 3, 12);
  const std::uint32_t dbr = chipwords::Field(r2, 25, 1);
  const std::uint32_t rdiv2 = chipwords::Field(r2, 24, 1);
  const std::uint32_t r = chipwords::Field(r2, 14, 10);
  const std::uint32_t fb = chipwords::Field(r4, 23, 1);
  const std::uint32_t diva = chipwords::Field(r4, 20, 3);
  const std::uint32_t bdiv = chipwords::Field(r4, 9, 1);
  // Built ahead of the checks, so that each later failure, and the decoded reading too, carries
  // the full set of field values.
  const std::string fields =
      chipwords::Text("MAX2870: INT %u, N %u, FRAC %u, M %u, R %u, DBR %u, RDIV2 %u, FB %u, DIVA %u, BDIV %u", integer,
                      n, frac, m, r, dbr, rdiv2, fb, diva, bdiv);
  if (chipwords::Field(r2, 5, 1) != 0) return chipwords::Fail(fields + ": SHDN 1 (shut down)");
  if (chipwords::Field(r2, 4, 1) != 0) return chipwords::Fail(fields + ": TRI 1 (charge pump three-stated)");
  if (chipwords::Field(r2, 3, 1) != 0) return chipwords::Fail(fields + ": RST 1 (counters held in reset)");
  if (chipwords::Field(r4, 8, 1) == 0) return chipwords::Fail(fields + ": RFB_EN 0 (output B off)");
  if (r == 0) return chipwords::Fail(fields + ": R 0");
  // The VCO as one quotient of whole numbers, so that a frequency on the chip's grid
  // comes out exact: 112 MHz x (1 + DBR) x (N x M + FRAC) / (R x (1 + RDIV2) x M).
  double steps = n;
  double modulus = 1.0;
  // Integer mode leaves steps at N and modulus at 1, so whatever M and FRAC hold has no effect and
  // is not checked. N needs no upper check here: its field is 16 bits wide.
  if (integer != 0) {
    if (n < MAX2870_INT_N_MIN) return chipwords::Fail(fields + ": N below 16 in the integer mode");
  } else {
    if (n < MAX2870_FRAC_N_MIN || n > MAX2870_FRAC_N_MAX) {
      return chipwords::Fail(fields + ": N outside 19 to 4091 in the fractional mode");
    }
    if (m < 2) return chipwords::Fail(fields + ": M below 2 in the fractional mode");
    if (frac >= m) return chipwords::Fail(fields + ": FRAC not below M");
    // For example N 40, FRAC 1, M 4 gives 161 steps over modulus 4, that is 40.25 times the PFD
    // frequency.
    steps = static_cast<double>(n) * m + frac;
    modulus = m;
  }
  const double divider = static_cast<double>(1u << diva);
  // Divided feedback makes the loop lock the divided output, so the VCO runs 2^DIVA times higher.
  // With R 1, DBR 0 and RDIV2 0, the 161 / 4 above gives 4,508 MHz with FB 1; with FB 0 and DIVA 1
  // it would be 9,016 MHz and fail the range check.
  const double vco = REFERENCE_HZ * (1.0 + dbr) * steps * (fb != 0 ? 1.0 : divider) /
                     (static_cast<double>(r) * (1.0 + rdiv2) * modulus);
  if (vco < MAX2870_VCO_LOW_HZ || vco > MAX2870_VCO_HIGH_HZ) {
    return chipwords::Fail(fields + chipwords::Text(": VCO %.6f MHz outside 3,000 to 6,000 MHz", vco / 1e6));
  }
  // The range applies to the VCO, not to the output: 4,508 MHz with DIVA 1 and BDIV 0 leaves
  // output B at 2,254 MHz.
  return chipwords::Decoded(bdiv != 0 ? vco : vco / divider, fields);
}

OrlinSynthesizerDecoder::Reading OrlinSynthesizerDecoder::Adf4360Output() const {
  static const char* const LATCH_NAMES[] = {"control", "R counter", "N counter"};
  const int missing = m_lo2.Missing({ADF4360_CONTROL, ADF4360_R_COUNTER, ADF4360_N_COUNTER});
  if (missing >= 0) return chipwords::Fail(chipwords::Text("ADF4360: %s latch not written", LATCH_NAMES[missing]));
  const std::uint32_t control = m_lo2.word[ADF4360_CONTROL];
  const std::uint32_t nLatch = m_lo2.word[ADF4360_N_COUNTER];
  const std::uint32_t prescalerCode = chipwords::Field(control, 22, 2);
  // Codes 2 and 3 both select 32.
  const std::uint32_t p = prescalerCode == 0 ? 8u : (prescalerCode == 1 ? 16u : 32u);
  const std::uint32_t r = chipwords::Field(m_lo2.word[ADF4360_R_COUNTER], 2, 14);
  const std::uint32_t a = chipwords::Field(nLatch, 2, 5);
  const std::uint32_t b = chipwords::Field(nLatch, 8, 13);
  const std::uint32_t halved = chipwords::Field(nLatch, 22, 1);
  const std::uint32_t halvedFeedback = chipwords::Field(nLatch, 23, 1);
  const std::string fields =
      chipwords::Text("ADF4360: P %u, R %u, B %u, A %u, divide-by-2 %u, divide-by-2 select %u", p, r, b, a, halved,
                      halvedFeedback);
  if (chipwords::Field(control, 20, 1) != 0) return chipwords::Fail(fields + ": PD1 1 (powered down)");
  if (chipwords::Field(control, 9, 1) != 0) return chipwords::Fail(fields + ": charge pump three-stated");
  if (chipwords::Field(control, 4, 1) != 0) return chipwords::Fail(fields + ": counters held in reset");
  if (r == 0) return chipwords::Fail(fields + ": R 0");
  if (b < ADF4360_B_MIN) return chipwords::Fail(fields + ": B below 3");
  // The dual-modulus prescaler divides by P + 1 for A of the B cycles and by P for the rest, which
  // gives P x B + A only while A does not exceed B.
  if (a > b) return chipwords::Fail(fields + ": A above B");
  // Multiplying before dividing by R keeps whole-number settings exact. With P 16, B 137, A 8 and
  // R 112 the count is 2,200 and the VCO 2,200 MHz; the divide-by-2 select would double that to
  // 4,400 MHz, out of range.
  const double vco = (static_cast<double>(p) * b + a) * REFERENCE_HZ / r * (halvedFeedback != 0 ? 2.0 : 1.0);
  if (vco < ADF4360_VCO_LOW_HZ || vco > ADF4360_VCO_HIGH_HZ) {
    return chipwords::Fail(fields + chipwords::Text(": VCO %.6f MHz outside 2,050 to 2,450 MHz", vco / 1e6));
  }
  // Divide-by-2 acts on the output alone, after the range check: 2,200 MHz leaves as 1,100 MHz.
  return chipwords::Decoded(halved != 0 ? vco / 2.0 : vco, fields);
}

}  // namespace VYX_API
