// Seeds of the flash_image target: the nominal calibration set as its writer
// makes it for an instrument without the module, listed, removed by pattern
// and archived against the set's own list of names; and a small flash with
// awkward names to which a case twin of one is added.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "devices/bexel/nominal/NominalCalibrationSet.h"
#include "fuzz/FuzzSeeds.h"
#include "fuzz/FuzzSupport.h"

namespace {

class ImageSeed {
 public:
  // A file of any name (the harness's raw-name form).
  ImageSeed& File(const std::string& name, const std::vector<std::uint8_t>& data) {
    ++m_files;
    Name(m_head, name);
    m_head.push_back(static_cast<std::uint8_t>(data.size()));
    m_head.push_back(static_cast<std::uint8_t>(data.size() >> 8));
    m_head.insert(m_head.end(), data.begin(), data.end());
    U32(m_head, 1700000000u);  // added at
    return *this;
  }
  ImageSeed& Listing() {
    m_ops.insert(m_ops.end(), {1, 0x10, 0x27});  // 10,000 - 100 bytes
    return *this;
  }
  ImageSeed& Remove(const std::string& text, const std::string& keep) {
    m_ops.insert(m_ops.end(), {0, 1});
    Name(m_ops, text);
    m_ops.push_back(static_cast<std::uint8_t>(text.size()));
    m_ops.push_back(1);
    Name(m_ops, keep);
    m_ops.push_back(static_cast<std::uint8_t>(keep.size()));
    return *this;
  }
  // A file added (and committed) by this host.
  ImageSeed& Add(const std::string& name, const std::vector<std::uint8_t>& data) {
    m_ops.push_back(4);
    Name(m_ops, name);
    m_ops.push_back(static_cast<std::uint8_t>(data.size()));
    m_ops.push_back(static_cast<std::uint8_t>(data.size() >> 8));
    m_ops.insert(m_ops.end(), data.begin(), data.end());
    m_ops.push_back(1);
    return *this;
  }
  // Into an ordinary folder, with these expected names.
  ImageSeed& Archive(const std::vector<std::string>& expected) {
    m_ops.insert(m_ops.end(), {2, 4, static_cast<std::uint8_t>(expected.size())});
    for (const std::string& n : expected) Name(m_ops, n);
    return *this;
  }
  std::vector<std::uint8_t> Bytes() const {
    std::vector<std::uint8_t> out{m_files};
    out.insert(out.end(), m_head.begin(), m_head.end());
    // The directory: system flash, a generation, created and committed times, one commit.
    out.push_back(0);
    for (std::uint8_t k = 0; k < 16; ++k) out.push_back(static_cast<std::uint8_t>(0x11 * k + 3));
    U32(out, 1690000000u);
    U32(out, 86400u);
    out.insert(out.end(), {1, 0});
    out.insert(out.end(), m_ops.begin(), m_ops.end());
    return out;
  }

 private:
  static void Name(std::vector<std::uint8_t>& out, const std::string& name) {
    out.push_back(255);
    out.push_back(static_cast<std::uint8_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
  }
  static void U32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  }
  std::uint8_t m_files = 0;
  std::vector<std::uint8_t> m_head, m_ops;
};

}  // namespace

VYX_FUZZ_SEEDS(flash_image) {
  using VYXBexel_API::nominal::Part;
  const std::string folder = "nominal-image";
  std::error_code ec;
  std::filesystem::create_directories(vyx::fuzz::ScratchDir() + "/" + folder, ec);
  if (VYXBexel_API::nominal::WritePart(Part::Standard, vyx::fuzz::EngineeringPathOf(folder)) == 0) {
    ImageSeed seed;
    std::vector<std::string> expected;
    for (const std::string& name : VYXBexel_API::nominal::FileNames(Part::Standard)) {
      const auto bytes = vyx::fuzz::ReadFileBytes(vyx::fuzz::ScratchDir() + "/" + folder + "/" + name);
      // The largest tables would take the input past 64 KiB.
      if (bytes.size() <= 4096) seed.File(name, bytes);
      if (expected.size() < 7) expected.push_back(name);
    }
    sink.Add("nominal_set", seed.Listing().Archive(expected).Remove("cc.bin", "ref").Listing().Archive(expected).Bytes());
  }
  const std::vector<std::uint8_t> small{1, 2, 3, 4, 5};
  sink.Add("twins", ImageSeed()
                        .File("qz_refOscCC.bin", small)
                        .File("x~y", small)
                        .File("*star", {})
                        .Add("QZ_REFOSCCC.BIN", {9, 9})
                        .Remove("", "")
                        .Archive({"qz_refosccc.bin", "missing.bin"})
                        .Bytes());
}
