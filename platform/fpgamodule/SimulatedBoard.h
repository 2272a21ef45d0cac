#pragma once
// The simulated XEM7350 pattern-generator design that the module library
// answers with when no real library is configured: the register file of the
// design (writes to 0x00-0x7F, reads 0x00-0xFF), the status bits the host
// waits for, the SPI bridge to the DAC and the clock generator with their
// register files, the four block pipes as byte sinks and a source, the
// pulse generator's jobs (PulseGeneratorModel), the pulse detector
// (PulseDetectorModel), the streaming FFT (FftJobModel), the DDR3 playback
// FIFO with its DAC and USB counters (PlaybackMemoryModel), the LVDS bus
// check of the DAC test pattern (DacTestPatternModel), the sensor list,
// and fault injection.  Every call that reaches the board is
// recorded in order as a line of text, so that tests compare whole call
// sequences ("WriteRegister(0x0A, 0x12)", "ReadRegister(0x91)",
// "WriteToBlockPipeIn(0x80, 16384, 32768)", "Sleep(100)").
//
// There is one board per process (the module on the simulated bus); tests
// call Reset() before they use it.  Thread-safe.
#include "platform/fpgamodule/FpgaModuleApi.h"
#include "platform/fpgamodule/DacTestPatternModel.h"
#include "platform/fpgamodule/FftJobModel.h"
#include "platform/fpgamodule/PlaybackMemoryModel.h"
#include "platform/fpgamodule/PulseDetectorModel.h"
#include "platform/fpgamodule/PulseGeneratorModel.h"

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vyx::fpga {

struct SimulatedBoardFaults {
    bool libraryNotLoadable = false;    // okFrontPanelDLL_LoadLib returns 0
    bool noModule = false;              // okFrontPanel_OpenBySerial finds nothing
    bool configurationFails = false;    // okFrontPanel_ConfigureFPGA fails
    bool hostInterfaceMissing = false;  // okFrontPanel_IsFrontPanelEnabled returns 0
    // A register call failing: calls to the address fail once `...After`
    // calls to it have succeeded; -1 for none.
    int failWriteAddress = -1;
    int failWriteAfter = 0;
    int failReadAddress = -1;
    int failReadAfter = 0;
    // A block-pipe call failing with `pipeErrorCode` once `failPipeAfter`
    // transfers of that pipe have succeeded; -1 for none.
    int failPipe = -1;
    int failPipeAfter = 0;
    long pipeErrorCode = ok_TransferError;
    bool spiBusyStuck = false;       // the SPI busy bit never clears
    bool ddr3NeverReady = false;     // status bit 0 never sets
    bool dacFifoNeverSyncs = false;  // DAC register 5 bits 13..11 stay set
};

class SimulatedBoard {
public:
    // Power-on values of the simulated design.
    static constexpr std::uint32_t kDefaultFpgaVersion = 0x20170217;
    static constexpr std::uint32_t kClkGenReg8PowerOn = 0x20001C08;
    static constexpr std::uint32_t kDacFifoErrorBits = 0x3800;  // DAC register 5, bits 13..11

    static SimulatedBoard& instance();

    // Power-on state, default settings, no faults, empty record and pipes.
    void Reset();

    void SetFaults(const SimulatedBoardFaults& faults);
    // DDR3 is ready once this many reset pulses (REG_CONTROL written with
    // bit 4 set) have been given; 1 by default.
    void SetDdr3ReadyAfterTries(int tries);
    // After each SPI start the busy bit reads set this many times; 0 by default.
    void SetSpiBusyReads(int reads);
    // FIFO synchronisations (a rising edge of REG_DAC_CTRL bit 8 followed by
    // a write of DAC register 5) until DAC register 5 reads bits 13..11
    // clear; 1 by default.
    void SetDacFifoSyncAttempts(int attempts);
    // Status bits of DAC register 5 other than bits 13..11 that every read shows.
    void SetDacStatusBits(std::uint16_t bits);
    void SetFpgaVersion(std::uint32_t version);
    // A read-only register's value (0x80-0xFF; those the board models
    // itself add their own bits: REG_STATUS and REG_INPUT_PENDING OR this
    // value in, so a test can show FIFO error bits, a PDW overflow, an FFT
    // error or an input that never drains).
    void SetReadValue(std::uint32_t address, std::uint32_t value);
    // REG_STATUS shows the FIFO-full bit of pipe-in 0x80 (bit 2) or 0x82
    // (bit 12) for the next `reads` status reads.
    void SetFifoFullReads(int pipe, int reads);
    // The DAC byte counters (40 bits) and how many reads of the high word
    // still show the busy bit 8.
    void SetDacByteCount(std::uint64_t bytes, int busyReads);
    // Bytes that pipe-out 0xA0 delivers (zeros after them); REG_OUTPUT_COUNT
    // reads how many wait.
    void QueuePipeOut(const std::vector<std::uint8_t>& bytes);
    // The pulse generator's input FIFO of pipe-in 0x80 or 0x82, in bytes:
    // the full bit shows while this many bytes of records wait (64 KiB by
    // default).
    void SetPulseFifoBytes(int pipe, std::size_t bytes);
    // The FFT job's loaded configuration and tables.
    std::uint32_t FftConfig() const;
    std::vector<std::uint32_t> FftWindowTable() const;
    std::vector<std::uint32_t> FftMaskTable() const;
    // Every sample byte the pulse generator made in the current or last job.
    std::vector<std::uint8_t> GeneratedPulseSamples() const;
    // A pipe-in whose bytes are not kept for PipeInBytes (a pulse job still
    // takes its records), for long runs.
    void SetPipeInDiscarded(int pipe, bool discarded);
    // The playback DAC's pace: bytes played per poll of the DAC byte count
    // (and per pipe-in transfer once triggered); 0, the default, plays
    // whatever the DDR3 FIFO holds at once.
    void SetPlaybackDrainBytes(std::uint64_t bytesPerPoll);
    // The data rate that REG_USB_BYTES_HI shows in bits 31..16, in MB/s.
    void SetUsbDataRate(std::uint32_t megabytesPerSecond);
    // The LVDS lines between design and DAC that arrive flipped (the DAC
    // test pattern's result); 0, the default, is a faultless bus.
    void SetDacFaultyLines(std::uint16_t lines);
    // The playback job's FIFO and counters as they stand.
    PlaybackMemoryModel Playback() const;
    void SetDeviceInfo(const okTDeviceInfo& info);
    void SetSensors(const std::vector<okTDeviceSensor>& sensors);
    void SetBuildVersion(const std::string& date, const std::string& time);

    // The waits of the host code when a test wires its sleep here: recorded
    // as "Sleep(ms)" and added to SleptMs(), with no real wait.
    void Sleep(unsigned ms);
    std::uint64_t SleptMs() const;

    std::vector<std::string> Calls() const;
    void ClearCalls();
    std::vector<std::uint8_t> PipeInBytes(int pipe) const;
    // Part of a pipe-in's bytes (at most `count` from `from`), and how many
    // it holds: for sinks too long to copy whole.
    std::vector<std::uint8_t> PipeInBytes(int pipe, std::size_t from, std::size_t count) const;
    std::size_t PipeInSize(int pipe) const;
    std::uint32_t Register(std::uint32_t address) const;  // last written value, 0x00-0x7F
    std::uint16_t DacRegister(std::uint32_t address) const;
    std::uint32_t ClkGenRegister(std::uint32_t address) const;  // the whole SPI word last written
    okTDeviceInfo DeviceInfo() const;
    std::vector<okTDeviceSensor> Sensors() const;

    // The calls of the module library's simulated backend.
    bool Load();
    void Unload();
    void GetVersion(char* date, char* time);
    void Construct();
    void Destruct();
    int OpenBySerial(const char* serial, bool& opened);
    void Close();
    int GetDeviceInfo(okTDeviceInfo* info, unsigned size);
    int LoadDefaultPLLConfiguration();
    int ConfigureFPGA(const char* bitfile);
    int IsFrontPanelEnabled();
    int WriteRegister(std::uint32_t address, std::uint32_t value);
    int ReadRegister(std::uint32_t address, std::uint32_t* value);
    long WriteToBlockPipeIn(int pipe, int blockSize, long length, const unsigned char* data);
    long ReadFromBlockPipeOut(int pipe, int blockSize, long length, unsigned char* data);
    int EnableAsynchronousTransfers(int enable);
    int SetBTPipePollingInterval(int intervalMs);
    void SetTimeout(int timeoutMs);
    int GetDeviceSensors(std::vector<okTDeviceSensor>& sensors);

private:
    SimulatedBoard();
    void ResetLocked();
    void Record(std::string line);
    void StartSpiLocked(std::uint32_t command);
    // One poll of every job model.
    void StepJobsLocked();
    std::uint32_t ReadLocked(std::uint32_t address);
    long PipeCheckLocked(int pipe, int blockSize, long length, bool in);

    mutable std::mutex m_lock;
    SimulatedBoardFaults m_faults;
    std::vector<std::string> m_calls;
    std::map<std::uint32_t, int> m_writeCounts;
    std::map<std::uint32_t, int> m_readCounts;
    std::map<int, int> m_pipeCounts;
    std::uint32_t m_regs[0x80];
    std::map<std::uint32_t, std::uint32_t> m_readValues;
    std::uint16_t m_dac[0x80];
    std::uint32_t m_clk[16];
    std::uint32_t m_fpgaVersion;
    std::uint32_t m_spiRead;
    int m_spiBusyReads;
    int m_spiBusyLeft;
    int m_ddr3Tries;
    int m_ddr3ReadyAfter;
    int m_syncAttemptsNeeded;
    int m_syncAttempts;
    bool m_syncPulseSeen;
    bool m_fifoSynced;
    std::uint16_t m_dacStatusBits;
    int m_fifoFull80;
    int m_fifoFull82;
    std::uint64_t m_dacBytes;
    int m_dacBusyReads;
    std::deque<std::uint8_t> m_pipeOut;
    PulseGeneratorModel m_pulses;
    PulseDetectorModel m_detector;
    FftJobModel m_fft;
    PlaybackMemoryModel m_playback;
    DacTestPatternModel m_pattern;
    std::map<int, bool> m_discardedPipes;
    std::map<int, std::vector<std::uint8_t>> m_pipeIn;
    okTDeviceInfo m_info;
    std::vector<okTDeviceSensor> m_sensors;
    std::string m_buildDate;
    std::string m_buildTime;
    std::uint64_t m_sleptMs;
};

}  // namespace vyx::fpga
