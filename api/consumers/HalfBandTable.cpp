/*
 * Holds six constant coefficient sets and picks one by a stage's place in a decimation chain. Each
 * array keeps just the first half of the even-indexed coefficients; Full and EvenPhase mirror
 * them, and Full also puts in the centre and the zeros between. The table objects have static
 * storage, so the references returned by FirstStage and LaterStage stay valid.
 */
#include "api/consumers/HalfBandTable.h"

namespace VYX_API {

namespace {

// Even-indexed coefficients from h[0] to the middle of each table.
constexpr double kTaps7[] = {-0.033159310782579998, 0.28308493854535999};

constexpr double kTaps15First[] = {-0.0021381674365299999, 0.015814210632380001, -0.066040884854540002,
                                   0.30235834616606999};

constexpr double kTaps31First[] = {-0.00050423313576000001, 0.00194973053069,     -0.0053154782421700004,
                                   0.01196784391948,        -0.024103445579830001, 0.046376952468560002,
                                   -0.094816677720549997,   0.31438325329167999};

constexpr double kTaps15Later[] = {-0.0014017396180459999, 0.012832240169911, -0.061338515117890999,
                                   0.29990799299426202};

constexpr double kTaps23Later[] = {-0.00014476283464799999, 0.0014420802363890001, -0.0073435467011439999,
                                   0.025989811561131001,    -0.077409801626781002,  0.30746618255160102};

constexpr double kTaps39Later[] = {-0.00010587658295,     0.00048491928828099998, -0.0014823454749829999,
                                   0.0036384140373800001, -0.0077471158892909999, 0.014979492601285,
                                   -0.027317192507943001, 0.049264073469074,      -0.096828096116871001,
                                   0.31510503082434199};

// Takes the count from the array's type, so a table's length cannot drift from its data.
template <int N>
constexpr int CountOf(const double (&)[N]) {
  return N;
}

constexpr HalfBandTable kTable7(kTaps7, CountOf(kTaps7));
constexpr HalfBandTable kTable15First(kTaps15First, CountOf(kTaps15First));
constexpr HalfBandTable kTable31First(kTaps31First, CountOf(kTaps31First));
constexpr HalfBandTable kTable15Later(kTaps15Later, CountOf(kTaps15Later));
constexpr HalfBandTable kTable23Later(kTaps23Later, CountOf(kTaps23Later));
constexpr HalfBandTable kTable39Later(kTaps39Later, CountOf(kTaps39Later));

}  // namespace

const HalfBandTable& HalfBandTable::FirstStage(int remainingDecimation) {
  if (remainingDecimation <= 1) return kTable31First;
  if (remainingDecimation == 2) return kTable15First;
  return kTable7;
}

// The last stage is tested first, so a single later stage gets 39 taps. With three stages, stages
// 0, 1 and 2 get 15, 23 and 39.
const HalfBandTable& HalfBandTable::LaterStage(int stage, int stageCount) {
  if (stage == stageCount - 1) return kTable39Later;
  if (stage == stageCount - 2) return kTable23Later;
  return kTable15Later;
}

std::vector<double> HalfBandTable::Full() const {
  const int n = GetTapCount();
  std::vector<double> h(static_cast<std::size_t>(n), 0.0);
  // For N = 7, i = 0 fills h[0] and h[6], and i = 1 fills h[2] and h[4]. The centre is h[3], while
  // h[1] and h[5] keep their zeros.
  for (int i = 0; i < m_count; ++i) {
    h[static_cast<std::size_t>(2 * i)] = m_halfEven[i];
    h[static_cast<std::size_t>(n - 1 - 2 * i)] = m_halfEven[i];
  }
  h[static_cast<std::size_t>(GetDelay())] = GetCentre();
  return h;
}

DSPL::VecReal32 HalfBandTable::EvenPhase(double scale) const {
  const int even = 2 * m_count;
  DSPL::VecReal32 taps(even);
  for (int i = 0; i < m_count; ++i) {
    // One rounding to float serves both ends, so the phase stays exactly symmetric.
    const float v = static_cast<float>(m_halfEven[i] * scale);
    taps[i] = v;
    taps[even - 1 - i] = v;
  }
  return taps;
}

}  // namespace VYX_API
