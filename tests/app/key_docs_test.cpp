// The README's key tables, the manual page and the page's on-screen keys against the key table:
// they name the keys the program reacts to, no more and no fewer.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/control_panel.h"
#include "platform/keys.h"

namespace zorvel {
namespace {

std::string Read(const std::string& name) {
  std::ifstream in(std::string(ZORVEL_SOURCE_DIR) + "/" + name);
  EXPECT_TRUE(in) << name;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The keys of the table, by name (the mouse is no key).
std::set<std::string> TableKeys() {
  std::set<std::string> keys;
  for (const KeyBinding& key : kKeyTable) {
    if (key.Code != 0) keys.insert(key.Name);
  }
  return keys;
}

void Split(const std::string& names, std::set<std::string>& into) {
  std::size_t from = 0;
  while (from <= names.size()) {
    std::size_t to = names.find(", ", from);
    if (to == std::string::npos) to = names.size();
    into.insert(names.substr(from, to - from));
    from = to + 2;
  }
}

// The first cells of the rows of every table whose first column is headed "key": the keys named,
// "Left, Right" as two; options (in backticks) are no keys.
std::set<std::string> ReadmeKeys(const std::string& readme) {
  std::set<std::string> keys;
  bool inKeyTable = false;
  for (const std::string& line : Lines(readme)) {
    if (line.rfind("| key", 0) == 0) {
      inKeyTable = true;
      continue;
    }
    if (line.empty() || line[0] != '|') {
      inKeyTable = false;
      continue;
    }
    if (!inKeyTable || line.rfind("|---", 0) == 0) continue;
    const std::string cell = line.substr(2, line.find(" |", 1) - 2);
    if (cell[0] != '`') Split(cell, keys);
  }
  return keys;
}

// The words the manual page's description sets in bold ".B word" or ".BR word ,"), less the
// programs, the panel's window and its buttons.
std::set<std::string> ManualKeys(const std::string& manual) {
  std::set<std::string> keys;
  std::set<std::string> others = {"Control"};
  for (const PanelButton& button : kPanelButtons) others.insert(button.Label);
  bool description = false;
  for (const std::string& line : Lines(manual)) {
    if (line.rfind(".SH", 0) == 0) description = line == ".SH DESCRIPTION";
    if (!description) continue;
    std::string word;
    if (line.rfind(".B ", 0) == 0) word = line.substr(3);
    if (line.rfind(".BR ", 0) == 0) word = line.substr(4, line.find(' ', 4) - 4);
    if (word.empty() || word.rfind("zorvel", 0) == 0 || others.count(word) != 0) continue;
    keys.insert(word);
  }
  return keys;
}

TEST(KeyDocs, TheReadmesKeyTablesNameTheKeysOfTheTable) {
  EXPECT_EQ(ReadmeKeys(Read("README.md")), TableKeys());
}

TEST(KeyDocs, TheManualPageNamesTheKeysOfTheTable) {
  EXPECT_EQ(ManualKeys(Read("app/zorvel.6")), TableKeys());
}

// The page's on-screen keys send keys of the table, by their KeyboardEvent.code.
TEST(KeyDocs, ThePagesOnScreenKeysAreKeysOfTheTable) {
  std::set<std::string> codes;
  for (const KeyBinding& key : kKeyTable) {
    if (key.BrowserCode != nullptr) codes.insert(key.BrowserCode);
  }
  const std::string page = Read("web/page/index.html");
  int buttons = 0;
  for (std::size_t at = page.find("data-key=\""); at != std::string::npos;
       at = page.find("data-key=\"", at + 1)) {
    const std::size_t from = at + 10;
    const std::string code = page.substr(from, page.find('"', from) - from);
    EXPECT_EQ(codes.count(code), 1u) << code;
    ++buttons;
  }
  EXPECT_GT(buttons, 0);
}

// The check itself finds a key too many or too few.
TEST(KeyDocs, AKeyTooManyOrTooFewIsFound) {
  const std::string readme =
      "| key / option | what |\n|---|---|\n| P, Q | x |\n| `--x` | y |\n\n| P | not a key table |\n";
  EXPECT_EQ(ReadmeKeys(readme), (std::set<std::string>{"P", "Q"}));
  const std::string manual =
      ".SH NAME\n.B Q\n.SH DESCRIPTION\n.B P\npauses\n.BR Home ,\n.B Edit\n.B zorvel\\-sim\n";
  EXPECT_EQ(ManualKeys(manual), (std::set<std::string>{"P", "Home"}));
}

}  // namespace
}  // namespace zorvel
