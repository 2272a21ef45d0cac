/*
 * Computes a CRC-32 byte by byte with a table built at compile time; each call undoes the previous
 * result's final inversion before going on, and a null buffer returns the passed value unchanged.
 */
#include "hostutil/Checksum.h"

#include <array>

namespace VYX_API
{
namespace
{
constexpr std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n)
    {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
        {
            c = (c & 1U) ? (0xEDB88320U ^ (c >> 1)) : (c >> 1);
        }
        table[n] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();
}

uint32_t Checksum::ComputeCRC32(uint32_t length, const void* data, uint32_t crc)
{
    if (data == nullptr)
    {
        return crc;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    crc = ~crc;
    for (uint32_t i = 0; i < length; ++i)
    {
        crc = kCrcTable[(crc ^ bytes[i]) & 0xFFU] ^ (crc >> 8);
    }
    return ~crc;
}
}
