/*
 * Streams a file to the playback pipe, raises the DAC trigger once a prefill has been sent, and
 * reads back how many bytes the DAC took. PlaybackFileThreaded uses two threads over a shared
 * PlaybackContext: WriteBuffer fills buffers A and B in turn from the file, and ReadBufferPB sends
 * them in the same order. Each buffer has a mutex, a done flag and two events, a WriteEvent set
 * after a fill and a ReadEvent set after a send. PlaybackFile does the same work on the calling
 * thread and adds a start and end window and repeated passes.
 */
#include "tools/fpgadspbench/playback/FilePlayback.h"

#include "tools/fpgadspbench/bench/BenchReports.h"
#include "tools/fpgadspbench/board/BoardRegisters.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <utility>

namespace vyx::fpgabench {

namespace {

constexpr std::uint32_t kPlaybackIdleWord = 0x031001EF;
constexpr std::uint32_t kPlaybackRunWord = 0x031001A7;
// Bit 8 of REG_DAC_BYTES_HI, directly above the count bits that share the register.
constexpr std::uint32_t kPlaybackDacBusyBit = 0x100;
constexpr unsigned kPlaybackDacPollMs = 100;
constexpr std::uint32_t kPlaybackWaitForever = 0xFFFFFFFF;
constexpr const char* kPlaybackTriggered = "DAC Triggered...   ";
constexpr const char* kPlaybackWriteFailed = "\nRegister Write Failed.\n";
constexpr const char* kPlaybackReadFailed = "\nRegister Read Failed.\n";

struct PlaybackFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using PlaybackInput = std::unique_ptr<std::FILE, PlaybackFileCloser>;

// The events have no failing wait; one without a time limit is a wait
// that is renewed until the signal comes.
void waitForSignal(vyx::os::AutoResetEvent& event) {
    while (!event.Wait(kPlaybackWaitForever)) {
    }
}

// count bytes of `data` to pipe-in 0x81: the whole 16 KiB blocks, then the
// rest rounded down to 16-byte blocks (a rest below 16 bytes is not sent).
bool sendPlaybackBytes(okFrontPanel_HANDLE device, std::FILE* out, const unsigned char* data, std::uint64_t count) {
    // For 40020 bytes and 16 KiB blocks, whole is 32768 and rest is 7252 / 16 * 16 = 7248; the
    // last 4 bytes stay behind.
    const std::uint64_t whole = count - count % kPlaybackBlockBytes;
    const std::uint64_t rest = (count - whole) / kPlaybackTailBlockBytes * kPlaybackTailBlockBytes;
    const std::pair<unsigned, std::uint64_t> parts[] = {{kPlaybackBlockBytes, whole}, {kPlaybackTailBlockBytes, rest}};
    std::uint64_t offset = 0;
    for (const auto& [block, bytes] : parts) {
        // An empty part makes no pipe call, so a count below 16 returns true without sending.
        if (bytes == 0) continue;
        const long rc = okFrontPanel_WriteToBlockPipeIn(device, PIPE_IN_PLAYBACK, static_cast<int>(block),
                                                        static_cast<long>(bytes), data + offset);
        if (rc < 0) {
            std::fprintf(out, "\nError: WriteToBlockPipeIn failed. Error Code: %li\n", rc);
            return false;
        }
        offset += bytes;
    }
    return true;
}

// The trigger where the file ended before the prefill: raised, then told.
void triggerAtEnd(const PlaybackContext& c) {
    if (okFrontPanel_WriteRegister(c.device, REG_TRIGGER, 1) != 0) std::fputs(kPlaybackWriteFailed, c.out);
    else std::fputs(kPlaybackTriggered, c.out);
}

// The trigger once the prefill has gone: told, then raised.
void triggerAfterPrefill(const PlaybackContext& c) {
    std::fputs(kPlaybackTriggered, c.out);
    if (okFrontPanel_WriteRegister(c.device, REG_TRIGGER, 1) != 0) std::fputs(kPlaybackWriteFailed, c.out);
}

// A read that failed is not the end of the file: the playback would end
// early and report success.
bool playbackReadFailed(std::FILE* f, std::FILE* out) {
    if (std::ferror(f) == 0) return false;
    std::fputs("\nError: Input file could not be read.\n", out);
    return true;
}

// Filled keeps the reader going; End and Failed both stop it and become its return value through
// fillResultCode.
enum class FillResult { Filled, End, Failed };

// One fill of a buffer by the reader, under the buffer's lock; the buffer's
// filled event is signalled whatever the outcome.
FillResult fillPlaybackBuffer(PlaybackContext& c, std::FILE* f, std::mutex& lock, unsigned char* buffer,
                              std::int32_t& count, bool& done, vyx::os::AutoResetEvent& filled) {
    FillResult result = FillResult::Filled;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (done) {
            // The sender has stopped.
            result = FillResult::Failed;
        } else if (std::feof(f) != 0) {
            // The end is noticed one fill late on purpose of the order: a short last read still
            // counts as Filled and is sent, and the done flag lands on the next buffer, which
            // carries no data.
            done = true;
            result = FillResult::End;
        } else {
            const std::size_t n = std::fread(buffer, 1, c.bufferLength, f);
            count = static_cast<std::int32_t>(n);
            if (playbackReadFailed(f, c.out)) {
                done = true;
                result = FillResult::Failed;
            } else if (n == 0) {
                // Reached by an empty file, and by a file whose length is a multiple of the
                // buffer: its last full read does not yet set the end-of-file flag.
                done = true;
                result = FillResult::End;
            }
        }
    }
    // Signalled after the lock is released, so the woken sender can take it at once. End and
    // Failed need the signal too, or the sender would wait forever for a buffer that never comes.
    filled.Set();
    return result;
}

// Called for End and Failed only; Filled never reaches it.
int fillResultCode(FillResult r) { return r == FillResult::End ? 0 : -1; }

// The sender's side of one buffer: 1 sent, 0 the reader is done, -1 a failed send.
int sendPlaybackBuffer(PlaybackContext& c, std::mutex& lock, const unsigned char* buffer,
                       const std::int32_t& count, bool& done, vyx::os::AutoResetEvent& freed) {
    int result = 1;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (done) {
            result = 0;
        } else if (!sendPlaybackBytes(c.device, c.out, buffer, static_cast<std::uint64_t>(count))) {
            // Marks the buffer done, so that the reader, which waits for it to be freed, wakes,
            // sees the flag and stops with Failed.
            done = true;
            result = -1;
        }
    }
    freed.Set();
    return result;
}

}  // namespace

