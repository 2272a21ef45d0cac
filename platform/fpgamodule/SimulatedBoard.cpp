// The simulated board design and the module-library backend that talks to it.
#include "platform/fpgamodule/SimulatedBoard.h"

#include "platform/fpgamodule/ModuleBackend.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vyx::fpga {

namespace {

// The design's register addresses and SPI bridge commands as the board
// decodes them (the host side keeps its own names for them).
constexpr std::uint32_t kSimRegControl = 0x00;
constexpr std::uint32_t kSimRegScale = 0x03;
constexpr std::uint32_t kSimRegTrigger = 0x04;
constexpr std::uint32_t kSimRegDacCtrl = 0x05;
constexpr std::uint32_t kSimRegRun = 0x06;
constexpr std::uint32_t kSimRegSpiData = 0x09;
constexpr std::uint32_t kSimRegSpiCmd = 0x0A;
// Addresses from 0x80 up are refused by WriteRegister, and ReadLocked works out their values;
// those below are plain storage in m_regs that reads back what was written.
constexpr std::uint32_t kSimRegVersion = 0x81;
constexpr std::uint32_t kSimRegStatus = 0x82;
constexpr std::uint32_t kSimRegInputPending = 0x83;
constexpr std::uint32_t kSimRegOutputCount = 0x84;
constexpr std::uint32_t kSimRegPdwThreshold = 0x01;
constexpr std::uint32_t kSimRegPdwWindow = 0x02;
constexpr std::uint32_t kSimRegFftConfig = 0x0D;
constexpr std::uint32_t kSimRegFftWindow = 0x0E;
constexpr std::uint32_t kSimRegFftMask = 0x0F;
constexpr std::uint32_t kSimRegDacBytesLo = 0x8B;
constexpr std::uint32_t kSimRegDacBytesHi = 0x8C;
constexpr std::uint32_t kSimRegUsbBytesLo = 0x8D;
constexpr std::uint32_t kSimRegUsbBytesHi = 0x8E;
constexpr std::uint32_t kSimRegPattern01 = 0x07;
constexpr std::uint32_t kSimRegPattern23 = 0x08;
constexpr std::uint32_t kSimRegPattern45 = 0x0B;
constexpr std::uint32_t kSimRegPattern67 = 0x0C;
constexpr std::uint32_t kSimRegSpiRead = 0x90;
constexpr std::uint32_t kSimRegSpiStatus = 0x91;
constexpr std::uint32_t kSimRegIqMax = 0x92;
// Written together with the command number: 0x12 starts command 2, since the bit is removed before
// StartSpiLocked sees the value.
constexpr std::uint32_t kSimSpiStart = 0x10;
constexpr std::uint32_t kSimDdr3ResetBit = 0x10;
constexpr std::uint32_t kSimFifoSyncBit = 0x100;
constexpr std::uint32_t kSimLastDacRegister = 0x30;
constexpr std::uint32_t kSimDacVersionRegister = 0x7F;
constexpr std::uint16_t kSimDacVersion = 0x0009;

std::string simFormat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string simFormat(const char* fmt, ...) {
    // Longer text is cut to 255 characters, so a call log line with a long bitfile path can end
    // early.
    char buf[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    return buf;
}

okTDeviceSensor simSensor(int id, int type, const char* name, const char* description, double min, double max,
                          double value) {
    okTDeviceSensor s{};
    s.id = id;
    s.type = type;
    std::snprintf(s.name, sizeof s.name, "%s", name);
    std::snprintf(s.description, sizeof s.description, "%s", description);
    s.min = min;
    s.max = max;
    s.step = (max - min) / 4096.0;
    s.value = value;
    return s;
}

// Addresses between the last DAC register and the version register are not decoded: reads of them
// give 0 and writes are dropped.
bool validDacRegister(std::uint32_t address) {
    return address <= kSimLastDacRegister || address == kSimDacVersionRegister;
}

// One device handle on the shared board. The open flag belongs to the handle, while registers,
// pipes and jobs belong to the board, so two handles see the same state. Most calls on a closed
// handle return ok_DeviceNotOpen without reaching the board and so leave no line in its call log;
// the transfer settings, polling interval and timeout are passed on in either state.
class SimulatedModuleDevice final : public ModuleDevice {
public:
    explicit SimulatedModuleDevice(SimulatedBoard& board) : m_board(board) { m_board.Construct(); }
    ~SimulatedModuleDevice() override { m_board.Destruct(); }
    int OpenBySerial(const char* serial) override { return m_board.OpenBySerial(serial, m_open); }
    void Close() override {
        m_board.Close();
        m_open = false;
    }
    int GetDeviceInfo(okTDeviceInfo* info, unsigned size) override {
        return m_open ? m_board.GetDeviceInfo(info, size) : long{ok_DeviceNotOpen};
    }
    int LoadDefaultPLLConfiguration() override {
        return m_open ? m_board.LoadDefaultPLLConfiguration() : long{ok_DeviceNotOpen};
    }
    int ConfigureFPGA(const char* bitfile) override {
        return m_open ? m_board.ConfigureFPGA(bitfile) : long{ok_DeviceNotOpen};
    }
    // A closed handle answers 0 here, because the result is a yes or no and not an error code.
    int IsFrontPanelEnabled() override { return m_open ? m_board.IsFrontPanelEnabled() : 0; }
    int WriteRegister(std::uint32_t address, std::uint32_t value) override {
        return m_open ? m_board.WriteRegister(address, value) : long{ok_DeviceNotOpen};
    }
    int ReadRegister(std::uint32_t address, std::uint32_t* value) override {
        return m_open ? m_board.ReadRegister(address, value) : long{ok_DeviceNotOpen};
    }
    long WriteToBlockPipeIn(int pipe, int blockSize, long length, const unsigned char* data) override {
        return m_open ? m_board.WriteToBlockPipeIn(pipe, blockSize, length, data) : long{ok_DeviceNotOpen};
    }
    long ReadFromBlockPipeOut(int pipe, int blockSize, long length, unsigned char* data) override {
        return m_open ? m_board.ReadFromBlockPipeOut(pipe, blockSize, length, data) : long{ok_DeviceNotOpen};
    }
    int EnableAsynchronousTransfers(int enable) override { return m_board.EnableAsynchronousTransfers(enable); }
    int SetBTPipePollingInterval(int intervalMs) override { return m_board.SetBTPipePollingInterval(intervalMs); }
    void SetTimeout(int timeoutMs) override { m_board.SetTimeout(timeoutMs); }
    int GetDeviceSensors(std::vector<okTDeviceSensor>& sensors) override {
        return m_open ? m_board.GetDeviceSensors(sensors) : long{ok_DeviceNotOpen};
    }

private:
    SimulatedBoard& m_board;
    bool m_open = false;
};

// Hands out devices on the board. A device refers to the board itself and not to this object, and
// destroying this object just logs the unload.
class SimulatedModuleBackend final : public ModuleBackend {
public:
    explicit SimulatedModuleBackend(SimulatedBoard& board) : m_board(board) {}
    ~SimulatedModuleBackend() override { m_board.Unload(); }
    void GetVersion(char* date, char* time) override { m_board.GetVersion(date, time); }
    std::unique_ptr<ModuleDevice> CreateDevice() override {
        return std::make_unique<SimulatedModuleDevice>(m_board);
    }

private:
    SimulatedBoard& m_board;
};

}  // namespace

std::unique_ptr<ModuleBackend> makeSimulatedBackend() {
    SimulatedBoard& board = SimulatedBoard::instance();
    // A refused load is logged too, but as no backend is made, no matching unload line follows it.
    if (!board.Load()) return nullptr;
    return std::make_unique<SimulatedModuleBackend>(board);
}

// The object is allocated once and not deleted, and the language makes the first call's
// initialization thread-safe.
SimulatedBoard& SimulatedBoard::instance() {
    // Made once and kept: a handle may outlive main's return.
    static SimulatedBoard* board = new SimulatedBoard;
    return *board;
}

SimulatedBoard::SimulatedBoard() { ResetLocked(); }

void SimulatedBoard::Reset() {
    std::lock_guard<std::mutex> guard(m_lock);
    ResetLocked();
}

// The caller holds m_lock, except in the constructor, where no other thread can reach the object
// yet. The lock is not recursive, which is why locked work that is shared sits in separate
// functions. Handles that are open stay open over a reset, since their flag is kept in the device.
void SimulatedBoard::ResetLocked() {
    m_faults = SimulatedBoardFaults{};
    m_calls.clear();
    m_writeCounts.clear();
    m_readCounts.clear();
    m_pipeCounts.clear();
    std::fill(std::begin(m_regs), std::end(m_regs), 0u);
    m_readValues.clear();
    std::fill(std::begin(m_dac), std::end(m_dac), std::uint16_t{0});
    m_dac[kSimDacVersionRegister] = kSimDacVersion;
    std::fill(std::begin(m_clk), std::end(m_clk), 0u);
    // SPI writes reach clock registers 0 to 7, so this value stays until the next reset.
    m_clk[8] = kClkGenReg8PowerOn;
    m_fpgaVersion = kDefaultFpgaVersion;
    m_spiRead = 0;
    m_spiBusyReads = 0;
    m_spiBusyLeft = 0;
    m_ddr3Tries = 0;
    // With 1, the first control write that has the DDR3 reset bit set is enough for the status
    // register to show ready.
    m_ddr3ReadyAfter = 1;
    m_syncAttemptsNeeded = 1;
    m_syncAttempts = 0;
    m_syncPulseSeen = false;
    m_fifoSynced = false;
    m_dacStatusBits = 0;
    m_fifoFull80 = 0;
    m_fifoFull82 = 0;
    m_dacBytes = 0;
    m_dacBusyReads = 0;
    m_pipeOut.clear();
    m_pulses.Reset();
    m_detector.Reset();
    m_fft.Reset();
    m_playback.Reset();
    m_pattern.Reset();
    m_discardedPipes.clear();
    m_pipeIn.clear();
    m_info = okTDeviceInfo{};
    std::snprintf(m_info.productName, sizeof m_info.productName, "%s", "XEM7350-K160T");
    std::snprintf(m_info.serialNumber, sizeof m_info.serialNumber, "%s", "1721000VYXB");
    std::snprintf(m_info.deviceID, sizeof m_info.deviceID, "%s", "VYXB03A bench board");
    m_info.productID = 42;
    m_info.firmwareMajor = 1;
    m_info.firmwareMinor = 39;
    m_info.usbSpeed = 3;
    m_sensors = {simSensor(1, 1, "VCCINT", "FPGA core supply", 0.0, 1.2, 1.0),
                 simSensor(2, 1, "VCC3V3", "3.3 V supply", 0.0, 4.0, 3.31),
                 simSensor(3, 2, "ICC3V3", "3.3 V supply current", 0.0, 2.0, 0.42),
                 simSensor(4, 3, "FPGA_TEMP", "FPGA die temperature", -40.0, 125.0, 41.5)};
    m_buildDate = __DATE__;
    m_buildTime = __TIME__;
    m_sleptMs = 0;
}

// Replaces the whole set of faults. The call counters behind the fail-after settings are not
// cleared, so matching calls made under an earlier setting still count.
void SimulatedBoard::SetFaults(const SimulatedBoardFaults& faults) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_faults = faults;
}

