#pragma once
// Internal text-file and console output of the float and complex vectors (not
// installed for callers): the column import, the console dump and the file
// dump shared by VecReal32, VecReal64, VecCplx32 and VecCplx64.
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"

namespace DSPL::Detail {

class VectorText {
public:
    // Reads records of `columns` numbers (1 to 3) and keeps the value at
    // position `keep` of each (0-based).  Counts the complete records up to
    // the first incomplete one, resizes v to that count and reads them again.
    // A file that cannot be opened throws 13001 and leaves v unchanged.
    static void ImportColumns(VecReal32& v, const char* path, int columns, int keep);
    static void ImportColumns(VecReal64& v, const char* path, int columns, int keep);
    // Complex records: (first, second) or, with three columns, (second, third).
    static void ImportColumns(VecCplx32& v, const char* path, bool threeColumns);
    static void ImportColumns(VecCplx64& v, const char* path, bool threeColumns);

    // Console listing of the first and last n elements (all when 2n >= size).
    static void Dump(const VecReal32& v, int n);
    static void Dump(const VecReal64& v, int n);
    static void Dump(const VecCplx32& v, int n);
    static void Dump(const VecCplx64& v, int n);

    // One line per element into a new text file; 13001 when it cannot be opened.
    static void Dump(const VecReal32& v, const char* path, bool announce);
    static void Dump(const VecReal64& v, const char* path, bool announce);
    static void Dump(const VecCplx32& v, const char* path, bool announce);
    static void Dump(const VecCplx64& v, const char* path, bool announce);
};

}  // namespace DSPL::Detail
