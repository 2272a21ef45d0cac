/*
 * Saves float and complex vectors to binary files and reads them back. Store composes the whole
 * header in memory, then writes it and the samples. Load and LoadSlice both run through LoadRange,
 * which empties the vector, decodes the header, checks version and type, compares the wanted range
 * with the stored length and the file size, and only then allocates and reads. LoadHeader stops
 * after the header. FileTraits ties each element type to its type code, so a file of one class is
 * refused by the others.
 */
#include "sigcore/infra/VectorStorage.h"

#include "sigcore/infra/BinaryFile.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace DSPL {

// The samples are written and read as they lie in memory.
static_assert(std::endian::native == std::endian::little, "the vector file holds little-endian samples");

namespace {

using Detail::BinaryFile;

BinaryFile OpenForReading(const char* path) {
    BinaryFile file = BinaryFile::OpenForReading(path);
    if (!file.IsOpen()) DSPL_THROW(DSPL_ERR_FILE_OPEN);
    return file;
}

BinaryFile OpenForWriting(const char* path) {
    BinaryFile file = BinaryFile::OpenForWriting(path);
    if (!file.IsOpen()) DSPL_THROW(DSPL_ERR_FILE_OPEN);
    return file;
}

// Only the four specializations have a body, so using Store or Load with another element type
// fails to compile. TITLE is a printf format that takes the length as its single int.
template <typename T>
struct FileTraits;
template <>
struct FileTraits<float> {
    static constexpr int TYPE = VectorStorage::TYPE_REAL32;
    static constexpr const char* TITLE = "VecReal32, length=%d";
};
template <>
struct FileTraits<double> {
    static constexpr int TYPE = VectorStorage::TYPE_REAL64;
    static constexpr const char* TITLE = "VecReal64, length=%d";
};
template <>
struct FileTraits<Cplx32> {
    static constexpr int TYPE = VectorStorage::TYPE_CPLX32;
    static constexpr const char* TITLE = "VecCplx32, length=%d";
};
template <>
struct FileTraits<Cplx64> {
    static constexpr int TYPE = VectorStorage::TYPE_CPLX64;
    static constexpr const char* TITLE = "VecCplx64, length=%d";
};

// Writes the lowest byte first: 300 is 0x12C and becomes 2C 01 00 00. The shifts work on the
// unsigned form, so -1 gives four FF bytes.
void PutInt32(unsigned char* at, std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(u >> (8 * i));
}

std::int32_t GetInt32(const unsigned char* at) {
    std::uint32_t u = 0;
    // Each byte is widened to 32 unsigned bits before the shift; as a promoted int, a top byte of
    // 0x80 or more would be shifted into the sign bit.
    for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(at[i]) << (8 * i);
    return static_cast<std::int32_t>(u);
}

void PutFloat(unsigned char* at, float value) {
    PutInt32(at, static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(value)));
}

float GetFloat(const unsigned char* at) {
    return std::bit_cast<float>(static_cast<std::uint32_t>(GetInt32(at)));
}

// The fields of a read header that the readers use.
struct HeaderFields {
    std::int32_t version;
    std::int32_t type;
    std::int32_t length;
    float values[3];
};

HeaderFields ReadHeader(const BinaryFile& file) {
    unsigned char header[VectorStorage::HEADER_BYTES];
    if (!file.ReadAt(0, header, sizeof header)) DSPL_THROW(DSPL_ERR_FILE_READ);
    HeaderFields h{};
    h.version = GetInt32(header + VectorStorage::VERSION_OFFSET);
    h.type = GetInt32(header + VectorStorage::TYPE_OFFSET);
    h.length = GetInt32(header + VectorStorage::LENGTH_OFFSET);
    for (int i = 0; i < 3; ++i) h.values[i] = GetFloat(header + VectorStorage::VALUES_OFFSET + 4 * i);
    return h;
}

void CheckVersionAndType(const HeaderFields& h, int type) {
    // The version comes first, so a file that differs in both fields is reported as a version
    // error.
    if (h.version != VectorStorage::FILE_VERSION) DSPL_THROW(DSPL_ERR_FILE_VERSION);
    if (h.type != type) DSPL_THROW(DSPL_ERR_FILE_TYPE);
}

// Fills v with count elements read from the file's byte offset; count and
// offset were checked against the file size, so the allocation never
// exceeds what the file holds.
template <typename T>
void ReadSamples(BaseVector<T>& v, const BinaryFile& file, std::uint64_t offset, int count) {
    // Samples go straight into v's own buffer, so a failed read could leave part of them there;
    // the resize to 0 drops them before the throw.
    v.Resize(count);
    if (!file.ReadAt(offset, v.GetPtr(), static_cast<std::uint64_t>(count) * sizeof(T))) {
        v.Resize(0);
        DSPL_THROW(DSPL_ERR_FILE_READ);
    }
}

// The readers of Load and of the slice: whole takes every element the
// header announces, else count elements from element start on.
template <typename T>
void LoadRange(BaseVector<T>& v, const char* path, int start, int count, bool whole) {
    // Emptied before the file is even opened, so each throw below leaves v empty.
    v.Resize(0);
    const BinaryFile file = OpenForReading(path);
    const HeaderFields h = ReadHeader(file);
    CheckVersionAndType(h, FileTraits<T>::TYPE);
    if (whole) count = h.length;
    // A slice beyond the stored length, a negative position or count, or a
    // count that the file's size cannot hold.
    const std::int64_t end = static_cast<std::int64_t>(start) + count;
    // The 64-bit end keeps start + count from wrapping. With length 10, start 8 and count 3 give
    // 11 and are refused, while start 10 and count 0 give 10 and load an empty vector.
    if (h.length < 0 || start < 0 || count < 0 || end > h.length) DSPL_THROW(DSPL_ERR_FILE_READ);
    // Only the bytes up to end must exist, not the full stored length. For doubles, start 2 and
    // count 3 need 108 + 5 * 8 = 148 bytes, and the read begins at byte 124.
    const std::uint64_t needed = VectorStorage::HEADER_BYTES + static_cast<std::uint64_t>(end) * sizeof(T);
    if (needed > file.Size()) DSPL_THROW(DSPL_ERR_FILE_READ);
    ReadSamples(v, file, VectorStorage::HEADER_BYTES + static_cast<std::uint64_t>(start) * sizeof(T), count);
}

}  // namespace