// Compared with the number of reset writes since the board was last reset, so tries made before
// this call count as well.
void SimulatedBoard::SetDdr3ReadyAfterTries(int tries) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_ddr3ReadyAfter = tries;
}

void SimulatedBoard::SetSpiBusyReads(int reads) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_spiBusyReads = reads;
}

void SimulatedBoard::SetDacFifoSyncAttempts(int attempts) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_syncAttemptsNeeded = attempts;
}

void SimulatedBoard::SetDacStatusBits(std::uint16_t bits) {
    std::lock_guard<std::mutex> guard(m_lock);
    // The FIFO error bits are removed because the sync state drives them; a bit preset here would
    // otherwise stay up after a successful sync.
    m_dacStatusBits = static_cast<std::uint16_t>(bits & ~kDacFifoErrorBits);
}

void SimulatedBoard::SetFpgaVersion(std::uint32_t version) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_fpgaVersion = version;
}

void SimulatedBoard::SetReadValue(std::uint32_t address, std::uint32_t value) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_readValues[address] = value;
}

void SimulatedBoard::SetFifoFullReads(int pipe, int reads) {
    std::lock_guard<std::mutex> guard(m_lock);
    // These are countdowns: each status read shows the full bit and uses one up, whatever the real
    // fill of the FIFO. Pipes other than these two are ignored.
    if (pipe == 0x80) m_fifoFull80 = reads;
    if (pipe == 0x82) m_fifoFull82 = reads;
}

