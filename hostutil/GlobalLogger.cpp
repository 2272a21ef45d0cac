/*
 * Formats log lines and appends them to a ring in a named shared memory block, which also holds
 * the masks, counters, last error and bit names for the processes that map it. Work on the block
 * runs between lockAndMap, which takes the named mutex and maps the block on first success, and
 * unlock. Code that holds the mutex calls logMessage and the setters, which lock again, so the
 * mutex must allow nested locking by its owner. The masks are atomic words because they are also
 * tested without the mutex. Dumps copy the ring under the mutex and write their file after
 * releasing it.
 */
#include "hostutil/GlobalLogger.h"

#include "hostutil/GlobalMutex.h"
#include "hostutil/GlobalMutexAllocException.h"
#include "hostutil/LogBitTable.h"
#include "hostutil/LogBlockLayout.h"
#include "hostutil/LogInterval.h"
#include "hostutil/LogMasks.h"
#include "hostutil/LogRing.h"
#include "platform/os/Clock.h"
#include "platform/os/EngineeringDir.h"
#include "platform/os/ErrorText.h"
#include "platform/os/IpcName.h"
#include "platform/os/MessageBox.h"
#include "platform/os/ProcessInfo.h"
#include "platform/os/SharedMemory.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <fcntl.h>
#include <unistd.h>

namespace VYX_API {

using namespace LogBlock;

namespace {

// The log mutex, created when the library is loaded; null when that failed,
// and every logger operation then fails cleanly.  Kept until the process
// ends, so that lines logged late in the exit path find it.
GlobalMutex* g_logMutex = nullptr;
// The mapping-failure message is shown once per process.
std::atomic<bool> g_mappingMessageShown{false};

// Priority 101 is the first one open to applications, so this runs ahead of the library's ordinary
// static constructors, which may already log. The null initialiser of g_logMutex is a constant, so
// no later start-up step overwrites the pointer set here.
__attribute__((constructor(101))) void createLogMutex() {
    try {
        g_logMutex = new GlobalMutex(kMutexName);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "HostUtil: the log mutex QVN_VYX_LOG_MUTEX cannot be created (%s); logging is off\n",
                     e.what());
    }
}

constexpr std::size_t kMessageSize = 4016;  // a message needs fewer characters than this
constexpr std::size_t kLineSize = 4096;     // a line has at most 4095 characters
// Limit for the stored last error; getLogStats looks no further than this either.
constexpr std::size_t kLastErrorChars = 299;
// Limit handed to LogRing::readOut, 10485759 bytes. The callers of readRing pass buffers of
// kBlockSize bytes, so it must not exceed that size.
constexpr std::int32_t kMaxReadOut = 0x9FFFFF;
constexpr int kOverheadIterations = 500000;
constexpr const char* kDumpFile = "c:\\temp\\_pelterra\\qz_qvn_vyx_log_DUMP.txt";
constexpr const char* kAbandonedFormat = "ERROR: GlobalMutex::Lock %s: the previous owner ended holding it";

// Copying with memcpy spares the field any alignment rule and needs no typed object in the raw
// block. The access is not atomic, so the caller has to hold the mutex.
template <class T>
T load(const unsigned char* v, std::size_t offset) {
    T x;
    std::memcpy(&x, v + offset, sizeof x);
    return x;
}

// Counterpart of load, under the same rule: the caller holds the mutex.
template <class T>
void store(unsigned char* v, std::size_t offset, T x) {
    std::memcpy(v + offset, &x, sizeof x);
}

// The masks are also read without the mutex, so they are always accessed atomically.
std::atomic_ref<std::uint64_t> maskAt(unsigned char* v, std::size_t offset) {
    // atomic_ref needs an aligned address; offsets 8 and 16 in a mapping, which starts on a page
    // boundary, give that for a 64-bit word.
    return std::atomic_ref<std::uint64_t>(*reinterpret_cast<std::uint64_t*>(v + offset));
}

// Copies at most maxChars characters of src (NUL-terminated or not) into a
// field of fieldSize bytes, NUL-terminated.
void putText(unsigned char* v, std::size_t offset, std::size_t fieldSize, const char* src, std::size_t maxChars) {
    // The smaller limit wins and one byte is kept for the NUL, so a maxChars larger than the field
    // cannot write past it: a field of 64 bytes takes 63 characters at most.
    const std::size_t n = strnlen(src, std::min(maxChars, fieldSize - 1));
    std::memcpy(v + offset, src, n);
    v[offset + n] = '\0';
}

// The ring's state as stored, made safe to use: a size other than ours or a
// position outside the ring (a damaged block) is reset instead of trusted.
struct RingState {
    std::int32_t writePos;
    std::int32_t size;
    bool wrapped;
};

// The repaired values are also written back to the block, so the mutex must be held. A valid
// position lies between 0 and size - 1; one equal to the size is already reset. The bytes in the
// ring are not cleared.
RingState ringState(unsigned char* v) {
    RingState r{load<std::int32_t>(v, kWritePos), load<std::int32_t>(v, kRingSizeField), v[kWrapped] != 0};
    if (r.size != kRingSize || r.writePos < 0 || r.writePos >= r.size) {
        r = RingState{0, kRingSize, false};
        store<std::int32_t>(v, kRingSizeField, kRingSize);
        store<std::int32_t>(v, kWritePos, 0);
        v[kWrapped] = 0;
    }
    return r;
}

// publishMaskWords hands out the address of the log mask as an array of two words, so the option
// mask has to follow it directly.
static_assert(kLogMask == 8 && kOptionMask == 16, "the lock-free mask tests read these offsets");

// What g_processMaskWords points at until the process logger has its block.
alignas(std::atomic_ref<std::uint64_t>::required_alignment) std::uint64_t g_askTheLogger[2] = {~std::uint64_t{0}, ~std::uint64_t{0}};

}  // namespace

