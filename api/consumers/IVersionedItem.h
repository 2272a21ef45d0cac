#pragma once
// One named, typed item of the recording header block.  An item occupies a
// fixed number of bytes and carries the format version that introduced it;
// readers and writers of the block skip the items newer than the version
// they work at.  Read and Write act at the file's current position.
#include <cstdint>
#include <cstdio>
#include <string>

#include "api/consumers/VersionTriple.h"

namespace VYX_API {

class IVersionedItem {
 public:
  IVersionedItem(std::string name, VersionTriple version, std::int32_t length)
      : m_name(std::move(name)), m_version(version), m_length(length) {}
  IVersionedItem(const IVersionedItem&) = delete;
  IVersionedItem& operator=(const IVersionedItem&) = delete;

  // fileVersion: the format version of the file being read.
  virtual void Read(VersionTriple fileVersion, std::FILE* file) = 0;
  // headerVersion: the format version being written.  Throws
  // std::length_error naming the item when its value does not fit.
  virtual void Write(VersionTriple headerVersion, std::FILE* file) = 0;
  virtual std::int32_t GetLength() { return m_length; }
  virtual VersionTriple GetVersion() { return m_version; }
  virtual std::string GetName() { return m_name; }
  // Last in the slot order of this hierarchy.
  virtual ~IVersionedItem() = default;

  // True when the item is part of the format version v.
  bool BelongsTo(VersionTriple v) { return GetVersion() <= v; }

 protected:
  std::string m_name;
  VersionTriple m_version;
  std::int32_t m_length;
};

}  // namespace VYX_API
