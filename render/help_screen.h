// The help over any screen, a page for each screen: what its keys and the mouse do there, what the
// play screen's labels mean and what the panel's buttons do. The keys come from the key table, so
// the help, --help and the key mappings never disagree.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>

#include "field/screen_geometry.h"
#include "platform/canvas.h"
#include "platform/keys.h"

namespace zorvel {

// One line of the help: a label or button, and what it means.
struct HelpLine {
  const char* Name;
  const char* Meaning;
};

// The keys that do the same on one screen, named together ("Left, Right"), and what they do.
inline constexpr std::size_t kHelpNamesSize = 32;
struct HelpKeyLine {
  char Names[kHelpNamesSize];  // nul-terminated
  const char* Meaning;

  constexpr std::string_view NamesText() const {
    return std::string_view(Names,
                            static_cast<std::size_t>(std::find(Names, Names + kHelpNamesSize, '\0') - Names));
  }
};

inline constexpr std::int32_t kHelpMaxKeyLines = 16;
struct HelpKeyList {
  HelpKeyLine Lines[kHelpMaxKeyLines];
  std::int32_t Count;
};

namespace help_detail {

constexpr void Append(char (&to)[kHelpNamesSize], std::string_view text) {
  std::size_t at = std::string_view(to).size();
  if (at + text.size() >= kHelpNamesSize) throw "key names too long for one line of the help";
  for (const char c : text) to[at++] = c;
  to[at] = '\0';
}

}  // namespace help_detail

// What the keys of `table` do on the screen `mode`, one line per meaning, in the table's order.
constexpr HelpKeyList HelpKeysIn(KeyMode mode, std::span<const KeyBinding> table = kKeyTable) {
  HelpKeyList list{};
  for (const KeyBinding& key : table) {
    const char* meaning = key.In(mode);
    if (meaning == nullptr) continue;
    HelpKeyLine* line = nullptr;
    for (std::int32_t i = 0; i < list.Count; ++i) {
      if (std::string_view(list.Lines[i].Meaning) == meaning) line = &list.Lines[i];
    }
    if (line == nullptr) {
      if (list.Count == kHelpMaxKeyLines) throw "more key lines than the help has";
      line = &list.Lines[list.Count++];
      line->Meaning = meaning;
    } else {
      help_detail::Append(line->Names, ", ");
    }
    help_detail::Append(line->Names, key.Name);
  }
  return list;
}

// The key lines of every screen, kHelpKeys[mode].
inline constexpr std::array<HelpKeyList, kKeyModeCount> kHelpKeys = [] {
  std::array<HelpKeyList, kKeyModeCount> lists{};
  for (std::int32_t mode = 0; mode < kKeyModeCount; ++mode)
    lists[mode] = HelpKeysIn(static_cast<KeyMode>(mode));
  return lists;
}();

// The keys that close the help, "H or F1".
inline constexpr std::array<char, kHelpNamesSize> kHelpClosingKeys = [] {
  char names[kHelpNamesSize] = {};
  for (const KeyBinding& key : kKeyTable) {
    if (key.Help == nullptr || std::string_view(key.Help) != kCloseHelp) continue;
    if (names[0] != '\0') help_detail::Append(names, " or ");
    help_detail::Append(names, key.Name);
  }
  std::array<char, kHelpNamesSize> out{};
  std::copy(std::begin(names), std::end(names), out.begin());
  return out;
}();

// Each screen's name, as its page of the help and --help head it.
inline constexpr const char* kKeyModeTitles[kKeyModeCount] = {
    "On the title", "In a game", "Paused", "In a replay", "In a trial", "In the editor", "In this help",
};

// The help has a page for every screen but its own.
inline constexpr std::int32_t kHelpPages = kKeyModeCount - 1;

// The labels on the left of the play screen.
inline constexpr HelpLine kHelpLabels[] = {
    {"zorvel", "clears of 4 rows (triple 3, double 2, single 1)"},
    {"Speed", "frames a landed piece waits: 1 fast, 60 slow"},
    {"Press", "a grey row rises every N pieces (OFF: none)"},
    {"see Next", "how many pieces ahead the AI looks (1, 2)"},
    {"bottom left", "the pieces of this game so far"},
};

// The control panel's buttons.
inline constexpr HelpLine kHelpButtons[] = {
    {"Start, Reset", "start a game; in a game or the editor, the title"},
    {"speedUp, speedDown", "a shorter or longer wait (Speed)"},
    {"Hard, Easy", "grey rows more or less often (Press)"},
    {"Change AI Depth", "look one or two pieces ahead (see Next)"},
    {"Edit", "paint a starting layout for every new game"},
    {"Load Editmap", "read the starting layout from a .zvl file"},
    {"Save Editmap", "write the starting layout to a .zvl file"},
};

// The labels are told on the pages of the play screen that has them.
constexpr bool HelpShowsLabels(KeyMode page) {
  return page == KeyMode::Title || page == KeyMode::Game;
}

// How the help is closed, as its heading tells: with a key, or on a touch screen with the page's
// "?" button.
enum class HelpClosing : std::int32_t { Keys, TouchButton };

// The help's fill inside its yellow edge; where its lines go is the screen's geometry.
inline constexpr std::int32_t kHelpFill[3] = {16, 24, 48};
// The most lines (headings included) that fit at the tightest spacing.
inline constexpr std::int32_t kHelpMaxLines = (kHelpLastLineY - kHelpFirstLineY) / kHelpTightLineHeight + 1;

// The lines of a page with `keyLines` key lines.
constexpr std::int32_t HelpLineCount(KeyMode page, std::int32_t keyLines) {
  const auto labels = static_cast<std::int32_t>(std::size(kHelpLabels));
  return 1 + keyLines + (HelpShowsLabels(page) ? 1 + labels : 0) + 1 +
         static_cast<std::int32_t>(std::size(kHelpButtons)) + 1;
}
constexpr std::int32_t HelpLineHeight(std::int32_t lines) {
  return std::min(kHelpRoomyLineHeight, (kHelpLastLineY - kHelpFirstLineY) / std::max(1, lines - 1));
}
// How many more key lines the fullest page has room for.
inline constexpr std::int32_t kHelpKeysRoom = [] {
  std::int32_t room = kHelpMaxLines;
  for (std::int32_t page = 0; page < kHelpPages; ++page) {
    const auto mode = static_cast<KeyMode>(page);
    room = std::min(room, kHelpMaxLines - HelpLineCount(mode, kHelpKeys[page].Count));
  }
  return room;
}();
static_assert(kHelpKeysRoom >= 0, "a page of the help is full: give it another layout");

// Draws the page of the help for the screen `page` over what the frame has drawn so far; `keys`
// other than that screen's (at most kHelpKeysRoom more lines) try the layout. Allocates nothing.
void DrawHelpScreen(Canvas& canvas, HelpClosing closing, KeyMode page);
void DrawHelpScreen(Canvas& canvas, HelpClosing closing, KeyMode page, const HelpKeyList& keys);

}  // namespace zorvel