// Word 0 is the log mask and word 1 the option mask. At first it points at words with all bits
// set, so a test made before the block is mapped does not discard a line.
std::atomic<std::uint64_t*> g_processMaskWords{g_askTheLogger};

// Restricted to the process logger because that object is never deleted. Another instance gives up
// its mapping in the destructor, and a pointer published from it would be left dangling.
void GlobalLogger::publishMaskWords(unsigned char* v) {
    if (m_processLogger && v) g_processMaskWords.store(reinterpret_cast<std::uint64_t*>(v + kLogMask), std::memory_order_release);
}

// The static's initialisation lets one thread create the logger while others wait for it. It is
// kept until the process ends, so that lines logged during exit and the published mask pointer
// still have their block.
GlobalLogger& GlobalLogger::use() {
    static GlobalLogger* const logger = [] {
        auto* created = new GlobalLogger();
        created->m_processLogger = true;
        // The constructor may have mapped the block already, but m_processLogger was still false
        // then and nothing was published, so it is done here. If mapping failed the view is null
        // and this does nothing; a later lockAndMap that succeeds publishes the words.
        created->publishMaskWords(created->m_view.load(std::memory_order_acquire));
        return created;
    }();
    return *logger;
}

GlobalLogger& GLOGGER() { return GlobalLogger::use(); }

// A failure here is not final: m_view stays null and the next operation tries again through
// lockAndMap.
GlobalLogger::GlobalLogger() {
    if (lockAndMap()) unlock();
}

// The view points into the mapping, so it is cleared before the mapping is deleted.
GlobalLogger::~GlobalLogger() {
    m_view.store(nullptr, std::memory_order_release);
    delete m_mapping;
}

