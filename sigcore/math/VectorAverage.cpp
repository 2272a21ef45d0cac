#include "sigcore/math/VectorAverage.h"

#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/TargetLib.h"

#include <cstring>
#include <sys/types.h>

namespace DSPL {

namespace {
constexpr std::int64_t VALUE_BYTES = 4;
}  // namespace

VectorAverage::VectorAverage(int averagingCount, const char* path) : m_averagingCount(averagingCount) {
    SetPath(path);
}

VectorAverage::VectorAverage() = default;

VectorAverage::~VectorAverage() { CloseAndDeleteFile(); }

void VectorAverage::SetPath(const char* path) {
    // The path is copied into a fixed field: one that does not fit is
    // refused instead of being cut to another file's name.
    const std::size_t length = path ? std::strlen(path) : 0;
    if (length >= static_cast<std::size_t>(PATH_CHARS)) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    if (length > 0) std::memcpy(m_historyPath, path, length);
    m_historyPath[length] = '\0';
}

void VectorAverage::Init(int averagingCount, const char* path) {
    // A refused path leaves the object as it was.
    if (path && std::strlen(path) >= static_cast<std::size_t>(PATH_CHARS)) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    CloseAndDeleteFile();
    SetPath(path);
    m_averagingCount = averagingCount;
    m_count = 0;
    m_length = 0;
    m_writeOffset = 0;
    m_ringBytes = 0;
}

void VectorAverage::CloseAndDeleteFile() {
    if (!m_file) return;
    std::fclose(m_file);
    m_file = nullptr;
    std::remove(m_historyPath);
}

void VectorAverage::ZeroRing() {
    m_record.Resize(m_length);
    m_record.SetZero();
    std::fseek(m_file, 0, SEEK_SET);
    for (int r = 0; r <= m_averagingCount; ++r)
        std::fwrite(m_record.GetPtr(), sizeof(float), static_cast<std::size_t>(m_length), m_file);
    std::fflush(m_file);
}

void VectorAverage::SetUpRing(int length) {
    CloseAndDeleteFile();
    m_file = std::fopen(m_historyPath, "w+b");
    if (!m_file) DSPL_THROW(DSPL_ERR_FILE_OPEN);
    m_length = length;
    m_ringBytes = static_cast<std::int64_t>(length) * (static_cast<std::int64_t>(m_averagingCount) + 1) * VALUE_BYTES;
    ZeroRing();
    m_writeOffset = 0;
    m_sum.Resize(length);
    m_sum.SetZero();
}

void VectorAverage::ReadRecord(std::int64_t offset) {
    m_record.Resize(m_length);
    m_record.SetZero();
    ::fseeko(m_file, static_cast<off_t>(offset), SEEK_SET);
    std::fread(m_record.GetPtr(), sizeof(float), static_cast<std::size_t>(m_length), m_file);
}

bool VectorAverage::Add(const VecReal32& v) {
    const int m = v.GetSize();
    if (m_count > 0 && m != m_length) return false;
    if (m_count == 0 && (!m_file || m != m_length)) {
        // A length is set (n != 0) but a failed reopen left no file.
        if (!m_file && m_length != 0) DSPL_THROW(DSPL_ERR_UNEXPECTED);
        SetUpRing(m);
    }

    const std::int64_t recordBytes = static_cast<std::int64_t>(m) * VALUE_BYTES;
    ::fseeko(m_file, static_cast<off_t>(m_writeOffset), SEEK_SET);
    std::fwrite(v.GetPtr(), sizeof(float), static_cast<std::size_t>(m), m_file);
    m_writeOffset += recordBytes;
    if (m_writeOffset >= m_ringBytes) m_writeOffset = 0;
    // The record at the new offset is the vector that leaves the window
    // (zeros while the ring has not been filled yet).
    ReadRecord(m_writeOffset);

    // sum += v - old: the difference in single precision, the sum in double.
    m_scratch.Resize(m);
    TargetLib::Sub_32f_I(v.GetPtr(), m_record.GetPtr(), m);  // old - v
    TargetLib::Convert_32f64f(m_record.GetPtr(), m_scratch.GetPtr(), m);
    TargetLib::Sub_64f_I(m_scratch.GetPtr(), m_sum.GetPtr(), m);

    if (m_count < m_averagingCount) ++m_count;
    return true;
}

bool VectorAverage::Get(VecReal32& out) {
    if (m_count <= 0) {
        out.Resize(m_length != 0 ? m_length : 1);
        out.SetZero();
        return false;
    }
    out.Resize(m_length);
    m_scratch.Resize(m_length);
    TargetLib::Copy_64f(m_sum.GetPtr(), m_scratch.GetPtr(), m_length);
    TargetLib::MulC_64f_I(1.0 / m_count, m_scratch.GetPtr(), m_length);
    TargetLib::Convert_64f32f(m_scratch.GetPtr(), out.GetPtr(), m_length);
    return m_count == m_averagingCount;
}

void VectorAverage::Clear() {
    m_count = 0;
    m_writeOffset = 0;
    m_sum.SetZero();
    if (m_file) ZeroRing();
}

void VectorAverage::ReCalc() {
    if (m_count == 0 || !m_file) return;
    m_sum.SetZero();
    m_scratch.Resize(m_length);
    const std::int64_t recordBytes = static_cast<std::int64_t>(m_length) * VALUE_BYTES;
    std::int64_t offset = m_writeOffset + recordBytes;  // the oldest vector of the window
    for (int r = 0; r < m_averagingCount; ++r) {
        if (offset >= m_ringBytes) offset = 0;
        ReadRecord(offset);
        TargetLib::Convert_32f64f(m_record.GetPtr(), m_scratch.GetPtr(), m_length);
        TargetLib::Add_64f_I(m_scratch.GetPtr(), m_sum.GetPtr(), m_length);
        offset += recordBytes;
    }
}

}  // namespace DSPL
