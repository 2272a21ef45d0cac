#pragma once
// The window coefficients of the streaming FFT, i = 0 .. length - 1, with
// the design's constants for 2 pi and 4 pi as the bench program has always
// used them, and the Q15 window table made of them.
#include <cstdint>
#include <vector>

namespace vyx::fpgabench {

// Not above 0 becomes 0 (the ends come out slightly negative).
double BlackmanWindowCoef(unsigned i, unsigned length);
double HanningWindowCoef(unsigned i, unsigned length);
double HammingWindowCoef(unsigned i, unsigned length);

// The table of window key '1' (Blackman), '2' (Hanning), '3' (Hamming); any
// other key is rectangular (every entry 0x8000).
std::vector<std::int32_t> FftWindowTable(char key, unsigned length);

}  // namespace vyx::fpgabench