// On true the caller holds the mutex, m_view is set and one unlock() is owed; on false nothing is
// held. Calls may nest, and each successful one needs its own unlock().
bool GlobalLogger::lockAndMap() {
    GlobalMutex* mutex = g_logMutex;
    if (!mutex) return false;
    bool abandoned = false;
    try {
        abandoned = mutex->lockQuiet();
    } catch (const GlobalMutexAllocException&) {
        return false;
    }
    // Tested under the mutex, so two threads cannot both map the block for this object.
    if (!m_mapping) {
        std::string name;
        auto mapping = std::make_unique<vyx::os::SharedMemory>();
        int rc = vyx::os::ipcObjectName(std::string_view(kBlockName), name);
        if (rc == 0) rc = mapping->createOrOpen(name, kBlockSize);
        if (rc != 0) {
            // exchange returns false to the first caller alone, so threads failing together show
            // one message. The mapping itself is tried again on each later call.
            if (!g_mappingMessageShown.exchange(true))
                vyx::os::showMessage("VYX Logging error", vyx::os::errorText(rc).c_str());
            unlock();
            return false;
        }
        unsigned char* v = static_cast<unsigned char*>(mapping->data());
        const bool fresh = mapping->created();
        // A block whose creator ended before finishing the set-up is set up again.
        const bool creator = fresh || load<std::int32_t>(v, kInitialised) != 1;
        // A block that is already set up keeps its current masks and its log; bitTableStep only
        // renews the names and default masks when their version is older than this library's.
        if (creator)
            initialiseBlock(v, !fresh);
        else
            bitTableStep(v);
        // Has to be set before the message below is logged: logMessage enters lockAndMap again
        // and, with m_mapping still null, would map the block once more and recurse.
        m_mapping = mapping.release();
        m_view.store(v, std::memory_order_release);
        publishMaskWords(v);
        if (creator && (maskAt(v, kLogMask).load(std::memory_order_relaxed) & LOG_INFO_ALL))
            logMessage(LOG_INFO_ALL, "Logger initialized");
    }
    // Reported only at this point because logging needs the mapped block. The message takes the
    // mutex a second time while this call still holds it.
    if (abandoned && (maskAt(m_view.load(std::memory_order_relaxed), kLogMask).load(std::memory_order_relaxed) & LOG_ERROR))
        logMessage(LOG_ERROR, kAbandonedFormat, "QVN_VYX_LOG_MUTEX");
    return true;
}

// Callers have locked successfully before, so g_logMutex is not null here.
void GlobalLogger::unlock() {
    try {
        g_logMutex->Unlock();
    } catch (const std::exception&) {
        // Only reachable through unbalanced use inside this class; nothing to release.
    }
}

void GlobalLogger::initialiseBlock(unsigned char* v, bool clear) {
    // A new object is zero-filled already; one left half-made is cleared.
    if (clear) std::memset(v, 0, kBlockSize);
    store<std::int32_t>(v, kInitialised, 1);
    store<std::int32_t>(v, kRingSizeField, kRingSize);
    store<std::int32_t>(v, kWritePos, 0);
    v[kWrapped] = 0;
    store<std::int32_t>(v, kReadPos, 0);
    store<std::int32_t>(v, kDelivered, 0);
    // The counter and the wall clock are read together as one anchor pair. logMessage derives line
    // times from it, so the processes sharing the block use one time base, and setting the wall
    // clock later does not make the stamps jump.
    store<std::uint64_t>(v, kAnchorCounterNs, vyx::os::steadyNowNs());
    store<std::uint64_t>(v, kAnchorWallUs, vyx::os::wallNowUs());
    store<std::uint64_t>(v, kLastLineUs, 0);
    // Must come before the next two lines, which copy the default masks it stores. The block is
    // zero at this point, so its table version counts as older and the step is not skipped.
    bitTableStep(v);
    maskAt(v, kLogMask).store(load<std::uint64_t>(v, kDefaultLogMask), std::memory_order_relaxed);
    maskAt(v, kOptionMask).store(load<std::uint64_t>(v, kDefaultOptionMask), std::memory_order_relaxed);
}

