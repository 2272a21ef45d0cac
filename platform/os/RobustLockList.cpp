#include "platform/os/RobustLockList.h"

#include <atomic>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vyx::os {

namespace {

// The kernel stops walking a list after this many entries; so does a search here.
constexpr int kMaxListWalk = 2048;

// The library marks entries of its priority-inheriting mutexes by the low
// bit of the pointer that leads to them; ours carry none, but pointers read
// from the list may.
robust_list* untagged(robust_list* p) {
    return reinterpret_cast<robust_list*>(reinterpret_cast<std::uintptr_t>(p) & ~std::uintptr_t{1});
}

// The back link of a doubly linked entry: the word before its link word,
// pointing at the previous entry's link word (or the head).
robust_list*& backLink(robust_list* entry) { return reinterpret_cast<robust_list**>(entry)[-1]; }

robust_list_head* headOf(void* head) { return static_cast<robust_list_head*>(head); }

// A thread can die between any two steps; the kernel then reads the list as
// the thread left it, so the compiler keeps the steps in program order.
void stepDone() { std::atomic_signal_fence(std::memory_order_seq_cst); }

}  // namespace

RobustLockList* RobustLockList::forThisThread() {
    // 0: not looked up yet, 1: usable, 2: none.
    thread_local int t_state = 0;
    thread_local RobustLockList t_list;
    if (t_state == 0) {
        robust_list_head* head = nullptr;
        std::size_t len = 0;
        const bool usable = ::syscall(SYS_get_robust_list, 0, &head, &len) == 0 && head != nullptr &&
                            len == sizeof(robust_list_head) && head->futex_offset == kFutexOffset;
        t_list.m_head = usable ? head : nullptr;
        t_state = usable ? 1 : 2;
    }
    return t_state == 1 ? &t_list : nullptr;
}

void RobustLockList::beginOp(void* entry) {
    headOf(m_head)->list_op_pending = static_cast<robust_list*>(entry);
    stepDone();
}

void RobustLockList::endOp() {
    stepDone();
    headOf(m_head)->list_op_pending = nullptr;
}

void RobustLockList::link(void* entry) {
    robust_list_head* const h = headOf(m_head);
    robust_list* e = static_cast<robust_list*>(entry);
    robust_list* const first = h->list.next;
    if constexpr (kDoublyLinked) {
        robust_list* const firstEntry = untagged(first);
        if (firstEntry != &h->list) backLink(firstEntry) = e;
        backLink(e) = &h->list;
    }
    e->next = first;
    stepDone();
    h->list.next = e;
    stepDone();
}

void RobustLockList::unlink(void* entry) {
    robust_list_head* const h = headOf(m_head);
    robust_list* e = static_cast<robust_list*>(entry);
    if constexpr (kDoublyLinked) {
        robust_list* const next = e->next;
        robust_list* const prev = untagged(backLink(e));
        robust_list* const nextEntry = untagged(next);
        if (nextEntry != &h->list) backLink(nextEntry) = prev;
        prev->next = next;
    } else {
        robust_list* p = &h->list;
        for (int i = 0; i < kMaxListWalk; ++i) {
            robust_list* const n = untagged(p->next);
            if (n == e) {
                p->next = e->next;
                break;
            }
            if (n == &h->list) break;  // not in the list
            p = n;
        }
    }
    stepDone();
}

}  // namespace vyx::os
