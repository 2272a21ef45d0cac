/*
 * Hands out text held in memory line by line by moving a position forward; the position passes the
 * whole line even when only its start is kept.
 */
#include "platform/os/TextLines.h"

namespace vyx::os {

bool TextLines::Next(std::string& line, std::size_t maxChars, bool* cut) {
    line.clear();
    if (cut) *cut = false;
    if (m_pos >= m_text.size()) return false;
    const std::size_t newline = m_text.find('\n', m_pos);
    const std::size_t end = newline == std::string_view::npos ? m_text.size() : newline;
    std::string_view whole = m_text.substr(m_pos, end - m_pos);
    // A final line break yields no extra empty line: for "a\n" the position becomes 2, the text's
    // size, and the next call returns false.
    m_pos = newline == std::string_view::npos ? m_text.size() : newline + 1;
    ++m_lineNumber;
    if (!whole.empty() && whole.back() == '\r') whole.remove_suffix(1);
    if (whole.size() > maxChars) {
        if (cut) *cut = true;
        whole = whole.substr(0, maxChars);
    }
    line.assign(whole);
    return true;
}

}  // namespace vyx::os
