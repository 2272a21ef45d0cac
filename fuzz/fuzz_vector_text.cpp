// The text imports of the float and complex vectors: the first byte picks
// the class and the column layout, the rest is the text file.  Whatever an
// import reads, a dump of it imports again to as many values (the dump
// writes the index, then the value or the pair, on each line, with limited
// digits).
#include "fuzz/FuzzSupport.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"

namespace {

// import(v, path) reads the input into a V; its dump must read back (the
// index column skipped) to the same count.
template <class V, class Import>
void ImportThenDump(const std::string& path, Import import) {
  V v;
  import(v, path.c_str());
  const std::string copy = vyx::fuzz::ScratchDir() + "/dump.txt";
  v.Dump(copy.c_str(), false);
  V back;
  back.Import(copy.c_str(), true);
  FUZZ_CHECK(back.GetSize() == v.GetSize());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vyx::fuzz::FuzzInput in(data, size);
  const std::uint8_t mode = in.U8();
  const std::string path = vyx::fuzz::WriteScratchFile("input.txt", in.Rest());
  const int columns = 1 + (mode >> 3) % 3;
  const int column = (mode >> 5) % 3;
  const bool flag = (mode & 8) != 0;
  try {
    switch (mode % 6) {
      case 0:
        ImportThenDump<DSPL::VecReal32>(path, [&](auto& v, const char* p) { v.Import(p, columns, column); });
        break;
      case 1:
        ImportThenDump<DSPL::VecReal32>(path, [&](auto& v, const char* p) { v.Import(p, flag); });
        break;
      case 2:
        ImportThenDump<DSPL::VecReal64>(path, [&](auto& v, const char* p) { v.Import(p, columns, column); });
        break;
      case 3:
        ImportThenDump<DSPL::VecCplx32>(path, [&](auto& v, const char* p) { v.Import(p, flag); });
        break;
      default:
        ImportThenDump<DSPL::VecCplx64>(path, [&](auto& v, const char* p) { v.Import(p, flag); });
        break;
    }
  } catch (const DSPL::DSPLException&) {
  }
  return 0;
}
