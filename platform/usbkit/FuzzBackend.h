#pragma once
// The kit backend of the fuzz harnesses: one Bexel instrument whose every
// reply comes from a script, the harness's input, so that the host's real
// controller parses whatever the input says the instrument answered.  A
// command bulk-in read, a data bulk-in read (synchronous or overlapped) and
// an IN vendor request each take the next chunk; OUT transfers are accepted
// and kept (the last command, for the patches below).  Once the script runs
// dry every read fails with a time-out, so the host gives up without waiting.
//
// Script: chunks one after another, each
//   u8  flags: bit 0 - the reply's words 0 and 2 become the last command's
//                      sequence and command;
//              bit 1 - its word 1 becomes the chunk's length (the byte count);
//              bit 2 - the read fails (time-out) after taking the bytes;
//   u16 length (little-endian), then that many bytes (fewer when the input ends).
// A read takes at most its capacity; the rest of a longer chunk is dropped.
//
// Recording: a backend made with an inner backend forwards everything to the
// inner one's instrument and writes each reply it reads into Script() as a
// chunk (flags 0, or bit 2 for a failed read) and keeps every command it
// sends, so a session against the emulator becomes a seed.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/usbkit/UsbKitBackend.h"

namespace VYX_API {

struct FuzzScript {
  std::vector<std::uint8_t> bytes;
  std::size_t position = 0;
  std::vector<std::uint8_t> lastCommand;  // the last command bulk-out transfer
  std::vector<std::vector<std::uint8_t>> commands;  // recording: every command bulk-out transfer

  // Appends one chunk (recording).
  void Add(std::uint8_t flags, const std::uint8_t* data, std::size_t length);
};

class FuzzBackend : public UsbKitBackend {
 public:
  // Replays script (shared with the caller, who may refill it between sessions).
  explicit FuzzBackend(std::shared_ptr<FuzzScript> script);
  // Records the replies of inner's devices into script.
  FuzzBackend(std::shared_ptr<FuzzScript> script, std::shared_ptr<UsbKitBackend> inner);

  std::string Name() const override { return "fuzz"; }
  bool IsAvailable() const override { return true; }
  std::string StatusText() const override { return "fuzz script"; }
  std::unique_ptr<UsbKitDevice> CreateDevice() override;

  static constexpr std::uint8_t FLAG_PATCH_HEADER = 1;
  static constexpr std::uint8_t FLAG_PATCH_LENGTH = 2;
  static constexpr std::uint8_t FLAG_FAIL = 4;
  // Longest chunk (its length is a u16); a longer reply is recorded cut.
  static constexpr std::size_t kMaxChunkBytes = 0xFFFF;

 private:
  std::shared_ptr<FuzzScript> m_script;
  std::shared_ptr<UsbKitBackend> m_inner;
};

}  // namespace VYX_API