// Acts only on a block with a lower table version. A block last written by a newer library keeps
// its newer names and defaults, and an equal version costs one comparison.
void GlobalLogger::bitTableStep(unsigned char* v) {
    if (load<std::uint32_t>(v, kTableVersion) >= kCurrentTableVersion) return;
    store<std::uint32_t>(v, kTableVersion, kCurrentTableVersion);
    putText(v, kVersionField, kNameSize, kVersionText, kNameSize - 1);
    // An empty first character is enough, since names are read up to their NUL. Bits without a row
    // in the table then give an empty description.
    for (std::size_t i = 0; i < kNameCount; ++i) v[kNameTable + i * kNameSize] = '\0';
    store<std::uint64_t>(v, kDefaultLogMask, DEFAULT_LOG_MASK);
    store<std::uint64_t>(v, kDefaultOptionMask, DEFAULT_OPTION_MASK);
    const LogBitName* rows = LogBitTable::rows();
    for (std::size_t i = 0; i < LogBitTable::kRowCount; ++i) {
        const LogBitName& row = rows[i];
        if (row.set < 0 || row.set > 2 || row.bit < 0 || row.bit > 63) continue;
        // Each set has 100 entries although it uses 64 bits: set 1, bit 5 is entry 105. The last
        // usable one is set 2, bit 63, entry 263, so kNameCount must be larger than that.
        const std::size_t entry = static_cast<std::size_t>(row.set) * 100 + static_cast<std::size_t>(row.bit);
        putText(v, kNameTable + entry * kNameSize, kNameSize, row.name, kNameSize - 1);
    }
}

