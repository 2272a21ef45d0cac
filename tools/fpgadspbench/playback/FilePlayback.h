#pragma once
// File playback to the DAC through the design's DDR3 memory: the host
// streams a sample file into pipe-in 0x81, fills kPrefillBytes of DDR3
// before it raises the trigger and then keeps streaming as fast as the pipe
// takes it.  The file's bytes go unchanged.
//
// PlaybackFileThreaded (bench key '8') overlaps the file reads and the pipe
// sends with two threads and two buffers handed back and forth through
// four auto-reset events: WriteBuffer reads the file into buffer A, then B,
// then A again as each comes back free; ReadBufferPB sends each filled
// buffer and gives the trigger once the prefill has gone (or when the file
// ends before it).  The events belong to the one call (two bench programs
// running at once keep their buffers apart).
//
// PlaybackFile (batch command '9') plays the window [start, end) of the
// file (end 0: the end of the file) repeat + 1 times with one buffer: the
// prefill, the trigger, then whole blocks of one buffer each.  Every pass
// begins at the start offset; a block that the last pass only partly fills
// is sent whole, its unfilled part zeros.
#include "platform/fpgamodule/FpgaModuleApi.h"
#include "platform/os/AutoResetEvent.h"
#include "tools/fpgadspbench/board/BoardOps.h"
#include "tools/fpgadspbench/playback/TransferBuffer.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vyx::fpgabench {

// What DDR3 holds before the DAC starts.
inline constexpr std::uint64_t kPrefillBytes = 0xE000000;
// The block sizes of the playback sends: the whole 16 KiB blocks of a
// buffer, then its rest in 16-byte blocks.
inline constexpr unsigned kPlaybackBlockBytes = 16384;
inline constexpr unsigned kPlaybackTailBlockBytes = 16;

// What the two threads of one threaded playback share.  Buffer A with its
// count and done flag is only touched under criticalSectionA, B under B.
struct PlaybackContext {
    PlaybackContext(okFrontPanel_HANDLE device, std::string fileName, unsigned bufferLength, std::FILE* out);

    unsigned bufferLength;
    okFrontPanel_HANDLE device;
    std::string fileName;
    std::FILE* out;           // the console both threads print on
    unsigned prefillBuffers;  // kPrefillBytes / bufferLength
    // The buffers are not cleared: the reader fills what the sender sends.
    TransferBuffer bufferA;
    std::int32_t countA = 0;
    bool doneA = false;  // no more data passes through A (end of file or failure)
    TransferBuffer bufferB;
    std::int32_t countB = 0;
    bool doneB = false;
    vyx::os::AutoResetEvent WriteEventA;  // filled: reader to sender
    vyx::os::AutoResetEvent WriteEventB;
    vyx::os::AutoResetEvent ReadEventA;  // free: sender to reader (start signalled)
    vyx::os::AutoResetEvent ReadEventB;
    std::mutex criticalSectionA;
    std::mutex criticalSectionB;
};

// The reader: fills A and B from the file in turn; 0 at the end of the
// file, -1 when the file cannot be opened or read or the sender stopped.
int WriteBuffer(PlaybackContext& context);
// The sender: sends each filled buffer and gives the trigger; 0 when the
// reader is done, -1 after a failed send.
int ReadBufferPB(PlaybackContext& context);

class FilePlayback {
public:
    // Starts one of the playback threads; a failure throws as std::thread does.
    using StartThreadFn = std::function<std::thread(std::function<void()>)>;

    // startThread: null starts plain threads.
    explicit FilePlayback(BoardOps& ops, StartThreadFn startThread = nullptr);

    // The DAC byte count, or kPlaybackFailed (all bits set) on failure.
    std::uint64_t PlaybackFileThreaded(okFrontPanel_HANDLE device, const char* file, unsigned bufferLength);

    // dacBytes: the DAC byte count at the end (also after a failed send).
    bool PlaybackFile(okFrontPanel_HANDLE device, const char* file, unsigned bufferLength, std::uint64_t& dacBytes,
                      std::uint64_t start, std::uint64_t end, std::int32_t repeat);

private:
    bool ThreadedWrite(okFrontPanel_HANDLE device, std::uint32_t address, std::uint32_t value);
    bool ThreadedRead(okFrontPanel_HANDLE device, std::uint32_t address, std::uint32_t& value);
    bool ReadDacBytes(okFrontPanel_HANDLE device, std::uint64_t& dacBytes, bool threadedMessages);
    bool BufferLengthUsable(unsigned bufferLength) const;

    BoardOps& m_ops;
    std::FILE* m_out;
    StartThreadFn m_startThread;
};

}  // namespace vyx::fpgabench
