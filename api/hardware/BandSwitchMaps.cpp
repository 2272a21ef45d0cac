#include "api/hardware/BandSwitchMaps.h"

namespace VYX_API {

namespace {

// Bits hi down to lo set.
constexpr std::uint32_t Bits(unsigned hi, unsigned lo) { return ((2u << hi) - 1u) & ~((1u << lo) - 1u); }

constexpr FilterSwitchSettings S(int in13, int out13, int in24, int out24, int select24) {
  return FilterSwitchSettings{in13 != 0, out13 != 0, in24 != 0, out24 != 0, select24 != 0};
}

// An entry of the module band map: active flag 1, attenuation 0.
constexpr MfcBandSettings M(std::uint32_t select, std::uint32_t filter, std::uint32_t lo1, std::uint32_t x2,
                            std::uint8_t index) {
  return MfcBandSettings{1, select, filter, lo1, x2, index, 0};
}

}  // namespace

const FilterSwitchMap& BandFilterSwitchMap_PcbRev4 = *new FilterSwitchMap{
    {0, S(1, 1, 1, 1, 1)}, {1, S(0, 1, 1, 1, 0)}, {2, S(1, 1, 1, 0, 1)},
    {3, S(1, 0, 1, 1, 0)}, {4, S(1, 1, 0, 1, 1)},
};

const FilterSwitchMap& BandFilterSwitchMap_PcbRev5 = *new FilterSwitchMap{
    {0, S(1, 1, 1, 1, 0)}, {1, S(0, 1, 0, 0, 0)}, {2, S(1, 0, 1, 1, 0)},
    {3, S(1, 1, 1, 0, 1)}, {4, S(1, 1, 0, 1, 1)},
};

const MfcBandSettingsMap& MfcBandMap = *new MfcBandSettingsMap{
    // Bands that the module selects by its band index.
    {10, M(Bits(1, 0), Bits(1, 0), Bits(9, 6) | Bits(1, 0), Bits(3, 2), 1)},
    {11, M(Bits(1, 0), Bits(3, 2), Bits(9, 6) | Bits(1, 0), Bits(3, 2), 2)},
    {12, M(Bits(1, 0), Bits(3, 2), Bits(11, 10) | Bits(3, 2), Bits(3, 2), 3)},
    {13, M(Bits(3, 2), Bits(5, 4), Bits(11, 10) | Bits(3, 2), Bits(3, 2), 4)},
    {14, M(Bits(3, 2), Bits(5, 4), Bits(14, 12) | Bits(5, 4), Bits(3, 2), 5)},
    {15, M(Bits(3, 2), Bits(7, 6), Bits(14, 12) | Bits(5, 4), Bits(3, 2), 6)},
    {16, M(Bits(5, 4), Bits(9, 8), Bits(9, 6) | Bits(1, 0), Bits(3, 2), 7)},
    {17, M(Bits(5, 4), Bits(9, 8), Bits(11, 10) | Bits(3, 2), Bits(3, 2), 8)},
    {18, M(Bits(5, 4), Bits(11, 10), Bits(11, 10) | Bits(3, 2), Bits(3, 2), 9)},
    {19, M(Bits(5, 4), Bits(11, 10), Bits(14, 12) | Bits(5, 4), Bits(3, 2), 10)},
    {20, M(Bits(7, 6), Bits(13, 12), Bits(14, 12) | Bits(5, 4), Bits(3, 2), 11)},
    {21, M(Bits(7, 6), Bits(15, 14), Bits(14, 12) | Bits(5, 4), Bits(3, 2), 12)},
    // Bands whose words are written one by one.
    {22, M(Bits(1, 0), Bits(1, 0), Bits(5, 4), Bits(1, 0), 0)},
    {23, M(Bits(1, 0), Bits(1, 0), Bits(9, 8) | Bits(1, 0), Bits(3, 2), 0)},
    {24, M(Bits(1, 0), Bits(3, 2), Bits(9, 8) | Bits(1, 0), Bits(3, 2), 0)},
    {25, M(Bits(1, 0), Bits(3, 2), Bits(11, 10) | Bits(1, 0), Bits(3, 2), 0)},
    {26, M(Bits(1, 0), Bits(3, 2), Bits(11, 10) | Bits(3, 2), Bits(3, 2), 0)},
    {27, M(Bits(3, 2), Bits(6, 5), Bits(11, 10) | Bits(3, 2), Bits(3, 2), 0)},
    {28, M(Bits(3, 2), Bits(6, 5), Bits(13, 12) | Bits(3, 2), Bits(3, 2), 0)},
    {29, M(Bits(3, 2), Bits(8, 7), Bits(13, 12) | Bits(3, 2), Bits(3, 2), 0)},
    {30, M(Bits(3, 2), Bits(8, 7), Bits(13, 12) | Bits(5, 4), Bits(3, 2), 0)},
    {31, M(Bits(5, 4), Bits(10, 9), Bits(9, 8) | Bits(1, 0), Bits(3, 2), 0)},
    {32, M(Bits(5, 4), Bits(10, 9), Bits(11, 10) | Bits(1, 0), Bits(3, 2), 0)},
    {33, M(Bits(5, 4), Bits(10, 9), Bits(11, 10) | Bits(3, 2), Bits(3, 2), 0)},
    {34, M(Bits(5, 4), Bits(12, 11), Bits(11, 10) | Bits(3, 2), Bits(3, 2), 0)},
    {35, M(Bits(5, 4), Bits(12, 11), Bits(13, 12) | Bits(3, 2), Bits(3, 2), 0)},
    {36, M(Bits(5, 4), Bits(12, 11), Bits(13, 12) | Bits(5, 4), Bits(3, 2), 0)},
    // Bands 37 and 38 have no entry.
    {39, M(Bits(1, 0), Bits(11, 10) | Bits(1, 0), Bits(7, 6) | Bits(1, 0), 0, 1)},
    {40, M(Bits(1, 0), Bits(11, 10) | Bits(3, 2), Bits(7, 6) | Bits(1, 0), 0, 2)},
    {41, M(Bits(1, 0), Bits(11, 10) | Bits(3, 2), Bits(11, 10) | Bits(3, 2), 0, 3)},
    {42, M(Bits(1, 0), Bits(13, 12) | Bits(5, 4), Bits(11, 10) | Bits(3, 2), 0, 4)},
    {43, M(Bits(3, 2), Bits(13, 12) | Bits(7, 6), Bits(11, 10) | Bits(3, 2), 0, 5)},
    {44, M(Bits(3, 2), Bits(13, 12) | Bits(7, 6), Bits(13, 12) | Bits(5, 4), 0, 6)},
    {45, M(Bits(3, 2), Bits(15, 14) | Bits(9, 8), Bits(13, 12) | Bits(5, 4), 0, 7)},
};

}  // namespace VYX_API
