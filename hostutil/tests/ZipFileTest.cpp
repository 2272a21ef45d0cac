/*
 * Writes archives with ZipFile in scratch folders and checks them from outside: through libzip,
 * through the raw header bytes, and by extracting them again. The constructor's flag decides what
 * the first Add does to an existing archive: true replaces it, false appends. ExtractAll returns
 * the number of entries handled, or -1 when it refuses or fails. Archives that ZipFile does not
 * make itself, such as those with link entries, are built directly with libzip. The later tests
 * feed hostile names, links and over-long paths and look for files outside the target folder.
 */
#include "hostutil/zipFile.h"

#include "hostutil/Checksum.h"
#include "hostutil/tests/ScratchFolder.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using VYX_API::Checksum;
using VYX_API::ZipFile;
using hostutil_test::ReadAll;
using hostutil_test::ScratchFolder;
using hostutil_test::WriteAll;
namespace fs = std::filesystem;

namespace
{
// Entry names and contents of an archive, read with libzip.
std::map<std::string, std::string> ReadArchive(const std::string& path)
{
    std::map<std::string, std::string> out;
    int error = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (za == nullptr)
    {
        ADD_FAILURE() << "cannot open " << path;
        return out;
    }
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i)
    {
        zip_stat_t st;
        zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
        std::string content(st.size, '\0');
        zip_file_t* zf = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        // A short read counts as a failure too. ADD_FAILURE does not return, so the remaining
        // entries are still read and the handle is closed below.
        if (zf == nullptr || zip_fread(zf, content.data(), st.size) != static_cast<zip_int64_t>(st.size))
        {
            ADD_FAILURE() << "cannot read " << st.name;
        }
        if (zf)
        {
            zip_fclose(zf);
        }
        out[st.name] = content;
    }
    // Closes the handle without writing anything, so reading cannot alter the archive under test.
    zip_discard(za);
    return out;
}

