// The calibration-table files of both libraries (the Bexel/Cazmir tables and
// the Orlin blocks 1 to 6 and 8): the first byte picks the table, the second
// whether the rest is a whole table file (LoadFromFile) or a bare payload
// (parsed from a buffer of exactly its size).  A table that loads serialises
// to a payload that parses again and serialises the same.
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/CalibTables.h"
#include "fuzz/FuzzSupport.h"

namespace {

std::vector<std::uint8_t> Serialized(vyx::fuzz::CalibTableUnderTest& table) {
  std::uint8_t* payload = nullptr;
  std::int32_t size = 0;
  const auto status = table.Serialize(&payload, &size);
  std::vector<std::uint8_t> out;
  if (status == 0 && payload != nullptr && size > 0) out.assign(payload, payload + size);
  delete[] payload;
  FUZZ_CHECK(status == 0);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static vyx::fuzz::CalibTableBench bench;
  vyx::fuzz::FuzzInput in(data, size);
  const std::size_t which = in.U8();
  const bool bare = in.Bool();
  const std::vector<std::uint8_t> body = in.Rest();
  auto table = bench.Make(which);
  VYX_API::ReturnStatus status;
  if (bare) {
    std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[body.size() ? body.size() : 1]);
    if (!body.empty()) std::memcpy(exact.get(), body.data(), body.size());
    status = table->Parse(exact.get(), static_cast<std::int32_t>(body.size()));
  } else {
    vyx::fuzz::WriteScratchFile("table.bin", body);
    status = table->LoadFromFile(vyx::fuzz::EngineeringPathOf("table.bin").c_str());
  }
  if (status != 0) return 0;
  const std::vector<std::uint8_t> first = Serialized(*table);
  auto again = bench.Make(which);
  FUZZ_CHECK(again->Parse(first.data(), static_cast<std::int32_t>(first.size())) == 0);
  FUZZ_CHECK(Serialized(*again) == first);
  return 0;
}
