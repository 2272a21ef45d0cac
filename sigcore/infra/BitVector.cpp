/*
 * Implements a table of code words on the byte matrix, one element per bit. Words, raw bytes and
 * text numbers come in through the Import overloads, which reshape the table first and then fill
 * it row by row or as one flat block; Export and Dump take the reverse path. UnpackRow and PackRow
 * hold the bit order for both directions. Logical operations ignore rows and run over the flat
 * block, and operand checks come before a target is reshaped.
 */
#include "sigcore/infra/BitVector.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/DSPLMalloc.h"
#include "sigcore/infra/IntVecMembers.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/infra/TextFile.h"
#include "sigcore/infra/VecInt16.h"

namespace DSPL {

namespace {

void Require(bool ok) {
    if (!ok) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
}

// Complement of 0 and 1; every other value stays.
void Complement(const unsigned char* src, unsigned char* dst, int n) {
    for (int i = 0; i < n; ++i) dst[i] = src[i] == 0 ? 1 : (src[i] == 1 ? 0 : src[i]);
}

// One number of a code-word file (as the integer vectors read theirs).
bool ReadNumber(std::FILE* f, long long& value) {
    return Detail::ReadIntEntry(f, false, value);
}

}  // namespace

// Create reaches the Alloc override only because this body runs as a BitVector; from a base
// constructor the template's throwing version would be called. The zeros are set explicitly since
// Create does not promise them.
BitVector::BitVector(int codeLen, int codeWordLen) {
    Create(codeLen, codeWordLen);
    SetZero();
}

// The base is default-constructed on purpose: its member-wise copy would share the source's block,
// and Create would then free that block before it is copied.
BitVector::BitVector(const BitVector& source) : BaseMatrix<unsigned char>() {
    Create(source.m_rows, source.m_cols);
    TargetLib::Copy_8u(source.m_pData, m_pData, m_size);
}

BitVector::BitVector(const VecInt16& words, int codeWordLen) {
    Create(words.GetSize(), codeWordLen);
    for (int r = 0; r < m_rows; ++r) UnpackRow(r, words[r]);
}

BitVector& BitVector::operator=(const BitVector& source) {
    // Needed because Del would free the block that is about to be copied. If Create throws for
    // another source, this code is left empty.
    if (this == &source) return *this;
    Del();
    Create(source.m_rows, source.m_cols);
    TargetLib::Copy_8u(source.m_pData, m_pData, m_size);
    return *this;
}

BitVector::~BitVector() = default;

void BitVector::Alloc(int n) {
    AllocWith(n, DSPLMalloc::MallocBit);
}

bool BitVector::IsValidBit(unsigned char b) const {
    return b == 0 || b == 1 || b == MARK;
}

char BitVector::GetPrintChar(unsigned char b) const {
    return b == 0 ? '0' : (b == 1 ? '1' : 'x');
}

// Fills from the last column backwards, taking the lowest bit each time: word 5 in 4 columns gives
// 0 1 0 1, and word -2 gives 1 1 1 0.
void BitVector::UnpackRow(int r, short word) {
    unsigned char* row = Row(r);
    int w = word;
    for (int c = m_cols - 1; c >= 0; --c) {
        row[c] = static_cast<unsigned char>(w & 1);
        w >>= 1;  // arithmetic: the sign bit repeats
    }
}

short BitVector::PackRow(int r) const {
    const unsigned char* row = Row(r);
    unsigned int sum = 0;
    for (int c = 0; c < m_cols; ++c) {
        const int weight = m_cols - 1 - c;
        // Higher weights vanish modulo 2^16 anyway, and skipping them keeps the shift below the
        // width of the type. A row 1 0 1 1 gives 8 + 2 + 1 = 11; sixteen ones give 0xFFFF,
        // returned as -1.
        if (weight < 16) sum += static_cast<unsigned int>(row[c]) << weight;
    }
    return static_cast<short>(static_cast<unsigned short>(sum & 0xFFFFu));
}

void BitVector::And(const BitVector& other) {
    // Only the byte counts are compared, so operands of different shapes combine in flat order and
    // surplus bytes of other are ignored.
    Require(other.m_size >= m_size);
    TargetLib::And_8u_I(other.m_pData, m_pData, m_size);
}

void BitVector::Or(const BitVector& other) {
    Require(other.m_size >= m_size);
    TargetLib::Or_8u_I(other.m_pData, m_pData, m_size);
}

void BitVector::Xor(const BitVector& other) {
    Require(other.m_size >= m_size);
    TargetLib::Xor_8u_I(other.m_pData, m_pData, m_size);
}

void BitVector::Combine(BitVector& out, const BitVector& a, const BitVector& b,
                        void (*op)(const unsigned char*, const unsigned char*, unsigned char*, int)) {
    Require(b.m_size >= a.m_size);
    // When out is a, no copy is needed: resizing it to its own shape keeps its elements. The copy
    // is a separate object, so the call below recurses just once.
    if (&out == &b && &out != &a) {
        // Reshaping out would lose b.
        const BitVector copy(b);
        Combine(out, a, copy, op);
        return;
    }
    out.Resize(a.m_rows, a.m_cols);
    op(a.m_pData, b.m_pData, out.m_pData, out.m_size);
}

void BitVector::And(BitVector& out, const BitVector& a, const BitVector& b) const {
    Combine(out, a, b, &TargetLib::And_8u);
}

void BitVector::Or(BitVector& out, const BitVector& a, const BitVector& b) const {
    Combine(out, a, b, &TargetLib::Or_8u);
}

void BitVector::Xor(BitVector& out, const BitVector& a, const BitVector& b) const {
    Combine(out, a, b, &TargetLib::Xor_8u);
}

void BitVector::Not() {
    Complement(m_pData, m_pData, m_size);
}

void BitVector::Not(BitVector& out, const BitVector& in) const {
    // With out and in the same object this changes nothing, and the complement is then made in
    // place.
    out.Resize(in.m_rows, in.m_cols);
    Complement(in.m_pData, out.m_pData, out.m_size);
}

void BitVector::Set(unsigned char value) {
    TargetLib::Set_8u(value, m_pData, m_size);
}

void BitVector::Import(const unsigned char* source, int codeLen, int codeWordLen) {
    // This may free the old block, so source must not point into this code's own elements.
    Resize(codeLen, codeWordLen);
    TargetLib::Copy_8u(source, m_pData, m_size);
}

void BitVector::Import(const char* path, int codeWordLen, bool indexed) {
    Require(codeWordLen >= 1);
    Detail::TextFile f = Detail::OpenTextFile(path, "r");
    const int perRow = codeWordLen + (indexed ? 1 : 0);
    // Bounds the row count so that rows times codeWordLen stays within int; for a length of 3 that
    // is 715827882 rows.
    const int maxRows = INT_MAX / codeWordLen;
    long long value = 0;
    int count = 0;
    // First pass: only counts complete rows, so that the table is sized once before the second
    // pass fills it. With length 4 and an index, 13 numbers make 2 rows of 5 and the remaining 3
    // are dropped.
    for (bool complete = true; complete && count < maxRows;) {
        for (int k = 0; k < perRow && complete; ++k) complete = ReadNumber(f.get(), value);
        if (complete) ++count;
    }
    Resize(count, codeWordLen);
    std::rewind(f.get());
    for (int r = 0; r < count; ++r) {
        if (indexed && !ReadNumber(f.get(), value)) return;
        for (int c = 0; c < codeWordLen; ++c) {
            if (!ReadNumber(f.get(), value)) break;  // the file changed under us
            // The low byte turns -1 into 255, the third mark, and 256 into 0.
            Row(r)[c] = static_cast<unsigned char>(static_cast<unsigned long long>(value) & 0xFFu);
        }
    }
}

void BitVector::Import(const VecInt16& words, int count, int start, int codeWordLen) {
    // The sum is taken in 64 bits, so a large start and count cannot wrap past the check.
    Require(count >= 0 && start >= 0 && static_cast<long long>(start) + count <= words.GetSize());
    Resize(count, codeWordLen);
    for (int r = 0; r < count; ++r) UnpackRow(r, words[start + r]);
}

void BitVector::Import(const VecInt16& words, int codeWordLen) {
    Import(words, words.GetSize(), 0, codeWordLen);
}

void BitVector::Export(unsigned char* destination, int codeLen) const {
    Require(codeLen >= 0 && codeLen <= m_rows);
    // codeLen is at most m_rows, so this product cannot exceed m_size and stays within int.
    TargetLib::Copy_8u(m_pData, destination, codeLen * m_cols);
}

void BitVector::Export(VecInt16& words, int count) const {
    Require(count >= 0 && count <= m_rows);
    words.Resize(count);
    for (int r = 0; r < count; ++r) words[r] = PackRow(r);
}

bool BitVector::IsEqual(const BitVector& other) const {
    // Equal sizes are not enough: 2 x 6 and 3 x 4 both hold 12 bytes but are different codes.
    if (m_rows != other.m_rows || m_cols != other.m_cols) return false;
    return m_size == 0 || std::memcmp(m_pData, other.m_pData, static_cast<std::size_t>(m_size)) == 0;
}

void BitVector::Dump(int n) const {
    auto printRow = [this](int r) {
        std::printf("\n");
        for (int c = 0; c < m_cols; ++c) std::printf("%c ", GetPrintChar(Row(r)[c]));
    };
    // The strict comparison keeps the two parts from overlapping: for n = 3, 10 rows print 0 to 2
    // and 7 to 9, while 6 rows print in full.
    if (m_rows > 2LL * n) {
        for (int r = 0; r < n; ++r) printRow(r);
        std::printf("\n.................");
        for (int r = m_rows - n; r < m_rows; ++r) printRow(r);
    } else {
        for (int r = 0; r < m_rows; ++r) printRow(r);
    }
}

void BitVector::Dump(const char* path, bool withIndex, bool verbose) const {
    {
        Detail::TextFile f = Detail::OpenTextFile(path, "w");
        for (int r = 0; r < m_rows; ++r) {
            if (withIndex) std::fprintf(f.get(), "%3d ", r);
            for (int c = 0; c < m_cols; ++c) std::fprintf(f.get(), "%c ", GetPrintChar(Row(r)[c]));
            std::fprintf(f.get(), "\n");
        }
    }
    // Printed after the block above, where the file handle has gone out of scope.
    if (verbose) std::printf("\n====%s saved", path);
}

}  // namespace DSPL
