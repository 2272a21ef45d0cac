#pragma once
// Line-by-line reading of text held in memory (an engineering file read
// whole), with a bound on what is kept of each line: the rest of a longer
// line is skipped, so it never turns into a line of its own.
#include <cstddef>
#include <string>
#include <string_view>

namespace vyx::os {

class TextLines {
public:
    // text must outlive the reader.
    explicit TextLines(std::string_view text) : m_text(text) {}

    // The next line without its line break ("\n" or "\r\n"), its first
    // maxChars characters kept; false at the end of the text.  A last line
    // without a line break counts.  cut (when given) tells whether characters
    // were skipped.
    bool Next(std::string& line, std::size_t maxChars, bool* cut = nullptr);

    // 1-based number of the line Next returned last (0 before the first).
    int LineNumber() const { return m_lineNumber; }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
    int m_lineNumber = 0;
};

}  // namespace vyx::os
