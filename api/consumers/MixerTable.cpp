#include "api/consumers/MixerTable.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "sigcore/math/MathUtils.h"

namespace VYX_API {

MixerTable::Rational MixerTable::Approximate(double e, double sign) {
  Rational r;
  if (!(e >= 1e-15)) return r;
  r.cycles = std::max(1.0, DSPL::MathUtils::Round(e * 1000000.0));
  r.length = DSPL::MathUtils::Round(r.cycles / e);
  // A period shorter than one sample cannot happen for e below about 10^6;
  // keep the table at least one sample long all the same.
  r.length = std::max(1.0, r.length);
  r.frequency = std::copysign(r.cycles / r.length, sign);
  return r;
}

void MixerTable::Build(const Rational& r, bool split) {
  assert(r.Fits() && r.length >= 1.0);
  const int n = static_cast<int>(r.length);
  if (m_length == n && m_frequency == r.frequency && m_split == split) {
    m_position = 0;
    return;
  }
  Release();
  DSPL::VecCplx32 phasors;
  DSPL::MathUtils::Expj_EP(phasors, n, -r.frequency, 0.0);
  if (split) {
    phasors.GetReal(m_cos);
    phasors.GetImag(m_sin);
  } else {
    m_phasors = phasors;
  }
  m_length = n;
  m_frequency = r.frequency;
  m_split = split;
}

void MixerTable::Release() {
  m_length = 0;
  m_position = 0;
  m_frequency = 0.0;
  m_split = false;
  m_phasors.Release();
  m_cos.Release();
  m_sin.Release();
}

}  // namespace VYX_API