// The message is formatted before the mutex is taken, to keep the locked part short; the time
// stamp, the line and the ring follow under it. The mask is not tested here, that is up to the
// caller. It only decides whether the line counts as an error and appears in the formatting error
// text.
void GlobalLogger::logMessage(std::uint64_t mask, const char* format, ...) {
    // Taken on entry, so waiting for the mutex does not shift the stamp. Lines can therefore stand
    // in the ring slightly out of time order.
    const std::uint64_t counterNs = vyx::os::steadyNowNs();

    char message[kMessageSize];
    int rc = -1;
    if (format) {
        va_list args;
        va_start(args, format);
        rc = std::vsnprintf(message, sizeof message, format, args);
        va_end(args);
    }
    bool errorLine = (mask & LOG_ERROR) != 0;
    // vsnprintf returns the length it wanted, so 4016 is already too long and 4015 the most that
    // fits beside the NUL. Such a message is replaced, not cut, and the line counts as an error
    // whatever its mask. A null format ends here too, with rc -1.
    if (rc < 0 || static_cast<std::size_t>(rc) >= kMessageSize) {
        std::snprintf(message, sizeof message, "*** LOG MESSAGE FORMATTING ERROR (rc=%d, mask=0x%08X:%08X) ***",
                      rc < 0 ? -1 : rc, static_cast<unsigned>(mask >> 32), static_cast<unsigned>(mask & 0xFFFFFFFFu));
        errorLine = true;
    }
    const int pid = vyx::os::processId();

    if (!lockAndMap()) return;
    unsigned char* v = m_view.load(std::memory_order_relaxed);

    const std::uint64_t anchorNs = load<std::uint64_t>(v, kAnchorCounterNs);
    const std::uint64_t anchorUs = load<std::uint64_t>(v, kAnchorWallUs);
    // With the anchor at 5000000 ns, a counter of 7500000 ns gives the anchor's wall time plus
    // 2500 microseconds. The second branch serves a counter read before the anchor was taken, as
    // when this very call sets up the block; the unsigned difference would wrap there.
    const std::uint64_t lineUs =
        counterNs >= anchorNs ? anchorUs + (counterNs - anchorNs) / 1000u : anchorUs - (anchorNs - counterNs) / 1000u;
    const std::int64_t seconds = static_cast<std::int64_t>(lineUs / 1000000u);
    const int micros = static_cast<int>(lineUs % 1000000u);

    // The text of the current second is cached in the block for the processes sharing it, so the
    // local time conversion runs only when the second changes. An error text is kept for that
    // second in the same way.
    if (seconds != load<std::int64_t>(v, kTimeSecond)) {
        char text[kTimeTextSize] = {};
        std::tm tm{};
        const int err = vyx::os::localTime(seconds, tm);
        if (err == 0)
            std::strftime(text, sizeof text, "%Y-%b-%d %H:%M:%S", &tm);
        else
            std::snprintf(text, sizeof text, "Timestamp format err %d ", err);
        putText(v, kTimeText, kTimeTextSize, text, kTimeTextSize - 1);
        store<std::int64_t>(v, kTimeSecond, seconds);
    }
    char timeText[kTimeTextSize];
    // The length is bounded, so a damaged field without a NUL is not read past its end.
    const std::size_t timeLen = strnlen(reinterpret_cast<const char*>(v + kTimeText), kTimeTextSize - 1);
    std::memcpy(timeText, v + kTimeText, timeLen);
    timeText[timeLen] = '\0';

    const std::uint64_t optionMask = maskAt(v, kOptionMask).load(std::memory_order_relaxed);
    // Refreshes this object's copy, which picks up option changes made by other processes.
    m_optionMaskCache.store(optionMask, std::memory_order_relaxed);
    // Time of the previous line from whichever process wrote it; 0 after set-up or resetLog.
    const std::uint64_t lastUs = load<std::uint64_t>(v, kLastLineUs);
    char interval[48] = "";
    if (optionMask & OPT_LOG_DELTA_TIMESTAMPS) LogInterval::format(lineUs, lastUs, interval, sizeof interval);

    char suffix[64] = "";
    if (errorLine) std::snprintf(suffix, sizeof suffix, ", API: %s", kVersionText);

    char line[kLineSize];
    // n is the length wanted, which can exceed what was stored; the check below brings it back to
    // the buffer.
    int n = std::snprintf(line, sizeof line, "[%s.%06d]{%d}%s%s%s\n", timeText, micros, pid, interval, message, suffix);
    if (n >= static_cast<int>(sizeof line)) {
        // Cut to 4095 characters, still ending the line.
        n = static_cast<int>(sizeof line) - 1;
        // With n at 4095 the last stored character, at index 4094, becomes the line end, and index
        // 4095 keeps the NUL.
        line[n - 1] = '\n';
    }
    if (n > 0) {
        // append moves the position and the wrap flag in this local copy; they go back to the
        // block once the text is in the ring. n leaves out the NUL, so the ring holds plain lines.
        RingState ring = ringState(v);
        LogRing::append(reinterpret_cast<char*>(v + kRing), ring.size, ring.writePos, ring.wrapped, line, n);
        store<std::int32_t>(v, kWritePos, ring.writePos);
        v[kWrapped] = ring.wrapped ? 1 : 0;
        if (errorLine) {
            putText(v, kLastError, kLastErrorSize, line, kLastErrorChars);
            store<std::uint32_t>(v, kErrorLines, load<std::uint32_t>(v, kErrorLines) + 1);
        }
        store<std::uint64_t>(v, kLastLineUs, lineUs);
        store<std::uint32_t>(v, kLines, load<std::uint32_t>(v, kLines) + 1);
    }
    unlock();
}

// The offset must be kLogMask or kOptionMask, as another value would be taken for an option mask
// when the cache is chosen. The shared word and this object's cache change together under the
// mutex.
void GlobalLogger::setMask(std::size_t offset, std::uint64_t mask) {
    if (!lockAndMap()) return;
    maskAt(m_view.load(std::memory_order_relaxed), offset).store(mask, std::memory_order_relaxed);
    (offset == kLogMask ? m_logMaskCache : m_optionMaskCache).store(mask, std::memory_order_relaxed);
    unlock();
}

void GlobalLogger::setCurrentLogMask(std::uint64_t mask) { setMask(kLogMask, mask); }

void GlobalLogger::setCurrentOptionMask(std::uint64_t mask) { setMask(kOptionMask, mask); }

// Reads the shared word, not the cache. A result of 0 can also mean that the block was not
// reachable.
std::uint64_t GlobalLogger::getCurrentLogMask() {
    if (!lockAndMap()) return 0;
    const std::uint64_t mask = maskAt(m_view.load(std::memory_order_relaxed), kLogMask).load(std::memory_order_relaxed);
    unlock();
    return mask;
}

