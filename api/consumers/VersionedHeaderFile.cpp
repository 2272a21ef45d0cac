/*
 * Keeps the header block as a list of clusters and gives typed access to their items by cluster
 * and item name. The setters and getters pass through Set or Get to Typed and FindCluster, which
 * admit only a cluster and item that belong to m_version, and an item of exactly the requested
 * type. Read takes m_version from the file, so a name may be found or not depending on the file
 * that was read. Failures of this access come back as false, not as exceptions.
 */
#include "api/consumers/VersionedHeaderFile.h"

namespace VYX_API {

namespace {
const char kVersionInfo[] = "VersionInfo";
const char kDataFormat[] = "DataFormat";
}  // namespace

ItemCluster* VersionedHeaderFile::AddCluster(const std::string& name, std::int32_t length) {
  m_clusters.push_back(std::make_unique<ItemCluster>(name, VersionTriple{1, 0, 0}, length));
  // The pointer is borrowed: the list owns the cluster, whose address stays the same while the
  // list grows.
  return m_clusters.back().get();
}

void VersionedHeaderFile::Read(std::FILE* file) {
  // Must come before the loop, which uses the version to skip clusters newer than the file.
  m_version = ReadFileVersion(file);
  for (auto& cluster : m_clusters) {
    if (cluster->BelongsTo(m_version)) cluster->Read(m_version, file);
  }
}

void VersionedHeaderFile::Write(std::FILE* file) {
  std::uint64_t written = 0;
  for (auto& cluster : m_clusters) {
    written += std::uint64_t(cluster->GetLength());
    if (cluster->BelongsTo(m_version)) cluster->Write(m_version, file);
  }
  // Pads the block to its full length. The comparison also keeps the unsigned subtraction from
  // wrapping when the clusters are longer than the block.
  if (written < m_blockLength) detail::WriteZeros(file, std::size_t(m_blockLength - written));
}

ItemCluster* VersionedHeaderFile::FindCluster(const std::string& name) {
  for (auto& cluster : m_clusters) {
    // The first cluster of that name decides; one newer than m_version is answered as absent.
    if (cluster->GetName() == name) return cluster->BelongsTo(m_version) ? cluster.get() : nullptr;
  }
  return nullptr;
}

template <typename T>
VersionedItem<T>* VersionedHeaderFile::Typed(const std::string& cluster, const std::string& item) {
  ItemCluster* c = FindCluster(cluster);
  if (c == nullptr) return nullptr;
  // Casting a null pointer gives null as well, so a missing item and one of another type end
  // alike: Trigger_Mode is added as uint32_t, and asking for it as double gives null.
  auto* typed = dynamic_cast<VersionedItem<T>*>(c->FindItem(item));
  // With a 1.0.0 file, UTC_Time, which came with 1.1.0, is refused here.
  if (typed == nullptr || !typed->BelongsTo(m_version)) return nullptr;
  return typed;
}

template <typename T>
bool VersionedHeaderFile::Set(const std::string& cluster, const std::string& item, const T& value) {
  try {
    VersionedItem<T>* typed = Typed<T>(cluster, item);
    if (typed == nullptr) return false;
    typed->SetValue(value);
    return true;
  } catch (...) {
    // An exception from the lookup or from SetValue counts as a refused write.
    return false;
  }
}

template <typename T>
bool VersionedHeaderFile::Get(const std::string& cluster, const std::string& item, T& value) {
  try {
    VersionedItem<T>* typed = Typed<T>(cluster, item);
    // Leaves value as the caller had it, so a default put there beforehand survives a missing
    // item.
    if (typed == nullptr) return false;
    value = typed->Value();
    return true;
  } catch (...) {
    return false;
  }
}

bool VersionedHeaderFile::SetStringItem(const std::string& cluster, const std::string& item,
                                        const std::string& value) {
  return Set<std::string>(cluster, item, value);
}
bool VersionedHeaderFile::GetStringItem(const std::string& cluster, const std::string& item, std::string& value) {
  return Get<std::string>(cluster, item, value);
}
bool VersionedHeaderFile::SetVersionInfoTriple(const std::string& item, VersionTriple value) {
  return Set<VersionTriple>(kVersionInfo, item, value);
}
bool VersionedHeaderFile::GetVersionInfoTriple(const std::string& item, VersionTriple& value) {
  return Get<VersionTriple>(kVersionInfo, item, value);
}
bool VersionedHeaderFile::SetDoubleItem(const std::string& cluster, const std::string& item, double value) {
  return Set<double>(cluster, item, value);
}
bool VersionedHeaderFile::GetDoubleItem(const std::string& cluster, const std::string& item, double& value) {
  return Get<double>(cluster, item, value);
}
bool VersionedHeaderFile::SetAlignmentState(bool aligned) {
  return Set<bool>("InstrumentSetup", "Alignment_State", aligned);
}
bool VersionedHeaderFile::GetAlignmentState(bool& aligned) {
  return Get<bool>("InstrumentSetup", "Alignment_State", aligned);
}
// The item must have been added as uint32_t; signed settings are cast by the caller, as
// FillFromInstrument does.
bool VersionedHeaderFile::SetUIntItem(const std::string& cluster, const std::string& item, std::uint32_t value) {
  return Set<std::uint32_t>(cluster, item, value);
}
bool VersionedHeaderFile::GetUIntItem(const std::string& cluster, const std::string& item, std::uint32_t& value) {
  return Get<std::uint32_t>(cluster, item, value);
}
bool VersionedHeaderFile::SetFileDataDescriptor(const FileDataDescriptor& value) {
  return Set<FileDataDescriptor>(kDataFormat, "File_Data_Descriptor", value);
}
bool VersionedHeaderFile::GetFileDataDescriptor(FileDataDescriptor& value) {
  return Get<FileDataDescriptor>(kDataFormat, "File_Data_Descriptor", value);
}
bool VersionedHeaderFile::SetWallTimeItem(const std::string& item, const WallTime& value) {
  return Set<WallTime>(kDataFormat, item, value);
}
bool VersionedHeaderFile::GetWallTimeItem(const std::string& item, WallTime& value) {
  return Get<WallTime>(kDataFormat, item, value);
}
bool VersionedHeaderFile::SetUInt64Item(const std::string& item, std::uint64_t value) {
  return Set<std::uint64_t>(kDataFormat, item, value);
}
bool VersionedHeaderFile::GetUInt64Item(const std::string& item, std::uint64_t& value) {
  return Get<std::uint64_t>(kDataFormat, item, value);
}
bool VersionedHeaderFile::SetCorrectionTable(const std::string& item, const float* values) {
  if (values == nullptr) return false;
  ChannelCorrectionTable table;
  // The pointer carries no length, so the caller must provide kEntries readable floats, even when
  // fewer of them are meaningful.
  std::copy(values, values + ChannelCorrectionTable::kEntries, table.values);
  return Set<ChannelCorrectionTable>("Channel_Correction", item, table);
}
bool VersionedHeaderFile::GetCorrectionTable(const std::string& item, ChannelCorrectionTable& value) {
  return Get<ChannelCorrectionTable>("Channel_Correction", item, value);
}

}  // namespace VYX_API
