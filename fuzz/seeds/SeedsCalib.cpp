// Seeds of the calibration-table target: each table's file as SaveToFile
// writes it (a fresh table), and its bare payload.
#include "fuzz/CalibTables.h"
#include "fuzz/FuzzSeeds.h"
#include "fuzz/FuzzSupport.h"

VYX_FUZZ_SEEDS(calib_tables) {
  vyx::fuzz::CalibTableBench bench;
  for (std::size_t k = 0; k < vyx::fuzz::CalibTableBench::Count(); ++k) {
    auto table = bench.Make(k);
    if (table->SaveToFile(vyx::fuzz::EngineeringPathOf("seed.bin").c_str()) == 0) {
      std::vector<std::uint8_t> seed{static_cast<std::uint8_t>(k), 0};
      const auto file = vyx::fuzz::ReadFileBytes(vyx::fuzz::ScratchDir() + "/seed.bin");
      seed.insert(seed.end(), file.begin(), file.end());
      sink.Add("file_" + std::to_string(k), std::move(seed));
    }
    std::uint8_t* payload = nullptr;
    std::int32_t size = 0;
    if (table->Serialize(&payload, &size) == 0 && payload != nullptr) {
      std::vector<std::uint8_t> seed{static_cast<std::uint8_t>(k), 1};
      seed.insert(seed.end(), payload, payload + size);
      sink.Add("payload_" + std::to_string(k), std::move(seed));
    }
    delete[] payload;
  }
}
