#pragma once
// A cluster of the recording header block: a fixed region holding its items
// in order, then zero padding up to the region's length.  Items newer than
// the version read or written take no room, so the cluster's padding grows
// and the next cluster still starts at the same offset.
#include <memory>
#include <vector>

#include "api/consumers/IVersionedItem.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DEVICE_EXPORT ItemCluster : public IVersionedItem {
 public:
  ItemCluster(std::string name, VersionTriple version, std::int32_t length)
      : IVersionedItem(std::move(name), version, length) {}

  // Skips the items of versions above fileVersion, then the padding.
  void Read(VersionTriple fileVersion, std::FILE* file) override;
  // Throws std::length_error when the items that belong to headerVersion
  // do not fit the region (or an item's value does not fit the item).
  void Write(VersionTriple headerVersion, std::FILE* file) override;

  // Appends an item (owned); returns it.
  template <typename Item>
  Item* Add(std::unique_ptr<Item> item) {
    Item* raw = item.get();
    m_items.push_back(std::move(item));
    return raw;
  }
  // The first item of that name whatever its version, or null.
  IVersionedItem* FindItem(const std::string& name);

 private:
  std::int64_t LengthAt(VersionTriple version);

  std::vector<std::unique_ptr<IVersionedItem>> m_items;
};

}  // namespace VYX_API
