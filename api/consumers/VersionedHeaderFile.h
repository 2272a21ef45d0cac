#pragma once
// The header block of recordings: 16,384 bytes holding clusters of named,
// typed, versioned items.  The block carries its format version at byte 516;
// a reader of a newer version reads an older file item by item, skipping the
// items the file's version does not have.  Reading replaces the header
// version by the file's, so that later finds and typed accesses see the file
// as it is.  The typed setters and getters never throw: they answer false
// for a missing cluster or item, an item of another type, or an item newer
// than the header version.
//
// No lock: one thread at a time (the recorder, or the playback reader with
// its own object).
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "api/consumers/ItemCluster.h"
#include "api/consumers/VersionTriple.h"
#include "api/consumers/VersionedItem.h"
#include "api/consumers/VersionedValueTypes.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DEVICE_EXPORT VersionedHeaderFile {
 public:
  static constexpr VersionTriple kCurrentVersion{1, 2, 0};
  static constexpr std::uint64_t kBlockLength = 16384;

  VersionedHeaderFile() = default;
  VersionedHeaderFile(const VersionedHeaderFile&) = delete;
  VersionedHeaderFile& operator=(const VersionedHeaderFile&) = delete;

  virtual ~VersionedHeaderFile() = default;
  // Sets the items from the connected instrument; the status of the fill
  // (0 when every item was set).
  virtual std::int32_t FillFromInstrument() { return 0; }
  // Reads the block from offset 0 and takes the file's version.
  virtual void Read(std::FILE* file);
  // Writes the block at the file's position.  Throws std::length_error
  // naming the item whose value does not fit; the block is then incomplete.
  virtual void Write(std::FILE* file);
  // The format version stored in the file; leaves the file at offset 0.
  virtual VersionTriple ReadFileVersion(std::FILE* file) = 0;

  VersionTriple GetHeaderVersion() const { return m_version; }
  // The root cluster of that name, or null when absent or newer than the
  // header version.
  ItemCluster* FindCluster(const std::string& name);

  bool SetStringItem(const std::string& cluster, const std::string& item, const std::string& value);
  bool GetStringItem(const std::string& cluster, const std::string& item, std::string& value);
  bool SetVersionInfoTriple(const std::string& item, VersionTriple value);
  bool GetVersionInfoTriple(const std::string& item, VersionTriple& value);
  bool SetDoubleItem(const std::string& cluster, const std::string& item, double value);
  bool GetDoubleItem(const std::string& cluster, const std::string& item, double& value);
  bool SetAlignmentState(bool aligned);
  bool GetAlignmentState(bool& aligned);
  bool SetUIntItem(const std::string& cluster, const std::string& item, std::uint32_t value);
  bool GetUIntItem(const std::string& cluster, const std::string& item, std::uint32_t& value);
  bool SetFileDataDescriptor(const FileDataDescriptor& value);
  bool GetFileDataDescriptor(FileDataDescriptor& value);
  bool SetWallTimeItem(const std::string& item, const WallTime& value);
  bool GetWallTimeItem(const std::string& item, WallTime& value);
  bool SetUInt64Item(const std::string& item, std::uint64_t value);
  bool GetUInt64Item(const std::string& item, std::uint64_t& value);
  // values: ChannelCorrectionTable::kEntries floats.
  bool SetCorrectionTable(const std::string& item, const float* values);
  bool GetCorrectionTable(const std::string& item, ChannelCorrectionTable& value);

 protected:
  ItemCluster* AddCluster(const std::string& name, std::int32_t length);

  std::vector<std::unique_ptr<ItemCluster>> m_clusters;
  VersionTriple m_version = kCurrentVersion;
  std::uint64_t m_blockLength = kBlockLength;

 private:
  template <typename T>
  VersionedItem<T>* Typed(const std::string& cluster, const std::string& item);
  template <typename T>
  bool Set(const std::string& cluster, const std::string& item, const T& value);
  template <typename T>
  bool Get(const std::string& cluster, const std::string& item, T& value);
};

}  // namespace VYX_API
