// The code-word text import of BitVector: the first byte gives the code-word
// length (1 to 32) and whether rows carry their index, the rest is the file.
// An imported code of zeros and ones dumps and imports again unchanged.
#include <cstring>

#include "fuzz/FuzzSupport.h"
#include "sigcore/infra/BitVector.h"
#include "sigcore/infra/DSPLException.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vyx::fuzz::FuzzInput in(data, size);
  const std::uint8_t mode = in.U8();
  const int wordLen = 1 + (mode & 31);
  const bool indexed = (mode & 0x80) != 0;
  const std::string path = vyx::fuzz::WriteScratchFile("code.txt", in.Rest());
  DSPL::BitVector code;
  try {
    code.Import(path.c_str(), wordLen, indexed);
  } catch (const DSPL::DSPLException&) {
    return 0;
  }
  if (code.GetSize() == 0) return 0;
  // The dump writes 0 and 1 as digits and every other value as "x": only a
  // code of zeros and ones reads back.
  for (int i = 0; i < code.GetSize(); ++i)
    if (*code.GetPtr(i) > 1) return 0;
  const std::string copy = vyx::fuzz::ScratchDir() + "/dump.txt";
  code.Dump(copy.c_str(), indexed, false);
  DSPL::BitVector back;
  back.Import(copy.c_str(), code.GetCols(), indexed);
  FUZZ_CHECK(back.GetRows() == code.GetRows() && back.GetCols() == code.GetCols());
  FUZZ_CHECK(std::memcmp(back.GetPtr(0), code.GetPtr(0), static_cast<std::size_t>(code.GetSize())) == 0);
  return 0;
}