// prefillBuffers is the number of whole buffers that fit in kPrefillBytes; length 0 is caught here
// so that the division cannot fault.
PlaybackContext::PlaybackContext(okFrontPanel_HANDLE device_, std::string fileName_, unsigned bufferLength_,
                                 std::FILE* out_)
    : bufferLength(bufferLength_), device(device_), fileName(std::move(fileName_)), out(out_),
      prefillBuffers(bufferLength_ == 0 ? 0 : static_cast<unsigned>(kPrefillBytes / bufferLength_)),
      bufferA(bufferLength_), bufferB(bufferLength_) {}

// The reader thread. It takes A, B, A and so on, waiting for each buffer's ReadEvent before
// refilling it; since both events start signalled, the first two fills need no send before them.
// Returns 0 at the end of the file and -1 on a failure or when the sender has stopped.
int WriteBuffer(PlaybackContext& c) {
    PlaybackInput f(std::fopen(c.fileName.c_str(), "rb"));
    if (!f) {
        std::fputs("\nError: Input file could not be opened.\n", c.out);
        // Takes buffer A over exactly as a fill would, then hands it on marked done, so the sender
        // ends instead of waiting.
        waitForSignal(c.ReadEventA);
        {
            std::lock_guard<std::mutex> guard(c.criticalSectionA);
            c.doneA = true;
        }
        c.WriteEventA.Set();
        return -1;
    }
    waitForSignal(c.ReadEventA);
    for (;;) {
        FillResult r = fillPlaybackBuffer(c, f.get(), c.criticalSectionA, c.bufferA.data(), c.countA, c.doneA, c.WriteEventA);
        if (r != FillResult::Filled) return fillResultCode(r);
        waitForSignal(c.ReadEventB);
        r = fillPlaybackBuffer(c, f.get(), c.criticalSectionB, c.bufferB.data(), c.countB, c.doneB, c.WriteEventB);
        if (r != FillResult::Filled) return fillResultCode(r);
        waitForSignal(c.ReadEventA);
    }
}

