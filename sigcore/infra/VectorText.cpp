/*
 * Imports vectors from columns of numbers in text files and lists them on the console or in a
 * file. ImportRecords parses the file twice, first to count the records and then, after resizing
 * the vector once, to store them through a callback that picks the wanted columns. The dumps share
 * two templates that call PrintLine or WriteLine for each element; the overload chosen by element
 * type decides how many arguments follow the index, so each format string must match its vector
 * class.
 */
#include "sigcore/infra/VectorText.h"

#include <cstdio>
#include <memory>

#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/TextFile.h"

namespace DSPL::Detail {

namespace {

// One record of `columns` numbers (1 to 3); true when every conversion succeeded.
bool ReadRecord(std::FILE* f, float* a, int columns) {
    // A space in the format also matches line ends, so records are not tied to lines: with two
    // columns, "1 2 3 4" on one line is two records.
    if (columns == 3) return std::fscanf(f, "%f %f %f", &a[0], &a[1], &a[2]) == 3;
    if (columns == 2) return std::fscanf(f, "%f %f", &a[0], &a[1]) == 2;
    return std::fscanf(f, "%f", &a[0]) == 1;
}
bool ReadRecord(std::FILE* f, double* a, int columns) {
    if (columns == 3) return std::fscanf(f, "%lf %lf %lf", &a[0], &a[1], &a[2]) == 3;
    if (columns == 2) return std::fscanf(f, "%lf %lf", &a[0], &a[1]) == 2;
    return std::fscanf(f, "%lf", &a[0]) == 1;
}

// Counting pass, resize, second pass storing store(k, record).
template <typename S, typename V, typename Store>
void ImportRecords(V& v, const char* path, int columns, Store store) {
    TextFile f = OpenTextFile(path, "r");
    S a[3] = {};
    // With two columns and the text "1 2 3 4 5", the third read converts one number of two and
    // ends the loop at 2. The limit keeps ++count from overflowing.
    int count = 0;
    while (count < 2147483647 && ReadRecord(f.get(), a, columns)) ++count;
    v.Resize(count);
    // Also clears the end-of-file or error state in which the counting pass stopped.
    std::rewind(f.get());
    for (int k = 0; k < count; ++k) {
        if (!ReadRecord(f.get(), a, columns)) break;  // the file changed under us
        store(k, a);
    }
}

template <typename S, typename V>
void ImportReal(V& v, const char* path, int columns, int keep) {
    // keep has to be below columns, since ReadRecord fills only that many entries of a.
    ImportRecords<S>(v, path, columns, [&v, keep](int k, const S* a) { v[k] = a[keep]; });
}

template <typename S, typename V>
void ImportCplx(V& v, const char* path, bool threeColumns) {
    // With three columns the leading number is skipped: "0 1.5 -2" gives {1.5, -2}, as "1.5 -2"
    // does with two.
    const int first = threeColumns ? 1 : 0;
    ImportRecords<S>(v, path, threeColumns ? 3 : 2, [&v, first](int k, const S* a) { v[k] = {a[first], a[first + 1]}; });
}

inline void PrintLine(const char* format, int i, float x) { std::printf(format, i, static_cast<double>(x)); }
inline void PrintLine(const char* format, int i, double x) { std::printf(format, i, x); }
inline void PrintLine(const char* format, int i, Cplx32 x) {
    std::printf(format, i, static_cast<double>(x.re), static_cast<double>(x.im));
}
inline void PrintLine(const char* format, int i, Cplx64 x) { std::printf(format, i, x.re, x.im); }

// Head and tail around the separator when 2n < size, else every element.
// `headFormat` is used before the separator, `format` for every other line.
template <typename V>
void DumpConsole(const V& v, int n, const char* headFormat, const char* format, const char* separator) {
    const int s = v.GetSize();
    // 2LL keeps a large n from overflowing. With size 10, n = 3 shows 0 to 2 and 7 to 9, while n =
    // 5 shows everything without a separator.
    if (2LL * n < s) {
        for (int i = 0; i < n; ++i) PrintLine(headFormat, i, v[i]);
        std::printf("%s", separator);
        for (int i = s - n; i < s; ++i) PrintLine(format, i, v[i]);
        return;
    }
    for (int i = 0; i < s; ++i) PrintLine(format, i, v[i]);
}

inline void WriteLine(std::FILE* f, const char* format, int i, float x) { std::fprintf(f, format, i, static_cast<double>(x)); }
inline void WriteLine(std::FILE* f, const char* format, int i, double x) { std::fprintf(f, format, i, x); }
inline void WriteLine(std::FILE* f, const char* format, int i, Cplx32 x) {
    std::fprintf(f, format, i, static_cast<double>(x.re), static_cast<double>(x.im));
}
inline void WriteLine(std::FILE* f, const char* format, int i, Cplx64 x) { std::fprintf(f, format, i, x.re, x.im); }

template <typename V>
void DumpFile(const V& v, const char* path, bool announce, const char* format) {
    {
        // The inner block ends the life of f before the message below is printed. Mode "w"
        // discards earlier contents of the file.
        TextFile f = OpenTextFile(path, "w");
        for (int i = 0; i < v.GetSize(); ++i) WriteLine(f.get(), format, i, v[i]);
    }
    if (announce) std::printf("\n====%s saved", path);
}

constexpr const char* SHORT_SEPARATOR = "\n.................";
constexpr const char* LONG_SEPARATOR = "\n.............................";

}  // namespace

void VectorText::ImportColumns(VecReal32& v, const char* path, int columns, int keep) { ImportReal<float>(v, path, columns, keep); }
void VectorText::ImportColumns(VecReal64& v, const char* path, int columns, int keep) { ImportReal<double>(v, path, columns, keep); }
void VectorText::ImportColumns(VecCplx32& v, const char* path, bool threeColumns) { ImportCplx<float>(v, path, threeColumns); }
void VectorText::ImportColumns(VecCplx64& v, const char* path, bool threeColumns) { ImportCplx<double>(v, path, threeColumns); }

void VectorText::Dump(const VecReal32& v, int n) { DumpConsole(v, n, "\n [%2d]= %g", "\n [%2d]= %g", SHORT_SEPARATOR); }
void VectorText::Dump(const VecReal64& v, int n) { DumpConsole(v, n, "\n [%2d]= %g", "\n [%2d]= %g", LONG_SEPARATOR); }
void VectorText::Dump(const VecCplx32& v, int n) { DumpConsole(v, n, "\n [%2d]= %g  %g ", "\n [%2d]= %g  %g ", SHORT_SEPARATOR); }
// Head lines put one space between the two parts and tail lines two; in the other console dumps
// both formats are the same.
void VectorText::Dump(const VecCplx64& v, int n) { DumpConsole(v, n, "\n [%2d]= %g %g ", "\n [%2d]= %g  %g ", SHORT_SEPARATOR); }

// The index comes first on each line, so importing such a file takes columns = 2 with keep = 1, or
// threeColumns for the complex classes.
void VectorText::Dump(const VecReal32& v, const char* path, bool announce) { DumpFile(v, path, announce, "%10d        %.20f\n"); }
void VectorText::Dump(const VecReal64& v, const char* path, bool announce) { DumpFile(v, path, announce, "%10d        %.16g\n"); }
void VectorText::Dump(const VecCplx32& v, const char* path, bool announce) { DumpFile(v, path, announce, "%10d    %.20f  %.20f\n"); }
void VectorText::Dump(const VecCplx64& v, const char* path, bool announce) { DumpFile(v, path, announce, "%10d    %.16g  %.16g\n"); }

}  // namespace DSPL::Detail
