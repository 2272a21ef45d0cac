/*
 * Keeps the filter coefficients in arrays private to this unit and publishes each one as a pointer
 * with its length. Some symmetric lists are typed as half tables and unfolded by Mirrored at
 * compile time, and the rest come from the included .inc. The published constants own no memory;
 * they point into the arrays.
 */
#include "api/consumers/AudioFilterTables.h"

#include <array>
#include <cstddef>

namespace VYX_API {

namespace {

// A symmetric table given by its first half and centre: the N = 2H - 1 taps
// h[0..H-1], then h[H-2] down to h[0].
template <std::size_t H>
constexpr std::array<float, 2 * H - 1> Mirrored(const std::array<float, H>& half) {
  std::array<float, 2 * H - 1> t{};
  for (std::size_t i = 0; i < H; ++i) {
    // H = 21 gives 41 taps: i = 0 fills t[0] and t[40], and i = 20 writes the centre t[20] twice
    // with the same value.
    t[i] = half[i];
    t[2 * H - 2 - i] = half[i];
  }
  return t;
}

// H is spelled out because a braced list cannot deduce it. A list that is too short still compiles
// and leaves zeros at the centre.
constexpr auto kD14 = Mirrored<21>({0.0001728579f, 0.0004748709f, 0.0009985692f, 0.001820062f, 0.0030179042f,
                                     0.0046664053f, 0.0068279435f, 0.009544944f, 0.012832303f, 0.016671086f,
                                     0.02100432f, 0.025735509f, 0.03073035f, 0.035821777f, 0.0408182f,
                                     0.045514405f, 0.049704358f, 0.053194866f, 0.055818945f, 0.057447746f,
                                     0.057999942f});
constexpr auto kR2 = Mirrored<11>({0.0062f, 0.0056f, -0.0128f, -0.0168f, 0.0205f, 0.0395f, -0.0277f, -0.0899f,
                                    0.0329f, 0.3126f, 0.4653f});
constexpr auto kR10 = Mirrored<11>({0.0076f, 0.0169f, 0.0274f, 0.0387f, 0.0501f, 0.0611f, 0.0711f, 0.0796f,
                                     0.086f, 0.0901f, 0.0914f});
// One non-zero tap: it scales by 0.99 and delays by one sample.
constexpr std::array<float, 3> kC3{0.0f, 0.99f, 0.0f};

#include "sigcore/dsp/design/AudioFilterTapData.inc"

template <std::size_t N>
constexpr AudioFilterTable Table(const std::array<float, N>& a) {
  // Stores the address without copying, so the array needs static storage, as these constants
  // have.
  return AudioFilterTable{a.data(), static_cast<int>(N)};
}
template <std::size_t N>
constexpr AudioFilterTable Table(const float (&a)[N]) {
  return AudioFilterTable{a, static_cast<int>(N)};
}

}  // namespace

namespace AudioFilterTables {
const AudioFilterTable D14 = Table(kD14);
const AudioFilterTable S1 = Table(kAudioS1);
const AudioFilterTable S2 = Table(kAudioS2);
const AudioFilterTable C121 = Table(kAudioC121);
const AudioFilterTable C101 = Table(kAudioC101);
const AudioFilterTable C81 = Table(kAudioC81);
const AudioFilterTable C3 = Table(kC3);
const AudioFilterTable A121 = Table(kAudioA121);
const AudioFilterTable A151 = Table(kAudioA151);
const AudioFilterTable R2 = Table(kR2);
const AudioFilterTable R10 = Table(kR10);
}  // namespace AudioFilterTables

}  // namespace VYX_API
