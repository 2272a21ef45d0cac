#pragma once
// Fixed layout of the shared log block.  Processes and different builds of
// the library share it, so the offsets never move; integers little-endian,
// text NUL-terminated.  Offsets not listed are reserved and zero.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace VYX_API::LogBlock {

inline constexpr std::size_t kBlockSize = 0xA00000;      // 10,485,760 bytes
inline constexpr const char* kBlockName = "Local\\QVN_VYX_LOG_MEM";
inline constexpr const wchar_t* kMutexName = L"QVN_VYX_LOG_MUTEX";

inline constexpr std::size_t kInitialised = 0;       // int32: 1 once set up
inline constexpr std::size_t kLogMask = 8;           // uint64
inline constexpr std::size_t kOptionMask = 16;       // uint64
inline constexpr std::size_t kWritePos = 40;         // int32: 0 .. ring size - 1
inline constexpr std::size_t kRingSizeField = 44;    // int32
inline constexpr std::size_t kWrapped = 48;          // uint8
inline constexpr std::size_t kReadPos = 52;          // int32: scratch of the last read-out
inline constexpr std::size_t kDelivered = 56;        // int32: bytes of the last read-out
inline constexpr std::size_t kAnchorCounterNs = 64;  // uint64: steady counter at creation
inline constexpr std::size_t kAnchorWallUs = 72;     // uint64: wall time at creation, us since 1970
inline constexpr std::size_t kLastLineUs = 80;       // uint64: time of the last line (0: none)
inline constexpr std::size_t kLines = 88;            // uint32
inline constexpr std::size_t kErrorLines = 92;       // uint32
inline constexpr std::size_t kLastError = 96;        // char[300]
inline constexpr std::size_t kLastErrorSize = 300;
inline constexpr std::size_t kTimeSecond = 400;      // int64: second of the cached text
inline constexpr std::size_t kTimeText = 408;        // char[32]
inline constexpr std::size_t kTimeTextSize = 32;
inline constexpr std::size_t kVersionField = 3696;   // char[40]
inline constexpr std::size_t kTableVersion = 3736;   // uint32
inline constexpr std::size_t kNameTable = 3740;      // 300 x char[40]
inline constexpr std::size_t kNameSize = 40;
inline constexpr std::size_t kNameCount = 300;
inline constexpr std::size_t kDefaultLogMask = 15744;     // uint64
inline constexpr std::size_t kDefaultOptionMask = 15752;  // uint64
inline constexpr std::size_t kRing = 16384;               // ring text to the end of the block

inline constexpr std::int32_t kRingSize = 0x9FC000;  // 10,469,376 bytes
inline constexpr std::uint32_t kCurrentTableVersion = 26;

static_assert(kRing + static_cast<std::size_t>(kRingSize) == kBlockSize);
static_assert(kNameTable + kNameCount * kNameSize <= kDefaultLogMask);

// The mask words are read and written without the mutex (the log macros
// test them lock-free), by 32-bit and 64-bit processes alike: as 8-byte
// atomics that both builds make with lock-free instructions on the word
// itself (an atomic that took a lock of its own would not exclude the other
// build's processes), at offsets that keep them aligned (the block is mapped
// at a page boundary).
static_assert(std::atomic_ref<std::uint64_t>::is_always_lock_free, "8-byte atomics without a lock in this build");
inline constexpr std::size_t kAtomicAlignment = std::atomic_ref<std::uint64_t>::required_alignment;
static_assert(kAtomicAlignment <= 8 && kLogMask % kAtomicAlignment == 0 && kOptionMask % kAtomicAlignment == 0,
              "the mask words aligned for 8-byte atomics in this build");

}  // namespace VYX_API::LogBlock
