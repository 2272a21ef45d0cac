/*
 * Holds the constant tables that turn a band number into switch states and register words for band
 * selection. Small constexpr helpers build the entries from bit ranges and 0/1 flags, so that a
 * row can be read against the registers. Each map is allocated once during static initialisation
 * and bound to a const reference, so code run by another file's static initialisers may come too
 * early to use it.
 */
#include "api/hardware/BandSwitchMaps.h"

namespace VYX_API {

namespace {

// Bits hi down to lo set.
constexpr std::uint32_t Bits(unsigned hi, unsigned lo) { return ((2u << hi) - 1u) & ~((1u << lo) - 1u); }

// The arguments follow the member order of FilterSwitchSettings, from bit 8 up to bit 12; the
// initialisation goes by position, so reordering the members would silently exchange switches.
constexpr FilterSwitchSettings Switches(int in13, int out13, int in24, int out24, int select24) {
  return FilterSwitchSettings{in13 != 0, out13 != 0, in24 != 0, out24 != 0, select24 != 0};
}

// An entry of the module band map: active flag 1, attenuation 0.
constexpr MfcBandSettings ModuleBand(std::uint32_t select, std::uint32_t filter, std::uint32_t lo1, std::uint32_t x2,
                                     std::uint8_t index) {
  return MfcBandSettings{1, select, filter, lo1, x2, index, 0};
}

}  // namespace

// Band 1, for example, closes the switches of bits 9, 10 and 11, which is 0x0E00 in the register.
// The map is made with new and not deleted, so no destructor runs at exit.
const FilterSwitchMap& BandFilterSwitchMap_PcbRev4 = *new FilterSwitchMap{
    {0, Switches(1, 1, 1, 1, 1)}, {1, Switches(0, 1, 1, 1, 0)}, {2, Switches(1, 1, 1, 0, 1)},
    {3, Switches(1, 0, 1, 1, 0)}, {4, Switches(1, 1, 0, 1, 1)},
};

// Compared with the older boards, bands 2 and 3 exchange their settings, band 0 clears the last
// switch and band 1 keeps only bit 9 (0x0200); band 4 is the same in both maps.
const FilterSwitchMap& BandFilterSwitchMap_PcbRev5 = *new FilterSwitchMap{
    {0, Switches(1, 1, 1, 1, 0)}, {1, Switches(0, 1, 0, 0, 0)}, {2, Switches(1, 0, 1, 1, 0)},
    {3, Switches(1, 1, 1, 0, 1)}, {4, Switches(1, 1, 0, 1, 1)},
};

// Bits(9, 6) | Bits(1, 0) is 0x3C0 | 0x003 = 0x3C3, so band 10 has select 0x3, filter 0x3, LO1
// 0x3C3, x2 0xC and index 1. Indexes 1 to 7 occur twice, in bands 10 to 16 and again in 39 to 45,
// so an index alone does not identify a band. A lookup must allow for a missing key, and a key
// listed twice would keep one entry without any error.
const MfcBandSettingsMap& MfcBandMap = *new MfcBandSettingsMap{
    // Bands that the module selects by its band index.
    {10, ModuleBand(Bits(1, 0), Bits(1, 0), Bits(9, 6) | Bits(1, 0), Bits(3, 2), 1)},
    {11, ModuleBand(Bits(1, 0), Bits(3, 2), Bits(9, 6) | Bits(1, 0), Bits(3, 2), 2)},
    {12, ModuleBand(Bits(1, 0), Bits(3, 2), Bits(11, 10) | Bits(3, 2), Bits(3, 2), 3)},
    {13, ModuleBand(Bits(3, 2), Bits(5, 4), Bits(11, 10) | Bits(3, 2), Bits(3, 2), 4)},
    {14, ModuleBand(Bits(3, 2), Bits(5, 4), Bits(14, 12) | Bits(5, 4), Bits(3, 2), 5)},
    {15, ModuleBand(Bits(3, 2), Bits(7, 6), Bits(14, 12) | Bits(5, 4), Bits(3, 2), 6)},
    {16, ModuleBand(Bits(5, 4), Bits(9, 8), Bits(9, 6) | Bits(1, 0), Bits(3, 2), 7)},
    {17, ModuleBand(Bits(5, 4), Bits(9, 8), Bits(11, 10) | Bits(3, 2), Bits(3, 2), 8)},
    {18, ModuleBand(Bits(5, 4), Bits(11, 10), Bits(11, 10) | Bits(3, 2), Bits(3, 2), 9)},
    {19, ModuleBand(Bits(5, 4), Bits(11, 10), Bits(14, 12) | Bits(5, 4), Bits(3, 2), 10)},
    {20, ModuleBand(Bits(7, 6), Bits(13, 12), Bits(14, 12) | Bits(5, 4), Bits(3, 2), 11)},
    {21, ModuleBand(Bits(7, 6), Bits(15, 14), Bits(14, 12) | Bits(5, 4), Bits(3, 2), 12)},
    // Bands whose words are written one by one.
    {22, ModuleBand(Bits(1, 0), Bits(1, 0), Bits(5, 4), Bits(1, 0), 0)},
    {23, ModuleBand(Bits(1, 0), Bits(1, 0), Bits(9, 8) | Bits(1, 0), Bits(3, 2), 0)},
    {24, ModuleBand(Bits(1, 0), Bits(3, 2), Bits(9, 8) | Bits(1, 0), Bits(3, 2), 0)},
    {25, ModuleBand(Bits(1, 0), Bits(3, 2), Bits(11, 10) | Bits(1, 0), Bits(3, 2), 0)},
    {26, ModuleBand(Bits(1, 0), Bits(3, 2), Bits(11, 10) | Bits(3, 2), Bits(3, 2), 0)},
    {27, ModuleBand(Bits(3, 2), Bits(6, 5), Bits(11, 10) | Bits(3, 2), Bits(3, 2), 0)},
    {28, ModuleBand(Bits(3, 2), Bits(6, 5), Bits(13, 12) | Bits(3, 2), Bits(3, 2), 0)},
    {29, ModuleBand(Bits(3, 2), Bits(8, 7), Bits(13, 12) | Bits(3, 2), Bits(3, 2), 0)},
    {30, ModuleBand(Bits(3, 2), Bits(8, 7), Bits(13, 12) | Bits(5, 4), Bits(3, 2), 0)},
    {31, ModuleBand(Bits(5, 4), Bits(10, 9), Bits(9, 8) | Bits(1, 0), Bits(3, 2), 0)},
    {32, ModuleBand(Bits(5, 4), Bits(10, 9), Bits(11, 10) | Bits(1, 0), Bits(3, 2), 0)},
    {33, ModuleBand(Bits(5, 4), Bits(10, 9), Bits(11, 10) | Bits(3, 2), Bits(3, 2), 0)},
    {34, ModuleBand(Bits(5, 4), Bits(12, 11), Bits(11, 10) | Bits(3, 2), Bits(3, 2), 0)},
    {35, ModuleBand(Bits(5, 4), Bits(12, 11), Bits(13, 12) | Bits(3, 2), Bits(3, 2), 0)},
    {36, ModuleBand(Bits(5, 4), Bits(12, 11), Bits(13, 12) | Bits(5, 4), Bits(3, 2), 0)},
    // Bands 37 and 38 have no entry.
    {39, ModuleBand(Bits(1, 0), Bits(11, 10) | Bits(1, 0), Bits(7, 6) | Bits(1, 0), 0, 1)},
    {40, ModuleBand(Bits(1, 0), Bits(11, 10) | Bits(3, 2), Bits(7, 6) | Bits(1, 0), 0, 2)},
    {41, ModuleBand(Bits(1, 0), Bits(11, 10) | Bits(3, 2), Bits(11, 10) | Bits(3, 2), 0, 3)},
    {42, ModuleBand(Bits(1, 0), Bits(13, 12) | Bits(5, 4), Bits(11, 10) | Bits(3, 2), 0, 4)},
    {43, ModuleBand(Bits(3, 2), Bits(13, 12) | Bits(7, 6), Bits(11, 10) | Bits(3, 2), 0, 5)},
    {44, ModuleBand(Bits(3, 2), Bits(13, 12) | Bits(7, 6), Bits(13, 12) | Bits(5, 4), 0, 6)},
    {45, ModuleBand(Bits(3, 2), Bits(15, 14) | Bits(9, 8), Bits(13, 12) | Bits(5, 4), 0, 7)},
};

}  // namespace VYX_API
