// Moving vector average with its history file: the window sequences, the
// history file's size, ring order and lifetime, Clear and new lengths,
// ReCalc against a double-precision oracle, and the refusals.
#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/math/VectorAverage.h"
#include "sigcore/tests/ScratchFolder.h"
#include "sigcore/tests/VecTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace DSPL {
using SigCoreTest::ReadBytes;
using SigCoreTest::ScratchFolder;
using VecTest::ErrorCode;

namespace {

// Feeds short vectors to a moving average and checks the mean it returns, its count and the bytes
// of the history file behind it. Add stores a vector in the file and updates the running sum, Get
// reports the mean and whether the window is full, Clear empties the window, and ReCalc rebuilds
// the sum from the stored vectors. The file appears with the first Add, whose vector fixes the
// length until the window is empty again. Where the average is declared after its ScratchFolder it
// is destroyed first, while the folder object still exists.
VecReal32 Vec(const std::vector<float>& values) {
    VecReal32 v(static_cast<int>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) v[static_cast<int>(i)] = values[i];
    return v;
}

using VecTest::Elements;

// The float records of a history file as they lie on disk.
std::vector<float> FileRecords(const std::string& path) {
    // Whole four-byte groups are copied into floats with memcpy, because reading the byte buffer
    // through a float pointer would break the aliasing rules.
    const std::vector<unsigned char> bytes = ReadBytes(path);
    std::vector<float> values(bytes.size() / 4);
    std::memcpy(values.data(), bytes.data(), values.size() * 4);
    return values;
}

}  // namespace

TEST(VectorAverage, WindowOfThreeOverScalarVectors) {
    ScratchFolder dir;
    VectorAverage avg(3, dir.File("hist.bin").c_str());
    struct Step {
        float added;
        float mean;
        bool full;
        int count;
    };
    // While the window fills, the mean is over the vectors held: (1 + 2) / 2 = 1.5, not 3 / 3. The
    // fourth Add pushes out the 1, which leaves (2 + 3 + 4) / 3 = 3.
    const Step steps[] = {{1, 1.0f, false, 1}, {2, 1.5f, false, 2}, {3, 2.0f, true, 3}, {4, 3.0f, true, 3}};
    for (const Step& s : steps) {
        ASSERT_TRUE(avg.Add(Vec({s.added})));
        VecReal32 out;
        EXPECT_EQ(avg.Get(out), s.full) << "after " << s.added;
        ASSERT_EQ(out.GetSize(), 1);
        EXPECT_FLOAT_EQ(out[0], s.mean) << "after " << s.added;
        EXPECT_EQ(avg.CurrentCount(), s.count);
        EXPECT_EQ(avg.IsCountReached(), s.full);
    }
}

TEST(VectorAverage, WindowOfTwoOverPairs) {
    ScratchFolder dir;
    VectorAverage avg(2, dir.File("hist.bin").c_str());
    VecReal32 out;
    avg.Add(Vec({1, 2}));
    avg.Add(Vec({3, 4}));
    EXPECT_TRUE(avg.Get(out));
    EXPECT_EQ(Elements(out), (std::vector<float>{2, 3}));
    // The pair 1, 2 leaves the window, so the means become (3 + 5) / 2 and (4 + 6) / 2.
    avg.Add(Vec({5, 6}));
    EXPECT_TRUE(avg.Get(out));
    EXPECT_EQ(Elements(out), (std::vector<float>{4, 5}));
}

TEST(VectorAverage, GetBeforeAnyAddGivesOneZero) {
    ScratchFolder dir;
    VectorAverage avg(4, dir.File("hist.bin").c_str());
    // Three old values show that Get resizes its output; with no vector added there is no length
    // yet, and one zero is returned.
    VecReal32 out = Vec({7, 7, 7});
    EXPECT_FALSE(avg.Get(out));
    EXPECT_EQ(Elements(out), (std::vector<float>{0}));
    EXPECT_EQ(avg.CurrentCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.File("hist.bin")));  // no file before the first Add
}

