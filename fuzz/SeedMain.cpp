// The seed program: writes the generated seeds of every target (or of the
// targets named) into OUTDIR/<target>/, replacing what was there.
//   vyx_fuzz_seeds OUTDIR [target ...]
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz/FuzzSeeds.h"

namespace vyx::fuzz {

std::vector<SeedTarget>& SeedTargets() {
  // Registrars run during static initialisation, in no fixed order across source files; a
  // function-local static is constructed by whichever comes first.
  static std::vector<SeedTarget> targets;
  return targets;
}

}  // namespace vyx::fuzz

int main(int argc, char** argv) {
  using namespace vyx::fuzz;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTDIR [target ...]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path out = argv[1];
  // With argc == 2 this range is empty, which selects all targets below.
  std::vector<std::string> wanted(argv + 2, argv + argc);
  int written = 0;
  for (const SeedTarget& t : SeedTargets()) {
    if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), t.target) == wanted.end()) continue;
    SeedSink sink;
    t.writer(sink);
    // Checked before the folder is touched, so a writer that yields nothing leaves the previous
    // seeds in place.
    if (sink.seeds.empty()) {
      std::fprintf(stderr, "%s: no seeds\n", t.target);
      return 1;
    }
    const std::filesystem::path dir = out / t.target;
    std::error_code ec;
    // Clearing the folder drops seeds whose names are no longer generated. The next call
    // overwrites ec, so the check after it reports the creation only.
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    if (ec) {
      std::fprintf(stderr, "%s: cannot create %s\n", t.target, dir.c_str());
      return 1;
    }
    for (const SeedSink::Seed& s : sink.seeds) {
      std::ofstream f(dir / s.name, std::ios::binary | std::ios::trunc);
      f.write(reinterpret_cast<const char*>(s.bytes.data()), static_cast<std::streamsize>(s.bytes.size()));
      // A failed open also ends up here, because writing to an unopened stream leaves it in a
      // failed state.
      if (!f) {
        std::fprintf(stderr, "%s: cannot write %s\n", t.target, s.name.c_str());
        return 1;
      }
      ++written;
    }
    std::printf("%s: %zu seeds\n", t.target, sink.seeds.size());
  }
  // Unknown names are found only after the known ones were written: one good and one misspelt
  // target leave the good folder filled, yet return 1.
  for (const std::string& w : wanted) {
    const auto& all = SeedTargets();
    if (std::none_of(all.begin(), all.end(), [&](const SeedTarget& t) { return w == t.target; })) {
      std::fprintf(stderr, "%s: no such target\n", w.c_str());
      return 1;
    }
  }
  return written > 0 ? 0 : 1;
}
