// The vector file (Store / Load) of the four float vector classes: the first
// byte picks the class (and, for VecCplx32, the header and slice readers),
// the rest is the file.  What Load accepts must store and load back with the
// same samples, bit for bit.
#include <cstring>

#include "fuzz/FuzzSupport.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"

namespace {

template <class V>
bool SameSamples(const V& a, const V& b) {
  if (a.GetSize() != b.GetSize()) return false;
  return a.GetSize() == 0 ||
         std::memcmp(a.GetPtr(), b.GetPtr(), static_cast<std::size_t>(a.GetSize()) * sizeof(*a.GetPtr())) == 0;
}

template <class V>
void RoundTrip(const std::string& path) {
  V v;
  try {
    v.Load(path.c_str());
  } catch (const DSPL::DSPLException&) {
    FUZZ_CHECK(v.GetSize() == 0);
    return;
  }
  const std::string copy = vyx::fuzz::ScratchDir() + "/copy.vec";
  v.Store(copy.c_str());
  V back;
  back.Load(copy.c_str());
  FUZZ_CHECK(SameSamples(v, back));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vyx::fuzz::FuzzInput in(data, size);
  const std::uint8_t mode = in.U8();
  const std::int32_t start = static_cast<std::int16_t>(in.U16());
  const std::int32_t count = static_cast<std::int16_t>(in.U16());
  const std::string path = vyx::fuzz::WriteScratchFile("input.vec", in.Rest());
  switch (mode % 6) {
    case 0: RoundTrip<DSPL::VecReal32>(path); break;
    case 1: RoundTrip<DSPL::VecReal64>(path); break;
    case 2: RoundTrip<DSPL::VecCplx32>(path); break;
    case 3: RoundTrip<DSPL::VecCplx64>(path); break;
    case 4: {
      DSPL::VecCplx32 v;
      int length = 0;
      float a = 0, b = 0, c = 0;
      try {
        v.Load(path.c_str(), length, a, b, c);
      } catch (const DSPL::DSPLException&) {
      }
      FUZZ_CHECK(v.GetSize() == 0);
      break;
    }
    default: {
      DSPL::VecCplx32 v;
      try {
        v.Load(path.c_str(), start, count);
        FUZZ_CHECK(v.GetSize() == count);
      } catch (const DSPL::DSPLException&) {
        FUZZ_CHECK(v.GetSize() == 0);
      }
      break;
    }
  }
  return 0;
}