void SimulatedBoard::SetDacByteCount(std::uint64_t bytes, int busyReads) {
    std::lock_guard<std::mutex> guard(m_lock);
    // The counter is 40 bits wide, since the host reads it as a 32-bit low word and 8 bits of the
    // high word.
    m_dacBytes = bytes & 0xFFFFFFFFFFull;
    m_dacBusyReads = busyReads;
}

void SimulatedBoard::QueuePipeOut(const std::vector<std::uint8_t>& bytes) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_pipeOut.insert(m_pipeOut.end(), bytes.begin(), bytes.end());
}

void SimulatedBoard::SetPulseFifoBytes(int pipe, std::size_t bytes) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_pulses.SetFifoBytes(pipe, bytes);
}

// Returns a copy made under the lock, so later polls cannot change what the caller is looking at.
std::vector<std::uint8_t> SimulatedBoard::GeneratedPulseSamples() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_pulses.Generated();
}

void SimulatedBoard::SetPipeInDiscarded(int pipe, bool discarded) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_discardedPipes[pipe] = discarded;
}

void SimulatedBoard::SetPlaybackDrainBytes(std::uint64_t bytesPerPoll) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_playback.SetDrainBytesPerStep(bytesPerPoll);
}

void SimulatedBoard::SetUsbDataRate(std::uint32_t megabytesPerSecond) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_playback.SetUsbRateMBps(megabytesPerSecond);
}

