#pragma once
// The seed program's registry: each fuzz/seeds/Seeds*.cpp registers, per
// target, a function that writes valid inputs with the project's own writers.
#include <cstdint>
#include <string>
#include <vector>

namespace vyx::fuzz {

class SeedSink {
 public:
  // One seed of the current target; name: a file name without folders.
  void Add(const std::string& name, std::vector<std::uint8_t> bytes) {
    seeds.push_back({name, std::move(bytes)});
  }
  void Add(const std::string& name, const std::string& text) { Add(name, std::vector<std::uint8_t>(text.begin(), text.end())); }

  struct Seed {
    std::string name;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Seed> seeds;
};

using SeedWriter = void (*)(SeedSink&);

struct SeedTarget {
  const char* target;
  SeedWriter writer;
};

// Every registered target, in registration order.
std::vector<SeedTarget>& SeedTargets();

struct SeedRegistrar {
  SeedRegistrar(const char* target, SeedWriter writer) { SeedTargets().push_back({target, writer}); }
};

}  // namespace vyx::fuzz

#define VYX_FUZZ_SEEDS(target)                                                              \
  static void VyxFuzzSeeds_##target(::vyx::fuzz::SeedSink& sink);                           \
  static const ::vyx::fuzz::SeedRegistrar vyxFuzzSeedRegistrar_##target(#target,           \
                                                                         VyxFuzzSeeds_##target); \
  static void VyxFuzzSeeds_##target(::vyx::fuzz::SeedSink& sink)
