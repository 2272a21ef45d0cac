#pragma once
// The binary vector file of Store / Load: a 108-byte header (title text, mark
// 0x1A, version 1, the class's type code, the element count and three float
// values) followed by the raw little-endian samples.  Internal to SigCore:
// the four float vector classes forward their Store / Load members here, so
// that every error of the format is raised from this module.
//
// Loading trusts nothing in the file: a count that is negative, or that the
// file's size cannot hold, is refused with 13002 before any allocation, and
// only regular files are read (anything else is 13001).
#include "sigcore/infra/BaseVector.h"

#include <cstddef>

namespace DSPL {

class VectorStorage {
public:
    // Header offsets and sizes of the format.
    static constexpr std::size_t HEADER_BYTES = 108;
    static constexpr std::size_t TITLE_BYTES = 64;
    static constexpr std::size_t MARK_OFFSET = 64;
    static constexpr std::size_t VERSION_OFFSET = 68;
    static constexpr std::size_t TYPE_OFFSET = 72;
    static constexpr std::size_t LENGTH_OFFSET = 76;
    static constexpr std::size_t VALUES_OFFSET = 80;
    static constexpr int FILE_VERSION = 1;

    // Type codes written in the header.
    static constexpr int TYPE_CPLX64 = 100;
    static constexpr int TYPE_REAL64 = 101;
    static constexpr int TYPE_CPLX32 = 102;
    static constexpr int TYPE_REAL32 = 103;

    // Writes header and samples of v (its visible elements); the values go
    // to offsets 80, 84, 88.  13001 / 13003 on failure.
    template <typename T>
    static void Store(const BaseVector<T>& v, const char* path, float value1, float value2, float value3);
    // Writes the samples alone (an empty vector gives an empty file).
    template <typename T>
    static void StoreNoHeader(const BaseVector<T>& v, const char* path);
    // Replaces v by the file's samples; v is empty after any failure.
    template <typename T>
    static void Load(BaseVector<T>& v, const char* path);
    // Reads count samples from element start on; v is empty after any failure.
    template <typename T>
    static void LoadSlice(BaseVector<T>& v, const char* path, int start, int count);
    // Header of a file of the class of T: the three values (set before the
    // version and type checks), then the element count.  v is not touched.
    template <typename T>
    static void LoadHeader(const char* path, int& length, float& value1, float& value2, float& value3);
};

}  // namespace DSPL