void SimulatedBoard::SetDacFaultyLines(std::uint16_t lines) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_pattern.SetFaultyLines(lines);
}

PlaybackMemoryModel SimulatedBoard::Playback() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_playback;
}

void SimulatedBoard::SetDeviceInfo(const okTDeviceInfo& info) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_info = info;
}

void SimulatedBoard::SetSensors(const std::vector<okTDeviceSensor>& sensors) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_sensors = sensors;
}

void SimulatedBoard::SetBuildVersion(const std::string& date, const std::string& time) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_buildDate = date;
    m_buildTime = time;
}

// Does not block: the time is logged among the other calls and added up, so waits can be checked
// without taking real time.
void SimulatedBoard::Sleep(unsigned ms) {
    std::lock_guard<std::mutex> guard(m_lock);
    Record(simFormat("Sleep(%u)", ms));
    m_sleptMs += ms;
}

std::uint64_t SimulatedBoard::SleptMs() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_sleptMs;
}

std::vector<std::string> SimulatedBoard::Calls() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_calls;
}

void SimulatedBoard::ClearCalls() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_calls.clear();
}

std::vector<std::uint8_t> SimulatedBoard::PipeInBytes(int pipe) const {
    std::lock_guard<std::mutex> guard(m_lock);
    const auto it = m_pipeIn.find(pipe);
    return it == m_pipeIn.end() ? std::vector<std::uint8_t>{} : it->second;
}

std::vector<std::uint8_t> SimulatedBoard::PipeInBytes(int pipe, std::size_t from, std::size_t count) const {
    std::lock_guard<std::mutex> guard(m_lock);
    const auto it = m_pipeIn.find(pipe);
    if (it == m_pipeIn.end() || from >= it->second.size()) return {};
    // The subtraction cannot wrap because from is below the size here. With 10 bytes held, from 8
    // and count 5 give the last 2 bytes.
    const std::size_t n = std::min(count, it->second.size() - from);
    return std::vector<std::uint8_t>(it->second.begin() + static_cast<std::ptrdiff_t>(from),
                                     it->second.begin() + static_cast<std::ptrdiff_t>(from + n));
}

std::size_t SimulatedBoard::PipeInSize(int pipe) const {
    std::lock_guard<std::mutex> guard(m_lock);
    const auto it = m_pipeIn.find(pipe);
    return it == m_pipeIn.end() ? 0 : it->second.size();
}

std::uint32_t SimulatedBoard::Register(std::uint32_t address) const {
    std::lock_guard<std::mutex> guard(m_lock);
    // Reads the stored value directly, with no log line and no job step, unlike ReadRegister.
    // Addresses outside the array give 0.
    return address < 0x80 ? m_regs[address] : 0;
}

std::uint16_t SimulatedBoard::DacRegister(std::uint32_t address) const {
    std::lock_guard<std::mutex> guard(m_lock);
    return address < 0x80 ? m_dac[address] : 0;
}

std::uint32_t SimulatedBoard::ClkGenRegister(std::uint32_t address) const {
    std::lock_guard<std::mutex> guard(m_lock);
    return address < 16 ? m_clk[address] : 0;
}

okTDeviceInfo SimulatedBoard::DeviceInfo() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_info;
}

std::vector<okTDeviceSensor> SimulatedBoard::Sensors() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_sensors;
}

// The caller must hold m_lock. Calls are logged before their outcome is known, so refused and
// failing calls appear in the log as well.
void SimulatedBoard::Record(std::string line) { m_calls.push_back(std::move(line)); }

bool SimulatedBoard::Load() {
    std::lock_guard<std::mutex> guard(m_lock);
    Record("LoadLib");
    return !m_faults.libraryNotLoadable;
}

void SimulatedBoard::Unload() {
    std::lock_guard<std::mutex> guard(m_lock);
    Record("FreeLib");
}

void SimulatedBoard::GetVersion(char* date, char* time) {
    std::lock_guard<std::mutex> guard(m_lock);
    Record("GetVersion");
    // Both buffers must hold 32 bytes; longer text is cut and still terminated. A null pointer
    // skips that part.
    if (date != nullptr) std::snprintf(date, 32, "%s", m_buildDate.c_str());
    if (time != nullptr) std::snprintf(time, 32, "%s", m_buildTime.c_str());
}