std::uint64_t GlobalLogger::getCurrentOptionMask() {
    if (!lockAndMap()) return 0;
    const std::uint64_t mask =
        maskAt(m_view.load(std::memory_order_relaxed), kOptionMask).load(std::memory_order_relaxed);
    unlock();
    return mask;
}

// Holding the mutex across both setters keeps other processes from changing a mask or logging
// while only one has been reset. The defaults come from the block, so they are those of the
// library that last renewed its table.
void GlobalLogger::setDefaultLogMask() {
    if (!lockAndMap()) return;
    unsigned char* v = m_view.load(std::memory_order_relaxed);
    const std::uint64_t logMask = load<std::uint64_t>(v, kDefaultLogMask);
    const std::uint64_t optionMask = load<std::uint64_t>(v, kDefaultOptionMask);
    setCurrentLogMask(logMask);
    setCurrentOptionMask(optionMask);
    unlock();
}

// Numbers 0 to 63 address the log mask and the 64 from MAPPED_OPTION_BASE the option mask. Another
// number changes nothing and is logged under the public method's name, passed in for that purpose.
void GlobalLogger::changeMappedBit(std::uint32_t bit, bool set, const char* name) {
    if (!lockAndMap()) return;
    unsigned char* v = m_view.load(std::memory_order_relaxed);
    std::size_t offset = 0;
    std::uint32_t shift = 0;
    if (bit < 64) {
        offset = kLogMask;
        shift = bit;
    } else if (bit >= MAPPED_OPTION_BASE && bit < MAPPED_OPTION_BASE + 64) {
        offset = kOptionMask;
        shift = bit - MAPPED_OPTION_BASE;
    } else {
        if (maskAt(v, kLogMask).load(std::memory_order_relaxed) & LOG_ERROR)
            logMessage(LOG_ERROR, "%s(%d) invalid parameter", name, static_cast<int>(bit));
        unlock();
        return;
    }
    // Load and store are separate steps, so it is the mutex that keeps two processes from losing
    // each other's bit.
    std::uint64_t mask = maskAt(v, offset).load(std::memory_order_relaxed);
    mask = set ? (mask | (1ull << shift)) : (mask & ~(1ull << shift));
    maskAt(v, offset).store(mask, std::memory_order_relaxed);
    (offset == kLogMask ? m_logMaskCache : m_optionMaskCache).store(mask, std::memory_order_relaxed);
    unlock();
}

void GlobalLogger::setMappedLogBit(std::uint32_t bit) { changeMappedBit(bit, true, "setMappedLogBit"); }

void GlobalLogger::clearMappedLogBit(std::uint32_t bit) { changeMappedBit(bit, false, "clearMappedLogBit"); }

// False stands for a clear bit, an invalid number and an unreachable block alike.
bool GlobalLogger::isSetMappedLogBit(std::uint32_t bit) {
    if (!lockAndMap()) return false;
    unsigned char* v = m_view.load(std::memory_order_relaxed);
    bool result = false;
    if (bit < 64) {
        result = (maskAt(v, kLogMask).load(std::memory_order_relaxed) >> bit) & 1u;
    } else if (bit >= MAPPED_OPTION_BASE && bit < MAPPED_OPTION_BASE + 64) {
        result = (maskAt(v, kOptionMask).load(std::memory_order_relaxed) >> (bit - MAPPED_OPTION_BASE)) & 1u;
    } else if (maskAt(v, kLogMask).load(std::memory_order_relaxed) & LOG_ERROR) {
        logMessage(LOG_ERROR, "isSetMappedLogBit(%d) invalid parameter", static_cast<int>(bit));
    }
    unlock();
    return result;
}

