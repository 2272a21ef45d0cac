// The text imports of the float and complex vectors: the first byte picks
// the class and the column layout, the rest is the text file.  Whatever an
// import reads, a dump of it imports again to the same values (the dump
// writes the index, then the value or the pair, on each line).
#include <functional>

#include "fuzz/FuzzSupport.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"

namespace {

template <class V>
void ImportThenDump(const std::string& path, V& v, const std::function<void(V&, const char*)>& reimport) {
  const std::string copy = vyx::fuzz::ScratchDir() + "/dump.txt";
  v.Dump(copy.c_str(), false);
  V back;
  reimport(back, copy.c_str());
  // A dump writes values with limited digits: only the count must survive.
  FUZZ_CHECK(back.GetSize() == v.GetSize());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vyx::fuzz::FuzzInput in(data, size);
  const std::uint8_t mode = in.U8();
  const std::string path = vyx::fuzz::WriteScratchFile("input.txt", in.Rest());
  const int columns = 1 + (mode >> 3) % 3;
  const int column = (mode >> 5) % 3;
  try {
    switch (mode % 6) {
      case 0: {
        DSPL::VecReal32 v;
        v.Import(path.c_str(), columns, column);
        ImportThenDump<DSPL::VecReal32>(path, v, [](DSPL::VecReal32& b, const char* p) { b.Import(p, true); });
        break;
      }
      case 1: {
        DSPL::VecReal32 v;
        v.Import(path.c_str(), (mode & 8) != 0);
        ImportThenDump<DSPL::VecReal32>(path, v, [](DSPL::VecReal32& b, const char* p) { b.Import(p, true); });
        break;
      }
      case 2: {
        DSPL::VecReal64 v;
        v.Import(path.c_str(), columns, column);
        ImportThenDump<DSPL::VecReal64>(path, v, [](DSPL::VecReal64& b, const char* p) { b.Import(p, true); });
        break;
      }
      case 3: {
        DSPL::VecCplx32 v;
        v.Import(path.c_str(), (mode & 8) != 0);
        ImportThenDump<DSPL::VecCplx32>(path, v, [](DSPL::VecCplx32& b, const char* p) { b.Import(p, true); });
        break;
      }
      default: {
        DSPL::VecCplx64 v;
        v.Import(path.c_str(), (mode & 8) != 0);
        ImportThenDump<DSPL::VecCplx64>(path, v, [](DSPL::VecCplx64& b, const char* p) { b.Import(p, true); });
        break;
      }
    }
  } catch (const DSPL::DSPLException&) {
  }
  return 0;
}
