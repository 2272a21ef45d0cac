/*
 * Brings an FPGA pattern-generator board up and streams a file of samples to its DAC. The
 * constructor loads the module library, opens a device and runs the board steps in order, keeping
 * the device in m_device only if the steps up to the memory succeed. The single-step methods turn
 * the device they are given into a handle and pass the call to a BoardOps from the shared bench
 * code. PlaybackFile instead works on m_device: it fills the DDR3, raises the trigger, streams the
 * rest and waits for the DAC to finish. Failures come back as return values, with messages on
 * standard output.
 */
#include "tools/patgenctl/CPatGenCtl.h"

#include "platform/os/Settings.h"
#include "platform/os/ThreadPriority.h"
#include "tools/fpgadspbench/board/BoardOps.h"
#include "tools/fpgadspbench/board/BoardRegisters.h"
#include "tools/patgenctl/PatGenCtlSettings.h"

#include <pthread.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <new>
#include <string>

using vyx::fpgabench::BoardOps;
using vyx::fpgabench::BoardStyle;

namespace {

// The design's middle revision: the file-playback control words lack bit 8
// of the bench program's words.
constexpr std::uint32_t kPatGenPlaybackIdle = 0x031000EF;
// Differs from the idle word only in bits 3 and 6, which are cleared here (0xEF against 0xA7 in
// the low byte).
constexpr std::uint32_t kPatGenPlaybackRun = 0x031000A7;
// DDR3 bytes filled before the trigger, so that the DAC is not starved.
constexpr unsigned kPatGenPrefillBytes = 0xE000000;
// Sits directly above the eight count bits of the same register, so one read gives both and the
// count must mask it off.
constexpr std::uint32_t kPatGenDacBusy = 0x100;  // REG_DAC_BYTES_HI bit 8
constexpr unsigned kPatGenDacIdlePollMs = 100;
constexpr int kPatGenPollingInterval = 5;
constexpr int kPatGenTimeoutMs = 2500;
// The default design file's buffer, terminator included.
constexpr std::size_t kPatGenBitfileChars = 128;

// Calling GetHandle through a null pointer would be undefined, so null becomes a null handle and
// the board call reports the failure itself.
okFrontPanel_HANDLE patGenHandle(const okCFrontPanel* device) {
    return device != nullptr ? device->GetHandle() : nullptr;
}

BoardOps patGenOps() { return BoardOps(BoardStyle::BoardControl(), stdout); }

// The configured design file, or an empty name when there is none or it does
// not fit the buffer (a shortened path could name another file).
void patGenDefaultBitfile(char (&bitfile)[kPatGenBitfileChars]) {
    // Emptied first, so both early returns leave a terminated string.
    bitfile[0] = '\0';
    std::string value;
    if (vyx::os::readSetting(vyx::patgen::kPatGenSettingsKey, vyx::patgen::kPatGenBitfileSetting, value) != 0)
        return;
    // The terminator needs one place: 127 characters fit, 128 are refused.
    if (value.size() >= kPatGenBitfileChars) {
        std::fprintf(stderr, "PatGenCtl: the design file setting %s is longer than %zu characters; not used\n",
                     vyx::patgen::kPatGenBitfileSetting, kPatGenBitfileChars - 1);
        return;
    }
    // std::string::copy adds no terminator, hence the separate write after it.
    value.copy(bitfile, value.size());
    bitfile[value.size()] = '\0';
}

// The 40-bit DAC byte count.
bool patGenReadDacBytes(okFrontPanel_HANDLE device, std::uint64_t& dacBytes) {
    // Works through locals, so dacBytes keeps its old value when either read fails.
    std::uint32_t hi = 0;
    std::uint32_t lo = 0;
    if (okFrontPanel_ReadRegister(device, vyx::fpgabench::REG_DAC_BYTES_HI, &hi) != 0 ||
        okFrontPanel_ReadRegister(device, vyx::fpgabench::REG_DAC_BYTES_LO, &lo) != 0) {
        std::fputs("Register Read Failed.\n", stdout);
        return false;
    }
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined. With hi = 0x1A2
    // and lo = 0x10 the busy bit drops out and the count is 0xA200000010.
    dacBytes = (static_cast<std::uint64_t>(hi & 0xFF) << 32) | lo;
    return true;
}

bool patGenWrite(okFrontPanel_HANDLE device, std::uint32_t address, std::uint32_t value) {
    if (okFrontPanel_WriteRegister(device, address, value) == 0) return true;
    std::fputs("Register Write Failed.\n", stdout);
    return false;
}

// Closes the playback file on every return path. unique_ptr calls its deleter only for a non-null
// pointer, so a failed open never reaches fclose.
struct PatGenFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

int nPatGenCtl = 0;

int fnPatGenCtl() { return 42; }

CPatGenCtl::CPatGenCtl() : m_prefillLevel(0), m_device(nullptr) {
    std::cout << "patgen constructor" << std::endl;
    // Nothing has been loaded at this point, so there is nothing to free and m_device stays null.
    if (okFrontPanelDLL_LoadLib(nullptr) == 0) return;
    char date[32] = "";
    char time[32] = "";
    okFrontPanelDLL_GetVersion(date, time);
    auto* device = new okCFrontPanel;
    m_device = device;

    char bitfile[kPatGenBitfileChars];
    patGenDefaultBitfile(bitfile);
    char serial[1] = "";
    BoardOps ops = patGenOps();
    bool up = ops.InitializeFPGA(device->GetHandle(), bitfile, serial);
    std::uint32_t version = 0;
    // Chaining through `up` skips each remaining step once one has failed, and leaves a single
    // place for the release.
    up = up && device->ReadRegister(vyx::fpgabench::REG_FPGA_VERSION, &version) == 0;
    if (up) std::printf("FPGA Version: %X\n", version);
    up = up && ops.InitializeMemory(device->GetHandle());
    if (!up) {
        // The order matters: closing and destroying the device still call into the module library,
        // so it is unloaded last.
        device->Close();
        delete device;
        m_device = nullptr;
        okFrontPanelDLL_FreeLib();
        return;
    }
    // The board steps after the memory are not looked at: each can be
    // repeated through its method.
    ops.InitializeDAC(device->GetHandle());
    ops.InitializeClkGen(device->GetHandle());
    ops.CalClkGen(device->GetHandle());
    ops.DacFifoSync(device->GetHandle());
    ops.DacOutputEnable(device->GetHandle());
    // Linux has no priority class for a whole process: the calling thread,
    // the one that will stream, asks for a real-time policy.
    bool firstRefusal = false;
    // A refusal is only reported; the board stays usable at the normal priority.
    if (vyx::os::requestThreadPriority(::pthread_self(), vyx::os::ThreadPriority::Highest, &firstRefusal) != 0)
        std::fputs("\nSet process priority failed.\n", stdout);
    // These settings go to the object's own device; another device handed to the methods does not
    // receive them here.
    device->EnableAsynchronousTransfers(false);
    device->SetBTPipePollingInterval(kPatGenPollingInterval);
    device->SetTimeout(kPatGenTimeoutMs);
    std::cout << "passed without issue" << std::endl;
}

CPatGenCtl& CPatGenCtl::operator=(const CPatGenCtl& other) = default;

int CPatGenCtl::fnPatGenCtl() { return 42; }

bool CPatGenCtl::InitializeFPGA(okCFrontPanel* device, char* bitfile, char* serial) {
    return patGenOps().InitializeFPGA(patGenHandle(device), bitfile, serial);
}

bool CPatGenCtl::InitializeMemory(okCFrontPanel* device) { return patGenOps().InitializeMemory(patGenHandle(device)); }

bool CPatGenCtl::InitializeDAC(okCFrontPanel* device) { return patGenOps().InitializeDAC(patGenHandle(device)); }

bool CPatGenCtl::InitializeClkGen(okCFrontPanel* device) { return patGenOps().InitializeClkGen(patGenHandle(device)); }

bool CPatGenCtl::CalClkGen(okCFrontPanel* device) { return patGenOps().CalClkGen(patGenHandle(device)); }

bool CPatGenCtl::DacFifoSync(okCFrontPanel* device) { return patGenOps().DacFifoSync(patGenHandle(device)); }

bool CPatGenCtl::DacOutputEnable(okCFrontPanel* device) { return patGenOps().DacOutputEnable(patGenHandle(device)); }

bool CPatGenCtl::DacOutputDisable(okCFrontPanel* device) {
    return patGenOps().DacOutputDisable(patGenHandle(device));
}

bool CPatGenCtl::DacWriteReg(okCFrontPanel* device, unsigned address, unsigned data) {
    return patGenOps().DacWriteReg(patGenHandle(device), address, data);
}

bool CPatGenCtl::ClkGenWriteReg(okCFrontPanel* device, unsigned address, unsigned data) {
    return patGenOps().ClkGenWriteReg(patGenHandle(device), address, data);
}

bool CPatGenCtl::DacReadReg(okCFrontPanel* device, unsigned address, unsigned* data) {
    std::uint32_t ignored = 0;
    // Both arms are lvalues of one type, so the read fills the caller's word directly. With a null
    // `data` the value lands in the local and only success or failure is returned.
    return patGenOps().DacReadReg(patGenHandle(device), address, data != nullptr ? *data : ignored);
}

bool CPatGenCtl::ClkGenReadReg(okCFrontPanel* device, unsigned address, unsigned* data) {
    std::uint32_t ignored = 0;
    return patGenOps().ClkGenReadReg(patGenHandle(device), address, data != nullptr ? *data : ignored);
}

void CPatGenCtl::DacReadRegAll(okCFrontPanel* device) { patGenOps().DacReadRegAll(patGenHandle(device)); }

void CPatGenCtl::ClkGenReadRegAll(okCFrontPanel* device) { patGenOps().ClkGenReadRegAll(patGenHandle(device)); }

int CPatGenCtl::ReadUSB(okCFrontPanel* device, int pipeAddress, unsigned length, unsigned char* buffer,
                        unsigned bufferLength) {
    return patGenOps().ReadUSB(patGenHandle(device), pipeAddress, length, buffer, bufferLength);
}

int CPatGenCtl::WriteUSB(okCFrontPanel* device, int pipeAddress, unsigned length, unsigned char* buffer,
                         unsigned bufferLength) {
    return patGenOps().WriteUSB(patGenHandle(device), pipeAddress, length, buffer, bufferLength);
}

bool CPatGenCtl::PlaybackFile(const char* file, unsigned blockLength, std::uint64_t& dacBytes) {
    using namespace vyx::fpgabench;
    // Cleared up front, so a failure before streaming reports 0 bytes.
    dacBytes = 0;
    // The prefill count divides by the block length.
    if (blockLength == 0) {
        std::fputs("Error: Invalid Parameter\n", stdout);
        return false;
    }
    // Rounds down: blocks of 1 MiB give 224, and a block larger than the prefill size gives 0, so
    // that the trigger goes up with nothing prefilled.
    const unsigned prefillBlocks = kPatGenPrefillBytes / blockLength;
    std::cout << "playbackFileStart" << std::endl;
    // Without a device every register call fails as on a closed one.
    const okFrontPanel_HANDLE device = patGenHandle(m_device);
    BoardOps ops = patGenOps();
    // The trigger is lowered before the control words change and data is sent; it stays low until
    // the prefill is done.
    if (okFrontPanel_WriteRegister(device, REG_TRIGGER, 0) != 0) {
        std::cout << "write reg failed" << std::endl;
        std::fputs("Register Write Failed.\n", stdout);
        return false;
    }
    std::cout << "after 1st write reg" << std::endl;
    std::cout << "opening file " << (file != nullptr ? file : "") << std::endl;
    std::unique_ptr<std::FILE, PatGenFileCloser> in(file != nullptr ? std::fopen(file, "rb") : nullptr);
    std::cout << "after opening file" << std::endl;
    if (!in) {
        std::fputs("Error: Input file could not be opened.\n", stdout);
        return false;
    }
    // Left uninitialised: only what the file fills is touched.
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[blockLength]);
    // The size comes from the caller, so the nothrow form turns a failed allocation into an
    // ordinary false return.
    if (!buffer) {
        std::fputs("Error: Buffer allocation failed.\n", stdout);
        return false;
    }
    std::cout << "writing reg" << std::endl;
    // The idle word must go first; `||` stops at a failed write, so the run word is not sent after
    // one.
    if (!patGenWrite(device, REG_CONTROL, kPatGenPlaybackIdle) || !patGenWrite(device, REG_CONTROL, kPatGenPlaybackRun))
        return false;