template <typename T>
void VectorStorage::Store(const BaseVector<T>& v, const char* path, float value1, float value2, float value3) {
    // Zero-filling defines the bytes that no field covers: the rest of the title, 65 to 67 and 92
    // to 107.
    unsigned char header[HEADER_BYTES] = {};
    // The longest title has 28 characters, so with its terminator it stays well short of the mark.
    // Readers take the count from LENGTH_OFFSET, not from this text.
    std::snprintf(reinterpret_cast<char*>(header), TITLE_BYTES, FileTraits<T>::TITLE, v.GetSize());
    header[MARK_OFFSET] = 0x1A;
    PutInt32(header + VERSION_OFFSET, FILE_VERSION);
    PutInt32(header + TYPE_OFFSET, FileTraits<T>::TYPE);
    PutInt32(header + LENGTH_OFFSET, v.GetSize());
    PutFloat(header + VALUES_OFFSET, value1);
    PutFloat(header + VALUES_OFFSET + 4, value2);
    PutFloat(header + VALUES_OFFSET + 8, value3);

    const BinaryFile file = OpenForWriting(path);
    if (!file.WriteAll(header, sizeof header)) DSPL_THROW(DSPL_ERR_FILE_WRITE);
    const std::uint64_t bytes = static_cast<std::uint64_t>(v.GetSize()) * sizeof(T);
    // An empty vector leaves a file of just the header, which Load turns back into an empty
    // vector.
    if (v.GetSize() >= 1 && !file.WriteAll(v.GetPtr(), bytes)) DSPL_THROW(DSPL_ERR_FILE_WRITE);
}

// The file carries neither type nor count, so its reader must know both; Load expects a header.
template <typename T>
void VectorStorage::StoreNoHeader(const BaseVector<T>& v, const char* path) {
    const BinaryFile file = OpenForWriting(path);
    const std::uint64_t bytes = static_cast<std::uint64_t>(v.GetSize()) * sizeof(T);
    if (v.GetSize() >= 1 && !file.WriteAll(v.GetPtr(), bytes)) DSPL_THROW(DSPL_ERR_FILE_WRITE);
}

template <typename T>
void VectorStorage::Load(BaseVector<T>& v, const char* path) {
    LoadRange(v, path, 0, 0, true);
}

template <typename T>
void VectorStorage::LoadSlice(BaseVector<T>& v, const char* path, int start, int count) {
    LoadRange(v, path, start, count, false);
}

template <typename T>
void VectorStorage::LoadHeader(const char* path, int& length, float& value1, float& value2, float& value3) {
    const BinaryFile file = OpenForReading(path);
    const HeaderFields h = ReadHeader(file);
    // After a version or type mismatch the caller has the three values but an unchanged length.
    value1 = h.values[0];
    value2 = h.values[1];
    value3 = h.values[2];
    CheckVersionAndType(h, FileTraits<T>::TYPE);
    length = h.length;
}

// Vector file members of the four float vector classes.

void VecReal32::Store(const char* path) const { VectorStorage::Store(*this, path, 0.0f, 0.0f, 0.0f); }
void VecReal32::StoreNoHeader(const char* path) const { VectorStorage::StoreNoHeader(*this, path); }
void VecReal32::Load(const char* path) { VectorStorage::Load(*this, path); }

void VecReal64::Store(const char* path) const { VectorStorage::Store(*this, path, 0.0f, 0.0f, 0.0f); }
void VecReal64::StoreNoHeader(const char* path) const { VectorStorage::StoreNoHeader(*this, path); }
void VecReal64::Load(const char* path) { VectorStorage::Load(*this, path); }

void VecCplx64::Store(const char* path) const { VectorStorage::Store(*this, path, 0.0f, 0.0f, 0.0f); }
void VecCplx64::StoreNoHeader(const char* path) const { VectorStorage::StoreNoHeader(*this, path); }
void VecCplx64::Load(const char* path) { VectorStorage::Load(*this, path); }

void VecCplx32::Store(const char* path) const { VectorStorage::Store(*this, path, 0.0f, 0.0f, 0.0f); }
void VecCplx32::Store(const char* path, float value1, float value2, float value3) const {
    VectorStorage::Store(*this, path, value1, value2, value3);
}
void VecCplx32::StoreNoHeader(const char* path) const { VectorStorage::StoreNoHeader(*this, path); }
void VecCplx32::Load(const char* path) { VectorStorage::Load(*this, path); }
// T appears in no parameter of LoadHeader, so it is named explicitly. The vector's own elements
// stay as they are.
void VecCplx32::Load(const char* path, int& length, float& value1, float& value2, float& value3) {
    VectorStorage::LoadHeader<Cplx32>(path, length, value1, value2, value3);
}
void VecCplx32::Load(const char* path, int start, int count) { VectorStorage::LoadSlice(*this, path, start, count); }

}  // namespace DSPL
