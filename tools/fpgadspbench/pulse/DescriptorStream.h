#pragma once
// The reading side of the pulse-descriptor and phase-continuous files:
// numbers separated by white space, read with the rules of formatted stream
// input (leading blanks skipped, an optional sign, the longest number that
// follows; an item that is not a number, or is out of its type's range,
// fails the stream and every read after it), from a file read in large
// chunks or from text in memory.  One call per number, without a stream
// object per item, so that a whole buffer of records is read at the speed
// of the conversions themselves.
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

namespace vyx::fpgabench {

class DescriptorStream {
public:
    static constexpr std::size_t kChunkBytes = 1 << 16;
    // A number may be at most this many characters long; a longer one fails
    // the stream (from a file and from memory alike).
    static constexpr std::size_t kMaxItemChars = 512;
    // Comment lines are skipped up to their line end, at most this many
    // characters each (the rest of a longer line is read as items).
    static constexpr std::size_t kMaxCommentChars = 256;

    explicit DescriptorStream(std::FILE* file);      // not owned; read from its position
    explicit DescriptorStream(std::string_view text);  // not copied: must outlive the stream

    // The leading lines that begin with '#'.
    void SkipCommentLines();

    bool ReadUnsigned(std::uint32_t& value);  // "-n" wraps, as formatted input has it
    bool ReadInt(std::int32_t& value);
    bool ReadDouble(double& value);
    bool ReadBool(bool& value);  // 0 or 1

    bool Failed() const { return m_failed; }

private:
    // Skips white space and makes sure that the next item lies whole in the
    // buffer (or the input ends within it); false at the end or after a failure.
    bool NextItem();
    void Refill();
    bool Fail();
    // An item that ends at itemEnd is longer than kMaxItemChars (the file's
    // window always holds more than that, so it may have been cut).
    bool TooLong(const char* itemEnd) const;

    std::FILE* m_file = nullptr;
    std::vector<char> m_storage;
    const char* m_pos = nullptr;
    const char* m_end = nullptr;
    bool m_eof = true;
    bool m_failed = false;
};

}  // namespace vyx::fpgabench
