// Seeds of the file targets of SigCore, HostUtil, the platform layer and the
// USB recent-instrument file, each written by the project's own writer.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "api/consumers/IQStreamConsumer.h"
#include "api/manager/ConsumerSharedState.h"
#include "api/usb/UsbRecentInstrumentFile.h"
#include "fuzz/FuzzSeeds.h"
#include "fuzz/FuzzSupport.h"
#include "hostutil/zipFile.h"
#include "platform/os/EngineeringDir.h"
#include "sigcore/infra/BitVector.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecInt16.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"
#include "sigcore/infra/VecUInt8.h"

namespace {

using vyx::fuzz::ReadFileBytes;
using vyx::fuzz::ScratchDir;

std::vector<std::uint8_t> Prefixed(std::vector<std::uint8_t> head, const std::vector<std::uint8_t>& body) {
  head.insert(head.end(), body.begin(), body.end());
  return head;
}

template <class V>
V Ramp(int n) {
  V v(n);
  for (int i = 0; i < n; ++i) {
    if constexpr (std::is_same_v<V, DSPL::VecCplx32> || std::is_same_v<V, DSPL::VecCplx64>) {
      v.GetPtr(i)->re = static_cast<float>(i) * 0.5f;
      v.GetPtr(i)->im = -static_cast<float>(i);
    } else {
      *v.GetPtr(i) = static_cast<float>(i) * 0.25f - 1.0f;
    }
  }
  return v;
}

template <class V>
std::vector<std::uint8_t> Stored(const V& v) {
  const std::string path = ScratchDir() + "/seed.vec";
  v.Store(path.c_str());
  return ReadFileBytes(path);
}

template <class V>
std::vector<std::uint8_t> Dumped(const V& v) {
  const std::string path = ScratchDir() + "/seed.txt";
  v.Dump(path.c_str(), false);
  return ReadFileBytes(path);
}

}  // namespace

VYX_FUZZ_SEEDS(vector_file) {
  // mode, slice start and count (u16 each), then the file.
  sink.Add("real32", Prefixed({0, 0, 0, 0, 0}, Stored(Ramp<DSPL::VecReal32>(9))));
  sink.Add("real64", Prefixed({1, 0, 0, 0, 0}, Stored(Ramp<DSPL::VecReal64>(7))));
  sink.Add("cplx32", Prefixed({2, 0, 0, 0, 0}, Stored(Ramp<DSPL::VecCplx32>(5))));
  sink.Add("cplx64", Prefixed({3, 0, 0, 0, 0}, Stored(Ramp<DSPL::VecCplx64>(3))));
  sink.Add("cplx32_header", Prefixed({4, 0, 0, 0, 0}, Stored(Ramp<DSPL::VecCplx32>(4))));
  sink.Add("cplx32_slice", Prefixed({5, 2, 0, 3, 0}, Stored(Ramp<DSPL::VecCplx32>(8))));
  sink.Add("empty", Prefixed({0, 0, 0, 0, 0}, Stored(DSPL::VecReal32())));
}

VYX_FUZZ_SEEDS(vector_text) {
  // mode: bits 0-2 the class and reader, bits 3-4 columns - 1, bits 5-6 the column kept.
  sink.Add("real32", Prefixed({0 | (1 << 3) | (1 << 5)}, Dumped(Ramp<DSPL::VecReal32>(6))));
  sink.Add("real32_pairs", Prefixed({1 | 8}, std::vector<std::uint8_t>{'1', ' ', '2', '\n', '3', ' ', '4', '\n'}));
  sink.Add("real64", Prefixed({2 | (1 << 3) | (1 << 5)}, Dumped(Ramp<DSPL::VecReal64>(6))));
  sink.Add("cplx32", Prefixed({3 | 8}, Dumped(Ramp<DSPL::VecCplx32>(5))));
  sink.Add("cplx64", Prefixed({4 | 8}, Dumped(Ramp<DSPL::VecCplx64>(5))));
}

VYX_FUZZ_SEEDS(bitvector_text) {
  for (const bool indexed : {false, true}) {
    DSPL::BitVector code(5, 8);
    for (int i = 0; i < code.GetSize(); ++i) *code.GetPtr(i) = static_cast<unsigned char>((i * 7 / 3) & 1);
    const std::string path = ScratchDir() + "/code.txt";
    code.Dump(path.c_str(), indexed, false);
    sink.Add(indexed ? "indexed" : "plain", Prefixed({static_cast<std::uint8_t>(7 | (indexed ? 0x80 : 0))}, ReadFileBytes(path)));
  }
}

