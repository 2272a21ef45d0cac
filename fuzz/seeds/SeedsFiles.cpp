// Seeds of the file targets of SigCore, HostUtil, the platform layer and the
// USB recent-instrument file, each written by the project's own writer.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "api/consumers/IQStreamConsumer.h"
#include "api/consumers/VYXVersionedHeaderFile.h"
#include "api/flash/FlashTableOfContents.h"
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

// The head is taken by value, so callers can pass a short brace list and the body is appended to
// that copy. The result is one input: control bytes first, file content after them.
std::vector<std::uint8_t> Prefixed(std::vector<std::uint8_t> head, const std::vector<std::uint8_t>& body) {
  head.insert(head.end(), body.begin(), body.end());
  return head;
}

// Builds n predictable elements. A real one is i / 4 - 1, so element 0 is -1 and element 4 is 0; a
// complex one is i / 2 - i*j, so element 2 is 1 - 2j. These small multiples of a quarter are exact
// in float, so 32 and 64 bit classes hold the same values.
template <class V>
V Ramp(int n) {
  V v(n);
  for (int i = 0; i < n; ++i) {
    // The choice must be made at compile time: a real element has no re and im, and the other
    // branch cannot assign a float through a complex element.
    if constexpr (std::is_same_v<V, DSPL::VecCplx32> || std::is_same_v<V, DSPL::VecCplx64>) {
      v.GetPtr(i)->re = static_cast<float>(i) * 0.5f;
      v.GetPtr(i)->im = -static_cast<float>(i);
    } else {
      *v.GetPtr(i) = static_cast<float>(i) * 0.25f - 1.0f;
    }
  }
  return v;
}

// The path is the same for every call and type, so the bytes are read back before another call can
// write there. Two calls must not overlap in one scratch directory.
template <class V>
std::vector<std::uint8_t> Stored(const V& v) {
  const std::string path = ScratchDir() + "/seed.vec";
  v.Store(path.c_str());
  return ReadFileBytes(path);
}

// The text counterpart of Stored, with the same rule about its one fixed path.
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
  // Mode 4 gets the same kind of file as mode 2, so what differs is the way the target reads it.
  sink.Add("cplx32_header", Prefixed({4, 0, 0, 0, 0}, Stored(Ramp<DSPL::VecCplx32>(4))));
  // With the low byte first, the head reads mode 5, start 2, count 3. The slice covers elements 2,
  // 3 and 4 and stays inside the eight stored.
  sink.Add("cplx32_slice", Prefixed({5, 2, 0, 3, 0}, Stored(Ramp<DSPL::VecCplx32>(8))));
  sink.Add("empty", Prefixed({0, 0, 0, 0, 0}, Stored(DSPL::VecReal32())));
}

VYX_FUZZ_SEEDS(vector_text) {
  // mode: bits 0-2 the class and reader, bits 3-4 columns - 1, bits 5-6 the column kept.
  sink.Add("real32", Prefixed({0 | (1 << 3) | (1 << 5)}, Dumped(Ramp<DSPL::VecReal32>(6))));
  // Mode 1 | 8 is 9: reader 1, two columns, column 0 kept. The text is written by hand, so it does
  // not depend on Dump.
  sink.Add("real32_pairs", Prefixed({1 | 8}, std::vector<std::uint8_t>{'1', ' ', '2', '\n', '3', ' ', '4', '\n'}));
  // 2 | 8 | 32 is 42: reader 2, two columns, column 1 kept.
  sink.Add("real64", Prefixed({2 | (1 << 3) | (1 << 5)}, Dumped(Ramp<DSPL::VecReal64>(6))));
  sink.Add("cplx32", Prefixed({3 | 8}, Dumped(Ramp<DSPL::VecCplx32>(5))));
  sink.Add("cplx64", Prefixed({4 | 8}, Dumped(Ramp<DSPL::VecCplx64>(5))));
}

