#pragma once
// Frames as the instrument sends them, for the benchmarks of the frame
// consumers: a tone and noise in the samples, consecutive frame ids and time
// stamps in the footers.  Reproducible (fixed seed).
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "api/usb/FrameFooter.h"

namespace BenchFrames {

// count frames of 8,178 samples: a tone of 6,000 counts at toneHz (of the
// 112 MS/s ADC) plus noise of 30 counts rms from a generator seeded with seed.
inline std::vector<std::uint8_t> ToneFrames(int count, double toneHz, unsigned seed) {
    using VYX_API::FrameFooter;
    std::vector<std::uint8_t> frames(static_cast<std::size_t>(count) * FrameFooter::FRAME_BYTES);
    std::mt19937 gen(seed);
    std::normal_distribution<double> noise(0.0, 30.0);
    for (int f = 0; f < count; ++f) {
        std::uint8_t* frame = frames.data() + f * FrameFooter::FRAME_BYTES;
        for (int j = 0; j < 8178; ++j) {
            const double t = static_cast<double>(f * 8178 + j);
            const auto v = static_cast<std::int16_t>(6000.0 * std::cos(2.0 * M_PI * toneHz / 112e6 * t) + noise(gen));
            std::memcpy(frame + 2 * j, &v, 2);
        }
        FrameFooter footer;
        footer.frameId = static_cast<std::uint32_t>(f);
        footer.timeStamp = 8178ull * f;
        footer.Write(frame);
    }
    return frames;
}

}  // namespace BenchFrames