void SimulatedBoard::Construct() {
    std::lock_guard<std::mutex> guard(m_lock);
    Record("Construct");
}

void SimulatedBoard::Destruct() {
    std::lock_guard<std::mutex> guard(m_lock);
    Record("Destruct");
}

int SimulatedBoard::OpenBySerial(const char* serial, bool& opened) {
    std::lock_guard<std::mutex> guard(m_lock);
    Record(simFormat("OpenBySerial(\"%s\")", serial));
    // An empty serial matches whichever board is there, and the noModule fault overrides both
    // cases. The result also goes to the handle's open flag, so a failed open leaves the handle
    // closed.
    opened = !m_faults.noModule && (serial[0] == '\0' || std::strcmp(serial, m_info.serialNumber) == 0);
    return opened ? ok_NoError : ok_DeviceNotFound;
}

void SimulatedBoard::Close() {
    std::lock_guard<std::mutex> guard(m_lock);
    // There is no board state to undo; the device clears its own open flag after this call.
    Record("Close");
}

int SimulatedBoard::GetDeviceInfo(okTDeviceInfo* info, unsigned size) {
    std::lock_guard<std::mutex> guard(m_lock);
    Record(simFormat("GetDeviceInfoWithSize(%u)", size));
    // Copies the smaller of the two sizes, so a caller with a shorter structure gets its leading
    // part and one with a longer structure keeps its remaining bytes as they were.
    std::memcpy(info, &m_info, std::min<std::size_t>(size, sizeof m_info));
    return ok_NoError;
}

int SimulatedBoard::LoadDefaultPLLConfiguration() {
    std::lock_guard<std::mutex> guard(m_lock);
    Record("LoadDefaultPLLConfiguration");
    return ok_NoError;
}

int SimulatedBoard::ConfigureFPGA(const char* bitfile) {
    std::lock_guard<std::mutex> guard(m_lock);
    Record(simFormat("ConfigureFPGA(\"%s\")", bitfile));
    // An empty name opens no design file, as with a module library.
    if (bitfile[0] == '\0') return ok_FileError;
    return m_faults.configurationFails ? ok_ConfigurationFailed : ok_NoError;
}

int SimulatedBoard::IsFrontPanelEnabled() {
    std::lock_guard<std::mutex> guard(m_lock);
    Record("IsFrontPanelEnabled");
    return m_faults.hostInterfaceMissing ? 0 : 1;
}

int SimulatedBoard::WriteRegister(std::uint32_t address, std::uint32_t value) {
    std::lock_guard<std::mutex> guard(m_lock);
    Record(simFormat("WriteRegister(0x%02X, 0x%X)", address, value));
    // The counter moves only when the address matches, because && stops early. With failWriteAfter
    // at 2 the first two writes pass and the third and later ones fail. A failed write stores
    // nothing and starts nothing.
    if (static_cast<int>(address) == m_faults.failWriteAddress && m_writeCounts[address]++ >= m_faults.failWriteAfter)
        return ok_Failed;
    if (address >= 0x80) return ok_InvalidAddress;
    const std::uint32_t old = m_regs[address];
    // Stored before the models are told, because the trigger and SPI steps below read other
    // registers from m_regs. A host must therefore write the operands first and the register that
    // starts the action last.
    m_regs[address] = value;
    // Counts each such write and not just a rising bit, so repeating the same control word is
    // another try.
    if (address == kSimRegControl && (value & kSimDdr3ResetBit) != 0) ++m_ddr3Tries;
    if (address == kSimRegControl) m_pulses.ControlWritten(value);
    if (address == kSimRegScale) m_pulses.ScaleWritten(value);
    if (address == kSimRegTrigger) m_pulses.TriggerWritten(value);
    if (address == kSimRegRun) m_pulses.RunWritten(value);
    if (address == kSimRegControl) m_detector.ControlWritten(value);
    if (address == kSimRegRun) m_detector.RunWritten(value);
    if (address == kSimRegPdwThreshold) m_detector.ThresholdWritten(value);
    if (address == kSimRegPdwWindow) m_detector.WindowWritten(value);
    if (address == kSimRegControl) m_fft.ControlWritten(value);
    if (address == kSimRegControl) m_playback.ControlWritten(value);
    if (address == kSimRegControl) m_pattern.ControlWritten(value);
    if (address == kSimRegTrigger) m_playback.TriggerWritten(value);
    // The pattern model gets the DAC control word and the four pattern registers as they stand
    // now, so the host has to fill them before it writes the trigger.
    if (address == kSimRegTrigger)
        m_pattern.TriggerWritten(value, m_regs[kSimRegDacCtrl],
                                 {m_regs[kSimRegPattern01], m_regs[kSimRegPattern23], m_regs[kSimRegPattern45],
                                  m_regs[kSimRegPattern67]});
    if (address == kSimRegRun) m_fft.RunWritten(value);
    if (address == kSimRegFftConfig) m_fft.ConfigWritten(value);
    if (address == kSimRegFftWindow) m_fft.WindowWritten(value);
    if (address == kSimRegFftMask) m_fft.MaskWritten(value);
    // Only a rising sync bit makes a pulse; to make another one the host must write the bit as 0
    // first. The pulse is remembered until a DAC write to register 5 uses it.
    if (address == kSimRegDacCtrl && (old & kSimFifoSyncBit) == 0 && (value & kSimFifoSyncBit) != 0)
        m_syncPulseSeen = true;
    if (address == kSimRegSpiCmd && (value & kSimSpiStart) != 0) StartSpiLocked(value & ~kSimSpiStart);
    return ok_NoError;
}