// The sender thread. sent counts the buffers sent before the current A and B pair, so it is even
// at the top of the loop and B is buffer number sent + 2. With prefillBuffers 4, the trigger
// follows the second B; with 3, it follows the second A.
int ReadBufferPB(PlaybackContext& c) {
    waitForSignal(c.WriteEventA);
    unsigned sent = 0;
    for (;;) {
        int r = sendPlaybackBuffer(c, c.criticalSectionA, c.bufferA.data(), c.countA, c.doneA, c.ReadEventA);
        // A file shorter than the prefill is triggered here. With prefillBuffers 4 and three
        // buffers sent, the check after B sees 2 + 1 < 4. After a complete prefill the comparison
        // is false, so the trigger is not raised twice.
        if (r == 0 && sent < c.prefillBuffers) triggerAtEnd(c);
        // A reader that failed also appears as 0 here; its own -1 is what tells
        // PlaybackFileThreaded.
        if (r <= 0) return r;
        if (sent + 1 == c.prefillBuffers) triggerAfterPrefill(c);
        waitForSignal(c.WriteEventB);
        r = sendPlaybackBuffer(c, c.criticalSectionB, c.bufferB.data(), c.countB, c.doneB, c.ReadEventB);
        if (r == 0 && sent + 1 < c.prefillBuffers) triggerAtEnd(c);
        if (r <= 0) return r;
        sent += 2;
        if (sent == c.prefillBuffers) triggerAfterPrefill(c);
        waitForSignal(c.WriteEventA);
    }
}

FilePlayback::FilePlayback(BoardOps& ops, StartThreadFn startThread)
    : m_ops(ops), m_out(ops.Out()), m_startThread(std::move(startThread)) {
    // An empty start function is replaced by one that starts a real std::thread; a supplied one
    // can throw std::system_error to report that no thread could be started.
    if (!m_startThread) m_startThread = [](std::function<void()> body) { return std::thread(std::move(body)); };
}

// The upper bound keeps kPrefillBytes / bufferLength at 1 or more. With 0 prefill buffers, none of
// the comparisons in ReadBufferPB would hold and the trigger would never be raised.
bool FilePlayback::BufferLengthUsable(unsigned bufferLength) const {
    // The prefill is a whole number of buffers, and every send a whole
    // number of 16-byte blocks.
    if (bufferLength >= kPlaybackTailBlockBytes && bufferLength % kPlaybackTailBlockBytes == 0 &&
        bufferLength <= kPrefillBytes)
        return true;
    std::fputs("Error: Invalid Parameter\n", m_out);
    return false;
}

bool FilePlayback::ThreadedWrite(okFrontPanel_HANDLE device, std::uint32_t address, std::uint32_t value) {
    if (okFrontPanel_WriteRegister(device, address, value) == 0) return true;
    std::fputs(kPlaybackWriteFailed, m_out);
    return false;
}

bool FilePlayback::ThreadedRead(okFrontPanel_HANDLE device, std::uint32_t address, std::uint32_t& value) {
    if (okFrontPanel_ReadRegister(device, address, &value) == 0) return true;
    std::fputs(kPlaybackReadFailed, m_out);
    return false;
}

// threadedMessages selects whose error texts are used, those of this class or those of BoardOps.
// dacBytes is left unchanged when either read fails.
bool FilePlayback::ReadDacBytes(okFrontPanel_HANDLE device, std::uint64_t& dacBytes, bool threadedMessages) {
    std::uint32_t hi = 0;
    std::uint32_t lo = 0;
    const auto read = [&](std::uint32_t address, std::uint32_t& v) {
        return threadedMessages ? ThreadedRead(device, address, v) : m_ops.JobRead(device, address, v);
    };
    if (!read(REG_DAC_BYTES_HI, hi) || !read(REG_DAC_BYTES_LO, lo)) return false;
    // The mask removes the busy bit from the count: hi 0x102 and lo 0x10 give 0x200000010.
    dacBytes = std::uint64_t{hi & 0xFF} << 32 | lo;
    return true;
}