VYX_FUZZ_SEEDS(bitvector_text) {
  for (const bool indexed : {false, true}) {
    DSPL::BitVector code(5, 8);
    // Integer division runs before the mask, so i = 0 to 6 gives 0, 2, 4, 7, 9, 11, 14 and the
    // bits 0, 0, 0, 1, 1, 1, 0: runs of three with a period of six.
    for (int i = 0; i < code.GetSize(); ++i) *code.GetPtr(i) = static_cast<unsigned char>((i * 7 / 3) & 1);
    const std::string path = ScratchDir() + "/code.txt";
    code.Dump(path.c_str(), indexed, false);
    // The top bit of the leading byte tells the target which form follows: 7 for plain text, 0x87
    // for indexed. It has to agree with the flag given to Dump.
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
  // The digit count is a single character, so the length may have at most nine digits. Here the
  // header has 212 characters and the file starts with "3212". Taking the length from the string
  // keeps it right when the header is edited.
  file.push_back(static_cast<std::uint8_t>('0' + length.size()));
  file.insert(file.end(), length.begin(), length.end());
  file.insert(file.end(), header.begin(), header.end());
  // Frames 0 and 1 are the two that ValidFrames announces; the third pass makes the flatness
  // frame. Change the loop bound together with the header.
  for (int frame = 0; frame < 3; ++frame) {
    // 4120 bytes are 24 leading bytes and room for 1024 pairs of 16-bit values. Only the first 16
    // pairs, as many as FFTPoints, are filled; the rest stays zero.
    std::vector<std::uint8_t> f(4120, 0);
    for (int i = 0; i < 16; ++i) {
      // The frame number shows in the first value of a pair: pair 3 of frame 2 is 203 and -3.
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
  // The consumer is given the address of the shared state, so that object is declared first and
  // destroyed last.
  VYX_API::IQStreamConsumer consumer(&shared);
  consumer.SetCenterFrequency(2.4e9);
  consumer.SetOutputConfiguration(1, 1);
  DSPL::VecUInt8 header;
  // Without a header the samples alone would not form a recording, so no seed is added.
  if (!consumer.BuildFileHeader(header)) return;
  std::vector<std::uint8_t> file(header.GetPtr(0), header.GetPtr(0) + header.GetSize());
  for (int i = 0; i < 64; ++i) {
    // The words run from -7 to 62993, so one is negative and the later ones need more than 16
    // bits. They are copied in the host's byte order.
    const std::int32_t w = i * 1000 - 7;
    const auto* p = reinterpret_cast<const std::uint8_t*>(&w);
    file.insert(file.end(), p, p + 4);
  }
  sink.Add("int32_samples", std::move(file));
}

VYX_FUZZ_SEEDS(zip_extract) {
  const std::string dir = ScratchDir();
  // 12 is the length of the text without its terminating null. The temporary string lives until
  // the call returns, so the pointer stays valid.
  vyx::fuzz::WriteScratchFile("a.txt", std::string("first entry\n").data(), 12);
  vyx::fuzz::WriteScratchFile("b.bin", std::vector<std::uint8_t>(300, 0x5A));
  const std::string archive = dir + "/seed.zip";
  {
    // The inner block ends the writer's life after Close, so the archive is complete before it is
    // read back.
    VYX_API::ZipFile zip(archive, true);
    zip.Add(dir + "/a.txt", "a.txt");
    zip.Add(dir + "/b.bin", "sub/b.bin");
    zip.Close();
  }
  sink.Add("two_entries", ReadFileBytes(archive));
}

VYX_FUZZ_SEEDS(settings) {
  // Covers a bare name, an assignment with and without spaces, and both comment signs.
  sink.Add("plain", std::string("ForceUsb2\nForceUsb2 = 1\n# comment\n; other\nName=value\n"));
  // The second line has blanks on both sides and a name in another case than the first.
  sink.Add("hex", std::string("Mask\n  mask=0x7219  \n"));
  // The value is the smallest a signed 32-bit integer can hold.
  sink.Add("negative", std::string("Level\nLevel=-2147483648\n"));
}

VYX_FUZZ_SEEDS(emulator_config) {
  sink.Add("default", std::string(""));
  sink.Add("one", std::string("1"));
  sink.Add("readme", std::string("bexel:B021234,model=VYXB03A,mfc=18b,tone=1501000000:8000;orlin:O000777"));
  // Semicolons separate the devices and commas their options; some options stand without a value.
  sink.Add("options", std::string("cazmir:C1,usb2,pcb=7,3ghz=0,tg=1,fx3=1.2,fpga=3.4,large=1,ov=1,reboot=50,extref=20;fx3;bootloader"));
  sink.Add("reference", std::string("bexel:B1,cal=nominal,refosc=-2e-6:3e-9;cazmir:C2,refosc=5E-7"));
  sink.Add("faults",
           std::string("bexel:B1,unlock=lo1:500,unlock=lo1clock:0,remove=2000,reboot=100;cazmir:C2,stall=0,"
                       "datafail=7,short=9,corrupt=10"));
}

VYX_FUZZ_SEEDS(recent_instrument) {
  VYX_API::UsbRecentInstrumentFile::Write("VYXB03A", "B021234");
  // The writer picks its own location, so the file is found through the same kPath and not in the
  // scratch directory.
  sink.Add("written", ReadFileBytes(vyx::os::engineeringFilePath(VYX_API::UsbRecentInstrumentFile::kPath)));
  // The line ends in CR LF and the last line has no line end.
  sink.Add("crlf", std::string("VYXB06A\r\nB000042"));
}

VYX_FUZZ_SEEDS(versioned_header) {
  VYX_API::VYXVersionedHeaderFile header(nullptr);
  header.SetStringItem("VersionInfo", "File_ID", VYX_API::VYXVersionedHeaderFile::kFileId);
  header.SetAlignmentState(true);
  const std::string path = ScratchDir() + "/seed.k7f";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  header.Write(f);
  // Closing flushes the buffered output; read before this, the file could be short.
  std::fclose(f);
  sink.Add("fresh", ReadFileBytes(path));
}

VYX_FUZZ_SEEDS(lo_override) {
  sink.Add("lines", std::string("# mode op MHz device name value\n"
                                "SA > 1000 5355 INT 77\n"
                                "sa = 3500.5 2594 RefFrequency 100000000\n"
                                "TG < 2000 4155 RDivByTwo 1\nTG < 2000 4155 RCounter 2\n"
                                "SA = 2000 2594 PFDOverrideCF 3\n"
                                "CF > 100 200 PFD 0.5\n"));
}

VYX_FUZZ_SEEDS(flash_toc) {
  VYX_API::FlashTableOfContents toc(4096);
  VYX_API::FlashFileEntry a;
  a.addedUs = 0x00D1234567890000ull;
  a.firstPage = 16;
  a.size = 1000;
  a.crc = 0x12345678;
  a.name = "qz_refOscCC.bin";
  toc.Entries().push_back(a);
  // The entry is reused after push_back has copied it, so the time and the checksum carry over and
  // only page, size and name change.
  a.firstPage = 20;
  a.size = 256;
  a.name = "norm.bin";
  toc.Entries().push_back(a);
  std::vector<std::uint8_t> image(VYX_API::FlashTableOfContents::TABLE_CAPACITY);
  std::uint32_t length = 0, crc = 0;
  toc.Serialise(image.data(), length, crc);
  // The buffer has the table's full capacity. Cutting it to the length Serialise reports keeps
  // unused bytes out of the seed.
  image.resize(length);
  sink.Add("two_files", Prefixed({0x00, 0x04}, image));
}

VYX_FUZZ_SEEDS(aux_decoders) {
  // Words 0-5 the reply header, 6 the presence mask, then {key, L, payload}.
  std::vector<std::uint16_t> words = {1, 0, 25, 0, 0, 0, 0};
  // Sets the presence bit and appends the record together, so mask and records cannot disagree.
  // Keys 0 to 4 give the mask 0x1F. A key must stay below 16 to fit the mask word.
  const auto add = [&](std::uint16_t key, std::vector<std::uint16_t> payload) {
    words[6] |= static_cast<std::uint16_t>(1u << key);
    words.push_back(key);
    words.push_back(static_cast<std::uint16_t>(payload.size()));
    words.insert(words.end(), payload.begin(), payload.end());
  };
  // Two characters share a word, the first in the low byte, so the low-byte-first output below
  // spells "$GPGGA,1".
  add(0, {'$' | ('G' << 8), 'P' | ('G' << 8), 'G' | ('A' << 8), ',' | ('1' << 8)});
  add(1, {1, 2, 3, 4, 5, 6, 7});
  add(2, {40, 41, 42, 43});
  // The parentheses matter: this is twenty words of 9, while braces would make two words, 20 and
  // 9.
  add(3, std::vector<std::uint16_t>(20, 9));
  add(4, {1, 2, 3, 4, 5});
  std::vector<std::uint8_t> bytes;
  for (std::uint16_t w : words) {
    bytes.push_back(static_cast<std::uint8_t>(w));
    bytes.push_back(static_cast<std::uint8_t>(w >> 8));
  }
  sink.Add("all_records", bytes);
}

VYX_FUZZ_SEEDS(config_file) {
  sink.Add("keywords", std::string("# forced settings\nPREAMP 1\nMEAMP 0\nRFATTEN 10\nFILTERBAND 3\nIFVGA 2.5\n"
                                   "LFVGA -1\n20DBATTEN 1\nMFC10DBATTEN 1\nTOTALPATHGAIN 1\nREFLEVELCONFIG 2\n"
                                   "APPLYGAINALIGN 0\nCALCADCPOWER\nDUMPSETTINGS\n"));
  // The first row of the second table fills all ten columns named above it, the next stops after
  // seven. A blank line follows each table.
  sink.Add("tables", std::string("FREQBANDTABLE\n9e3 3e9 1 2 0 1 0 0\n3e9 6.2e9 0 3 1 0 1 1\n\n"
                                 "REFLEVELTABLE\n# start band IF1 loss 20dB preamp atten meamp ifdelta iferr\n"
                                 "9e3 1 28e6 1.5 20 18 0.1 12 0 0\n3e9 2 2.1e9 2.5 20 17 0.2\n\nRESET\nNOREAD\nPREAMP 1\n"));
}

VYX_FUZZ_SEEDS(bexel_overrides) {
  // The leading byte selects which of the four override texts, 0 to 3, comes after it.
  const auto with = [](std::uint8_t which, const std::string& text) {
    std::vector<std::uint8_t> out{which};
    out.insert(out.end(), text.begin(), text.end());
    return out;
  };
  sink.Add("if_override", with(0, "# op MHz name value\n> 1000 atten 6\n= 3500 VGA 2.5\n< 500 vga -1\n"));
  sink.Add("if_gain_rules", with(1, "# rule, cf MHz, ref level dBm, RF atten dB, preamp, IF atten, IF VGA, PCB\n"
                                    "1, 100, 200, -50, 0, 0, 10, 0, 12, 5, 7\n3,300,400,-50,0,0,10,0,1,2,6\n"));
  // Band 12 comes twice with different values, and the bands are out of order.
  sink.Add("band_atten", with(2, "# band, dB\n3,2\n12,15\n12,4\n7,10\n9,0\n"));
  sink.Add("ref_override", with(3, "# vco MHz, ref MHz, range MHz\n3500 100 50.5\n5200.25 122.88 10\n"));
}

VYX_FUZZ_SEEDS(synth_csv) {
  // Mixes a column heading, a comment line, an empty line, a fractional frequency, a trailing
  // comment and a CR LF ending.
  sink.Add("rows", std::string("Freq MHz,a,b,c,d,VCO_SEL,VCO_CAPCTRL,VCO_DACISET\n"
                               "7500,0,0,0,0,2,3,4\n# note\n\n10000.25,0,0,0,0,4,3,300 # later\r\n"));
}
