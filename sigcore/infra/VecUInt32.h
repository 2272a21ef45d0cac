#pragma once
// Vector of unsigned 32-bit integers (unsigned int elements).
// Copy construction gives a buffer of exactly the source's window size.
// Assignment replaces the buffer by a fresh one of exactly the source's size,
// then copies the source's window in.
#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/BaseVector.h"

namespace DSPL {

class SIGCORE_EXPORT VecUInt32 : public BaseVector<unsigned int> {
public:
    VecUInt32() = default;
    // n zero elements; a negative n or a failed allocation raises 11001.
    explicit VecUInt32(int n);
    VecUInt32(const VecUInt32& source);
    VecUInt32& operator=(const VecUInt32& source);
    ~VecUInt32() override;

    // ---- element operations -----------------------------------------------------
    // n > 0: resized to n first; then every element of the window is value.
    void Set(unsigned int value, int n);
    // Text file of decimal integers ("index value" entries when indexed),
    // read up to the first entry that does not parse; each value keeps the
    // 32-bit pattern of the signed number read.  13001 when the file cannot be
    // opened (the vector is then unchanged).
    void Import(const char* path, bool indexed);
    // Console listing "[i]= value" of the first and last n elements (all when
    // size <= 2n).
    void Dump(int n) const;
    // One line per element; 13001 when the file cannot be opened.
    void Dump(const char* path, bool verbose) const;
    // Same size and every difference, taken modulo 2^32 as a signed value,
    // within tolerance.
    bool IsEqual(const VecUInt32& other, int tolerance) const;

protected:
    void Alloc(int n) override;
};

}  // namespace DSPL