TEST(VectorAverage, HistoryFileHoldsTheRingAndIsDeletedWithTheObject) {
    ScratchFolder dir;
    const std::string path = dir.File("hist.bin");
    {
        // The inner block ends the object's life before the last check, which expects the file to
        // be gone.
        VectorAverage avg(3, path.c_str());
        avg.Add(Vec({1, 2}));
        ASSERT_TRUE(std::filesystem::exists(path));
        // The first Add already gives the file its full size: N + 1 = 4 records of two 4-byte
        // floats, 32 bytes, zero where nothing has been written.
        EXPECT_EQ(std::filesystem::file_size(path), (3u + 1u) * 2u * 4u);
        EXPECT_EQ(FileRecords(path), (std::vector<float>{1, 2, 0, 0, 0, 0, 0, 0}));
        // The k-th Add writes record k mod (N + 1): the fifth wraps to record 0.
        avg.Add(Vec({3, 4}));
        avg.Add(Vec({5, 6}));
        avg.Add(Vec({7, 8}));
        avg.Add(Vec({9, 10}));
        // The window is records 2, 3 and 0. Thanks to the extra record, the vector that has just
        // left it, 3, 4, is still in the file.
        EXPECT_EQ(FileRecords(path), (std::vector<float>{9, 10, 3, 4, 5, 6, 7, 8}));
        VecReal32 out;
        EXPECT_TRUE(avg.Get(out));
        EXPECT_EQ(Elements(out), (std::vector<float>{7, 8}));  // mean of the last three
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(VectorAverage, ClearKeepsTheFileForTheSameLengthAndRebuildsItForANewOne) {
    ScratchFolder dir;
    const std::string path = dir.File("hist.bin");
    VectorAverage avg(2, path.c_str());
    avg.Add(Vec({1, 2}));
    avg.Add(Vec({3, 4}));
    // Clear zeroes the records but remembers the length, so Get now returns two zeros rather than
    // one.
    avg.Clear();
    VecReal32 out;
    EXPECT_FALSE(avg.Get(out));
    EXPECT_EQ(Elements(out), (std::vector<float>{0, 0}));
    EXPECT_EQ(FileRecords(path), (std::vector<float>(6, 0.0f)));

    const auto inode = [&] {
        // The word struct is needed because the function stat hides the type of the same name.
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st.st_ino;
    };
    const auto before = inode();
    ASSERT_TRUE(avg.Add(Vec({5, 6})));
    // An equal inode number is taken as proof that Add went on with the file instead of deleting
    // it and making another.
    EXPECT_EQ(inode(), before);  // the same file continues
    EXPECT_FALSE(avg.Get(out));
    EXPECT_EQ(Elements(out), (std::vector<float>{5, 6}));

    avg.Clear();
    // A new length is accepted because the window is empty. The file is rebuilt with 3 records of
    // 3 floats, 36 bytes in place of 24.
    ASSERT_TRUE(avg.Add(Vec({1, 2, 3})));
    EXPECT_EQ(std::filesystem::file_size(path), 3u * 3u * 4u);
    EXPECT_EQ(FileRecords(path), (std::vector<float>{1, 2, 3, 0, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(avg.Add(Vec({3, 4, 5})));
    EXPECT_TRUE(avg.Get(out));
    EXPECT_EQ(Elements(out), (std::vector<float>{2, 3, 4}));
}

TEST(VectorAverage, AnotherLengthIntoAFilledWindowIsRefusedAndChangesNothing) {
    ScratchFolder dir;
    const std::string path = dir.File("hist.bin");
    VectorAverage avg(3, path.c_str());
    avg.Add(Vec({1, 2}));
    const std::vector<float> fileBefore = FileRecords(path);
    // The refusal is a return value of false, not an exception, so a caller that ignores the
    // result loses the vector without notice.
    EXPECT_FALSE(avg.Add(Vec({1, 2, 3})));
    EXPECT_EQ(avg.CurrentCount(), 1);
    EXPECT_EQ(FileRecords(path), fileBefore);
    VecReal32 out;
    avg.Get(out);
    EXPECT_EQ(Elements(out), (std::vector<float>{1, 2}));
}

TEST(VectorAverage, WindowOfZeroNeverHoldsAnything) {
    ScratchFolder dir;
    VectorAverage avg(0, dir.File("hist.bin").c_str());
    // With N = 0 a vector leaves the window as soon as it enters. Add still succeeds and the file
    // has its N + 1 = 1 record, 8 bytes for two floats.
    ASSERT_TRUE(avg.Add(Vec({4, 5})));
    ASSERT_TRUE(avg.Add(Vec({6, 7})));
    EXPECT_EQ(avg.CurrentCount(), 0);
    VecReal32 out;
    EXPECT_FALSE(avg.Get(out));
    EXPECT_EQ(Elements(out), (std::vector<float>{0, 0}));
    EXPECT_EQ(std::filesystem::file_size(dir.File("hist.bin")), 2u * 4u);
}

TEST(VectorAverage, ReCalcGivesTheExactMeanOfTheStoredWindow) {
    ScratchFolder dir;
    constexpr int N = 5;
    constexpr int LENGTH = 8;
    VectorAverage avg(N, dir.File("hist.bin").c_str());
    // Elements of very different sizes, so that the add-and-subtract updates
    // leave rounding residue in the running sum.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<std::vector<float>> added;
    for (int k = 0; k < 200; ++k) {
        std::vector<float> v(LENGTH);
        // Every seventh vector is up to a billion times larger than the rest. Floats near 1e7 are
        // 1 apart, so an addend of 0.01 vanishes from the sum and does not come back when the
        // large value is subtracted.
        for (float& x : v) x = unit(rng) * ((k % 7 == 0) ? 1e7f : 1e-2f);
        added.push_back(v);
        avg.Add(Vec(v));
    }
    // The oracle: the last N vectors summed in double, oldest first.
    std::vector<float> expected(LENGTH);
    for (int i = 0; i < LENGTH; ++i) {
        double sum = 0.0;
        // The window is k = 195 to 199 and includes the large vector k = 196.
        for (int k = 200 - N; k < 200; ++k) sum += added[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)];
        // The oracle stays in double and rounds to float once, at the very end. The comparison
        // after ReCalc is exact, so another order of rounding here could make it fail in the last
        // bit.
        expected[static_cast<std::size_t>(i)] = static_cast<float>((1.0 / N) * sum);
    }
    VecReal32 drifted;
    avg.Get(drifted);
    // The tolerance is an absolute 10, small against values of up to 1e7 but wide enough for the
    // drift.
    for (int i = 0; i < LENGTH; ++i) EXPECT_NEAR(drifted[i], expected[static_cast<std::size_t>(i)], 1e7 * 1e-6);
    // Without this check the test could pass with a ReCalc that does nothing.
    EXPECT_NE(Elements(drifted), expected);  // the updates did leave residue
    avg.ReCalc();
    VecReal32 exact;
    EXPECT_TRUE(avg.Get(exact));
    EXPECT_EQ(Elements(exact), expected);
}

TEST(VectorAverage, ReCalcWhileFillingCountsOnlyTheVectorsAdded) {
    ScratchFolder dir;
    VectorAverage avg(4, dir.File("hist.bin").c_str());
    avg.Add(Vec({2, 4}));
    avg.Add(Vec({4, 8}));
    // Only two of the five records are in use: (2 + 4) / 2 = 3 and (4 + 8) / 2 = 6. Dividing by
    // the window size of 4 would give 1.5 and 3.
    avg.ReCalc();
    VecReal32 out;
    EXPECT_FALSE(avg.Get(out));
    EXPECT_EQ(Elements(out), (std::vector<float>{3, 6}));
}

TEST(VectorAverage, InitStartsOverAndDeletesTheOldHistory) {
    ScratchFolder dir;
    const std::string first = dir.File("first.bin");
    const std::string second = dir.File("second.bin");
    VectorAverage avg;
    avg.Init(2, first.c_str());
    avg.Add(Vec({1}));
    ASSERT_TRUE(std::filesystem::exists(first));
    // Init on an object in use drops the window and the old file together, so a vector of another
    // length is accepted next and the new file gets 4 records.
    avg.Init(3, second.c_str());
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_EQ(avg.CurrentCount(), 0);
    avg.Add(Vec({5, 5}));
    EXPECT_EQ(std::filesystem::file_size(second), 4u * 2u * 4u);
}

TEST(VectorAverage, PathsThatDoNotFitTheFieldAreRefused) {
    // PATH_CHARS characters leave no room for the terminating null, so the longest path accepted
    // is one shorter.
    const std::string tooLong(VectorAverage::PATH_CHARS, 'a');
    EXPECT_EQ(ErrorCode([&] { VectorAverage avg(2, tooLong.c_str()); }), DSPL_ERR_INVALID_PARAMETER);
    VectorAverage avg;
    EXPECT_EQ(ErrorCode([&] { avg.Init(2, tooLong.c_str()); }), DSPL_ERR_INVALID_PARAMETER);
    // The longest path that fits is kept whole.
    ScratchFolder dir;
    std::string longest = dir.File("");
    // Pads the path to exactly PATH_CHARS - 1 characters.
    longest += std::string(static_cast<std::size_t>(VectorAverage::PATH_CHARS - 1) - longest.size(), 'h');
    if (longest.size() - dir.Path().string().size() <= 255) {  // a name the file system takes
        VectorAverage fits(1, longest.c_str());
        fits.Add(Vec({1}));
        EXPECT_TRUE(std::filesystem::exists(longest));
    }
}

TEST(VectorAverage, UnopenableHistoryAndAFailedReopen) {
    ScratchFolder dir;
    VectorAverage noPath;
    // An object without a path can be constructed; the failure comes only when the first Add has
    // to open the history.
    EXPECT_EQ(ErrorCode([&] { noPath.Add(Vec({1})); }), DSPL_ERR_FILE_OPEN);

    VectorAverage missingFolder(2, dir.File("missing/hist.bin").c_str());
    EXPECT_EQ(ErrorCode([&] { missingFolder.Add(Vec({1})); }), DSPL_ERR_FILE_OPEN);
    // The failed open leaves the count at 0, so the vector was not taken into the window.
    EXPECT_EQ(missingFolder.CurrentCount(), 0);

    // The history lives in a folder that disappears: the reopen for a new
    // length fails (13001) and leaves no file, and the next Add into the
    // empty window reports 10001 instead of writing through no file.
    const std::filesystem::path sub = dir.Path() / "sub";
    std::filesystem::create_directory(sub);
    VectorAverage avg(2, (sub / "hist.bin").c_str());
    ASSERT_TRUE(avg.Add(Vec({1, 2})));
    // The window must be empty, or the new length would be refused with false before any file is
    // reopened.
    avg.Clear();
    std::filesystem::remove_all(sub);
    EXPECT_EQ(ErrorCode([&] { avg.Add(Vec({1, 2, 3})); }), DSPL_ERR_FILE_OPEN);
    EXPECT_EQ(ErrorCode([&] { avg.Add(Vec({1, 2, 3, 4})); }), DSPL_ERR_UNEXPECTED);
    // Even the original length is refused now: after the failed reopen the object has no file to
    // continue with.
    EXPECT_EQ(ErrorCode([&] { avg.Add(Vec({1, 2})); }), DSPL_ERR_UNEXPECTED);
}

}  // namespace DSPL