std::uint64_t FilePlayback::PlaybackFileThreaded(okFrontPanel_HANDLE device, const char* file, unsigned bufferLength) {
    if (!BufferLengthUsable(bufferLength)) return kPlaybackFailed;
    // Both threads work on this object by reference, so it may be released only after they are
    // joined. It is allocated before the first register write, so running out of memory leaves the
    // board as it was.
    std::unique_ptr<PlaybackContext> context;
    try {
        context = std::make_unique<PlaybackContext>(device, file, bufferLength, m_out);
    } catch (const std::bad_alloc&) {
        std::fputs("\nError: Playback buffers could not be allocated.\n", m_out);
        return kPlaybackFailed;
    }
    if (!ThreadedWrite(device, REG_CONTROL, kPlaybackIdleWord) || !ThreadedWrite(device, REG_CONTROL, kPlaybackRunWord))
        return kPlaybackFailed;
    PlaybackContext& c = *context;
    // Both buffers start free.
    c.ReadEventA.Set();
    c.ReadEventB.Set();

    // Written by the threads and read after both joins, which make the values visible here.
    int senderResult = -1;
    int readerResult = -1;
    std::thread sender;
    std::thread reader;
    try {
        // The sender starts first and blocks on WriteEventA until the reader has filled or given
        // up buffer A.
        sender = m_startThread([&] { senderResult = ReadBufferPB(c); });
    } catch (const std::system_error& e) {
        std::fprintf(m_out, "\nCreateThread (ReadBufferPB) failed (%d).", e.code().value());
        return kPlaybackFailed;
    }
    try {
        reader = m_startThread([&] { readerResult = WriteBuffer(c); });
    } catch (const std::system_error& e) {
        std::fprintf(m_out, "\nCreateThread (WriteBuffer) failed (%d).", e.code().value());
        // The sender already waits for buffer A: it is told that no data
        // will come before the shared objects go.
        {
            std::lock_guard<std::mutex> guard(c.criticalSectionA);
            c.doneA = true;
        }
        c.WriteEventA.Set();
        sender.join();
        return kPlaybackFailed;
    }
    sender.join();
    reader.join();
    // Frees both buffers before the wait, as the remaining data is already on the board.
    context.reset();

    // The DAC plays out what DDR3 holds; then the trigger goes down.
    for (;;) {
        std::uint32_t hi = 0;
        if (!ThreadedRead(device, REG_DAC_BYTES_HI, hi)) return kPlaybackFailed;
        if ((hi & kPlaybackDacBusyBit) == 0) break;
    }
    std::uint64_t dacBytes = 0;
    // Here the trigger stays high until the busy bit has cleared; PlaybackFile lowers it before it
    // waits.
    if (!ThreadedWrite(device, REG_TRIGGER, 0) || !ReadDacBytes(device, dacBytes, true) ||
        !ThreadedWrite(device, REG_CONTROL, kPlaybackIdleWord))
        return kPlaybackFailed;
    // A failed reader or sender still passes through the wait and the return to the idle word, and
    // is reported only now.
    return senderResult == 0 && readerResult == 0 ? dacBytes : kPlaybackFailed;
}