    std::cout << "prefilling ddr3 buffer" << std::endl;
    for (unsigned block = 0; block < prefillBlocks; ++block) {
        std::size_t got = std::fread(buffer.get(), 1, blockLength, in.get());
        // Pipe transfers need multiples of 16: a last read of 100 bytes is sent as 96.
        got -= got % kMinBlockBytes;
        // A file shorter than the prefill ends the loop early, and playback goes on with what was
        // loaded.
        if (got == 0) break;
        if (ops.WriteUSB(device, PIPE_IN_PLAYBACK, static_cast<unsigned>(got), buffer.get(), blockLength) < 0)
            return false;
    }
    std::uint32_t level = 0;
    if (okFrontPanel_ReadRegister(device, REG_OUTPUT_COUNT, &level) != 0) {
        std::fputs("Register Read Failed.\n", stdout);
        return false;
    }
    std::cout << "prefilling ddr3 buffer" << level << std::endl;
    // Stored only after a good read and before the trigger goes up, so the value belongs to the
    // prefill. A playback that fails earlier leaves the previous level in place.
    m_prefillLevel = level;
    if (!patGenWrite(device, REG_TRIGGER, 1)) return false;

    // A full block goes whole (and is refused when the block length is no
    // multiple of 16); the short last read loses its bytes beyond a multiple
    // of 16.
    for (;;) {
        std::size_t got = std::fread(buffer.get(), 1, blockLength, in.get());
        if (got == 0) break;
        if (got < blockLength) got -= got % kMinBlockBytes;
        // A tail under 16 bytes, say 10, rounds to 0 and is not sent; the next read then finds the
        // end of the file and leaves the loop.
        if (got == 0) continue;
        if (ops.WriteUSB(device, PIPE_IN_PLAYBACK, static_cast<unsigned>(got), buffer.get(), blockLength) < 0) {
            if (!patGenWrite(device, REG_TRIGGER, 0)) return false;
            // The count is a best effort here: the call fails either way, and an unsuccessful read
            // leaves dacBytes at 0.
            patGenReadDacBytes(device, dacBytes);
            return false;
        }
    }
    buffer.reset();

    if (!patGenWrite(device, REG_TRIGGER, 0)) return false;
    for (;;) {
        std::uint32_t hi = 0;
        if (okFrontPanel_ReadRegister(device, REG_DAC_BYTES_HI, &hi) != 0) {
            std::fputs("Register Read Failed.\n", stdout);
            return false;
        }
        // With hi = 0x103 the DAC is still busy and the loop sleeps 100 ms; with 0x003 it ends.
        if ((hi & kPatGenDacBusy) == 0) break;
        ops.Sleep(kPatGenDacIdlePollMs);
    }
    // Read only after the busy bit clears: while the count still moves, a carry between the two
    // register reads could pair halves that do not belong together.
    if (!patGenReadDacBytes(device, dacBytes)) return false;
    // A failure of this last write returns false although dacBytes already holds the final count.
    return patGenWrite(device, REG_CONTROL, kPatGenPlaybackIdle);
}
