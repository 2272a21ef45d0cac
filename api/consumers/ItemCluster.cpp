/*
 * Reads and writes the items in the order they were added, choosing them by version, and takes the
 * summed length of those chosen from the region's length to get the padding.
 */
#include "api/consumers/ItemCluster.h"

#include <stdexcept>

#include "api/consumers/VersionedItem.h"

namespace VYX_API {

std::int64_t ItemCluster::LengthAt(VersionTriple version) {
  std::int64_t total = 0;
  for (auto& item : m_items) {
    if (item->BelongsTo(version)) total += item->GetLength();
  }
  return total;
}

void ItemCluster::Read(VersionTriple fileVersion, std::FILE* file) {
  for (auto& item : m_items) {
    if (item->BelongsTo(fileVersion)) item->Read(fileVersion, file);
  }
  // A region of 100 bytes with 60 bytes of matching items leaves 40 to skip.
  std::int64_t padding = std::int64_t(GetLength()) - LengthAt(fileVersion);
  if (padding > 0) std::fseek(file, long(padding), SEEK_CUR);
}

void ItemCluster::Write(VersionTriple headerVersion, std::FILE* file) {
  std::int64_t padding = std::int64_t(GetLength()) - LengthAt(headerVersion);
  // Tested before the first item is written, so a cluster that is too long puts nothing in the
  // file.
  if (padding < 0) throw std::length_error("header cluster " + m_name + ": items exceed its region");
  for (auto& item : m_items) {
    if (item->BelongsTo(headerVersion)) item->Write(headerVersion, file);
  }
  detail::WriteZeros(file, std::size_t(padding));
}

IVersionedItem* ItemCluster::FindItem(const std::string& name) {
  for (auto& item : m_items) {
    if (item->GetName() == name) return item.get();
  }
  return nullptr;
}

}  // namespace VYX_API
