#include "platform/os/NamedMutex.h"

#include "platform/os/NamedMutexLayout.h"
#include "platform/os/ProcessInfo.h"
#include "platform/os/RobustLockList.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace vyx::os {

namespace {

static_assert(static_cast<std::ptrdiff_t>(offsetof(NamedMutexShared, lockWord)) + RobustLockList::kLinkBegin >=
                      static_cast<std::ptrdiff_t>(offsetof(NamedMutexShared, ownerLinks)) &&
                  static_cast<std::ptrdiff_t>(offsetof(NamedMutexShared, lockWord)) + RobustLockList::kLinkEnd <=
                      static_cast<std::ptrdiff_t>(sizeof(NamedMutexShared)),
              "the owner's robust-list link fits the room kept for it");

constexpr std::uint32_t kFresh = 0, kInitialising = 1, kReady = 2;
// How long an opener waits for the creator to finish initialising.
constexpr auto kInitWait = std::chrono::seconds(5);

std::uint32_t currentTid() { return static_cast<std::uint32_t>(threadId()); }

bool processGone(std::int32_t pid) { return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH; }

// The word is shared between processes: no FUTEX_PRIVATE_FLAG.
void futexWait(std::uint32_t* word, std::uint32_t expected) {
    ::syscall(SYS_futex, word, FUTEX_WAIT, expected, nullptr, nullptr, 0);
}

void futexWakeOne(std::uint32_t* word) { ::syscall(SYS_futex, word, FUTEX_WAKE, 1, nullptr, nullptr, 0); }

// Takes a word that another thread holds (or held): sleeps until it is
// free, or freed by the kernel for an owner that died.  true when the
// previous owner died holding it.
bool lockContended(std::uint32_t* lockWord, std::uint32_t tid, std::uint32_t seen) {
    std::atomic_ref<std::uint32_t> word(*lockWord);
    std::uint32_t v = seen;
    bool slept = false;
    for (;;) {
        if ((v & FUTEX_TID_MASK) == 0) {
            // Free, or freed for a dead owner (the kernel keeps FUTEX_WAITERS
            // then).  After sleeping, others may sleep too: keep the bit, so
            // that our release wakes the next one.
            const std::uint32_t want = tid | ((slept ? FUTEX_WAITERS : 0u) | (v & FUTEX_WAITERS));
            if (word.compare_exchange_weak(v, want, std::memory_order_acquire, std::memory_order_relaxed))
                return (v & FUTEX_OWNER_DIED) != 0;
            continue;
        }
        if ((v & FUTEX_WAITERS) == 0 &&
            !word.compare_exchange_weak(v, v | FUTEX_WAITERS, std::memory_order_relaxed, std::memory_order_relaxed))
            continue;
        futexWait(lockWord, v | FUTEX_WAITERS);
        slept = true;
        v = word.load(std::memory_order_relaxed);
    }
}

}  // namespace

int NamedMutex::open(const std::string& posixName) {
    int rc = m_shm.createOrOpen(posixName, sizeof(NamedMutexShared));
    if (rc) return rc;
    NamedMutexShared* s = shared();
    std::atomic_ref<std::uint32_t> state(s->state);
    std::atomic_ref<std::int32_t> initPid(s->initPid);

    const auto deadline = std::chrono::steady_clock::now() + kInitWait;
    for (;;) {
        std::uint32_t st = state.load(std::memory_order_acquire);
        if (st == kReady) break;
        if (st == kFresh && state.compare_exchange_strong(st, kInitialising, std::memory_order_acq_rel)) {
            initPid.store(static_cast<std::int32_t>(::getpid()), std::memory_order_relaxed);
            // An object left half-made holds anything here.
            std::atomic_ref<std::uint32_t>(s->lockWord).store(0, std::memory_order_relaxed);
            s->depth = 0;
            std::memset(s->ownerLinks, 0, sizeof s->ownerLinks);
            s->magic = kNamedMutexMagic;
            state.store(kReady, std::memory_order_release);
            break;
        }
        if (st == kInitialising && processGone(initPid.load(std::memory_order_relaxed))) {
            // The initialiser ended half-way; let the next round start over.
            state.compare_exchange_strong(st, kFresh, std::memory_order_acq_rel);
            continue;
        }
        if (st > kReady || std::chrono::steady_clock::now() > deadline) {
            m_shm.close();
            return st > kReady ? EINVAL : ETIMEDOUT;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (s->magic != kNamedMutexMagic) {
        m_shm.close();
        return EINVAL;
    }
    return 0;
}

int NamedMutex::lock(bool& abandoned) {
    abandoned = false;
    if (!isOpen()) return EBADF;
    NamedMutexShared* s = shared();
    std::atomic_ref<std::uint32_t> word(s->lockWord);
    const std::uint32_t tid = currentTid();
    // Only the owner finds its own id in the word.
    if ((word.load(std::memory_order_relaxed) & FUTEX_TID_MASK) == tid) {
        ++s->depth;
        return 0;
    }
    RobustLockList* list = RobustLockList::forThisThread();
    if (!list) return ENOTSUP;  // the kernel could not hand the mutex over if this thread died
    void* entry = RobustLockList::entryOf(&s->lockWord);
    list->beginOp(entry);
    std::uint32_t seen = 0;
    if (!word.compare_exchange_strong(seen, tid, std::memory_order_acquire, std::memory_order_relaxed))
        abandoned = lockContended(&s->lockWord, tid, seen);
    list->link(entry);
    list->endOp();
    s->depth = 1;  // a dead owner's nesting is gone with it
    return 0;
}

int NamedMutex::unlock() {
    if (!isOpen()) return EBADF;
    NamedMutexShared* s = shared();
    std::atomic_ref<std::uint32_t> word(s->lockWord);
    if ((word.load(std::memory_order_relaxed) & FUTEX_TID_MASK) != currentTid() || s->depth == 0) return EPERM;
    if (--s->depth > 0) return 0;
    // Owned, so this thread's list was found when it took the mutex.
    RobustLockList* list = RobustLockList::forThisThread();
    void* entry = RobustLockList::entryOf(&s->lockWord);
    list->beginOp(entry);
    list->unlink(entry);
    if (word.exchange(0, std::memory_order_release) & FUTEX_WAITERS) futexWakeOne(&s->lockWord);
    list->endOp();
    return 0;
}

}  // namespace vyx::os
