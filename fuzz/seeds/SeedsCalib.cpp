// Seeds of the calibration-table target: each table's file as SaveToFile
// writes it (a fresh table), and its bare payload; for the Orlin tables also
// the golden payloads of blocks 1 (both forms) to 8, as files and bare.
#include "devices/orlin/tests/OrlinCalibGolden.h"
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

  // The Orlin tables follow the Bexel/Cazmir ones in the order 1, 6, 8, 2, 3, 4, 5, 7.
  FUZZ_CHECK(vyx::fuzz::CalibTableBench::Count() == vyx::fuzz::kFirstOrlinCalibTable + 8);
  using namespace VYXOrlin_API::test;
  const struct {
    const char* name;
    std::size_t table;
    const std::vector<std::uint8_t>& payload;
  } golden[] = {{"orlin_block1_v0", 0, kGoldenRefOscV0},
                {"orlin_block1_v1", 0, kGoldenRefOscV1},
                {"orlin_block6", 1, kGoldenIFChanResp},
                {"orlin_block8", 2, kGoldenIFChanRespNorm},
                {"orlin_block2", 3, kGoldenLFPathGain},
                {"orlin_block3", 4, kGoldenIFVGA},
                {"orlin_block4", 5, kGoldenRFAtten},
                {"orlin_block5", 6, kGoldenRFPathGain},
                {"orlin_block7", 7, kGoldenGainNorm}};
  for (const auto& g : golden) {
    for (const std::uint8_t bare : {0, 1}) {
      std::vector<std::uint8_t> seed{static_cast<std::uint8_t>(vyx::fuzz::kFirstOrlinCalibTable + g.table), bare};
      seed.insert(seed.end(), g.payload.begin(), g.payload.end());
      sink.Add(std::string(g.name) + (bare ? "_payload" : "_file"), std::move(seed));
    }
  }
}
