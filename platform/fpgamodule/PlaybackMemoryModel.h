#pragma once
// The playback job of the simulated design: pipe-in 0x81 fills a FIFO in
// DDR3 memory of kFifoBytes, and once the trigger register has risen the
// DAC drains it.  The job is armed by its run word in the control register
// (which empties the FIFO and clears the DAC and USB counters) and ends with
// any other control word, which drops what the FIFO still holds.  Lowering
// the trigger does not stop the DAC: it plays on until the FIFO is empty.
//
// Only byte counts are modelled; the bytes themselves stay in the board's
// pipe sink.  The DAC moves at the pace of the host's calls: each poll of
// the DAC byte count's high word, and each pipe-in transfer while
// triggered, drains the drain rate's worth of bytes (all of them when the
// rate is 0, the default).  A transfer that finds too little room waits for
// the DAC when it plays (the shortfall drains) and stalls when it does not:
// before the trigger a transfer beyond the FIFO's size fails and takes
// nothing, as a real pipe times out.
//
// The USB counters count the bytes the job took from pipe-in 0x81; the data
// rate they show is set by the test.  Used by SimulatedBoard under its lock.
#include <cstdint>

namespace vyx::fpga {

class PlaybackMemoryModel {
public:
    static constexpr std::uint64_t kFifoBytes = 0xE000000;
    static constexpr int kPipe = 0x81;

    void Reset();
    // Bytes the DAC plays per poll; 0 drains the FIFO at once.
    void SetDrainBytesPerStep(std::uint64_t bytes) { m_drainPerStep = bytes; }
    void SetUsbRateMBps(std::uint32_t rate) { m_usbRateMBps = rate; }

    void ControlWritten(std::uint32_t word);
    void TriggerWritten(std::uint32_t value);

    bool TakesPipe(int pipe) const { return m_armed && pipe == kPipe; }
    // False when the transfer stalls (no room before the trigger).
    bool PipeWritten(std::uint64_t length);
    // One poll of the DAC byte count.
    void Step();

    bool Armed() const { return m_armed; }
    bool Triggered() const { return m_triggered; }
    bool DacBusy() const { return m_triggered && m_fill > 0; }
    std::uint64_t FillBytes() const { return m_fill; }
    std::uint64_t DacBytes() const { return m_dacBytes; }
    std::uint64_t UsbBytes() const { return m_usbBytes; }
    std::uint32_t UsbRateMBps() const { return m_usbRateMBps; }
    // The largest fill the FIFO has held in the current (or last) job.
    std::uint64_t PeakFillBytes() const { return m_peakFill; }
    // The fill when the trigger rose (0 before it has).
    std::uint64_t FillAtTrigger() const { return m_fillAtTrigger; }

private:
    void Drain(std::uint64_t bytes);

    bool m_armed = false;
    bool m_triggered = false;
    std::uint64_t m_fill = 0;
    std::uint64_t m_peakFill = 0;
    std::uint64_t m_fillAtTrigger = 0;
    std::uint64_t m_dacBytes = 0;
    std::uint64_t m_usbBytes = 0;
    std::uint64_t m_drainPerStep = 0;
    std::uint32_t m_usbRateMBps = 0;
};

}  // namespace vyx::fpga
