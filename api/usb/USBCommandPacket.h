#pragma once
// The command record of the USB command channel: the words of one request,
// built in place, and after the transfer the words of its reply.  Wire
// format: 16-bit little-endian words; request w0 sequence number, w1 byte
// count (2 x (index of the last word + 1), the 0xFFFF terminator included),
// w2 command 1..30, w3... arguments or an item count and items, then 0xFFFF;
// reply w0 sequence, w1 byte count, w2 command, w3 status, w4 auxiliary
// value, w5... data.  3,072 bytes hold the largest packet the instrument
// takes.
#include <cstdint>

namespace VYX_API {

struct USBCommandPacket {
  static constexpr std::int32_t kMaxWords = 1536;  // 3,072 bytes
  static constexpr std::uint16_t kTerminator = 0xFFFF;

  std::uint16_t words[kMaxWords] = {};
  // Words of the request copied into the transfer buffer.
  std::int32_t wordCount = 0;

  // Starts a request: sequence number (low 16 bits of the controller's
  // counter) and command; the byte count follows every appended word.
  void Begin(std::uint16_t sequence, std::uint16_t command) {
    words[0] = sequence;
    words[2] = command;
    wordCount = 3;
    words[1] = 6;
  }
  // False (nothing written) when the record is full.
  bool Append(std::uint16_t word) {
    if (wordCount >= kMaxWords) return false;
    words[wordCount++] = word;
    words[1] = static_cast<std::uint16_t>(2 * wordCount);
    return true;
  }
  bool Terminate() { return Append(kTerminator); }

  std::uint16_t Sequence() const { return words[0]; }
  std::uint16_t ByteCount() const { return words[1]; }
  std::uint16_t Command() const { return words[2]; }
  std::uint16_t Status() const { return words[3]; }
  std::uint16_t Aux() const { return words[4]; }
};

}  // namespace VYX_API
