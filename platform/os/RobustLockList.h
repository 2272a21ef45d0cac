#pragma once
// The calling thread's robust lock list: the list of futex lock words the
// thread holds that the kernel walks when the thread ends (or replaces its
// program), so that each word still carrying the thread's id is marked
// "owner died" (FUTEX_OWNER_DIED) and one waiter is woken.  The kernel keeps
// one such list per thread, and the C library registers it at thread start
// for its robust pthread mutexes; a futex lock of our own that must be
// handed over when its owner dies joins that same list, keeping the list's
// links the way the library keeps them, so that both can add and remove
// entries in any order.
//
// An entry is a pointer-sized link word at a fixed distance from its lock
// word (the list's futex offset): a lock keeps room for the link beside its
// word, from kLinkBegin to kLinkEnd bytes after the word.  The link is
// written in the owning thread's own form, so a lock word shared by 32-bit
// and 64-bit processes reserves room for both forms (they do not overlap).
// Only the owner of a lock word touches its link.
//
// Protocol for one lock word (as the kernel expects it): beginOp(entry),
// then take the word, link(entry), endOp(); to release: beginOp(entry),
// unlink(entry), release the word (and wake a waiter), endOp().  A thread
// that dies at any point in between is still cleaned up by the kernel.
#include <cstddef>
#include <cstdint>
#include <pthread.h>

namespace vyx::os {

class RobustLockList {
public:
    // Distance from an entry's link word to its lock word, as the C library
    // lays out its own robust mutexes (negative: the lock word comes first).
    static constexpr std::ptrdiff_t kFutexOffset =
        static_cast<std::ptrdiff_t>(offsetof(pthread_mutex_t, __data.__lock)) -
        static_cast<std::ptrdiff_t>(offsetof(pthread_mutex_t, __data.__list.__next));
    // On 64-bit x86 the library links its list both ways: the word before
    // the link points back at the previous entry.
    static constexpr bool kDoublyLinked = __PTHREAD_MUTEX_HAVE_PREV != 0;
    // Bytes after the lock word that the link occupies: [kLinkBegin, kLinkEnd).
    static constexpr std::ptrdiff_t kLinkBegin =
        -kFutexOffset - (kDoublyLinked ? static_cast<std::ptrdiff_t>(sizeof(void*)) : 0);
    static constexpr std::ptrdiff_t kLinkEnd = -kFutexOffset + static_cast<std::ptrdiff_t>(sizeof(void*));

    // The calling thread's list (looked up once per thread); null when the
    // thread has no list or one of another futex offset, and then no lock
    // can be handed over on the thread's death.
    static RobustLockList* forThisThread();

    // The entry of a lock word (the address of its link word).
    static void* entryOf(std::uint32_t* lockWord) {
        return reinterpret_cast<unsigned char*>(lockWord) - kFutexOffset;
    }

    void beginOp(void* entry);  // a lock or release of entry's word is in progress
    void endOp();
    void link(void* entry);    // the thread has taken entry's word
    void unlink(void* entry);  // the thread gives entry's word back

private:
    void* m_head = nullptr;  // the kernel's record of the list (robust_list_head)
};

}  // namespace vyx::os
