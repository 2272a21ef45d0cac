#pragma once
// Internal generic bodies of the members of the integer vectors (not
// installed for callers): text import, console and file dumps and the
// comparison with a tolerance, shared by VecUInt8, VecInt16, VecInt32 and
// VecUInt32.
#include <cstdio>
#include <cstdlib>

#include "sigcore/infra/TextFile.h"

namespace DSPL::Detail {

// One entry of a text file of decimal integers: "index value" when indexed,
// else "value".  The numbers are read as 64-bit values and the caller keeps
// their low 32 bits, so that an out-of-range number in the file cannot make
// the read undefined.
inline bool ReadIntEntry(std::FILE* f, bool indexed, long long& value) {
    long long index = 0;
    if (indexed) return std::fscanf(f, "%lld %lld", &index, &value) == 2;
    return std::fscanf(f, "%lld", &value) == 1;
}

// Counting pass up to the first incomplete entry, Resize, second pass;
// store(k, low 32 bits of the value as a signed int).
template <typename V, typename Store>
void ImportIntText(V& v, const char* path, bool indexed, Store store) {
    TextFile f = OpenTextFile(path, "r");
    long long value = 0;
    int count = 0;
    while (count < 2147483647 && ReadIntEntry(f.get(), indexed, value)) ++count;
    v.Resize(count);
    std::rewind(f.get());
    for (int k = 0; k < count; ++k) {
        if (!ReadIntEntry(f.get(), indexed, value)) break;  // the file changed under us
        store(k, static_cast<int>(static_cast<unsigned int>(static_cast<unsigned long long>(value))));
    }
}

// Console listing of the first and last n elements (all when size <= 2n),
// each as "\n [%2d]= " followed by the value in `format`.
template <typename V, typename Print>
void DumpInts(const V& v, int n, Print print) {
    const int size = v.GetSize();
    if (size > 2 * n) {
        for (int i = 0; i < n; ++i) print(i, v[i]);
        std::printf("\n.................");
        for (int i = size - n; i < size; ++i) print(i, v[i]);
    } else {
        for (int i = 0; i < size; ++i) print(i, v[i]);
    }
}

// One line per element written by line(file, index, value); then, when
// verbose, "====path saved" on standard output.
template <typename V, typename Line>
void DumpIntsToFile(const V& v, const char* path, bool verbose, Line line) {
    {
        TextFile f = OpenTextFile(path, "w");
        for (int i = 0; i < v.GetSize(); ++i) line(f.get(), i, v[i]);
    }
    if (verbose) std::printf("\n====%s saved", path);
}

// Same sizes and every |a[i] - b[i]| <= tolerance, the difference formed by
// diff(a[i], b[i]) as a 64-bit value.
template <typename V, typename Diff>
bool IntsWithin(const V& a, const V& b, int tolerance, Diff diff) {
    const int n = a.GetSize();
    if (n != b.GetSize()) return false;
    for (int i = 0; i < n; ++i)
        if (std::llabs(diff(a[i], b[i])) > tolerance) return false;
    return true;
}

// The difference modulo 2^32 read as a signed 32-bit value.
template <typename T>
long long WrappedDiff32(T a, T b) {
    return static_cast<int>(static_cast<unsigned int>(a) - static_cast<unsigned int>(b));
}

}  // namespace DSPL::Detail
