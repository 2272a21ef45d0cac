// RF control's band select: the Bexel/Cazmir filter bank from the PCB
// revision's switch map, the frequency-converter module's band settings
// written through the module band cache, and the Orlin three-bit band field.

#include "api/hardware/BandSwitchMaps.h"
#include "api/hardware/MfcMapWords.h"
#include "api/hardware/RFControl.h"
#include "api/hardware/RFControlLog.h"
#include "devices/common/cControlRegisters.h"

namespace VYX_API {

namespace {

using M = MfcMapWords;

// PCB revisions from which the second filter-switch map applies.
constexpr std::uint8_t kFirstRev5SwitchMapRevision = 5;
// Bands that go through the module.
constexpr std::int32_t kFirstModuleBand = 10;
constexpr std::int32_t kLastModuleBand = 45;

}  // namespace

void RFControl::SetFreqBandSelect(std::int32_t band) {
  RFC_LOG(LOG_HW, "RFControl::SetFreqBandSelect(%d)", band);
  if (!HaveRegisterMap("SetFreqBandSelect")) return;
  OperationLock lock(*this);
  const FilterSwitchMap& map =
      m_pcbRevision < kFirstRev5SwitchMapRevision ? BandFilterSwitchMap_PcbRev4 : BandFilterSwitchMap_PcbRev5;
  FilterSwitchSettings settings = map.at(0);

  if (m_mfcPresent) {
    // After a failed write packet the path is switched again, whatever the active flag says.
    if (band >= kFirstModuleBand && band <= kLastModuleBand) {
      if (m_mfcBandCache.active == 0 || !m_mfcBandPathKnown) {
        m_mfcBandPathKnown = true;
        SetMFCHighBandPath(true);
      }
      ApplyMfcBandSettings(band);
    } else if (m_mfcBandCache.active != 0 || !m_mfcBandPathKnown) {
      m_mfcBandPathKnown = true;
      SetMFCHighBandPath(false);
      m_mfcBandCache.active = 0;
    }
  }

  const auto entry = map.find(band);
  if (entry != map.end()) settings = entry->second;

  const struct {
    bool on;
    int field;
  } switches[] = {{settings.Filter1_3InSelect3, M::kFilter1_3InSelect3Field},
                  {settings.Filter1_3OutSelect1, M::kFilter1_3OutSelect1Field},
                  {settings.Filter2_4InSelect2, M::kFilter2_4InSelect2Field},
                  {settings.Filter2_4OutSelect4, M::kFilter2_4OutSelect4Field},
                  {settings.FilterSelect2_4, M::kFilterSelect2_4Field}};
  std::uint32_t word = 0;
  for (const auto& s : switches) {
    if (s.on) word |= MapField(s.field).Mask();
  }
  const FieldDescriptor bank = MapField(M::kFilterBankField);
  writeRegisterField(MapWord(M::kFilterBank), &bank, word >> (static_cast<unsigned>(bank.lsb) % 32u));
}

void RFControl::ApplyMfcBandSettings(std::int32_t band) {
  const auto entry = MfcBandMap.find(band);
  if (entry == MfcBandMap.end()) {
    // The module keeps the previous band's filters while its high-band path is on.
    RFC_LOG(LOG_ERROR, "ERROR: RFControl::ApplyMfcBandSettings(%d) - no module settings for band %d", band, band);
    return;
  }
  if (!HaveRegisterMap("ApplyMfcBandSettings")) return;
  OperationLock lock(*this);
  const MfcBandSettings& next = entry->second;
  const MfcBandSettings held = m_mfcBandCache;
  const bool known = m_mfcBandCacheValid;
  // The cache records the band before the writes: a write packet that fails
  // (now or when the caller's transaction closes) invalidates it again.
  m_mfcBandCache = next;
  m_mfcBandCacheValid = true;
  if (next.bandIndex != 0) {
    if (!known || held.bandIndex != next.bandIndex) writeRegister(MapWord(M::kBandIndex), next.bandIndex);
  } else {
    if (!known || held.selectWord != next.selectWord) writeRegister(MapWord(M::kPreselectorSelect), next.selectWord);
    if (!known || held.filterWord != next.filterWord) writeRegister(MapWord(M::kPreselectorFilter), next.filterWord);
    if (!known || held.lo1BandWord != next.lo1BandWord) writeRegister(MapWord(M::kLO1Path), next.lo1BandWord);
    if (!m_mfc18GHzModule && (!known || held.x2BandWord != next.x2BandWord)) {
      writeRegister(MapWord(M::kLO1X2Band), next.x2BandWord);
    }
  }
}

void RFControl::SetFreqBandSelect(std::uint8_t band) {
  WriteNamedField("SetFreqBandSelect", M::kBandSelect, M::kFreqBandSelectField, band);
}

unsigned RFControl::GetFreqBandSelect() {
  return ReadNamedField("GetFreqBandSelect", M::kBandSelect, M::kFreqBandSelectField);
}

void RFControl::ClearMFCBandActive() { m_mfcBandCache.active = 0; }

bool RFControl::GetMfcBandInfo(std::int32_t band, std::int32_t* moduleBandIndex, std::uint8_t* attenuation) {
  const auto entry = MfcBandMap.find(band);
  if (entry == MfcBandMap.end()) return false;
  if (moduleBandIndex != nullptr) *moduleBandIndex = entry->second.bandIndex;
  if (attenuation != nullptr) *attenuation = entry->second.attenuation;
  return true;
}

}  // namespace VYX_API
