#pragma once
// Little-endian fields of the calibration-table payloads, read and written at
// a byte address, and the bounds check every loader applies before it reads
// a block the payload's header names.  Shared by the calibration tables of
// both device libraries (and the Bexel/Cazmir normalisation cache);
// independent of the host's byte order and alignment.
#include <cstdint>
#include <cstring>

namespace VYX_API::PayloadBytes {

inline std::uint32_t GetU32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

inline std::int32_t GetI32(const std::uint8_t* p) { return static_cast<std::int32_t>(GetU32(p)); }

inline std::uint16_t GetU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(std::uint16_t{p[0]} | std::uint16_t(p[1] << 8));
}

inline float GetF32(const std::uint8_t* p) {
    const std::uint32_t u = GetU32(p);
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

inline double GetF64(const std::uint8_t* p) {
    const std::uint64_t u = std::uint64_t{GetU32(p)} | std::uint64_t{GetU32(p + 4)} << 32;
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

inline void PutU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline void PutI32(std::uint8_t* p, std::int32_t value) { PutU32(p, static_cast<std::uint32_t>(value)); }

inline void PutU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void PutF32(std::uint8_t* p, float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    PutU32(p, u);
}

inline void PutF64(std::uint8_t* p, double d) {
    std::uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    PutU32(p, static_cast<std::uint32_t>(u));
    PutU32(p + 4, static_cast<std::uint32_t>(u >> 32));
}

// A block of rows x cols elements of elementSize bytes at offset lies inside
// a payload of size bytes; negative values never do, and no product overflows.
inline bool BlockInside(std::int32_t offset, std::int32_t rows, std::int32_t cols, std::uint64_t elementSize,
                        std::int32_t size) {
    if (offset < 0 || rows < 0 || cols < 0 || size < 0 || offset > size || elementSize == 0) return false;
    const std::uint64_t room = static_cast<std::uint64_t>(size - offset) / elementSize;
    if (rows == 0 || cols == 0) return true;
    return static_cast<std::uint64_t>(rows) <= room / static_cast<std::uint64_t>(cols);
}

}  // namespace VYX_API::PayloadBytes
