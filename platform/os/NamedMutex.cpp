#include "platform/os/NamedMutex.h"

#include "platform/os/ProcessInfo.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace vyx::os {

// Layout of the shared object.  state: 0 fresh (zero-filled), 1 being
// initialised by initPid, 2 ready.  ownerTid and depth: the owning thread
// (system-wide thread id) and its nesting depth, changed only by the owner,
// so that an unlock by another thread is refused before it reaches pthread.
struct NamedMutex::Shared {
    std::uint64_t magic;
    std::uint32_t state;
    std::int32_t initPid;
    std::int32_t ownerTid;
    std::uint32_t depth;
    pthread_mutex_t mutex;
};

namespace {

// Names the layout: a change of Shared changes the magic, so that an object
// of an older layout is refused instead of misread.
constexpr std::uint64_t kMagic = 0x3258544D5859564Eull;  // "NVYXMTX2"
constexpr std::uint32_t kFresh = 0, kInitialising = 1, kReady = 2;
// How long an opener waits for the creator to finish initialising.
constexpr auto kInitWait = std::chrono::seconds(5);

std::int32_t currentTid() { return threadId(); }

bool processGone(std::int32_t pid) { return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH; }

int initMutex(pthread_mutex_t* m) {
    pthread_mutexattr_t attr;
    int rc = pthread_mutexattr_init(&attr);
    if (rc) return rc;
    rc = pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    if (!rc) rc = pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    if (!rc) rc = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    if (!rc) rc = pthread_mutex_init(m, &attr);
    pthread_mutexattr_destroy(&attr);
    return rc;
}

}  // namespace

int NamedMutex::open(const std::string& posixName) {
    int rc = m_shm.createOrOpen(posixName, sizeof(Shared));
    if (rc) return rc;
    Shared* s = shared();
    std::atomic_ref<std::uint32_t> state(s->state);
    std::atomic_ref<std::int32_t> initPid(s->initPid);

    const auto deadline = std::chrono::steady_clock::now() + kInitWait;
    for (;;) {
        std::uint32_t st = state.load(std::memory_order_acquire);
        if (st == kReady) break;
        if (st == kFresh && state.compare_exchange_strong(st, kInitialising, std::memory_order_acq_rel)) {
            initPid.store(static_cast<std::int32_t>(::getpid()), std::memory_order_relaxed);
            rc = initMutex(&s->mutex);
            if (rc) {
                state.store(kFresh, std::memory_order_release);
                m_shm.close();
                return rc;
            }
            s->magic = kMagic;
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
    if (s->magic != kMagic) {
        m_shm.close();
        return EINVAL;
    }
    return 0;
}

int NamedMutex::lock(bool& abandoned) {
    abandoned = false;
    if (!isOpen()) return EBADF;
    Shared* s = shared();
    int rc = pthread_mutex_lock(&s->mutex);
    if (rc == EOWNERDEAD) {
        abandoned = true;
        rc = pthread_mutex_consistent(&s->mutex);
        if (rc) {
            pthread_mutex_unlock(&s->mutex);
            return rc;
        }
        s->depth = 0;  // the dead owner's nesting is gone with it
    }
    if (rc) return rc;
    if (s->depth++ == 0) std::atomic_ref<std::int32_t>(s->ownerTid).store(currentTid(), std::memory_order_relaxed);
    return 0;
}

int NamedMutex::unlock() {
    if (!isOpen()) return EBADF;
    Shared* s = shared();
    if (std::atomic_ref<std::int32_t>(s->ownerTid).load(std::memory_order_relaxed) != currentTid() || s->depth == 0)
        return EPERM;
    if (--s->depth == 0) std::atomic_ref<std::int32_t>(s->ownerTid).store(0, std::memory_order_relaxed);
    return pthread_mutex_unlock(&s->mutex);
}

}  // namespace vyx::os
