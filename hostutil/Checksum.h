#pragma once
// CRC-32 of zip, gzip and PNG (reflected, polynomial 0xEDB88320, register
// inverted before and after).  A result passed back as `crc` continues the
// checksum over the next buffer, so a stream can be checked in pieces.

#include "hostutil/HostUtilExport.h"

#include <cstdint>

namespace VYX_API
{
class HOSTUTIL_EXPORT Checksum
{
public:
    // length: bytes at data; crc: 0 to start, or the result of the previous piece
    static uint32_t ComputeCRC32(uint32_t length, const void* data, uint32_t crc);
};
}
