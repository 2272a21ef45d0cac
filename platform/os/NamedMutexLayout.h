#pragma once
// Layout of a named mutex's shared-memory object (NamedMutex.h).  32-bit and
// 64-bit processes share the object, so it holds fixed-size fields only (no
// library types, whose layout differs between the builds) and the offsets
// never move; a change of layout changes the magic, so that an object of an
// older layout is refused instead of misread.
#include <cstddef>
#include <cstdint>

namespace vyx::os {

// state: 0 fresh (zero-filled), 1 being initialised by initPid, 2 ready.
// lockWord: 0 when free, else the owning thread's system-wide id with the
// kernel's FUTEX_WAITERS (someone sleeps on the word) and FUTEX_OWNER_DIED
// (the owner ended holding it) bits.  depth: the owner's nesting depth,
// changed only by the owner.  ownerLinks: room for the owning thread's
// robust-list link (RobustLockList.h), in that thread's own form, through
// which the kernel frees the word when the owner dies.
struct NamedMutexShared {
    std::uint64_t magic;
    std::uint32_t state;
    std::int32_t initPid;
    std::uint32_t lockWord;
    std::uint32_t depth;
    alignas(8) unsigned char ownerLinks[40];
};

// "NVYXMTX3".  The one before ("NVYXMTX2") named a layout that held a
// pthread mutex, whose size and fields differ between the builds.
inline constexpr std::uint64_t kNamedMutexMagic = 0x3358544D5859564Eull;

static_assert(sizeof(NamedMutexShared) == 64 && offsetof(NamedMutexShared, state) == 8 &&
                  offsetof(NamedMutexShared, initPid) == 12 && offsetof(NamedMutexShared, lockWord) == 16 &&
                  offsetof(NamedMutexShared, depth) == 20 && offsetof(NamedMutexShared, ownerLinks) == 24,
              "both builds share this layout");

}  // namespace vyx::os