// Runs the whole SPI transfer at once, with the word last written to the SPI data register. The
// busy time is only shown through the status register; the result is ready already. The caller
// holds m_lock.
void SimulatedBoard::StartSpiLocked(std::uint32_t command) {
    const std::uint32_t word = m_regs[kSimRegSpiData];
    // Loaded afresh for each started command, so a count left over from a transfer that was not
    // polled to its end does not add up.
    m_spiBusyLeft = m_spiBusyReads;
    switch (command) {
    case 0: {  // DAC read: bit 31 marks the read, address in bits 30..24
        const std::uint32_t address = (word >> 24) & 0x7F;
        std::uint32_t value = validDacRegister(address) ? m_dac[address] : 0;
        // Register 5 is put together on each read: stored bits without the error bits, then the
        // preset status bits, then all the error bits as long as the FIFO has not synced. Writing
        // to the register therefore cannot clear the errors by itself.
        if (address == 5) value = (value & ~kDacFifoErrorBits) | m_dacStatusBits | (m_fifoSynced ? 0 : kDacFifoErrorBits);
        // This register's value comes from the pattern model, which is given the DAC registers,
        // and replaces what was stored there.
        if (address == DacTestPatternModel::kResultRegister) value = m_pattern.ResultRead(m_dac);
        m_spiRead = value;
        break;
    }
    case 1: {  // clock-generator read: address in bits 7..4, read code 0xE in bits 3..0
        const std::uint32_t address = (word >> 4) & 0xF;
        // Both the read code and the address range must match, else the result is 0. The word 0x8E
        // reads register 8.
        m_spiRead = ((word & 0xF) == 0xE && address <= 8) ? m_clk[address] : 0;
        break;
    }
    case 2: {  // DAC write: address in bits 30..24, data in bits 23..8
        const std::uint32_t address = (word >> 24) & 0x7F;
        // A word with the read bit set changes no register, and the version register keeps its
        // value. For example, 0x0500FF00 puts 0x00FF into register 5.
        if ((word & 0x80000000u) == 0 && validDacRegister(address) && address != kSimDacVersionRegister)
            m_dac[address] = static_cast<std::uint16_t>((word >> 8) & 0xFFFF);
        // One sync attempt is a pulse followed by a write to register 5. The pulse is used up
        // here, so a second write without a new pulse is no attempt. With two attempts needed, the
        // first pair leaves the error bits up and the second clears them; the synced state then
        // lasts until the board is reset.
        if (address == 5 && m_syncPulseSeen) {
            m_syncPulseSeen = false;
            if (++m_syncAttempts >= m_syncAttemptsNeeded && !m_faults.dacFifoNeverSyncs) m_fifoSynced = true;
        }
        break;
    }
    case 3: {  // clock-generator write: address in bits 3..0, register 8 is read-only
        const std::uint32_t address = word & 0xF;
        // The whole word is kept, address bits included, so a read returns exactly what was
        // written.
        if (address <= 7) m_clk[address] = word;
        break;
    }
    default:
        break;
    }
}

// The jobs append to one shared output queue, so this order fixes the order of their bytes. The
// playback model is not stepped here; it moves on reads of the high DAC byte count and on its own
// transfers. The caller holds m_lock.
void SimulatedBoard::StepJobsLocked() {
    m_pulses.Step(m_pipeOut);
    m_detector.Step(m_pipeOut);
    m_fft.Step(m_pipeOut);
}

std::uint32_t SimulatedBoard::FftConfig() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_fft.Config();
}

std::vector<std::uint32_t> SimulatedBoard::FftWindowTable() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_fft.WindowTable();
}

std::vector<std::uint32_t> SimulatedBoard::FftMaskTable() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_fft.MaskTable();
}

