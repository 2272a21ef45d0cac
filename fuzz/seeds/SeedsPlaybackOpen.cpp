// Seeds of the playback_open target: a recording's header block written by
// the versioned header's writer with the items a recorder fills (identity,
// settings, wall time, reference point, correction table), and its frames,
// as a ".k7f", as the split ".k7h" / ".k7a" pair (either one opened), and as
// frames without a header.
#include <string>
#include <vector>

#include "api/consumers/VersionedValueTypes.h"
#include "api/tests/support/RecordingFile.h"
#include "fuzz/FuzzSeeds.h"
#include "fuzz/FuzzSupport.h"

namespace {

// The bytes of a ".k7f" of two frames under a recorder-like header.
std::vector<std::uint8_t> RecordedFile() {
  auto header = VYX_API::test::RecordingHeader();
  header->SetStringItem("VersionInfo", "Device_SN", "B0000001");
  header->SetStringItem("VersionInfo", "Device_Nomenclature", "VYXB06A");
  header->SetVersionInfoTriple("FX3_SW_Version", VYX_API::VersionTriple{1, 7, 0});
  header->SetVersionInfoTriple("FPGA_FW_Version", VYX_API::VersionTriple{3, 125, 0});
  header->SetDoubleItem("InstrumentSetup", "Reference_Level", -20.0);
  header->SetDoubleItem("InstrumentSetup", "RF_Center_Frequency", 2.4e9);
  header->SetDoubleItem("DataFormat", "Center_IF_Frequency", 28e6);
  header->SetWallTimeItem("Wall_Time", VYX_API::WallTime{2023, 11, 14, 17, 13, 20, 250});
  header->SetUInt64Item("Sample_Count", 123456789u);
  header->SetUInt64Item("Ticks_Per_Second", 112000000u);
  header->SetUIntItem("DataFormat", "RefTime_Source", 2);
  float f[VYX_API::ChannelCorrectionTable::kEntries], a[VYX_API::ChannelCorrectionTable::kEntries],
      p[VYX_API::ChannelCorrectionTable::kEntries];
  for (int i = 0; i < VYX_API::ChannelCorrectionTable::kEntries; ++i) {
    f[i] = 8e6f + 1e5f * static_cast<float>(i);
    a[i] = -0.01f * static_cast<float>(i % 50);
    p[i] = 0.001f * static_cast<float>(i);
  }
  header->SetCorrectionTable("Frequency_Table", f);
  header->SetCorrectionTable("Amplitude_Table", a);
  header->SetCorrectionTable("Phase_Table", p);
  header->SetUIntItem("Channel_Correction", "Channel_Correction_Type", 1);
  header->SetUIntItem("Channel_Correction", "Number_Table_Entries", 401);
  const std::string path = vyx::fuzz::ScratchDir() + "/seed-recording.k7f";
  if (!VYX_API::test::WriteRecording(path, 2, header.get())) return {};
  return vyx::fuzz::ReadFileBytes(path);
}

std::vector<std::uint8_t> Seed(std::vector<std::uint8_t> head, const std::vector<std::uint8_t>& header,
                               const std::vector<std::uint8_t>& data) {
  head.push_back(static_cast<std::uint8_t>(header.size()));
  head.push_back(static_cast<std::uint8_t>(header.size() >> 8));
  head.insert(head.end(), header.begin(), header.end());
  head.insert(head.end(), data.begin(), data.end());
  return head;
}

}  // namespace

VYX_FUZZ_SEEDS(playback_open) {
  constexpr std::size_t kFrame = VYX_API::test::kRecordingFrameBytes;
  constexpr std::size_t kSamples = 16356;  // a frame without its footer
  const std::vector<std::uint8_t> file = RecordedFile();
  if (file.size() != 3 * kFrame) return;
  const std::vector<std::uint8_t> header(file.begin(), file.begin() + kFrame);
  const std::vector<std::uint8_t> frames(file.begin() + kFrame, file.end());
  std::vector<std::uint8_t> samples;
  for (std::size_t at = 0; at < frames.size(); at += kFrame)
    samples.insert(samples.end(), frames.begin() + static_cast<std::ptrdiff_t>(at),
                   frames.begin() + static_cast<std::ptrdiff_t>(at + kSamples));
  // Flags: form (0 .k7f, 1 .k7h, 2 .k7a, 3 no header), 4 loop, 8 real time, 0x10 a run.
  sink.Add("k7f_run", Seed({0x10, 0, 100, 0}, header, frames));
  sink.Add("k7f_range_loop", Seed({0x1C, 10, 90, 3}, header, frames));
  sink.Add("k7h_of_pair", Seed({0x11, 0, 100, 0}, header, samples));
  sink.Add("k7a_of_pair", Seed({0x12, 0, 100, 0}, header, samples));
  sink.Add("frames_without_header", Seed({0x13, 0, 100, 0}, {}, frames));
}
