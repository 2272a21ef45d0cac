#pragma once
// A code: a table of code words held one bit per byte.  Rows are the code
// words (GetCodeLen of them), columns the bit positions, most significant
// bit first (GetCodeWordLen of them).  Besides 0 and 1 an element may hold
// 255, a third mark printed as "x"; other values can be stored (Set, the raw
// imports, the byte-wise operations) and are then invalid.  Offers logical
// operations, packing to and from 16-bit words, raw and text import and
// export, comparison and dumps.  Part of the library's exported interface.
//
// Packing: row element c weighs 2^(L-1-c) (L = code-word length); a word is
// the sum of the weighted elements modulo 2^16, so positions of weight 2^16
// and more add nothing and a 255 adds 255 times its weight.  Unpacking gives
// element L-1 bit 0 of the word, element L-2 bit 1, and so on, the word
// shifted arithmetically, so for L > 16 the leading elements repeat its sign
// bit.  For L <= 16 and rows of 0 and 1 packing undoes unpacking.
//
// Operands are checked where the code reads them: a code, word vector or
// row count that holds fewer elements than an operation reads raises
// DSPLException 10002 with nothing written, as do negative counts and
// starts.  11001 when memory cannot be had.
#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/BaseMatrix.h"

namespace DSPL {

class VecInt16;

class SIGCORE_EXPORT BitVector : public BaseMatrix<unsigned char> {
public:
    // The third mark besides 0 and 1, printed as "x".
    static constexpr unsigned char MARK = 255;

    BitVector() = default;
    // codeLen words of codeWordLen zero bits.
    BitVector(int codeLen, int codeWordLen);
    BitVector(const BitVector& source);
    // One code word per element of words (see Import).
    BitVector(const VecInt16& words, int codeWordLen);
    BitVector& operator=(const BitVector& source);
    ~BitVector() override;

    int GetCodeLen() const { return m_rows; }
    int GetCodeWordLen() const { return m_cols; }
    // True for 0, 1 and 255.
    bool IsValidBit(unsigned char b) const;

    // this = other op this, byte by byte over this code's size; other holds
    // at least as many bytes.
    void And(const BitVector& other);
    void Or(const BitVector& other);
    void Xor(const BitVector& other);
    // out takes a's shape, then out = a op b byte by byte; b holds at least
    // as many bytes as a.  The object the member is called on is not used.
    void And(BitVector& out, const BitVector& a, const BitVector& b) const;
    void Or(BitVector& out, const BitVector& a, const BitVector& b) const;
    void Xor(BitVector& out, const BitVector& a, const BitVector& b) const;
    // 0 becomes 1 and 1 becomes 0; other values stay.
    void Not();
    // out takes in's shape and becomes its complement by the rule of Not().
    void Not(BitVector& out, const BitVector& in) const;
    // Every element becomes value.
    void Set(unsigned char value);

    // codeLen x codeWordLen bytes from source, row by row.
    void Import(const unsigned char* source, int codeLen, int codeWordLen);
    // A text file of code words: rows of codeWordLen decimal numbers (with
    // indexed, each row first holds its index), up to the first row that is
    // not complete; each value is kept as its low byte.  13001 when the file
    // cannot be opened (the code is then unchanged); a codeWordLen below 1
    // raises 10002.
    void Import(const char* path, int codeWordLen, bool indexed);
    // count rows: row r is the unpacking of words[start + r].
    void Import(const VecInt16& words, int count, int start, int codeWordLen);
    // Every element of words, from the first.
    void Import(const VecInt16& words, int codeWordLen);
    // The first codeLen rows (codeLen x code-word length bytes) into
    // destination, which holds that many.
    void Export(unsigned char* destination, int codeLen) const;
    // words resized to count; words[i] is the packing of row i.
    void Export(VecInt16& words, int count) const;

    // Equal shapes and equal bytes.
    bool IsEqual(const BitVector& other) const;
    // Console listing, one line per row, "%c " per element ('0', '1', 'x'):
    // the first and last n rows around a dotted line when there are more
    // than 2n rows, else every row.
    void Dump(int n) const;
    // Text file of one line per row ("%3d " index first when withIndex);
    // with verbose, "====path saved" on standard output.  13001 when the
    // file cannot be opened.
    void Dump(const char* path, bool withIndex, bool verbose) const;

protected:
    void Alloc(int n) override;

private:
    // Row r in the element block (also for words of no bits, which have no
    // row table).
    unsigned char* Row(int r) const { return m_pData + static_cast<long long>(r) * m_cols; }
    // '0' for 0, '1' for 1, 'x' for every other value.
    char GetPrintChar(unsigned char b) const;
    // Row r from the word (codeWordLen = m_cols), and the word of row r.
    void UnpackRow(int r, short word);
    short PackRow(int r) const;
    // The shared body of the three-operand logical operations.
    static void Combine(BitVector& out, const BitVector& a, const BitVector& b,
                        void (*op)(const unsigned char*, const unsigned char*, unsigned char*, int));
};

}  // namespace DSPL
