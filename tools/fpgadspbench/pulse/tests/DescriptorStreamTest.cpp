// The descriptor files' reading: comment lines, the rules of formatted
// input item by item, and items that straddle the file's read chunks.
#include "tools/fpgadspbench/pulse/DescriptorStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace vyx::fpgabench {
namespace {

// One text and the outcome of two successive reads, so that a case also shows where the first read
// stopped.
struct StreamDoubleCase {
    const char* text;
    bool read;
    double value;
    const char* next;  // what the following ReadDouble gives ("" = fails)
};

// A number ends at the first character that cannot continue it, so "1.5-2" holds two numbers. An
// exponent without digits or an overflowing value fails outright instead of yielding the part
// before it, and nan and inf are not accepted as numbers.
TEST(DescriptorStream, DoublesReadAsFormattedInputReadsThem) {
    const StreamDoubleCase cases[] = {
        {"  1.5\n2", true, 1.5, "2"},
        {"+0.25 3", true, 0.25, "3"},
        {".5 -.5", true, 0.5, "-0.5"},
        {"5. 1", true, 5.0, "1"},
        {"1e3 1E-2", true, 1000.0, "0.01"},
        {"1.5-2", true, 1.5, "-2"},
        {"1.5x 2", true, 1.5, ""},
        {"nan 1", false, 0, ""},
        {"inf 1", false, 0, ""},
        {"-inf", false, 0, ""},
        {"1e 2", false, 0, ""},
        {"1e999 2", false, 0, ""},
        {"x 1", false, 0, ""},
        {"+-1", false, 0, ""},
        {"", false, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        DescriptorStream s{std::string_view(c.text)};
        // A value that no case expects, so a read that reports success without storing anything is
        // noticed.
        double v = -99.0;
        ASSERT_EQ(s.ReadDouble(v), c.read);
        if (c.read) { EXPECT_EQ(v, c.value); }
        double w = -99.0;
        const bool more = s.ReadDouble(w);
        EXPECT_EQ(more, c.next[0] != '\0');
        if (more) { EXPECT_EQ(w, std::stod(c.next)); }
        // A failure sticks, as a stream's fail state does.
        if (!more) { EXPECT_FALSE(s.ReadDouble(w)); }
    }
}

// One stream is read with changing item types, which shows that each read leaves the position
// exactly behind the characters it used.
TEST(DescriptorStream, IntegersFlagsAndUnsignedWrap) {
    DescriptorStream s{std::string_view("-28000001 +7 1.5 1 0 2 ")};
    std::int32_t i = 0;
    ASSERT_TRUE(s.ReadInt(i));
    EXPECT_EQ(i, -28000001);
    ASSERT_TRUE(s.ReadInt(i));
    EXPECT_EQ(i, 7);
    // "1.5" read as an integer leaves ".5" for the next item.
    ASSERT_TRUE(s.ReadInt(i));
    EXPECT_EQ(i, 1);
    double d = 0;
    ASSERT_TRUE(s.ReadDouble(d));
    EXPECT_EQ(d, 0.5);
    bool f = false;
    ASSERT_TRUE(s.ReadBool(f));
    EXPECT_TRUE(f);
    ASSERT_TRUE(s.ReadBool(f));
    EXPECT_FALSE(f);
    // Only 0 and 1 count as flags here; the 2 fails the stream even though it is a valid integer.
    EXPECT_FALSE(s.ReadBool(f));
    EXPECT_TRUE(s.Failed());

    // A minus sign is accepted for an unsigned item and wraps, so -1 becomes 0xFFFFFFFF.
    // 4294967296 is one more than 32 bits can hold and fails instead of wrapping.
    DescriptorStream u{std::string_view("-1 4294967295 4294967296")};
    std::uint32_t v = 0;
    ASSERT_TRUE(u.ReadUnsigned(v));
    EXPECT_EQ(v, 0xFFFFFFFFu);
    ASSERT_TRUE(u.ReadUnsigned(v));
    EXPECT_EQ(v, 0xFFFFFFFFu);
    EXPECT_FALSE(u.ReadUnsigned(v));

    // One above the largest signed 32-bit value.
    DescriptorStream big{std::string_view("2147483648")};
    EXPECT_FALSE(big.ReadInt(i));
}

// SkipCommentLines recognises a comment by a # as the very first character of a line. Leading
// blanks therefore make the line data, and a # behind a number is not looked at.
TEST(DescriptorStream, CommentLinesOnlyAtTheStartAndAtMost256Characters) {
    const std::string longComment = "#" + std::string(300, 'c') + " 9\n";
    const struct {
        std::string text;
        bool read;
        std::uint32_t value;
    } cases[] = {
        {"# one\n#two\n56000000\n", true, 56000000},
        {"#\n#\r\n12", true, 12},
        {"12 # not a comment", true, 12},
        {" # indented\n12", false, 0},
        // The line's first 256 characters are skipped and the rest is read.
        {longComment, false, 0},
        {"# no line end", false, 0},
    };
    for (const auto& c : cases) {
        // Cut to 20 characters so that the 300-letter comment does not flood the failure message.
        SCOPED_TRACE(c.text.substr(0, 20));
        DescriptorStream s{std::string_view(c.text)};
        s.SkipCommentLines();
        std::uint32_t v = 0;
        EXPECT_EQ(s.ReadUnsigned(v), c.read);
        if (c.read) { EXPECT_EQ(v, c.value); }
    }
}

TEST(DescriptorStream, NumbersAcrossTheFileChunksReadWhole) {
    // Numbers of varied lengths so that chunk boundaries fall inside them.
    std::string text = "# head\n";
    std::vector<double> values;
    // One value is added per pass, so i is also the index of the value being made.
    for (int i = 0; values.size() < 40000; ++i) {
        const double v = (i % 7 == 0) ? i * 1.25e-7 : i * 0.001953125;
        values.push_back(v);
        char item[48];
        // 17 significant digits bring a double back unchanged, while six decimals do not. The two
        // formats also vary the item lengths and the separators.
        std::snprintf(item, sizeof item, (i % 3 == 0) ? "%.17g\n" : "%.6f  ", v);
        text += item;
        // For the rounded items the expected value is what the text says: i = 1 is printed as
        // 0.001953, not 0.001953125.
        if (i % 3 != 0) values.back() = std::stod(item);
    }
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    // Back to the start, since the stream reads from the file's current position; the call also
    // separates writing from reading, as stdio requires.
    std::rewind(f);
    // Guards the test itself: with a larger chunk size the text might no longer cross several
    // chunk ends.
    ASSERT_GT(text.size(), 3 * DescriptorStream::kChunkBytes);
    DescriptorStream s(f);
    s.SkipCommentLines();
    for (std::size_t i = 0; i < values.size(); ++i) {
        double v = 0;
        ASSERT_TRUE(s.ReadDouble(v)) << i;
        ASSERT_EQ(v, values[i]) << i;
    }
    // The stream must end right after the last value, with no item repeated or invented at the
    // final chunk.
    double v = 0;
    EXPECT_FALSE(s.ReadDouble(v));
    std::fclose(f);
}

// A number of exactly kMaxItemChars characters is read and one more character makes it fail,
// wherever it lies relative to a chunk end. The blanks before it do not count towards the limit.
TEST(DescriptorStream, AnOverlongNumberFailsInsteadOfBeingCutFromAFileAndFromMemory) {
    const std::size_t most = DescriptorStream::kMaxItemChars;
    const struct {
        std::size_t padding;  // characters before the number, to move it across a chunk end
        std::size_t length;
        bool read;
    } cases[] = {
        {0, most, true},
        {0, most + 1, false},
        {DescriptorStream::kChunkBytes - 100, most, true},
        {DescriptorStream::kChunkBytes - 100, most + 1, false},
        {0, 2 * DescriptorStream::kChunkBytes, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        // The two characters of "0." are part of the length, hence c.length - 2 ones; a number of
        // 5 characters would be 0.111.
        const std::string text = std::string(c.padding, ' ') + "0." + std::string(c.length - 2, '1') + " 2";
        std::FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::rewind(f);
        DescriptorStream fromFile(f);
        DescriptorStream fromMemory{std::string_view(text)};
        // Both start at 0, so the comparison below also holds the two sources to the same result
        // after a failed read.
        double a = 0, b = 0;
        EXPECT_EQ(fromFile.ReadDouble(a), c.read);
        EXPECT_EQ(fromMemory.ReadDouble(b), c.read);
        EXPECT_EQ(a, b);
        std::fclose(f);
    }
}

}  // namespace
}  // namespace vyx::fpgabench
