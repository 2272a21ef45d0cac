#pragma once
// The static maps of the band select: band number to the five switches of the
// Bexel/Cazmir main board's filter bank (one map for PCB revisions up to 4,
// one from revision 5 on), and band number to the frequency-converter
// module's preselector, LO1 band-path and band-index settings. Built when the
// library is loaded, read-only afterwards (no lock needed); RFControl's
// SetFreqBandSelect reads them.

#include <cstdint>
#include <map>

#include "devices/common/DeviceExport.h"

namespace VYX_API {

// One filter-bank state: each member is one switch of register 0x36.
struct FilterSwitchSettings {
  bool Filter1_3InSelect3;   // bit 8
  bool Filter1_3OutSelect1;  // bit 9
  bool Filter2_4InSelect2;   // bit 10
  bool Filter2_4OutSelect4;  // bit 11
  bool FilterSelect2_4;      // bit 12
};

// The module settings of one band. A non-zero band index is written to the
// band-index register in place of the four words.
struct MfcBandSettings {
  std::uint8_t active;        // 1 in every entry; the cache's copy flags an applied band
  std::uint32_t selectWord;   // preselector select register 0x2824
  std::uint32_t filterWord;   // preselector filter register 0x2826
  std::uint32_t lo1BandWord;  // LO1 band path register 0x2828
  std::uint32_t x2BandWord;   // LO1 x2 band register 0x282A (32 GHz module only)
  std::uint8_t bandIndex;     // band-index register 0x282C; 0: the words are written
  std::uint8_t attenuation;   // dB
};

using FilterSwitchMap = std::map<std::int32_t, FilterSwitchSettings>;
using MfcBandSettingsMap = std::map<std::int32_t, MfcBandSettings>;

// The maps are never destroyed: library threads may still tune while the
// process exits.
// Bands 0 to 4; PCB revisions 0 to 4.
DEVICE_EXPORT extern const FilterSwitchMap& BandFilterSwitchMap_PcbRev4;
// Bands 0 to 4; PCB revision 5 and later.
DEVICE_EXPORT extern const FilterSwitchMap& BandFilterSwitchMap_PcbRev5;
// Module bands 10 to 36 and 39 to 45 (37 and 38 have no entry).
DEVICE_EXPORT extern const MfcBandSettingsMap& MfcBandMap;

}  // namespace VYX_API
