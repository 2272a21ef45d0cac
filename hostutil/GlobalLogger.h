#pragma once
// The one log of the instrument software.  Every library, in every process
// of the user, writes lines into the same 10 MiB block of named shared
// memory: a header with the current log and option masks, counters, the last
// error line and the names of all mask bits, then a ring of text lines.  A
// call site first asks isSetCurrentLogMask(mask) (or isSetCurrentOptionMask
// for an engineering switch) and only then calls logMessage(mask, ...).
// The masks live in the block, so a mask set by one process switches
// logging in all of them.  Every access but the two mask tests holds the
// named log mutex "QVN_VYX_LOG_MUTEX", created when the library is loaded.
#include "hostutil/HostUtilExport.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vyx::os {
class SharedMemory;
}

namespace VYX_API {

class HOSTUTIL_EXPORT GlobalLogger {
public:
    // Version text of this build, written into the block with the name table.
    static constexpr const char* kVersionText = "3.23.0022.0";

    // The process's logger, created on the first call; never destroyed.
    static GlobalLogger& use();

    // Maps the block (creating and setting it up when this is the first user).
    // One logger per process in practice; tests build their own.
    GlobalLogger();
    ~GlobalLogger();
    GlobalLogger(const GlobalLogger&) = delete;
    GlobalLogger& operator=(const GlobalLogger&) = delete;

    // Lock-free: whether any bit of mask is set in the log mask of the
    // block, or, while no block is mapped, in the cached copy.
    bool isSetCurrentLogMask(std::uint64_t mask) { return (mask & currentMask(m_logMaskCache, kLogMaskOffset)) != 0; }
    // The same against the option mask (engineering switches).
    bool isSetCurrentOptionMask(std::uint64_t mask) {
        return (mask & currentMask(m_optionMaskCache, kOptionMaskOffset)) != 0;
    }

    // Appends one line "[time.us]{pid}<interval><message><suffix>\n".  Bit 0
    // (LOG_ERROR) of mask makes it an error line; the mask is not tested here.
    void logMessage(std::uint64_t mask, const char* format, ...) __attribute__((format(printf, 3, 4)));

    void setCurrentLogMask(std::uint64_t mask);
    void setCurrentOptionMask(std::uint64_t mask);
    std::uint64_t getCurrentLogMask();     // 0 when no block can be mapped
    std::uint64_t getCurrentOptionMask();  // 0 when no block can be mapped
    void setDefaultLogMask();              // current masks = the block's defaults

    // Mapped bit numbers: 0-63 log-mask bits, 100-163 option-mask bits.
    void setMappedLogBit(std::uint32_t bit);
    void clearMappedLogBit(std::uint32_t bit);
    bool isSetMappedLogBit(std::uint32_t bit);
    // Name of mapped bit 0-299, or for 300 and above the version text of the
    // build that wrote the table.  buffer: length bytes, at least 64.
    bool getMappedLogDescription(std::uint32_t bit, char* buffer, int length);

    // Empties the ring and the counters.
    void resetLog();

    // Read-out.  getLogStats: line and error-line counts, table version and
    // the last error line; false (nothing written) when unmapped, when a
    // pointer is null or when lastErrorSize cannot take the line and its NUL.
    bool getLogStats(std::uint32_t* lines, std::uint32_t* errorLines, char* lastError, int lastErrorSize,
                     std::uint32_t* tableVersion);
    // The newest part of the ring, starting at a line start, into buffer
    // (length bytes, NUL-terminated); nothing when buffer is null or length < 1000.
    void dumpLogData(char* buffer, int length);
    // The whole ring, oldest first, into c:\temp\_pelterra\qz_qvn_vyx_log_DUMP.txt
    // of the engineering folder.
    void dumpLogToFile();
    // The same into c:/temp/VYX_API_LOG_<local time>.txt.
    void dumpLogToTimestampFile();
    // Measures what a written and a skipped line cost and logs both.
    void measureOverhead();

private:
    static constexpr std::size_t kLogMaskOffset = 8, kOptionMaskOffset = 16;

    // The mask as the block holds it.  The block, once mapped, stays mapped,
    // so the cache (last value read or written) answers only before that.
    std::uint64_t currentMask(const std::atomic<std::uint64_t>& cache, std::size_t offset) const {
        if (unsigned char* v = m_view.load(std::memory_order_acquire))
            return std::atomic_ref<std::uint64_t>(*reinterpret_cast<std::uint64_t*>(v + offset))
                .load(std::memory_order_relaxed);
        return cache.load(std::memory_order_relaxed);
    }

    bool lockAndMap();
    void unlock();
    void initialiseBlock(unsigned char* v, bool clear);
    void bitTableStep(unsigned char* v);
    void setMask(std::size_t offset, std::uint64_t mask);
    void changeMappedBit(std::uint32_t bit, bool set, const char* name);
    // Reads the ring out into work (kBlockSize bytes) under the mutex; -1 when unmapped.
    std::int32_t readRing(char* work);
    void dumpTo(const char* windowsPath);
    // Points g_processMaskWords at the block's masks (the process's logger, once mapped).
    void publishMaskWords(unsigned char* v);

    std::atomic<std::uint64_t> m_logMaskCache{0};
    std::atomic<std::uint64_t> m_optionMaskCache{0};
    std::atomic<unsigned char*> m_view{nullptr};
    vyx::os::SharedMemory* m_mapping = nullptr;  // owned; set under the log mutex
    bool m_processLogger = false;                 // the one of use(), which publishes its mask words
};

// The log and option mask words ([0] and [1]) that the lock-free tests of the
// log macros read: the process logger's block words once that logger has
// mapped its block.  Before that (no logger yet, or no block) two all-ones
// words, so that a test finds its bits set and asks the logger itself,
// which GlobalLogger::use() creates first.
HOSTUTIL_EXPORT extern std::atomic<std::uint64_t*> g_processMaskWords;

// The process's logger (the same as GlobalLogger::use()).
HOSTUTIL_EXPORT GlobalLogger& GLOGGER();

// The test-then-log of a call site in one call: logs under mask when the mask
// is set in the process logger.
template <class... Args>
void LogIfSet(std::uint64_t mask, const char* format, Args... args) {
    GlobalLogger& logger = GLOGGER();
    if (logger.isSetCurrentLogMask(mask)) logger.logMessage(mask, format, args...);
}

// Whether bits of mask are set in word 0 (log) or 1 (option) of
// g_processMaskWords: false is final, true exact once the process logger has
// its block.
[[gnu::always_inline]] inline bool processMaskWordHas(int word, std::uint64_t mask) {
    std::uint64_t* words = g_processMaskWords.load(std::memory_order_acquire);
    return (mask & std::atomic_ref<std::uint64_t>(words[word]).load(std::memory_order_relaxed)) != 0;
}

// GlobalLogger::use().isSetCurrentLogMask(mask) (isSetCurrentOptionMask) as
// one load of the word pointer and one of the word while nothing is logged:
// the hot paths test a mask per operation, some per register word.
[[gnu::always_inline]] inline bool processLogMaskSet(std::uint64_t mask) {
    return processMaskWordHas(0, mask) && GlobalLogger::use().isSetCurrentLogMask(mask);
}
[[gnu::always_inline]] inline bool processOptionMaskSet(std::uint64_t mask) {
    return processMaskWordHas(1, mask) && GlobalLogger::use().isSetCurrentOptionMask(mask);
}

}  // namespace VYX_API