// Reading can change the board: status, pending, output-count and high DAC-count reads advance the
// jobs, and several countdowns drop by one. The number and order of the host's reads therefore
// decide what it sees next. The caller holds m_lock.
std::uint32_t SimulatedBoard::ReadLocked(std::uint32_t address) {
    if (address < 0x80) return m_regs[address];
    const auto it = m_readValues.find(address);
    // A value set by the test is a base to which live bits are added by OR, so it can raise bits
    // but not hide them. Registers that return without using it ignore the setting.
    const std::uint32_t preset = it == m_readValues.end() ? 0 : it->second;
    switch (address) {
    case kSimRegVersion:
        return m_fpgaVersion;
    case kSimRegStatus: {
        std::uint32_t status = preset;
        if (!m_faults.ddr3NeverReady && m_ddr3Tries >= m_ddr3ReadyAfter) status |= 0x1;
        if (m_fifoFull80 > 0) --m_fifoFull80, status |= 0x4;
        if (m_fifoFull82 > 0) --m_fifoFull82, status |= 0x1000;
        // The jobs step before FullBits is asked, so a FIFO that this poll brings below its limit
        // is already shown as not full.
        StepJobsLocked();
        if (m_fft.Armed()) status |= FftJobModel::kArmedStatusBits;
        return status | m_pulses.FullBits();
    }
    case kSimRegInputPending:
        // The step comes first, so with a running detector what remains is less than one 4-byte
        // sample; a detector that is not running leaves all its bytes pending.
        StepJobsLocked();
        return preset | m_detector.Pending();
    case kSimRegOutputCount:
        StepJobsLocked();
        return static_cast<std::uint32_t>(std::min<std::size_t>(m_pipeOut.size(), 0xFFFFFFFFu));
    // Reading the low word moves nothing. A host that reads the high word first gets a low word
    // belonging to the same count, as long as no other poll or transfer comes between.
    case kSimRegDacBytesLo:
        return static_cast<std::uint32_t>(m_dacBytes + m_pulses.DacBytes() + m_playback.DacBytes());
    case kSimRegDacBytesHi: {
        // Only the jobs that can feed the DAC advance here, and they do so before the sum, so the
        // count includes the bytes of this poll.
        m_pulses.Step(m_pipeOut);
        m_playback.Step();
        const std::uint64_t bytes = m_dacBytes + m_pulses.DacBytes() + m_playback.DacBytes();
        // Bits 39 to 32 of the sum: a count of 0x100000010 gives 0x01 here and 0x10 in the low
        // word. Bit 8 above them is the busy flag.
        std::uint32_t hi = static_cast<std::uint32_t>(bytes >> 32) & 0xFF;
        // Reports busy for the preset number of reads even when no job has anything left to play.
        if (m_dacBusyReads > 0) --m_dacBusyReads, hi |= 0x100;
        if (m_pulses.DacBusy() || m_playback.DacBusy()) hi |= 0x100;
        return hi;
    }
    case kSimRegUsbBytesLo:
        return static_cast<std::uint32_t>(m_playback.UsbBytes());
    case kSimRegUsbBytesHi:
        // The shift binds tighter than the OR, so the rate lands from bit 16 up, clear of the 8
        // count bits: a rate of 300 with a small count reads 0x012C0000.
        return (static_cast<std::uint32_t>(m_playback.UsbBytes() >> 32) & 0xFF) | m_playback.UsbRateMBps() << 16;
    case kSimRegIqMax:
        return preset | m_pulses.IqMax();
    case kSimRegSpiRead:
        return m_spiRead;
    case kSimRegSpiStatus:
        if (m_faults.spiBusyStuck) return 1;
        // The comma counts down first and then returns 1, so a setting of 3 gives 1, 1, 1 and then
        // 0.
        if (m_spiBusyLeft > 0) return --m_spiBusyLeft, 1;
        return 0;
    default:
        return preset;
    }
}

int SimulatedBoard::ReadRegister(std::uint32_t address, std::uint32_t* value) {
    std::lock_guard<std::mutex> guard(m_lock);
    Record(simFormat("ReadRegister(0x%02X)", address));
    // Counts like the write fault, on the matching address only. An injected failure returns
    // before ReadLocked, so it leaves the caller's value untouched and does not advance a job.
    if (static_cast<int>(address) == m_faults.failReadAddress && m_readCounts[address]++ >= m_faults.failReadAfter)
        return ok_Failed;
    if (address > 0xFF) return ok_InvalidAddress;
    *value = ReadLocked(address);
    return ok_NoError;
}