// Plays the bytes from start up to end, where end 0 means the file's length, and repeats them
// repeat more times. The prefill goes out first, then the trigger is raised, then the rest follows
// one buffer at a time. bytesRead runs on across passes: bytesRead % size is the position in the
// pass and bytesRead % bufferLength the position in the buffer.
bool FilePlayback::PlaybackFile(okFrontPanel_HANDLE device, const char* file, unsigned bufferLength,
                                std::uint64_t& dacBytes, std::uint64_t start, std::uint64_t end, std::int32_t repeat) {
    dacBytes = 0;
    if (!BufferLengthUsable(bufferLength)) return false;
    if (repeat < 0) {
        std::fprintf(m_out, "Error: Invalid repeat count %d.\n", repeat);
        return false;
    }
    // The window is checked against the file's length; a file that cannot
    // be examined fails at its open below.
    struct stat st {};
    const bool known = ::stat(file, &st) == 0;
    const std::uint64_t length = known ? static_cast<std::uint64_t>(st.st_size) : 0;
    if (known && start > length) {
        std::fprintf(m_out, "Error: Start offset %llu is beyond the end of the file (%llu bytes).\n",
                     static_cast<unsigned long long>(start), static_cast<unsigned long long>(length));
        return false;
    }
    if (end != 0 && end < start) {
        std::fprintf(m_out, "Error: End offset %llu is below the start offset %llu.\n",
                     static_cast<unsigned long long>(end), static_cast<unsigned long long>(start));
        return false;
    }
    const std::uint64_t windowEnd = end != 0 ? end : length;
    // Stays 0 instead of wrapping when the length is unknown and start is above 0.
    const std::uint64_t size = windowEnd >= start ? windowEnd - start : 0;
    // repeat counts extra passes: 1000 bytes from start 200 with repeat 2 give size 800 and total
    // 2400. The cast comes before the + 1, so the largest repeat does not overflow.
    const std::uint64_t total = (static_cast<std::uint64_t>(repeat) + 1) * size;
    std::fprintf(m_out, "Data in file: %llu, Total data: %llu\n", static_cast<unsigned long long>(size),
                 static_cast<unsigned long long>(total));

    if (!m_ops.JobWrite(device, REG_TRIGGER, 0)) return false;
    PlaybackInput f(std::fopen(file, "rb"));
    if (!f) {
        std::fputs("Error: Input file could not be opened.\n", m_out);
        return false;
    }
    std::unique_ptr<TransferBuffer> buffer;
    try {
        buffer = std::make_unique<TransferBuffer>(bufferLength);
    } catch (const std::bad_alloc&) {
        std::fputs("Error: Playback buffer could not be allocated.\n", m_out);
        return false;
    }
    unsigned char* const block = buffer->data();
    if (!m_ops.JobWrite(device, REG_CONTROL, kPlaybackIdleWord) || !m_ops.JobWrite(device, REG_CONTROL, kPlaybackRunWord) ||
        !m_ops.JobWrite(device, REG_RUN, 0))
        return false;

    const auto seekStart = [&] { return ::fseeko(f.get(), static_cast<off_t>(start), SEEK_SET) == 0; };
    // Releases the file and buffer, lowers the trigger and still reads the DAC count, so the
    // caller gets dacBytes along with the false result.
    const auto failedSend = [&] {
        f.reset();
        buffer.reset();
        m_ops.JobWrite(device, REG_TRIGGER, 0);
        ReadDacBytes(device, dacBytes, false);
        return false;
    };
    if (!seekStart()) {
        std::fputs("Error: Input file could not be opened.\n", m_out);
        return false;
    }

    const std::uint64_t prefillBuffers = kPrefillBytes / bufferLength;
    const std::uint64_t prefillBytes = prefillBuffers * bufferLength;
    std::uint64_t bytesRead = 0;
    std::int64_t passesLeft = repeat;
    // A window larger than the prefill fills it within the first pass and needs no seek. A smaller
    // one may take several passes, which the other branch counts and rewinds.
    if (size > prefillBytes) {
        for (std::uint64_t i = 0; i < prefillBuffers; ++i) {
            const std::size_t n = std::fread(block, 1, bufferLength, f.get());
            bytesRead += n;
            const std::uint64_t send = n / kPlaybackTailBlockBytes * kPlaybackTailBlockBytes;
            if (send == 0) break;
            if (!sendPlaybackBytes(device, m_out, block, send)) return failedSend();
        }
    } else {
        std::uint64_t readSize = std::min<std::uint64_t>(bufferLength, size);
        std::fprintf(m_out, "Read Size: %ld  PtsRead %lld\n", static_cast<long>(readSize), 0LL);
        // An empty window has total 0, so neither this loop nor the one after the trigger runs,
        // and % size never divides by zero.
        while (bytesRead < total && bytesRead < prefillBytes) {
            // Never more than DDR3 holds before the trigger: a pass that
            // ends inside the last prefill buffer would otherwise overfill it.
            const std::uint64_t want = std::min(readSize, prefillBytes - bytesRead);
            const std::size_t n = std::fread(block, 1, want, f.get());
            bytesRead += n;
            // The pipe takes 16-byte blocks, so 100 bytes read go out as 96, while bytesRead
            // advances by 100 and keeps marking the pass end.
            const std::uint64_t send = n / kPlaybackTailBlockBytes * kPlaybackTailBlockBytes;
            if (send == 0) break;
            if (!sendPlaybackBytes(device, m_out, block, send)) return failedSend();
            if (bytesRead % size == 0) {
                // passesLeft starts at repeat. With repeat 1, the first pass end gives 0 and
                // rewinds, the second gives -1 and stops.
                if (--passesLeft < 0) break;
                seekStart();
                std::fprintf(m_out, "Seek ptr: %llu", static_cast<unsigned long long>(::ftello(f.get())));
            }
            // Ends the next read at the pass end, so that bytesRead % size reaches exactly 0
            // there.
            readSize = std::min<std::uint64_t>(bufferLength, size - bytesRead % size);
        }
    }
    if (!m_ops.JobWrite(device, REG_TRIGGER, 1)) return false;

    // False when the prefill already held every pass; the loop below is then skipped.
    bool passAllowed = passesLeft >= 0;
    while (bytesRead < total && passAllowed) {
        const std::uint64_t blockStart = bytesRead;
        // A block that begins inside a buffer (the prefill ended short) holds
        // nothing of this block before its first byte.
        std::fill_n(block, bytesRead % bufferLength, 0);
        for (;;) {
            const std::uint64_t offset = bytesRead % bufferLength;
            // Stops at the buffer end or the pass end, whichever is nearer. With bufferLength 64,
            // size 100 and bytesRead 64, it reads 36 bytes to end the pass, rewinds, then reads 28
            // to fill the buffer.
            const std::uint64_t readSize = std::min(bufferLength - offset, size - bytesRead % size);
            const std::size_t n = std::fread(block + offset, 1, readSize, f.get());
            if (n != readSize) {
                std::fputs("Read Error!!!\n", m_out);
                std::fprintf(m_out, "Read Size: %ld  PtsRead %lld\n", static_cast<long>(readSize),
                             static_cast<long long>(bytesRead));
                // The seek resets the end-of-file flag but not the error flag, so that is cleared
                // separately. bytesRead has not moved, so the next read overwrites the partial
                // bytes.
                std::clearerr(f.get());
                seekStart();
                std::fprintf(m_out, "Seek ptr: %llu\n", static_cast<unsigned long long>(::ftello(f.get())));
                // A failed read uses up a pass, so a file that keeps failing ends the loop after a
                // bounded number of tries.
                if (--passesLeft < 0) passAllowed = false;
            } else {
                bytesRead += n;
                if (bytesRead >= total) passAllowed = false;
                if (bytesRead % size == 0) {
                    seekStart();
                    if (--passesLeft < 0) passAllowed = false;
                }
                // A full buffer leaves the inner loop to be sent, even when the last pass has just
                // ended.
                if (bytesRead % bufferLength == 0) break;
            }
            if (!passAllowed) break;
        }
        // A block with nothing new in it (the last pass ended in a read
        // error) is not sent again; a partly filled one is sent whole with
        // zeros after its last byte.
        if (bytesRead == blockStart) break;
        // 0 means the buffer is full, because a block without new bytes has already left the loop.
        const std::uint64_t filled = bytesRead % bufferLength;
        if (filled != 0) std::fill(block + filled, block + bufferLength, 0);
        if (!sendPlaybackBytes(device, m_out, block, bufferLength)) return failedSend();
    }

    f.reset();
    buffer.reset();
    // Lowered once everything is sent; the loop below then polls until the busy bit clears,
    // sleeping between reads.
    if (!m_ops.JobWrite(device, REG_TRIGGER, 0)) return false;
    for (;;) {
        std::uint32_t hi = 0;
        if (!m_ops.JobRead(device, REG_DAC_BYTES_HI, hi)) return false;
        if ((hi & kPlaybackDacBusyBit) == 0) break;
        m_ops.Sleep(kPlaybackDacPollMs);
    }
    // The count is read before the idle word is written, and a failed read skips that write.
    return ReadDacBytes(device, dacBytes, false) && m_ops.JobWrite(device, REG_CONTROL, kPlaybackIdleWord);
}

}  // namespace vyx::fpgabench