// Here the number is the entry in the name table, 105 for set 1, bit 5. A number past the table
// yields the version text, still with true. Buffers under 64 bytes are refused untouched.
bool GlobalLogger::getMappedLogDescription(std::uint32_t bit, char* buffer, int length) {
    if (!buffer || length < 64) return false;
    buffer[0] = '\0';
    if (!lockAndMap()) return false;
    const unsigned char* v = m_view.load(std::memory_order_relaxed);
    const std::size_t offset = bit < kNameCount ? kNameTable + bit * kNameSize : kVersionField;
    const std::size_t n = strnlen(reinterpret_cast<const char*>(v + offset), kNameSize);
    const std::size_t copy = std::min(n, static_cast<std::size_t>(length) - 1);
    std::memcpy(buffer, v + offset, copy);
    buffer[copy] = '\0';
    unlock();
    return true;
}

// Only the positions, counters and last error are reset; the masks, the time anchor and the ring's
// bytes stay.
void GlobalLogger::resetLog() {
    if (!lockAndMap()) return;
    unsigned char* v = m_view.load(std::memory_order_relaxed);
    store<std::int32_t>(v, kWritePos, 0);
    v[kWrapped] = 0;
    store<std::int32_t>(v, kReadPos, 0);
    store<std::int32_t>(v, kDelivered, 0);
    store<std::uint32_t>(v, kLines, 0);
    store<std::uint32_t>(v, kErrorLines, 0);
    store<std::uint64_t>(v, kLastLineUs, 0);
    std::memset(v + kLastError, 0, kLastErrorSize);
    // Logged after the counters are cleared, so with LOG_INFO_ALL on the line count afterwards is
    // 1, not 0.
    if (maskAt(v, kLogMask).load(std::memory_order_relaxed) & LOG_INFO_ALL) logMessage(LOG_INFO_ALL, "Logger reset");
    unlock();
}

// Returns the number of bytes copied to work, or -1 when the block is not reachable. Nothing is
// taken out of the ring, so a second dump finds the same lines; the read position and the count
// are only noted in the block.
std::int32_t GlobalLogger::readRing(char* work) {
    if (!lockAndMap()) return -1;
    unsigned char* v = m_view.load(std::memory_order_relaxed);
    const RingState ring = ringState(v);
    std::int32_t start = 0;
    const std::int32_t n = LogRing::readOut(reinterpret_cast<const char*>(v + kRing), ring.size, ring.writePos,
                                            ring.wrapped, work, kMaxReadOut, start);
    store<std::int32_t>(v, kReadPos, start);
    store<std::int32_t>(v, kDelivered, n);
    unlock();
    return n;
}

bool GlobalLogger::getLogStats(std::uint32_t* lines, std::uint32_t* errorLines, char* lastError, int lastErrorSize,
                               std::uint32_t* tableVersion) {
    if (!lines || !errorLines || !lastError || !tableVersion || lastErrorSize <= 0) return false;
    if (!lockAndMap()) return false;
    const unsigned char* v = m_view.load(std::memory_order_relaxed);
    const std::size_t n = strnlen(reinterpret_cast<const char*>(v + kLastError), kLastErrorChars);
    // All or nothing: if the error text and its NUL do not fit, the outputs stay unwritten. An
    // error of 299 characters needs a buffer of 300.
    const bool fits = n < static_cast<std::size_t>(lastErrorSize);
    if (fits) {
        *lines = load<std::uint32_t>(v, kLines);
        *errorLines = load<std::uint32_t>(v, kErrorLines);
        *tableVersion = load<std::uint32_t>(v, kTableVersion);
        std::memcpy(lastError, v + kLastError, n);
        lastError[n] = '\0';
    }
    unlock();
    return fits;
}

void GlobalLogger::dumpLogData(char* buffer, int length) {
    if (!buffer || length < 1000) return;
    // Emptied before the steps that can fail, so the caller gets an empty string when the log is
    // empty or cannot be read.
    buffer[0] = '\0';
    std::unique_ptr<char[]> work(new (std::nothrow) char[kBlockSize]);
    if (!work) return;
    const std::int32_t n = readRing(work.get());
    if (n <= 0) return;
    // Copying runs from this start to the end of the text, so the oldest lines are dropped when
    // the buffer is too small. At most length - 1 bytes may remain, to leave room for the NUL.
    const std::int32_t start = LogRing::cutToLineStart(work.get(), n, length - 1);
    const std::int32_t count = n - start;
    std::memcpy(buffer, work.get() + start, static_cast<std::size_t>(count));
    buffer[count] = '\0';
}