VYX_FUZZ_SEEDS(iqt_reader) {
  // The project writes no IQT recordings; this one follows the reader's
  // layout: digit count, header length, header text, frames, flatness frame.
  const std::string header =
      "FFTPoints=16 ValidFrames=2 NumberBins=16 MultiFrames=1 NumBlocks=1 BlockSize=2 "
      "FirstBlockSize=2 FrameLength=1e-6 UnitPeriod=1e-9 MaxInputLevel=0 CenterFrequency=1e9 "
      "Span=20e6 ScalingFactor=1e-4 TriggerPosition=0 ";
  const std::string length = std::to_string(header.size());
  std::vector<std::uint8_t> file;
  file.push_back(static_cast<std::uint8_t>('0' + length.size()));
  file.insert(file.end(), length.begin(), length.end());
  file.insert(file.end(), header.begin(), header.end());
  for (int frame = 0; frame < 3; ++frame) {
    std::vector<std::uint8_t> f(4120, 0);
    for (int i = 0; i < 16; ++i) {
      const std::int16_t q = static_cast<std::int16_t>(100 * frame + i), iv = static_cast<std::int16_t>(-i);
      std::memcpy(&f[24 + 4 * i], &q, 2);
      std::memcpy(&f[26 + 4 * i], &iv, 2);
    }
    file.insert(file.end(), f.begin(), f.end());
  }
  sink.Add("two_frames", std::move(file));
}

VYX_FUZZ_SEEDS(jiq_reader) {
  // The IQ stream consumer's own ".jiq" header (int32 samples), then samples.
  VYX_API::ConsumerSharedState shared;
  VYX_API::IQStreamConsumer consumer(&shared);
  consumer.SetCenterFrequency(2.4e9);
  consumer.SetOutputConfiguration(1, 1);
  DSPL::VecUInt8 header;
  if (!consumer.BuildFileHeader(header)) return;
  std::vector<std::uint8_t> file(header.GetPtr(0), header.GetPtr(0) + header.GetSize());
  for (int i = 0; i < 64; ++i) {
    const std::int32_t w = i * 1000 - 7;
    const auto* p = reinterpret_cast<const std::uint8_t*>(&w);
    file.insert(file.end(), p, p + 4);
  }
  sink.Add("int32_samples", std::move(file));
}

VYX_FUZZ_SEEDS(zip_extract) {
  const std::string dir = ScratchDir();
  vyx::fuzz::WriteScratchFile("a.txt", std::string("first entry\n").data(), 12);
  vyx::fuzz::WriteScratchFile("b.bin", std::vector<std::uint8_t>(300, 0x5A));
  const std::string archive = dir + "/seed.zip";
  {
    VYX_API::ZipFile zip(archive, true);
    zip.Add(dir + "/a.txt", "a.txt");
    zip.Add(dir + "/b.bin", "sub/b.bin");
    zip.Close();
  }
  sink.Add("two_entries", ReadFileBytes(archive));
}

VYX_FUZZ_SEEDS(settings) {
  sink.Add("plain", std::string("ForceUsb2\nForceUsb2 = 1\n# comment\n; other\nName=value\n"));
  sink.Add("hex", std::string("Mask\n  mask=0x7219  \n"));
  sink.Add("negative", std::string("Level\nLevel=-2147483648\n"));
}

VYX_FUZZ_SEEDS(emulator_config) {
  sink.Add("default", std::string(""));
  sink.Add("one", std::string("1"));
  sink.Add("readme", std::string("bexel:B021234,model=VYXB03A,mfc=18b,tone=1501000000:8000;orlin:O000777"));
  sink.Add("options", std::string("cazmir:C1,usb2,pcb=7,3ghz=0,tg=1,fx3=1.2,fpga=3.4,large=1,ov=1,reboot=50,extref=20;fx3;bootloader"));
}

VYX_FUZZ_SEEDS(recent_instrument) {
  VYX_API::UsbRecentInstrumentFile::Write("VYXB03A", "B021234");
  sink.Add("written", ReadFileBytes(vyx::os::engineeringFilePath(VYX_API::UsbRecentInstrumentFile::kPath)));
  sink.Add("crlf", std::string("VYXB06A\r\nB000042"));
}
