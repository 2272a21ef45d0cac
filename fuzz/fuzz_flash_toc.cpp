// The flash file system's entry table as the instrument or the host copy
// gives it: two bytes of data-area size (pages), then the table image (a
// buffer of exactly its size).  A table that loads names only plain files,
// each once (letter case ignored), inside the data area, and serialises to an image that loads back equal (dirty flags are
// written 0).
#include <cstring>
#include <memory>
#include <vector>

#include "api/flash/FlashTableOfContents.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using VYX_API::FlashTableOfContents;
  vyx::fuzz::FuzzInput in(data, size);
  const std::uint32_t pages = in.U16() * 4u;
  const std::vector<std::uint8_t> image = in.Rest();
  std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[image.size() ? image.size() : 1]);
  if (!image.empty()) std::memcpy(exact.get(), image.data(), image.size());
  FlashTableOfContents toc(pages);
  if (!toc.Load(exact.get(), static_cast<std::uint32_t>(image.size()))) return 0;
  FUZZ_CHECK(toc.Count() <= FlashTableOfContents::MAX_FILES);
  for (const auto& e : toc.Entries()) {
    FUZZ_CHECK(FlashTableOfContents::IsValidName(e.name));
    FUZZ_CHECK(toc.Find(e.name) == static_cast<std::size_t>(&e - toc.Entries().data()) + 1);
    const std::uint64_t filePages = (std::uint64_t{e.size} + FlashTableOfContents::PAGE_BYTES - 1) /
                                    FlashTableOfContents::PAGE_BYTES;
    FUZZ_CHECK(std::uint64_t{e.firstPage} + filePages <= pages);
  }
  std::vector<std::uint8_t> out(FlashTableOfContents::TABLE_CAPACITY);
  std::uint32_t length = 0, crc = 0;
  toc.Serialise(out.data(), length, crc);
  FUZZ_CHECK(length <= out.size());
  FlashTableOfContents back(pages);
  FUZZ_CHECK(back.Load(out.data(), length));
  FUZZ_CHECK(back.Count() == toc.Count());
  for (std::size_t k = 0; k < toc.Count(); ++k) {
    const auto& a = toc.Entries()[k];
    const auto& b = back.Entries()[k];
    FUZZ_CHECK(a.name == b.name && a.firstPage == b.firstPage && a.size == b.size && a.crc == b.crc &&
               a.addedUs == b.addedUs);
  }
  return 0;
}
