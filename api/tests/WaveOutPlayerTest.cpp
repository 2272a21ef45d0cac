// The audio consumer's player: buffers of 4,096 samples queued in order and
// handed back, bounded waits on a device that keeps every buffer, and the
// shared-memory link file "sharedmem" of the current directory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "api/consumers/WaveOutPlayer.h"
#include "api/tests/AudioTestSinks.h"

namespace VYX_API::test {
namespace {

using VYX_API::WaveOutPlayer;

// Sizes in these tests are built from the player's own buffer length, so one full buffer is 32 of
// the 128-sample blocks played below and buffer ends can be placed exactly.
constexpr int kSamples = WaveOutPlayer::kBufferSamples;

// The cast wraps the steps of 7 into 16 bits, and since 7 is odd no value repeats within 65,536
// samples, so a lost or swapped buffer shows up in a comparison. Index 0 gives -20000 and index
// 7539 wraps from 32773 to -32763.
std::vector<std::int16_t> Ramp(int n, int start) {
  std::vector<std::int16_t> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = static_cast<std::int16_t>((start + i) * 7 - 20000);
  return v;
}

// Plays v in blocks of 128, as the consumer's output thread does.
void PlayBlocks(WaveOutPlayer& p, const std::vector<std::int16_t>& v) {
  // The last block may be shorter than 128: 12,388 samples end in a block of 100.
  for (std::size_t at = 0; at < v.size(); at += 128) {
    p.Play(v.data() + at, static_cast<std::uint16_t>(std::min<std::size_t>(128, v.size() - at)));
  }
}

TEST(WaveOutPlayer, FullBuffersGoToTheDeviceInOrderAndComeBack) {
  auto record = std::make_shared<SinkRecord>();
  {
    WaveOutPlayer p(std::make_unique<RecordingSink>(record, false));
    EXPECT_TRUE(p.IsDeviceOpen());
    EXPECT_EQ(p.GetFreeBuffers(), 20);
    // The extra 100 samples stay in a fourth buffer that is not yet queued, and such a part-filled
    // buffer still counts as free: 20 - 3 = 17.
    const std::vector<std::int16_t> audio = Ramp(3 * kSamples + 100, 0);
    PlayBlocks(p, audio);
    EXPECT_EQ(record->Queued(), 3u);
    EXPECT_EQ(record->queuedIds, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(p.GetFreeBuffers(), 17);
    EXPECT_EQ(record->samples, std::vector<std::int16_t>(audio.begin(), audio.begin() + 3 * kSamples));
    // A Play that splits across a buffer's end: the rest goes on in the next buffer.
    PlayBlocks(p, Ramp(kSamples - 100 + 50, 3 * kSamples + 100));
    EXPECT_EQ(record->Queued(), 4u);
    EXPECT_TRUE(record->ReturnOne());
    EXPECT_TRUE(record->ReturnOne());
    EXPECT_EQ(p.GetFreeBuffers(), 18);
    // Hands back the last two of the four queued buffers, so the destructor has none left to wait
    // for.
    for (int i = 0; i < 2; ++i) record->ReturnOne();
  }
  EXPECT_TRUE(record->closed);
}

TEST(WaveOutPlayer, BuffersGoRoundTheTwentyAsTheDeviceReturnsThem) {
  auto record = std::make_shared<SinkRecord>();
  WaveOutPlayer p(std::make_unique<RecordingSink>(record, true));
  PlayBlocks(p, Ramp(45 * kSamples, 0));
  ASSERT_EQ(record->Queued(), 45u);
  // Ids are reused in a ring: the 21st buffer is id 0 again and the 45th is id 4.
  for (int i = 0; i < 45; ++i) EXPECT_EQ(record->queuedIds[static_cast<std::size_t>(i)], i % 20);
  EXPECT_EQ(p.GetFreeBuffers(), 20);
  EXPECT_EQ(p.GetDroppedBlocks(), 0u);
}

TEST(WaveOutPlayer, ADeviceThatKeepsEveryBufferNeitherBlocksPlayNorTheDestructor) {
  auto record = std::make_shared<SinkRecord>();
  {
    // Short waits keep the test quick, because this sink returns a buffer only through ReturnOne.
    WaveOutPlayer p(std::make_unique<RecordingSink>(record, false), WaveOutPlayer::Waits{20, 20});
    // 20 buffers fill the device; what follows is dropped after one bounded wait.
    PlayBlocks(p, Ramp(25 * kSamples, 0));
    EXPECT_EQ(record->Queued(), 20u);
    EXPECT_EQ(p.GetFreeBuffers(), 0);
    EXPECT_GT(p.GetDroppedBlocks(), 0u);
    // One buffer back: playing goes on into it.
    ASSERT_TRUE(record->ReturnOne());
    PlayBlocks(p, Ramp(kSamples, 0));
    EXPECT_EQ(record->Queued(), 21u);
    // The oldest buffer came back first, so the ring continues at id 0.
    EXPECT_EQ(record->queuedIds.back(), 0);
  }
  // The destructor gave up on the 20 buffers still at the device and closed it.
  EXPECT_TRUE(record->closed);
}

// The sink's third argument makes the open fail. Play must still return, with nothing queued and
// all 20 buffers free.
TEST(WaveOutPlayer, ADeviceThatCannotOpenTakesNothing) {
  auto record = std::make_shared<SinkRecord>();
  WaveOutPlayer p(std::make_unique<RecordingSink>(record, true, false), WaveOutPlayer::Waits{20, 20});
  EXPECT_FALSE(p.IsDeviceOpen());
  PlayBlocks(p, Ramp(25 * kSamples, 0));
  EXPECT_EQ(record->Queued(), 0u);
  EXPECT_EQ(p.GetFreeBuffers(), 20);
}


// A file that cannot be opened reads as an empty string, so callers check the size as well.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Builds the value from the highest byte down, so bytes 00 10 00 00 give 4096. The unsigned char
// cast keeps a byte above 0x7F from smearing ones over the higher bits. The caller makes sure that
// four bytes exist at that offset.
std::int32_t Le32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
  return static_cast<std::int32_t>(v);
}

// Also true when nothing lies at or after from, so it proves nothing about the length.
bool AllZero(const std::string& s, std::size_t from) {
  return s.find_first_not_of('\0', from) == std::string::npos;
}

// The stream closes on return, which flushes the content before the player or ReadAll opens the
// file.
void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

// The link file has a relative name, so the folder is set up first and, being destroyed last,
// outlives the player.
TEST(WaveOutPlayerLink, AbsentFileIsCreatedZeroFilledAndEachFullBufferLandsInIt) {
  ScopedCurrentFolder folder;
  ASSERT_TRUE(folder.Made());
  ScopedEnv setting(WaveOutPlayer::kLinkSetting, "1");
  auto record = std::make_shared<SinkRecord>();
  WaveOutPlayer p(std::make_unique<RecordingSink>(record, true));
  p.ReadLinkOption();
  ASSERT_TRUE(p.IsLinkOn());
  struct stat st {};
  ASSERT_EQ(::stat("sharedmem", &st), 0);
  EXPECT_EQ(static_cast<std::size_t>(st.st_size), WaveOutPlayer::kLinkBytes);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(AllZero(ReadAll("sharedmem"), 0));

  // The second buffer runs from 8672 up past 32767 and wraps, so it holds both signs for the
  // sign-extension check.
  const std::vector<std::int16_t> audio = Ramp(2 * kSamples, 0);
  PlayBlocks(p, audio);
  const std::string block = ReadAll("sharedmem");
  ASSERT_EQ(block.size(), WaveOutPlayer::kLinkBytes);
  EXPECT_EQ(Le32(block, 0), 4096);
  // The second buffer overwrote the first; negative samples are sign-extended.
  for (int i = 0; i < kSamples; ++i) {
    // A 32-bit sample count comes first, then one 32-bit value per sample: sample 0 at byte 4,
    // sample 1 at byte 8.
    ASSERT_EQ(Le32(block, 4 + 4 * static_cast<std::size_t>(i)), audio[static_cast<std::size_t>(kSamples + i)]) << i;
  }
  EXPECT_TRUE(AllZero(block, 4 + 4 * kSamples));
  p.CloseLink();
  EXPECT_FALSE(p.IsLinkOn());
}

TEST(WaveOutPlayerLink, FileOfAnotherSizeIsRecreatedAndOneOfTheSizeKeepsItsContent) {
  ScopedCurrentFolder folder;
  ASSERT_TRUE(folder.Made());
  // The setting is accepted in hexadecimal form too.
  ScopedEnv setting(WaveOutPlayer::kLinkSetting, "0x1");
  auto record = std::make_shared<SinkRecord>();
  WaveOutPlayer p(std::make_unique<RecordingSink>(record, true));

  // Both the size and, after the chmod, the mode differ from what the player creates, so the
  // checks below can tell a recreated file from a reused one.
  WriteFile("sharedmem", std::string(1234, 'x'));
  ::chmod("sharedmem", 0644);
  p.ReadLinkOption();
  ASSERT_TRUE(p.IsLinkOn());
  std::string s = ReadAll("sharedmem");
  EXPECT_EQ(s.size(), WaveOutPlayer::kLinkBytes);
  EXPECT_TRUE(AllZero(s, 0)) << "recreated zero-filled";
  struct stat st {};
  ASSERT_EQ(::stat("sharedmem", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  p.CloseLink();

  std::string kept(WaveOutPlayer::kLinkBytes, '\0');
  // Marks the first and last byte, so clearing either end of the file would show.
  kept[0] = 9;
  kept[WaveOutPlayer::kLinkBytes - 1] = 'z';
  WriteFile("sharedmem", kept);
  p.ReadLinkOption();
  ASSERT_TRUE(p.IsLinkOn());
  EXPECT_EQ(ReadAll("sharedmem"), kept) << "reused with its content";
}

TEST(WaveOutPlayerLink, OffWithoutTheSettingOrWithZeroAndNoLinkIsFollowed) {
  ScopedCurrentFolder folder;
  ASSERT_TRUE(folder.Made());
  auto record = std::make_shared<SinkRecord>();
  WaveOutPlayer p(std::make_unique<RecordingSink>(record, true));
  {
    // A null value stands for the setting being absent; each block's setting ends with its scope.
    ScopedEnv setting(WaveOutPlayer::kLinkSetting, nullptr);
    p.ReadLinkOption();
    EXPECT_FALSE(p.IsLinkOn());
  }
  {
    ScopedEnv setting(WaveOutPlayer::kLinkSetting, "0");
    p.ReadLinkOption();
    EXPECT_FALSE(p.IsLinkOn());
  }
  struct stat st {};
  EXPECT_NE(::stat("sharedmem", &st), 0) << "nothing created while off";
  // A "sharedmem" that is a symbolic link is not followed: the link stays off
  // and the file it points at is untouched.
  WriteFile("target", "keep");
  ASSERT_EQ(::symlink("target", "sharedmem"), 0);
  // The setting is on again, so only the symbolic link can be what keeps the link off.
  ScopedEnv setting(WaveOutPlayer::kLinkSetting, "1");
  p.ReadLinkOption();
  EXPECT_FALSE(p.IsLinkOn());
  // The target's four bytes are not the link size, so following the link would have replaced them.
  EXPECT_EQ(ReadAll("target"), "keep");
}

}  // namespace
}  // namespace VYX_API::test
