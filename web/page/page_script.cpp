// Writes the page's script with the keys and the panel's command numbers of the program filled in,
// so the page reads the keys the program reacts to and sends the commands it knows. Run at build
// time under Node.js.
// Usage: page_script PAGE_SCRIPT OUT
#include <cstdio>
#include <string>
#include <string_view>

#include "files/safe_file.h"
#include "platform/control_panel.h"
#include "platform/keys.h"

namespace {

// Where the page's script takes the key codes and the open dialog's command number.
constexpr std::string_view kKeyCodesMark = "{/* from platform/keys.h */}";
constexpr std::string_view kLoadMapMark = "/* from platform/control_panel.h */ -1";

// KeyboardEvent.code to the DirectInput code, as an object literal.
std::string KeyCodes() {
  std::string codes = "{";
  for (const zorvel::KeyBinding& key : zorvel::kKeyTable) {
    if (key.BrowserCode == nullptr) continue;
    if (codes.size() > 1) codes += ", ";
    codes.append(key.BrowserCode).append(": ").append(std::to_string(key.Code));
  }
  return codes + "}";
}

bool ReplaceOnce(std::string& text, std::string_view mark, const std::string& by) {
  const std::size_t at = text.find(mark);
  if (at == std::string::npos || text.find(mark, at + 1) != std::string::npos) return false;
  text.replace(at, mark.size(), by);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: page_script PAGE_SCRIPT OUT\n");
    return 2;
  }
  std::string script;
  std::string error;
  if (!zorvel::ReadInputFile(argv[1], 1 << 20, script, nullptr, error)) {
    std::fprintf(stderr, "page_script: %s\n", error.c_str());
    return 1;
  }
  if (!ReplaceOnce(script, kKeyCodesMark, KeyCodes()) ||
      !ReplaceOnce(script, kLoadMapMark, std::to_string(zorvel::kCommandLoadMap))) {
    std::fprintf(stderr,
                 "page_script: %s holds its marks for the key codes and the panel's commands not once each\n",
                 argv[1]);
    return 1;
  }
  if (!zorvel::WriteFileAtomically(argv[2], script, error)) {
    std::fprintf(stderr, "page_script: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