void GlobalLogger::dumpTo(const char* windowsPath) {
    std::unique_ptr<char[]> work(new (std::nothrow) char[kBlockSize]);
    if (!work) return;
    const std::int32_t n = readRing(work.get());
    // A count of 0 passes, so dumping an empty log still creates or truncates the file.
    if (n < 0) return;
    // The file is written after the mutex is released, so a dump never holds up the log.
    int fd = -1;
    if (vyx::os::openEngineeringFile(windowsPath, O_WRONLY | O_CREAT | O_TRUNC, true, fd) != 0) {
        if (isSetCurrentLogMask(LOG_ERROR))
            logMessage(LOG_ERROR, "error - unable to open log file for writing: %s",
                       vyx::os::engineeringFilePath(windowsPath).c_str());
        return;
    }
    const char* p = work.get();
    std::size_t left = static_cast<std::size_t>(n);
    // write may take only part of the data, so the loop advances by what was accepted. An
    // interrupted call is repeated; another error ends the dump with what was written so far.
    while (left > 0) {
        const ssize_t w = ::write(fd, p, left);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        p += w;
        left -= static_cast<std::size_t>(w);
    }
    ::close(fd);
}

void GlobalLogger::dumpLogToFile() { dumpTo(kDumpFile); }

void GlobalLogger::dumpLogToTimestampFile() {
    std::tm tm{};
    const int err = vyx::os::localTime(static_cast<std::int64_t>(vyx::os::wallNowUs() / 1000000u), tm);
    if (err != 0) {
        if (isSetCurrentLogMask(LOG_ERROR))
            logMessage(LOG_ERROR, "failed to dump to timestamped log file, localtime_s returned %d", err);
        return;
    }
    char path[128];
    std::strftime(path, sizeof path, "c:/temp/VYX_API_LOG_%Y-%m-%d_%H_%M_%S.txt", &tm);
    // Logged before the dump, so this line is itself part of the file.
    if (isSetCurrentLogMask(LOG_INFO_ALL))
        logMessage(LOG_INFO_ALL, "Dump log to %s", vyx::os::engineeringFilePath(path).c_str());
    dumpTo(path);
}

// The first loop writes real lines, so with LOG_INFO_ALL on it pushes up to 500000 of them into
// the shared log. With that bit off, no result is reported.
void GlobalLogger::measureOverhead() {
    const std::uint64_t t0 = vyx::os::steadyNowNs();
    for (int i = 0; i < kOverheadIterations; ++i)
        if (isSetCurrentLogMask(LOG_INFO_ALL)) logMessage(LOG_INFO_ALL, "test overhead %d", i);
    const std::uint64_t t1 = vyx::os::steadyNowNs();
    for (int i = 0; i < kOverheadIterations; ++i)
        if (isSetCurrentLogMask(0)) logMessage(0, "test overhead %d", i);
    const std::uint64_t t2 = vyx::os::steadyNowNs();
    // The loop's total is cut to whole microseconds before it is divided: 1500000000 ns become
    // 1500000 microseconds, or 3.000 per message.
    const double writtenUs = static_cast<double>((t1 - t0) / 1000u) / kOverheadIterations;
    const double skippedUs = static_cast<double>((t2 - t1) / 1000u) / kOverheadIterations;
    if (isSetCurrentLogMask(LOG_INFO_ALL))
        logMessage(LOG_INFO_ALL, "Logger overhead - %1.3f usec for a LOG message written", writtenUs);
    if (isSetCurrentLogMask(LOG_INFO_ALL))
        logMessage(LOG_INFO_ALL, "Logger overhead - %1.3f usec for a LOG message skipped", skippedUs);
}

}  // namespace VYX_API
