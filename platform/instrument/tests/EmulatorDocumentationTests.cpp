// The description's documentation (docs/emulator.md) against the parser: the grammar and
// the table of options name exactly the options the parser's own table holds, and every
// description the documentation and the README quote is one the parser accepts.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/instrument/EmulatorConfig.h"

namespace VYX_API {
namespace {

std::string DocSourceFile(const std::string& relative) {
  const char* root = std::getenv("VYX_TEST_SOURCE_DIR");
  if (root == nullptr) {
    ADD_FAILURE() << "VYX_TEST_SOURCE_DIR is not set (ctest sets it)";
    return {};
  }
  std::ifstream in(std::string(root) + "/" + relative);
  if (!in) {
    ADD_FAILURE() << "cannot read " << relative;
    return {};
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> DocLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string DocLowerName(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The option name that leads an alternative or a table cell: "mfc=18a|18b" -> "mfc".
std::string DocLeadingName(const std::string& text) {
  std::size_t b = 0;
  while (b < text.size() && (text[b] == ' ' || text[b] == '`')) ++b;
  std::size_t e = b;
  while (e < text.size() && std::isalnum(static_cast<unsigned char>(text[e])) != 0) ++e;
  return DocLowerName(text.substr(b, e - b));
}

// The alternatives of the grammar's `option` production: its line and the continuation
// lines that start with "|"; an alternative's own "|" lists of values (large=0|1) follow
// an "=" and name no option.
std::set<std::string> DocGrammarOptions(const std::vector<std::string>& lines) {
  std::set<std::string> names;
  bool inside = false;
  for (const std::string& line : lines) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos) {
      inside = false;
      continue;
    }
    std::string body;
    if (line.compare(start, 6, "option") == 0 && line.find(":=") != std::string::npos) {
      inside = true;
      body = line.substr(line.find(":=") + 2);
    } else if (inside && line[start] == '|') {
      body = line.substr(start);
    } else {
      inside = false;
      continue;
    }
    // Comments in parentheses say what an alternative models.
    body = std::regex_replace(body, std::regex(R"(\([^)]*\))"), "");
    std::string alternative;
    bool inValue = false;
    auto flush = [&] {
      const std::string name = DocLeadingName(alternative);
      if (!name.empty()) names.insert(name);
      alternative.clear();
      inValue = false;
    };
    for (char c : body) {
      if (c == '|' && !inValue) {
        flush();
      } else if (c == ' ' && inValue) {
        flush();
      } else {
        if (c == '=') inValue = true;
        if (!(c == '|' && inValue)) alternative += c;
      }
    }
    flush();
  }
  return names;
}

// The first cells of the table whose header's first cell is "option".
std::set<std::string> DocTableOptions(const std::vector<std::string>& lines) {
  std::set<std::string> names;
  bool inside = false;
  for (const std::string& line : lines) {
    if (line.rfind("| option |", 0) == 0) {
      inside = true;
      continue;
    }
    if (!inside) continue;
    if (line.rfind("|---", 0) == 0) continue;
    if (line.rfind("|", 0) != 0) {
      inside = false;
      continue;
    }
    names.insert(DocLeadingName(line.substr(1, line.find('|', 1) - 1)));
  }
  return names;
}

std::string DocListedNames(const std::set<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out.empty() ? "(none)" : out;
}

// Both ways: what the parser takes and the documentation leaves out, and what the
// documentation names and the parser refuses.
void DocExpectSameOptions(const std::set<std::string>& documented, const char* where) {
  const std::vector<std::string> table = EmulatorConfig::OptionNames();
  const std::set<std::string> parsed(table.begin(), table.end());
  std::set<std::string> undocumented, unknown;
  for (const std::string& n : parsed) {
    if (documented.count(n) == 0) undocumented.insert(n);
  }
  for (const std::string& n : documented) {
    if (parsed.count(n) == 0) unknown.insert(n);
  }
  EXPECT_TRUE(undocumented.empty()) << "options the parser takes that " << where
                                    << " of docs/emulator.md leaves out: " << DocListedNames(undocumented);
  EXPECT_TRUE(unknown.empty()) << "options " << where << " of docs/emulator.md names that the parser refuses: "
                               << DocListedNames(unknown);
}

TEST(EmulatorDocumentation, TheGrammarNamesEveryOptionOfTheParser) {
  const std::set<std::string> grammar = DocGrammarOptions(DocLines(DocSourceFile("docs/emulator.md")));
  ASSERT_FALSE(grammar.empty()) << "docs/emulator.md has no `option :=` production";
  DocExpectSameOptions(grammar, "the grammar");
}

TEST(EmulatorDocumentation, TheTableOfOptionsNamesEveryOptionOfTheParser) {
  const std::set<std::string> table = DocTableOptions(DocLines(DocSourceFile("docs/emulator.md")));
  ASSERT_FALSE(table.empty()) << "docs/emulator.md has no table headed \"| option |\"";
  DocExpectSameOptions(table, "the table of options");
}

// Every VYX_EMULATOR="..." the pages quote, with the parser's reason where it refuses one.
TEST(EmulatorDocumentation, EveryQuotedDescriptionParses) {
  for (const char* page : {"docs/emulator.md", "README.md", "docs/development.md"}) {
    const std::string text = DocSourceFile(page);
    const std::regex quoted(R"re(VYX_EMULATOR="([^"$]*)")re");
    int found = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), quoted); it != std::sregex_iterator(); ++it) {
      ++found;
      const std::string description = (*it)[1];
      std::vector<InstrumentSpec> specs;
      std::string error;
      EXPECT_TRUE(EmulatorConfig::Parse(description, specs, error))
          << page << ": VYX_EMULATOR=\"" << description << "\": " << error;
    }
    if (std::string(page) != "docs/development.md") {
      EXPECT_GT(found, 0) << page << " quotes no description";
    }
  }
}

}  // namespace
}  // namespace VYX_API