// Shared check for both directions; anything but ok_NoError is handed to the host before data
// moves. The caller holds m_lock.
long SimulatedBoard::PipeCheckLocked(int pipe, int blockSize, long length, bool in) {
    const bool known = in ? (pipe == 0x80 || pipe == 0x81 || pipe == 0x82) : pipe == 0xA0;
    if (!known) return ok_InvalidAddress;
    // Tested before the sizes, so a call on this pipe with a bad block size also counts towards
    // failPipeAfter.
    if (pipe == m_faults.failPipe && m_pipeCounts[pipe]++ >= m_faults.failPipeAfter) return m_faults.pipeErrorCode;
    // A power of two has a single bit set, so clearing the lowest one leaves 0: 1024 & 1023 is 0,
    // while 1000 & 999 is not. The test for a positive size comes first because 0 would pass the
    // bit test.
    const bool powerOfTwo = blockSize > 0 && (blockSize & (blockSize - 1)) == 0;
    if (!powerOfTwo || blockSize < 16 || blockSize > 16384) return ok_InvalidBlockSize;
    // The length must be whole blocks; 0 passes and becomes a transfer that moves nothing.
    if (length < 0 || length % blockSize != 0) return ok_InvalidBlockSize;
    return ok_NoError;
}

long SimulatedBoard::WriteToBlockPipeIn(int pipe, int blockSize, long length, const unsigned char* data) {
    std::lock_guard<std::mutex> guard(m_lock);
    Record(simFormat("WriteToBlockPipeIn(0x%02X, %d, %ld)", pipe, blockSize, length));
    if (const long rc = PipeCheckLocked(pipe, blockSize, length, true); rc != ok_NoError) return rc;
    // The job's records stay visible in the sink as every pipe's bytes do.
    if (m_pulses.TakesPipe(pipe)) m_pulses.PipeWritten(pipe, data, length);
    // The models are asked one after another, not as alternatives; each decides from its own armed
    // state whether the bytes belong to its job.
    if (m_detector.TakesPipe(pipe)) m_detector.PipeWritten(data, length);
    if (m_fft.TakesPipe(pipe)) m_fft.PipeWritten(data, length);
    // A playback transfer that finds the DDR3 FIFO full before the trigger
    // stalls and fails as a timed-out transfer would, taking nothing.
    if (m_playback.TakesPipe(pipe) && !m_playback.PipeWritten(static_cast<std::uint64_t>(length)))
        return ok_TransferError;
    // By now the models have had their bytes; only the copy in the sink is left out. The full
    // length is still returned, so the host sees an ordinary transfer. This keeps long streams
    // from piling up in memory.
    if (m_discardedPipes[pipe]) return length;
    auto& sink = m_pipeIn[pipe];
    sink.insert(sink.end(), data, data + length);
    return length;
}

long SimulatedBoard::ReadFromBlockPipeOut(int pipe, int blockSize, long length, unsigned char* data) {
    std::lock_guard<std::mutex> guard(m_lock);
    Record(simFormat("ReadFromBlockPipeOut(0x%02X, %d, %ld)", pipe, blockSize, length));
    if (const long rc = PipeCheckLocked(pipe, blockSize, length, false); rc != ok_NoError) return rc;
    const std::size_t queued = std::min<std::size_t>(m_pipeOut.size(), static_cast<std::size_t>(length));
    std::copy_n(m_pipeOut.begin(), queued, data);
    m_pipeOut.erase(m_pipeOut.begin(), m_pipeOut.begin() + static_cast<std::ptrdiff_t>(queued));
    // A read beyond what is queued is filled up with zeros and still reports the full length. The
    // host has to read the output count first to tell real bytes from filling.
    std::fill(data + queued, data + length, std::uint8_t{0});
    return length;
}

int SimulatedBoard::EnableAsynchronousTransfers(int enable) {
    std::lock_guard<std::mutex> guard(m_lock);
    Record(simFormat("EnableAsynchronousTransfers(%d)", enable));
    return ok_NoError;
}

int SimulatedBoard::SetBTPipePollingInterval(int intervalMs) {
    std::lock_guard<std::mutex> guard(m_lock);
    Record(simFormat("SetBTPipePollingInterval(%d)", intervalMs));
    return ok_NoError;
}

void SimulatedBoard::SetTimeout(int timeoutMs) {
    std::lock_guard<std::mutex> guard(m_lock);
    Record(simFormat("SetTimeout(%d)", timeoutMs));
}

int SimulatedBoard::GetDeviceSensors(std::vector<okTDeviceSensor>& sensors) {
    std::lock_guard<std::mutex> guard(m_lock);
    Record("GetDeviceSensors");
    // Replaces whatever the caller's vector held, so the result has exactly the board's sensors.
    sensors = m_sensors;
    return ok_NoError;
}

}  // namespace vyx::fpga
