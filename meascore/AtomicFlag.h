#pragma once
// A boolean that one other thread may change while its owner runs: the
// running flag of the digital source and the abort request of the digital IQ
// downconverter.  No lock; the flag only says whether to go on, it orders
// nothing else.  Copies take the value (a copied object is not running).
#include <atomic>

namespace DSPL {

class AtomicFlag {
public:
    // Code of the DSPLException ("Abort") that the owners raise when the
    // flag tells them to stop.
    static constexpr int kAbortCode = 1;

    AtomicFlag() = default;
    AtomicFlag(const AtomicFlag& other) : value(other.Get()) {}
    AtomicFlag& operator=(const AtomicFlag& other) {
        Set(other.Get());
        return *this;
    }

    bool Get() const { return value.load(std::memory_order_relaxed); }
    void Set(bool v) { value.store(v, std::memory_order_relaxed); }
    // Sets v and returns the value before.
    bool Exchange(bool v) { return value.exchange(v, std::memory_order_relaxed); }

private:
    std::atomic<bool> value{false};
};

}  // namespace DSPL
