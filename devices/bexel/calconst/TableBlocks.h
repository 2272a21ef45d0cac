#pragma once
// Row-major blocks of the calibration-table payloads (float32 or float64
// rows x cols, little-endian) read into and written from the signal-processing
// matrices, and the engineering CSV dumps of such a table.  Used by the table
// classes of this folder; the caller checks a block with
// VYX_API::PayloadBytes::BlockInside before it imports it.
#include <cstdint>
#include <cstdio>
#include <type_traits>

#include "devices/bexel/calconst/EngineeringDump.h"
#include "devices/common/PayloadBytes.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"

namespace VYXBexel_API::TableBlocks {

template <class T>
T GetValue(const std::uint8_t* p) {
    if constexpr (std::is_same_v<T, float>) return VYX_API::PayloadBytes::GetF32(p);
    else return VYX_API::PayloadBytes::GetF64(p);
}

template <class T>
void PutValue(std::uint8_t* p, T value) {
    if constexpr (std::is_same_v<T, float>) VYX_API::PayloadBytes::PutF32(p, value);
    else VYX_API::PayloadBytes::PutF64(p, value);
}

// table := the rows x cols block at p (element type T: float or double).
template <class T, class M>
void ImportRows(M& table, const std::uint8_t* p, int rows, int cols) {
    table.Resize(rows, cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            table[r][c] = GetValue<T>(p + sizeof(T) * (static_cast<std::size_t>(r) * cols + c));
}

// vector := the n values at p.
template <class T, class V>
void ImportVector(V& vec, const std::uint8_t* p, int n) {
    vec.Resize(n);
    for (int i = 0; i < n; ++i) vec[i] = GetValue<T>(p + sizeof(T) * static_cast<std::size_t>(i));
}

// Writes rows [0, rows) of table, cols values each, at out; answers the end.
template <class T, class M>
std::uint8_t* ExportRows(const M& table, int rows, int cols, std::uint8_t* out) {
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c, out += sizeof(T)) PutValue<T>(out, static_cast<T>(table[r][c]));
    return out;
}

template <class T, class V>
std::uint8_t* ExportVector(const V& vec, int n, std::uint8_t* out) {
    for (int i = 0; i < n; ++i, out += sizeof(T)) PutValue<T>(out, static_cast<T>(vec[i]));
    return out;
}

// Row `row` of a gain table and its temperature table can take count values.
template <class G, class T>
bool RowFits(const G& gains, const T& temps, int row, int count) {
    return row >= 0 && count >= 0 && row < gains.GetRows() && row < temps.GetRows() && count <= gains.GetCols() &&
           count <= temps.GetCols();
}

// The first count values of row `row` := g (dB) and t (degC); RowFits holds.
template <class G, class T>
void StoreRow(G& gains, T& temps, int row, int count, const float* g, const double* t) {
    for (int c = 0; c < count; ++c) {
        gains[row][c] = g[c];
        temps[row][c] = t[c];
    }
}

// Row `row` of a gain table and its temperature table with the m frequencies
// in three new[]-allocated arrays (released by the caller); both tables have
// m columns and the row.
template <class G, class T>
void FetchRow(const G& gains, const T& temps, const DSPL::VecReal64& freqs, int row, std::int32_t* count,
              float** g, double** f, double** t) {
    const int m = freqs.GetSize();
    *g = new float[static_cast<std::size_t>(m)];
    *f = new double[static_cast<std::size_t>(m)];
    *t = new double[static_cast<std::size_t>(m)];
    for (int c = 0; c < m; ++c) {
        (*g)[c] = gains[row][c];
        (*f)[c] = freqs[c];
        (*t)[c] = temps[row][c];
    }
    *count = m;
}

// The engineering dump of a table (path: a Windows path of the engineering
// folder): when steps is given, a first line "," and every step "%g, ";
// then one line per frequency, the frequency and every row's value at it,
// each "%g, ".  Raises 13001 when the file cannot be opened and 10002 when
// the table's column count differs from the number of frequencies.
template <class M>
void DumpCsv(const char* path, const M& table, const DSPL::VecReal64& freqs, const DSPL::VecReal32* steps = nullptr) {
    if (table.GetCols() != freqs.GetSize()) DSPL_THROW(DSPL::DSPL_ERR_INVALID_PARAMETER);
    std::FILE* file = EngineeringDump::Open(path);
    if (steps) {
        std::fprintf(file, ",");
        for (int i = 0; i < steps->GetSize(); ++i) std::fprintf(file, "%g, ", static_cast<double>((*steps)[i]));
        std::fprintf(file, "\n");
    }
    for (int c = 0; c < table.GetCols(); ++c) {
        std::fprintf(file, "%g, ", freqs[c]);
        for (int r = 0; r < table.GetRows(); ++r) std::fprintf(file, "%g, ", static_cast<double>(table[r][c]));
        std::fprintf(file, "\n");
    }
    EngineeringDump::Close(file, path);
}

}  // namespace VYXBexel_API::TableBlocks
