/*
 * Switches the clock generator between its internal reference and an external one, and programs it
 * for the external frequency. Going external selects the input, optionally counts its frequency,
 * searches the board's table for a row and writes that row's four latches in order. The row's
 * nominal frequency is kept for later queries, while a separate flag tells whether an external
 * reference is in use. Each latch goes out through the same SPI helper.
 */
#include "api/hardware/CGen_ADF4106.h"

#include "api/hardware/RFControl.h"
#include "api/hardware/RFControlLog.h"
#include "api/hardware/SmallChipMap.h"

namespace VYX_API {

namespace {

// Row 0 has to stay the 10 MHz row, because a failed search falls back to it. Counts fall as the
// frequency rises: 1432 to 1435 at 10 MHz, 715 to 718 at 20 MHz. The ranges must not overlap,
// since the first hit wins. In the whole-MHz rows the R latch grows by 0xA0 per MHz (0x1000A0 at
// 1, 0x100640 at 10) while the N latch stays 0x004601.
constexpr CGen_ADF4106::ReferenceRow kTableA[] = {
    {10, 1432, 1435, 0xC4F816, 0x100640, 0x004601, 0xC4F812},
    {1, 14333, 14338, 0xC4F816, 0x1000A0, 0x004601, 0xC4F812},
    {1.2288, 11664, 11669, 0xC4F816, 0x1000C0, 0x00445D, 0xC4F812},
    {1.544, 9282, 9287, 0xDFF816, 0x100304, 0x00DAC1, 0xDFF812},
    {2, 7165, 7170, 0xC4F816, 0x100140, 0x004601, 0xC4F812},
    {2.048, 6997, 7002, 0xC4F816, 0x100140, 0x00445D, 0xC4F812},
    {2.4576, 5830, 5835, 0xC4F816, 0x100180, 0x00445D, 0xC4F812},
    {3, 4776, 4781, 0xC4F816, 0x1001E0, 0x004601, 0xC4F812},
    {4, 3581, 3586, 0xC4F816, 0x100280, 0x004601, 0xC4F812},
    {4.8, 2985, 2988, 0xC4F816, 0x100300, 0x004601, 0xC4F812},
    {4.9152, 2915, 2918, 0xC4F816, 0x100300, 0x00445D, 0xC4F812},
    {5, 2865, 2868, 0xC4F816, 0x100320, 0x004601, 0xC4F812},
    {6, 2387, 2390, 0xC4F816, 0x1003C0, 0x004601, 0xC4F812},
    {7, 2046, 2049, 0xC4F816, 0x100460, 0x004601, 0xC4F812},
    {8, 1790, 1793, 0xC4F816, 0x100500, 0x004601, 0xC4F812},
    {9, 1591, 1594, 0xC4F816, 0x1005A0, 0x004601, 0xC4F812},
    {9.8304, 1456, 1459, 0xC4F816, 0x100600, 0x00445D, 0xC4F812},
    {11, 1301, 1304, 0xC4F816, 0x1006E0, 0x004601, 0xC4F812},
    {12, 1193, 1196, 0xC4F816, 0x100780, 0x004601, 0xC4F812},
    {13, 1101, 1104, 0xC4F816, 0x100820, 0x004601, 0xC4F812},
    {14, 1022, 1025, 0xC4F816, 0x1008C0, 0x004601, 0xC4F812},
    {15, 954, 957, 0xC4F816, 0x100960, 0x004601, 0xC4F812},
    {16, 894, 897, 0xC4F816, 0x100A00, 0x004601, 0xC4F812},
    {17, 841, 844, 0xC4F816, 0x100AA0, 0x004601, 0xC4F812},
    {18, 794, 797, 0xC4F816, 0x100B40, 0x004601, 0xC4F812},
    {19, 753, 756, 0xC4F816, 0x100BE0, 0x004601, 0xC4F812},
    {19.6608, 727, 730, 0xC4F816, 0x100C00, 0x00445D, 0xC4F812},
    {20, 715, 718, 0xC4F816, 0x100C80, 0x004601, 0xC4F812},
};

// The same rules hold here, with row 0 again the fallback and an R latch step of 4 per MHz. Table
// A has rows this one lacks, such as 1.544 MHz; on a board using table B that frequency ends in
// the 10 MHz fallback.
constexpr CGen_ADF4106::ReferenceRow kTableB[] = {
    {10, 1433, 1435, 0x04F896, 0x120028, 0x000E01, 0x04F892},
    {1, 14335, 14337, 0x04F896, 0x120004, 0x000E01, 0x04F892},
    {2, 7167, 7169, 0x04F896, 0x120008, 0x000E01, 0x04F892},
    {2.048, 6999, 7001, 0x04F896, 0x120040, 0x006D0D, 0x04F892},
    {3, 4778, 4780, 0x04F896, 0x12000C, 0x000E01, 0x04F892},
    {4, 3583, 3585, 0x04F896, 0x120010, 0x000E01, 0x04F892},
    {4.8, 2986, 2988, 0x04F896, 0x12000C, 0x000819, 0x04F892},
    {5, 2866, 2868, 0x04F896, 0x120014, 0x000E01, 0x04F892},
    {6, 2388, 2390, 0x04F896, 0x120018, 0x000E01, 0x04F892},
    {7, 2047, 2049, 0x04F896, 0x12001C, 0x000E01, 0x04F892},
    {8, 1791, 1793, 0x04F896, 0x120020, 0x000E01, 0x04F892},
    {9, 1592, 1594, 0x04F896, 0x120024, 0x000E01, 0x04F892},
    {11, 1302, 1304, 0x04F896, 0x12002C, 0x000E01, 0x04F892},
    {12, 1194, 1196, 0x04F896, 0x120030, 0x000E01, 0x04F892},
    {13, 1102, 1104, 0x04F896, 0x120034, 0x000E01, 0x04F892},
    {14, 1023, 1025, 0x04F896, 0x120038, 0x000E01, 0x04F892},
    {15, 955, 957, 0x04F896, 0x12003C, 0x000E01, 0x04F892},
    {16, 895, 897, 0x04F896, 0x120040, 0x000E01, 0x04F892},
    {17, 842, 844, 0x04F896, 0x120044, 0x000E01, 0x04F892},
    {18, 795, 797, 0x04F896, 0x120048, 0x000E01, 0x04F892},
    {19, 754, 756, 0x04F896, 0x12004C, 0x000E01, 0x04F892},
    {20, 716, 718, 0x04F896, 0x120050, 0x000E01, 0x04F892},
};

// SPI words of the reference switch-over and of the counter's start.
constexpr std::uint32_t kSwitchOverWord = 0xA0;
constexpr std::uint32_t kCountWord = 0x40;

}  // namespace

// The count is computed from the array, so adding a row needs no change here.
CGen_ADF4106::ReferenceTable CGen_ADF4106::TableA() { return {kTableA, sizeof kTableA / sizeof kTableA[0]}; }
CGen_ADF4106::ReferenceTable CGen_ADF4106::TableB() { return {kTableB, sizeof kTableB / sizeof kTableB[0]}; }

bool CGen_ADF4106::UsesTableA() { return m_rf->GetPCBRevision() >= 3; }

void CGen_ADF4106::Initialize() {
  m_rf->SetExtRefSelect(false);
  // The two board variants differ in bit 7 alone, as do the other literals chosen by UsesTableA.
  WriteLatch(UsesTableA() ? 0x4F813 : 0x4F893);
  WriteLatch(0x120028);
  // This word and the one before equal the R and N latches of table B's 10 MHz row, and are used
  // on both kinds of board.
  WriteLatch(0xE01);
  m_external = false;
}

unsigned CGen_ADF4106::MeasureReference() {
  WriteLatch(UsesTableA() ? 0x1F8842 : 0x1F88C2);
  SmallChipMap::Spi(*m_rf, SmallChipMap::kClockGeneratorSelect, kCountWord);
  m_rf->SetReferenceCountEnable(true);
  m_rf->SetReferenceCountStart(true);
  bool done = false;
  int polls = 0;
  // Ends at the done flag or after 50 register reads, with no sleep in between. Either way the
  // count is read next, and the flags go to the log only; a count that fits no row is dealt with
  // by the caller's fallback.
  while (polls < kCountPolls && !done) {
    ++polls;
    done = m_rf->GetReferenceCountDone();
  }
  const bool overflow = m_rf->GetReferenceCountOverflow();
  const unsigned count =
      m_rf->readRegister(SmallChipMap::Register(*m_rf, SmallChipMap::kReferenceCountValue)) & 0xFFFFu;
  RFC_LOG(LOG_REFOSC, "ExtRef detect: done %d,  count %d,  overflow %d,  iteration %d", done ? 1 : 0,
          static_cast<int>(count), overflow ? 1 : 0, polls);
  // The counter is switched off only after its result has been read.
  m_rf->SetReferenceCountEnable(false);
  return count;
}

void CGen_ADF4106::SetExternalReference(bool autodetect, double frequencyHz) {
  // The external input is deselected first, also when it was already in use, and is selected again
  // only after the switch-over word and the settling time.
  m_rf->SetExtRefSelect(false);
  SmallChipMap::Spi(*m_rf, SmallChipMap::kClockGeneratorSelect, kSwitchOverWord);
  m_rf->SynchronizedSleep(kSettleMs);
  m_external = true;
  m_rf->SetInternalReferenceOut(false);
  m_rf->SetExtRefSelect(true);

  // Measuring has to wait until the external input is selected above. In manual mode the 0 only
  // fills the log line and is not compared.
  const unsigned count = autodetect ? MeasureReference() : 0;
  const ReferenceTable table = UsesTableA() ? TableA() : TableB();
  const ReferenceRow* match = nullptr;
  for (std::size_t i = 0; i < table.count && match == nullptr; ++i) {
    const ReferenceRow& row = table.rows[i];
    if (autodetect) {
      RFC_LOG(LOG_REFOSC, "Search count %10d, freq: %8.3f MHz,  low %6d  high %6d", static_cast<int>(count),
              row.frequencyMHz, static_cast<int>(row.countLow), static_cast<int>(row.countHigh));
      if (row.countLow <= count && count <= row.countHigh) {
        match = &row;
        RFC_LOG(LOG_REFOSC, "auto detect freq matched: %1.3f MHz", row.frequencyMHz);
      }
    } else if (row.frequencyMHz == frequencyHz / 1e6) {
      match = &row;
      RFC_LOG(LOG_REFOSC, "manual freq matched: %1.3f MHz", row.frequencyMHz);
    }
  }
  if (match == nullptr) {
    RFC_LOG(LOG_ERROR, "Ext Freq Ref: No frequency matched, count=%d, autodetect=%d, assuming 10 MHz",
            static_cast<int>(count), autodetect ? 1 : 0);
    // The external reference stays selected here, and GetExternalReferenceFreq will then report 10
    // MHz whatever the real input is.
    match = &table.rows[0];
  }
  RFC_LOG(LOG_REFOSC, "ADF4106  LatchBegin=0x%x (%d), R=0x%x (%d), N(A,B)=0x%x (%d), LatchEnd=0x%x (%d)",
          match->beginLatch, match->beginLatch, match->rLatch, match->rLatch, match->nLatch, match->nLatch,
          match->endLatch, match->endLatch);
  // The begin and end words differ in bit 2 alone, which is set before the R and N latches are
  // loaded and cleared after them, so the order must be kept.
  WriteLatch(match->beginLatch);
  WriteLatch(match->rLatch);
  WriteLatch(match->nLatch);
  WriteLatch(match->endLatch);
  // This is the nominal frequency of the row, not one worked out from the count.
  m_frequencyHz = match->frequencyMHz * 1e6;
  m_countLow = match->countLow;
  m_countHigh = match->countHigh;
}

// The flag decides, because m_frequencyHz keeps its last value after the reference is disabled.
double CGen_ADF4106::GetExternalReferenceFreq() { return m_external ? m_frequencyHz : kNoExternalReference; }

void CGen_ADF4106::DisableExternalReference() {
  m_external = false;
  m_rf->SetExtRefSelect(false);
  const bool tableA = UsesTableA();
  // Same pattern as for a table row: bit 2 set first, R and N next, bit 2 cleared last.
  WriteLatch(tableA ? 0x4F816 : 0x4F896);
  WriteLatch(0x120028);
  WriteLatch(0xE01);
  WriteLatch(tableA ? 0x4F812 : 0x4F892);
}

void CGen_ADF4106::WriteLatch(unsigned latchWord) {
  SmallChipMap::Spi(*m_rf, SmallChipMap::kClockGeneratorSelect, latchWord);
}

unsigned CGen_ADF4106::ReadLatch(unsigned latchWord) {
  // Only the low byte picks the shadow, so the begin word 0xC4F816 and the end word 0xC4F812 are
  // read back separately, under 0x16 and 0x12.
  return SmallChipMap::Shadow(*m_rf, SmallChipMap::kClockGeneratorSelect, latchWord & 0xFFu);
}

}  // namespace VYX_API
