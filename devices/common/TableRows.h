#pragma once
// The tables a hardware model keeps as an owned array and a row count (band
// tables, frequency grids): replacing them with a copy of a caller's rows.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace VYX_API {

// Frees table and holds a copy of count rows of rows instead; a null rows or
// a count below 1 leaves no table (null, 0).  Record: a trivially copyable row.
template <class Record>
void ReplaceTableRows(const Record* rows, std::int32_t count, Record*& table, std::int32_t& tableCount) {
  Record* copy = nullptr;
  if (rows != nullptr && count > 0) {
    copy = new Record[static_cast<std::size_t>(count)];
    std::memcpy(copy, rows, sizeof(Record) * static_cast<std::size_t>(count));
  } else {
    count = 0;
  }
  delete[] table;
  table = copy;
  tableCount = count;
}

}  // namespace VYX_API
