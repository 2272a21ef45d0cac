#pragma once
// The board-control library of the FPGA pattern-generator board: one class
// for a host application that brings the board up on construction and then
// offers the single bring-up steps, the DAC and clock-generator registers
// behind the SPI bridge, block-pipe transfers and a file playback through
// the board's DDR3.  It drives the same design as the bench program (the
// bring-up code of tools/fpgadspbench/board is shared), in the register
// layout of the design's middle revision.  Traces go to standard output.
//
// The object owns its device from construction on; the destructor releases
// nothing, since copies made by the assignment share the device (the host
// application owns the lifetime, and the module library stays loaded).
#include "platform/fpgamodule/okCFrontPanel.h"
#include "tools/patgenctl/PatGenCtlExport.h"

#include <cstdint>

class PATGENCTL_EXPORT CPatGenCtl {
public:
    // Loads the module library, opens the first module, configures the FPGA
    // from the default design file (the settings value of
    // PatGenCtlSettings.h) and brings the board up.  A failed configuration,
    // version read or DDR3 bring-up leaves the object without a device (the
    // module closed, the library unloaded); later steps that fail do not
    // stop it.
    CPatGenCtl();
    // Member-wise: the copy shares the device.
    CPatGenCtl& operator=(const CPatGenCtl& other);

    // Every method but PlaybackFile works on the device it is given (the
    // object's own m_device or another); a null device fails like a closed one.
    bool InitializeFPGA(okCFrontPanel* device, char* bitfile, char* serial);
    bool InitializeMemory(okCFrontPanel* device);
    bool InitializeDAC(okCFrontPanel* device);
    bool InitializeClkGen(okCFrontPanel* device);
    bool CalClkGen(okCFrontPanel* device);
    bool DacFifoSync(okCFrontPanel* device);
    bool DacOutputEnable(okCFrontPanel* device);
    bool DacOutputDisable(okCFrontPanel* device);
    bool DacWriteReg(okCFrontPanel* device, unsigned address, unsigned data);
    bool ClkGenWriteReg(okCFrontPanel* device, unsigned address, unsigned data);
    // data: the whole SPI read-back word.
    bool DacReadReg(okCFrontPanel* device, unsigned address, unsigned* data);
    bool ClkGenReadReg(okCFrontPanel* device, unsigned address, unsigned* data);
    // Print "0x%X\t: 0x%X" for DAC registers 0x00-0x30 / clock registers 0-7.
    void DacReadRegAll(okCFrontPanel* device);
    void ClkGenReadRegAll(okCFrontPanel* device);
    // Bytes transferred, 0 for length 0, -1 on failure.  length: a multiple
    // of 16, at most bufferLength (bytes of buffer).
    int ReadUSB(okCFrontPanel* device, int pipeAddress, unsigned length, unsigned char* buffer,
                unsigned bufferLength);
    int WriteUSB(okCFrontPanel* device, int pipeAddress, unsigned length, unsigned char* buffer,
                 unsigned bufferLength);

    // Plays `file` to the DAC on the object's own device: the board's DDR3
    // prefilled with up to 224 MiB in blocks of blockLength bytes (a
    // multiple of 16, not 0), then the trigger raised and the rest streamed;
    // dacBytes receives the DAC byte count at the end (also after a failed
    // send while streaming).
    bool PlaybackFile(const char* file, unsigned blockLength, std::uint64_t& dacBytes);

    int fnPatGenCtl();  // 42

    // REG_OUTPUT_COUNT read after the last playback prefill; 0 after construction.
    std::uint32_t m_prefillLevel;
    // Made by the constructor; null when the bring-up failed.
    okCFrontPanel* m_device;
};

// The module's other exports: a function answering 42 and an int that is 0.
PATGENCTL_EXPORT int fnPatGenCtl();
extern PATGENCTL_EXPORT int nPatGenCtl;
