/*
 * Converts text numbers straight from a character window, m_pos to m_end, that is either the
 * caller's text or a buffer topped up from a file. Each read has NextItem skip blanks and bring a
 * whole item into the window, converts it with std::from_chars, and moves m_pos and sets the
 * result only on success. Fail sets m_failed, after which NextItem refuses further reads, so a
 * caller may make several reads and check once.
 */
#include "tools/fpgadspbench/pulse/DescriptorStream.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace vyx::fpgabench {

namespace {

bool descriptorSpace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

bool descriptorDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

DescriptorStream::DescriptorStream(std::FILE* file) : m_file(file), m_storage(kChunkBytes + kMaxItemChars + 1), m_eof(false) {
    m_pos = m_end = m_storage.data();
    m_failed = file == nullptr;
    Refill();
}

DescriptorStream::DescriptorStream(std::string_view text) : m_pos(text.data()), m_end(text.data() + text.size()) {}

// Moves the unread tail to the front of m_storage and fills the rest, so pointers into the window
// taken before the call are stale after it. Text input has m_eof set from the start and returns at
// once.
void DescriptorStream::Refill() {
    if (m_eof) return;
    const std::size_t left = static_cast<std::size_t>(m_end - m_pos);
    char* base = m_storage.data();
    std::memmove(base, m_pos, left);
    const std::size_t room = m_storage.size() - left;
    const std::size_t got = std::fread(base + left, 1, room, m_file);
    if (got < room) m_eof = true;
    m_pos = base;
    m_end = base + left + got;
}

bool DescriptorStream::TooLong(const char* itemEnd) const {
    return static_cast<std::size_t>(itemEnd - m_pos) > kMaxItemChars;
}

bool DescriptorStream::Fail() {
    m_failed = true;
    return false;
}

// Only the character at m_pos is tested, so a blank line or an indented '#' ends the skipping.
void DescriptorStream::SkipCommentLines() {
    for (;;) {
        if (m_failed) return;
        if (m_end - m_pos < static_cast<std::ptrdiff_t>(kMaxCommentChars)) Refill();
        if (m_pos == m_end || *m_pos != '#') return;
        const std::size_t span = std::min<std::size_t>(kMaxCommentChars, static_cast<std::size_t>(m_end - m_pos));
        const void* nl = std::memchr(m_pos, '\n', span);
        m_pos = nl != nullptr ? static_cast<const char*>(nl) + 1 : m_pos + span;
    }
}

bool DescriptorStream::NextItem() {
    if (m_failed) return false;
    for (;;) {
        while (m_pos != m_end && descriptorSpace(*m_pos)) ++m_pos;
        if (m_pos != m_end || m_eof) break;
        Refill();
    }
    // With more than 512 characters in the window, a number cut off by the window's end is at
    // least 513 long, and TooLong refuses it instead of passing a truncated value.
    if (static_cast<std::size_t>(m_end - m_pos) <= kMaxItemChars) Refill();
    return m_pos != m_end || Fail();
}

bool DescriptorStream::ReadDouble(double& value) {
    if (!NextItem()) return false;
    const char* p = m_pos;
    // from_chars takes neither a '+' nor the names of the special values,
    // which formatted input does not take either; a '+' it does take.
    if (*p == '+' && m_end - p > 1 && p[1] != '-' && p[1] != '+') ++p;
    const char* digits = (*p == '-') ? p + 1 : p;
    // Turns away inf and nan, which from_chars would accept: "-inf" stops at its 'i'.
    if (digits == m_end || !(descriptorDigit(*digits) || *digits == '.')) return Fail();
    double v = 0.0;
    const auto [next, ec] = std::from_chars(p, m_end, v, std::chars_format::general);
    if (ec != std::errc{}) return Fail();
    // An exponent without digits fails formatted input.
    if (TooLong(next) || (next != m_end && (*next == 'e' || *next == 'E'))) return Fail();
    m_pos = next;
    value = v;
    return true;
}

bool DescriptorStream::ReadInt(std::int32_t& value) {
    if (!NextItem()) return false;
    const char* p = m_pos;
    if (*p == '+' && m_end - p > 1 && descriptorDigit(p[1])) ++p;
    std::int32_t v = 0;
    const auto [next, ec] = std::from_chars(p, m_end, v);
    if (ec != std::errc{} || TooLong(next)) return Fail();
    // Reading stops where the number does: "12.5" gives 12 and leaves ".5" for the next read.
    m_pos = next;
    value = v;
    return true;
}

bool DescriptorStream::ReadUnsigned(std::uint32_t& value) {
    if (!NextItem()) return false;
    const char* p = m_pos;
    bool negative = false;
    // The sign is taken off only before a digit, so a lone "-" fails; "-1" converts 1 and gives 0
    // - 1 = 4294967295.
    if ((*p == '+' || *p == '-') && m_end - p > 1 && descriptorDigit(p[1])) negative = *p++ == '-';
    std::uint32_t v = 0;
    const auto [next, ec] = std::from_chars(p, m_end, v);
    if (ec != std::errc{} || TooLong(next)) return Fail();
    m_pos = next;
    value = negative ? 0u - v : v;
    return true;
}

bool DescriptorStream::ReadBool(bool& value) {
    std::int32_t v = 0;
    if (!ReadInt(v)) return false;
    if (v != 0 && v != 1) return Fail();
    value = v == 1;
    return true;
}

}  // namespace vyx::fpgabench