// Low byte first: 0x50, 0x4B gives 0x4B50. The caller must make sure that at + 1 lies inside the
// buffer.
uint16_t Le16(const std::vector<unsigned char>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

uint32_t Le32(const std::vector<unsigned char>& b, size_t at)
{
    // Each byte is widened to unsigned before its shift; a top byte of 0x80 or more would
    // otherwise be shifted into the sign bit of an int.
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
           (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

void SetModificationTime(const std::string& path, time_t t)
{
    // Access and modification time are both set to t, with no fraction of a second. A failed
    // ASSERT in this helper leaves only the helper; the calling test goes on.
    const struct timespec times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Builds an archive whose entries carry the given names and Unix modes,
// bypassing ZipFile (which stores no links).
void MakeArchiveWithModes(const std::string& path, const std::vector<std::pair<std::string, mode_t>>& entries)
{
    int error = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(za, nullptr);
    for (const auto& [name, mode] : entries)
    {
        static const char target[] = "/etc/passwd";
        // libzip reads this buffer only at zip_close and does not copy it, so it must outlive the
        // loop body; the static array does. The final 0 keeps libzip from freeing it. For a link
        // entry these bytes are the link's target.
        zip_source_t* src = zip_source_buffer(za, target, sizeof target - 1, 0);
        const zip_int64_t idx = zip_file_add(za, name.c_str(), src, 0);
        ASSERT_GE(idx, 0);
        // For Unix entries the mode sits in the upper 16 bits of the attributes: S_IFLNK | 0777 is
        // 0xA1FF, stored as 0xA1FF0000.
        ASSERT_EQ(zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(idx), 0, ZIP_OPSYS_UNIX,
                                                   static_cast<zip_uint32_t>(mode) << 16),
                  0);
    }
    ASSERT_EQ(zip_close(za), 0);
}

// A new archive at `archive` holding each (file, entry name) pair.
void MakeArchive(const std::string& archive, const std::vector<std::pair<std::string, std::string>>& files)
{
    // The ZipFile lives only inside this helper, so it is destroyed before the caller opens the
    // archive.
    ZipFile zip(archive, true);
    for (const auto& [file, entry] : files)
    {
        ASSERT_TRUE(zip.Add(file, entry)) << entry;
    }
}

std::string ReadText(const std::string& path)
{
    const auto bytes = ReadAll(path);
    return {bytes.begin(), bytes.end()};
}
}

TEST(ZipFile, AddedFilesExtractWithTheirContents)
{
    ScratchFolder tmp;
    WriteAll(tmp / "a.txt", "alpha alpha alpha alpha");
    // The explicit length 10 (four control bytes and "binary") keeps the leading NUL; without it
    // the string would be empty.
    WriteAll(tmp / "b.bin", std::string("\0\1\2\3binary", 10));
    const std::string archive = tmp / "files.zip";
    {
        ZipFile zip(archive, true);
        EXPECT_TRUE(zip.Add(tmp / "a.txt", "a.txt"));
        EXPECT_TRUE(zip.Add(tmp / "b.bin", "data/b.bin"));
    }
    const auto entries = ReadArchive(archive);
    const std::map<std::string, std::string> expected = {{"a.txt", "alpha alpha alpha alpha"},
                                                         {"data/b.bin", std::string("\0\1\2\3binary", 10)}};
    EXPECT_EQ(entries, expected);

    ZipFile reader(archive, false);
    EXPECT_EQ(reader.ExtractAll(tmp / "out"), 2);
    EXPECT_EQ(ReadAll(tmp / "out/a.txt"), ReadAll(tmp / "a.txt"));
    EXPECT_EQ(ReadAll(tmp / "out/data/b.bin"), ReadAll(tmp / "b.bin"));
}

TEST(ZipFile, EntryHeaderCarriesDeflateCrcSizesAndDosTime)
{
    ScratchFolder tmp;
    std::string content;
    for (int i = 0; i < 2000; ++i)
    {
        // Only 17 different lines repeat over 2000 rounds, so deflate is sure to shrink the text
        // and the compressed size can be tested against the original.
        content += "calibration line " + std::to_string(i % 17) + "\n";
    }
    const std::string file = tmp / "cal.txt";
    WriteAll(file, content);
    // 2021-06-15 10:20:31 local time: DOS time keeps even seconds.
    std::tm local{};
    // Years count from 1900 and months from 0, so 121 and 5 mean June 2021. The -1 in tm_isdst
    // lets mktime find out whether daylight saving applies.
    local.tm_year = 121;
    local.tm_mon = 5;
    local.tm_mday = 15;
    local.tm_hour = 10;
    local.tm_min = 20;
    local.tm_sec = 31;
    local.tm_isdst = -1;
    const time_t mtime = mktime(&local);
    SetModificationTime(file, mtime);

    const std::string archive = tmp / "cal.zip";
    {
        ZipFile zip(archive, true);
        ASSERT_TRUE(zip.Add(file, "cal.txt"));
        zip.Close();
    }
    const auto bytes = ReadAll(archive);
    // The fixed part of a local file header is 30 bytes. The checks below index into it by offset,
    // and the entry name follows it directly.
    ASSERT_GE(bytes.size(), 30U);
    EXPECT_EQ(Le32(bytes, 0), 0x04034b50U);
    EXPECT_EQ(Le16(bytes, 6), 0U); // general-purpose flags
    EXPECT_EQ(Le16(bytes, 8), 8U); // deflate
    // Hours start at bit 11, minutes at bit 5, and seconds are halved: 20480 + 640 + 15 = 21135.
    // The date packs the years since 1980, month and day the same way: 20992 + 192 + 15 = 21199.
    const uint16_t dosTime = 10 * 2048 + 20 * 32 + 31 / 2;
    const uint16_t dosDate = (2021 - 1980) * 512 + 6 * 32 + 15;
    EXPECT_EQ(Le16(bytes, 10), dosTime);
    EXPECT_EQ(Le16(bytes, 12), dosDate);
    // The checksum covers the uncompressed content.
    const uint32_t crc = Checksum::ComputeCRC32(static_cast<uint32_t>(content.size()), content.data(), 0);
    EXPECT_EQ(Le32(bytes, 14), crc);
    EXPECT_LT(Le32(bytes, 18), content.size()); // compressed
    EXPECT_EQ(Le32(bytes, 22), content.size());
    EXPECT_EQ(Le16(bytes, 26), 7U); // name length
    EXPECT_EQ(Le16(bytes, 28), 0U); // no extra field
    EXPECT_EQ(std::string(bytes.begin() + 30, bytes.begin() + 37), "cal.txt");

    int error = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(za, nullptr);
    zip_uint8_t opsys = 99;
    // A non-zero start value makes the check for 0 meaningful: the call must really have stored
    // it.
    zip_uint32_t attributes = 99;
    ASSERT_EQ(zip_file_get_external_attributes(za, 0, 0, &opsys, &attributes), 0);
    EXPECT_EQ(attributes, 0U);
    zip_discard(za);

    // Extraction gives the file back with the entry's time.
    ZipFile reader(archive, false);
    ASSERT_EQ(reader.ExtractAll(tmp / "out"), 1);
    struct stat st{};
    ASSERT_EQ(stat((tmp / "out/cal.txt").c_str(), &st), 0);
    // Second 31 was halved to 15 and comes back as 30, one second before the original time.
    EXPECT_EQ(st.st_mtime, mtime - 1);
    EXPECT_EQ(ReadAll(tmp / "out/cal.txt"), ReadAll(file));
}

TEST(ZipFile, AppendKeepsOldEntriesAndCreateNewReplacesThem)
{
    ScratchFolder tmp;
    WriteAll(tmp / "one.txt", "one");
    WriteAll(tmp / "two.txt", "two");
    WriteAll(tmp / "three.txt", "three");
    const std::string archive = tmp / "a.zip";
    MakeArchive(archive, {{tmp / "one.txt", "one.txt"}});
    {
        // With false the entry made above stays and the new one joins it.
        ZipFile zip(archive, false);
        ASSERT_TRUE(zip.Add(tmp / "two.txt", "two.txt"));
        // After Close the next Add opens the archive again and appends.
        zip.Close();
        ASSERT_TRUE(zip.Add(tmp / "three.txt", "three.txt"));
    }
    std::map<std::string, std::string> expected = {{"one.txt", "one"}, {"two.txt", "two"}, {"three.txt", "three"}};
    EXPECT_EQ(ReadArchive(archive), expected);

    // An entry of an existing name is replaced, not duplicated.
    {
        ZipFile zip(archive, false);
        WriteAll(tmp / "one.txt", "one, revised");
        ASSERT_TRUE(zip.Add(tmp / "one.txt", "one.txt"));
    }
    expected["one.txt"] = "one, revised";
    EXPECT_EQ(ReadArchive(archive), expected);

    {
        // With true the first Add discards the three old entries.
        ZipFile zip(archive, true);
        ASSERT_TRUE(zip.Add(tmp / "two.txt", "two.txt"));
        // Within one session later Adds append to the new archive.
        ASSERT_TRUE(zip.Add(tmp / "three.txt", "three.txt"));
    }
    expected = {{"two.txt", "two"}, {"three.txt", "three"}};
    EXPECT_EQ(ReadArchive(archive), expected);
}

TEST(ZipFile, FailedAddLeavesTheArchiveUnchanged)
{
    ScratchFolder tmp;
    WriteAll(tmp / "one.txt", "one");
    const std::string archive = tmp / "a.zip";
    // The archive need not exist yet, even with false: the first successful Add creates it.
    ZipFile zip(archive, false);

    // No archive is made by a failed first Add.
    EXPECT_FALSE(zip.Add(tmp / "missing.txt", "missing.txt"));
    EXPECT_FALSE(fs::exists(archive));

    ASSERT_TRUE(zip.Add(tmp / "one.txt", "one.txt"));
    // The whole file is compared byte for byte after each failure, so even a rewrite that kept the
    // same entries but changed a byte would show.
    const auto before = ReadAll(archive);
    fs::create_directory(tmp / "folder");
    // The header's name length is a 16-bit field, so 65536 bytes is one too many. The NUL case
    // passes its length of 8, since the name would otherwise shrink to a valid "one".
    const struct
    {
        const char* what;
        std::string file;
        std::string entry;
    } failing[] = {
        {"missing file", tmp / "missing.txt", "missing.txt"},
        {"empty file path", "", "x.txt"},
        {"empty entry name", tmp / "one.txt", ""},
        {"folder as file", tmp / "folder", "folder"},
        {"entry name over 65535 bytes", tmp / "one.txt", std::string(65536, 'n')},
        {"entry name with a NUL", tmp / "one.txt", std::string("one\0.txt", 8)},
    };
    for (const auto& f : failing)
    {
        SCOPED_TRACE(f.what);
        EXPECT_FALSE(zip.Add(f.file, f.entry));
        EXPECT_EQ(ReadAll(archive), before);
    }
    EXPECT_FALSE(ZipFile("", true).Add(tmp / "one.txt", "one.txt"));

    // Appending to a file that is no archive fails and leaves it alone.
    WriteAll(tmp / "notzip.zip", "this is not an archive");
    ZipFile notZip(tmp / "notzip.zip", false);
    EXPECT_FALSE(notZip.Add(tmp / "one.txt", "one.txt"));
    EXPECT_EQ(ReadText(tmp / "notzip.zip"), "this is not an archive");
}

TEST(ZipFile, ZeroLengthFileGivesAnEmptyEntry)
{
    ScratchFolder tmp;
    WriteAll(tmp / "empty.txt", "");
    const std::string archive = tmp / "e.zip";
    MakeArchive(archive, {{tmp / "empty.txt", "empty.txt"}});
    int error = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(za, nullptr);
    zip_stat_t st;
    ASSERT_EQ(zip_stat_index(za, 0, 0, &st), 0);
    // The CRC-32 of no bytes is 0.
    EXPECT_EQ(st.crc, 0U);
    EXPECT_EQ(st.size, 0U);
    zip_discard(za);
    ZipFile reader(archive, false);
    ASSERT_EQ(reader.ExtractAll(tmp / "out"), 1);
    EXPECT_TRUE(fs::is_regular_file(tmp / "out/empty.txt"));
    EXPECT_EQ(fs::file_size(tmp / "out/empty.txt"), 0U);
}

TEST(ZipFile, ExtractionCreatesSubFoldersForEitherSeparator)
{
    ScratchFolder tmp;
    WriteAll(tmp / "f.txt", "content");
    const std::string archive = tmp / "s.zip";
    const std::string f = tmp / "f.txt";
    MakeArchive(archive,
                {{f, "top.txt"}, {f, "a/b/c/deep.txt"}, {f, "win\\style\\path.txt"}, {f, "a/./dot.txt"}});
    // A folder entry, as other writers store them.
    int error = 0;
    zip_t* za = zip_open(archive.c_str(), 0, &error);
    ASSERT_NE(za, nullptr);
    ASSERT_GE(zip_dir_add(za, "emptydir", 0), 0);
    ASSERT_EQ(zip_close(za), 0);

    ZipFile reader(archive, false);
    // Four files and the folder entry make five. The target and its parent do not exist yet, so
    // extraction has to create both. Backslashes separate folders as slashes do, and a "." part is
    // dropped.
    ASSERT_EQ(reader.ExtractAll((tmp / "dest/nested")), 5);
    for (const char* p : {"top.txt", "a/b/c/deep.txt", "win/style/path.txt", "a/dot.txt"})
    {
        SCOPED_TRACE(p);
        EXPECT_EQ(ReadAll((tmp.Path() / "dest/nested" / p).string()), ReadAll(tmp / "f.txt"));
    }
    EXPECT_TRUE(fs::is_directory(tmp / "dest/nested/emptydir"));
    // A folder argument ending in a separator works the same.
    EXPECT_EQ(reader.ExtractAll(tmp / "dest2/"), 5);
    EXPECT_TRUE(fs::is_regular_file(tmp / "dest2/a/b/c/deep.txt"));
}

TEST(ZipFile, EntriesThatLeaveTheFolderAreRefused)
{
    ScratchFolder tmp;
    WriteAll(tmp / "f.txt", "payload");
    // Parent steps, absolute paths and drive letters, with both separators. The last two name no
    // file: ".." is the parent, and "a/.." resolves to the target folder itself. MakeArchive
    // asserts that Add accepts these names, so the refusal comes from extraction.
    const std::string names[] = {
        "../evil.txt", "a/../../evil.txt", "..\\evil.txt", "a\\..\\..\\evil.txt", "/abs_evil.txt",
        "\\abs_evil.txt", "C:evil.txt", "c:\\evil.txt", "..", "a/..",
    };
    for (const auto& name : names)
    {
        SCOPED_TRACE(name);
        const std::string archive = tmp / "bad.zip";
        fs::remove(archive);
        MakeArchive(archive, {{tmp / "f.txt", name}});
        // The target lies two levels down, so a file that climbs out by one step lands in "jail"
        // and one that climbs two lands in the scratch folder. Both places are checked.
        const fs::path dest = tmp.Path() / "jail" / "inner";
        ZipFile reader(archive, false);
        EXPECT_EQ(reader.ExtractAll(dest.string()), -1);
        EXPECT_FALSE(fs::exists(tmp.Path() / "jail" / "evil.txt"));
        EXPECT_FALSE(fs::exists(tmp.Path() / "evil.txt"));
        EXPECT_FALSE(fs::exists("/abs_evil.txt"));
        // A refused extraction may or may not have created the target folder, but it must leave
        // nothing in it.
        if (fs::exists(dest))
        {
            EXPECT_TRUE(fs::is_empty(dest));
        }
    }
}

TEST(ZipFile, LinksAreNeitherExtractedNorFollowed)
{
    ScratchFolder tmp;
    fs::create_directories(tmp / "outside");

    // A link entry.
    MakeArchiveWithModes(tmp / "link.zip", {{"link", S_IFLNK | 0777}});
    EXPECT_EQ(ZipFile(tmp / "link.zip", false).ExtractAll(tmp / "dest1"), -1);
    // symlink_status looks at the link itself; a plain exists would follow it and miss a dangling
    // one.
    EXPECT_FALSE(fs::exists(fs::symlink_status(tmp / "dest1/link")));

    // A regular Unix entry is fine.
    MakeArchiveWithModes(tmp / "plain.zip", {{"plain", S_IFREG | 0644}});
    // The content is the same as in the link case, so the mode alone decides between refusal and
    // extraction.
    EXPECT_EQ(ZipFile(tmp / "plain.zip", false).ExtractAll(tmp / "dest2"), 1);

    // Links already in the target folder are not followed.
    WriteAll(tmp / "f.txt", "payload");
    MakeArchive(tmp / "through.zip", {{tmp / "f.txt", "sub/x.txt"}});
    fs::create_directories(tmp / "dest3");
    // If the link were followed, "sub/x.txt" would be written as outside/x.txt.
    fs::create_directory_symlink(tmp / "outside", tmp / "dest3/sub");
    EXPECT_EQ(ZipFile(tmp / "through.zip", false).ExtractAll(tmp / "dest3"), -1);
    EXPECT_FALSE(fs::exists(tmp / "outside/x.txt"));

    MakeArchive(tmp / "file.zip", {{tmp / "f.txt", "target.txt"}});
    WriteAll(tmp / "outside/victim.txt", "keep");
    fs::create_directories(tmp / "dest4");
    // Here the link is the last part of the path, so opening it for writing would overwrite the
    // file it points to.
    fs::create_symlink(tmp / "outside/victim.txt", tmp / "dest4/target.txt");
    EXPECT_EQ(ZipFile(tmp / "file.zip", false).ExtractAll(tmp / "dest4"), -1);
    EXPECT_EQ(ReadText(tmp / "outside/victim.txt"), "keep");
}

TEST(ZipFile, ExtractionLimitsAndEmptyArchives)
{
    ScratchFolder tmp;
    WriteAll(tmp / "f.txt", "x");
    const std::string archive = tmp / "l.zip";
    MakeArchive(archive, {{tmp / "f.txt", "f.txt"}});
    ZipFile reader(archive, false);
    // The folder with its NUL must fit in 260 characters.
    const std::string base = tmp.Path().string() + "/";
    // The padding is computed from the scratch path, so the total length is exact wherever that
    // folder lies. 260 characters and the NUL make 261, one over the limit.
    const std::string folder260 = base + std::string(260 - base.size(), 'd');
    ASSERT_EQ(folder260.size(), 260U);
    EXPECT_EQ(reader.ExtractAll(folder260), -1);
    // The output path must fit in 259 characters.
    const std::string folder255 = base + std::string(255 - base.size(), 'd');
    EXPECT_EQ(reader.ExtractAll(folder255), -1); // 255 + "/" + "f.txt" = 261
    const std::string folder253 = base + std::string(253 - base.size(), 'e');
    EXPECT_EQ(reader.ExtractAll(folder253), 1);  // 253 + "/" + "f.txt" = 259
    EXPECT_EQ(reader.ExtractAll(""), -1);

    EXPECT_EQ(ZipFile(tmp / "missing.zip", false).ExtractAll(tmp / "out"), -1);
    WriteAll(tmp / "garbage.zip", "garbage");
    EXPECT_EQ(ZipFile(tmp / "garbage.zip", false).ExtractAll(tmp / "out"), -1);

    // An archive with no entries: only the end-of-directory record.
    std::string eocd(22, '\0');
    eocd[0] = 'P';
    eocd[1] = 'K';
    eocd[2] = 5;
    eocd[3] = 6;
    WriteAll(tmp / "empty.zip", eocd);
    EXPECT_EQ(ZipFile(tmp / "empty.zip", false).ExtractAll(tmp / "out"), 0);
}

TEST(ZipFile, ExtractAllClosesAnArchiveOpenForWriting)
{
    ScratchFolder tmp;
    WriteAll(tmp / "f.txt", "first");
    const std::string archive = tmp / "w.zip";
    ZipFile zip(archive, true);
    ASSERT_TRUE(zip.Add(tmp / "f.txt", "f.txt"));
    // Extraction runs on the object that has just added the file, without a Close by the caller,
    // and must already find that entry.
    EXPECT_EQ(zip.ExtractAll(tmp / "out"), 1);
    // Closed by ExtractAll: the next Add starts a new archive again.
    WriteAll(tmp / "g.txt", "second");
    ASSERT_TRUE(zip.Add(tmp / "g.txt", "g.txt"));
    // The object was built with true, so the Add after the close replaces the archive and "f.txt"
    // is gone.
    const std::map<std::string, std::string> expected = {{"g.txt", "second"}};
    EXPECT_EQ(ReadArchive(archive), expected);
}
