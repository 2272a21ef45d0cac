#pragma once
// Raw-frame recordings made by tests: a ".k7f" of a header block (a
// versioned header the test filled, or zeros) and frames whose footers carry
// consecutive frame ids from 1 and time stamps id x 8,178, with samples that
// tell the frames apart; or the split form of the same frames, a ".k7h" of
// the header block and a ".k7a" of the frames' samples alone.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "api/consumers/VYXVersionedHeaderFile.h"
#include "api/manager/cDataManager.h"
#include "api/usb/FrameFooter.h"

namespace VYX_API::test {

constexpr std::size_t kRecordingFrameBytes = 16384;

// Frame `id` of a synthetic recording into frame (16,384 bytes).
inline void FillRecordingFrame(std::uint8_t* frame, std::uint32_t id) {
  for (std::size_t j = 0; j < FrameFooter::SAMPLES_PER_FRAME; ++j) {
    const auto v = static_cast<std::int16_t>((id * 131u + j * 7u) & 0x3FFF);
    std::memcpy(frame + 2 * j, &v, 2);
  }
  FrameFooter footer;
  footer.frameId = id;
  footer.timeStamp = std::uint64_t{id} * FrameFooter::SAMPLES_PER_FRAME;
  footer.Write(frame);
}

inline std::uint32_t RecordingFrameId(const std::uint8_t* frame) { return FrameFooter::Read(frame).frameId; }

// A header with the recording's identification (and the defaults of every other item).
inline std::unique_ptr<VYXVersionedHeaderFile> RecordingHeader() {
  auto header = std::make_unique<VYXVersionedHeaderFile>(nullptr);
  header->SetStringItem("FileID", "File_ID", cDataManager::kRecordingFileId);
  return header;
}

// The header block (zeros without a header) and frames 1 .. frames; false when the file
// cannot be written.
inline bool WriteRecording(const std::string& path, std::uint32_t frames, VersionedHeaderFile* header = nullptr) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = true;
  if (header != nullptr) {
    header->Write(f);
  } else {
    const std::vector<std::uint8_t> zeros(kRecordingFrameBytes, 0);
    ok = std::fwrite(zeros.data(), 1, zeros.size(), f) == zeros.size();
  }
  std::vector<std::uint8_t> frame(kRecordingFrameBytes);
  for (std::uint32_t id = 1; ok && id <= frames; ++id) {
    FillRecordingFrame(frame.data(), id);
    ok = std::fwrite(frame.data(), 1, frame.size(), f) == frame.size();
  }
  return std::fclose(f) == 0 && ok;
}

// The split recording of frames 1 .. frames: header alone in headerPath (a
// ".k7h"), the samples of each frame (16,356 bytes, no footer) in the ".k7a"
// of the same stem; false when a file cannot be written.
inline bool WriteSplitRecording(const std::string& headerPath, std::uint32_t frames, VersionedHeaderFile& header) {
  constexpr std::size_t kSampleBytes = FrameFooter::SAMPLES_PER_FRAME * 2;
  std::FILE* h = std::fopen(headerPath.c_str(), "wb");
  if (h == nullptr) return false;
  header.Write(h);
  if (std::fclose(h) != 0) return false;
  const std::string dataPath = headerPath.substr(0, headerPath.size() - 4) + ".k7a";
  std::FILE* f = std::fopen(dataPath.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = true;
  std::vector<std::uint8_t> frame(kRecordingFrameBytes);
  for (std::uint32_t id = 1; ok && id <= frames; ++id) {
    FillRecordingFrame(frame.data(), id);
    ok = std::fwrite(frame.data(), 1, kSampleBytes, f) == kSampleBytes;
  }
  return std::fclose(f) == 0 && ok;
}

}  // namespace VYX_API::test
