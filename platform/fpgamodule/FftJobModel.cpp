/*
 * Collects streamed sample bytes and turns each whole run into a power spectrum, averaged over
 * several runs into one output line. Register writes only change state; Step does the work through
 * Spectrum, which adds to m_powerSum and calls EmitLine when enough runs are in. The configuration
 * must come before the tables, since latching it clears them, and arming before the samples, since
 * arming empties the input queue.
 */
#include "platform/fpgamodule/FftJobModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace vyx::fpga {

namespace {

constexpr std::uint32_t kFjRunWord = 0x3500008F;
constexpr std::uint32_t kFjLatchBits = 0x00101000;
constexpr std::uint32_t kFjWindowLatch = 0x10000;
constexpr std::uint32_t kFjMaskLatch = 0x80000000;
constexpr int kFjInputPipe = 0x80;
constexpr std::size_t kFjSampleBytes = 4;
constexpr std::size_t kFjMaxLength = 2048;

// In-place radix-2 transform; `x.size()` is a power of two.
void fjTransform(std::vector<std::complex<double>>& x) {
    const std::size_t n = x.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        // Here j follows i with its bits reversed, by adding one from the top bit down: for n = 8,
        // i = 1, 2, 3 gives j = 4, 2, 6. Swapping only when i < j exchanges each pair once.
        std::size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(x[i], x[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2.0 * std::numbers::pi / static_cast<double>(len);
        for (std::size_t start = 0; start < n; start += len) {
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> w = std::polar(1.0, angle * static_cast<double>(k));
                const std::complex<double> a = x[start + k];
                const std::complex<double> b = x[start + k + len / 2] * w;
                x[start + k] = a + b;
                x[start + k + len / 2] = a - b;
            }
        }
    }
}

void fjPutWord(std::deque<std::uint8_t>& to, std::uint32_t w) {
    // Low byte first: 0x11223344 goes out as 44 33 22 11.
    for (int i = 0; i < 4; ++i) to.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
}

}  // namespace

void FftJobModel::Reset() { *this = FftJobModel{}; }

void FftJobModel::ControlWritten(std::uint32_t word) {
    const bool armed = word == kFjRunWord;
    // Rewriting the run word while armed keeps the queued samples and the partial average; only a
    // change into the armed state starts afresh.
    if (armed == m_armed) return;
    m_armed = armed;
    if (!armed) return;
    m_input.clear();
    m_powerSum.clear();
    m_runs = 0;
}

void FftJobModel::ConfigWritten(std::uint32_t value) {
    if ((value & kFjLatchBits) != kFjLatchBits) return;
    // Bit 20 lies inside the length field, so it must be cleared: 0x031A1000 becomes 0x030A0000,
    // which is length 1024 and 16 averages. Left in, the exponent would read 26 and Length would
    // give 0.
    m_config = value & ~kFjLatchBits;
    m_windowTable.clear();
    m_maskTable.clear();
    m_powerSum.clear();
    m_runs = 0;
}

void FftJobModel::WindowWritten(std::uint32_t value) {
    // Only a rise of the latch bit takes an entry, so the host has to write it low between
    // entries. Entries past kFjMaxLength are dropped.
    if ((value & kFjWindowLatch) != 0 && (m_lastWindowWord & kFjWindowLatch) == 0 &&
        m_windowTable.size() < kFjMaxLength)
        m_windowTable.push_back(value & 0xFFFF);
    m_lastWindowWord = value;
}

void FftJobModel::MaskWritten(std::uint32_t value) {
    if ((value & kFjMaskLatch) != 0 && (m_lastMaskWord & kFjMaskLatch) == 0 && m_maskTable.size() < kFjMaxLength)
        m_maskTable.push_back(value & 0x7FFFFFFF);
    m_lastMaskWord = value;
}

bool FftJobModel::TakesPipe(int pipe) const { return m_armed && pipe == kFjInputPipe; }

void FftJobModel::PipeWritten(const unsigned char* data, long length) {
    if (length > 0) m_input.insert(m_input.end(), data, data + length);
}

std::size_t FftJobModel::Length() const {
    const unsigned shift = (m_config >> 16) & 0xFF;
    // Lengths run from 16 to 2048; any other exponent gives 0, which makes Step leave the input
    // queued.
    return shift >= 4 && shift <= 11 ? std::size_t{1} << shift : 0;
}

std::size_t FftJobModel::Averages() const { return std::size_t{1} << (((m_config >> 24) & 0xF) + 1); }

void FftJobModel::Step(std::deque<std::uint8_t>& pipeOut) {
    const std::size_t n = Length();
    // Without the zero check the loop below would never end, as any queue holds at least 0 bytes.
    if (!m_armed || !m_run || n == 0) return;
    while (m_input.size() >= n * kFjSampleBytes) Spectrum(pipeOut);
}

void FftJobModel::Spectrum(std::deque<std::uint8_t>& pipeOut) {
    const std::size_t n = Length();
    std::vector<std::complex<double>> x(n);
    for (std::size_t k = 0; k < n; ++k) {
        std::uint8_t s[kFjSampleBytes];
        std::copy_n(m_input.begin() + static_cast<std::ptrdiff_t>(k * kFjSampleBytes), kFjSampleBytes, s);
        std::int16_t i = 0;
        std::int16_t q = 0;
        std::memcpy(&i, s, 2);
        std::memcpy(&q, s + 2, 2);
        // A table shorter than the length (not loaded) leaves the rest unwindowed.
        const double w = k < m_windowTable.size() ? m_windowTable[k] / 32768.0 : 1.0;
        x[k] = {i * w, q * w};
    }
    m_input.erase(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(n * kFjSampleBytes));
    fjTransform(x);
    m_powerSum.resize(n, 0.0);
    // Dividing by n first makes the level independent of the length: a constant I = 100, Q = 0
    // without a window gives 10000 in bin 0.
    for (std::size_t k = 0; k < n; ++k) m_powerSum[k] += std::norm(x[k] / static_cast<double>(n));
    if (++m_runs < Averages()) return;
    EmitLine(pipeOut);
    std::fill(m_powerSum.begin(), m_powerSum.end(), 0.0);
    m_runs = 0;
}

void FftJobModel::EmitLine(std::deque<std::uint8_t>& pipeOut) {
    const std::size_t n = Length();
    const unsigned mode = Mode();
    const double limit = mode == 0 ? 4294967295.0 : 2147483647.0;
    std::vector<std::uint32_t> power(n);
    std::vector<bool> flag(n);
    for (std::size_t k = 0; k < n; ++k) {
        const double avg = std::round(m_powerSum[k] / static_cast<double>(m_runs));
        // Clamped before the cast, because converting a double too large for the integer is
        // undefined. The 31-bit limit also keeps bit 31 free for the flag.
        power[k] = static_cast<std::uint32_t>(std::min(avg, limit));
        // A bin without a mask entry is never flagged, nor is one exactly at its limit.
        flag[k] = k < m_maskTable.size() && power[k] > m_maskTable[k];
    }
    if (mode == 3) {
        for (std::size_t w = 0; w < n / 32; ++w) {
            std::uint32_t word = 0;
            // Bin 37, for example, is bit 5 of word 1.
            for (unsigned b = 0; b < 32; ++b)
                if (flag[w * 32 + b]) word |= 1u << b;
            fjPutWord(pipeOut, word);
        }
        return;
    }
    for (std::size_t k = 0; k < n; ++k) fjPutWord(pipeOut, power[k] | (mode == 1 && flag[k] ? kFjMaskLatch : 0));
}

}  // namespace vyx::fpga
