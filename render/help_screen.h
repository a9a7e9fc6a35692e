// The help over any screen: the keys, what the screen's labels mean and what the panel's buttons
// do. The key list is also the desktop program's --help, so the two never disagree.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>

#include "field/screen_geometry.h"
#include "platform/canvas.h"

namespace zorvel {

// One line of the help: a key or label, and what it means.
struct HelpLine {
  const char* Name;
  const char* Meaning;
};

// The keys the main window reads.
inline constexpr HelpLine kHelpKeys[] = {
    {"Up, Down, Z", "on the title: choose start or quit, Z does it"},
    {"P", "in a game: pause, and go on"},
    {"N", "paused: on to the next piece"},
    {"Left, Right", "paused or in a replay: a piece back or on"},
    {"PageUp, PageDown", "likewise, ten pieces back or on"},
    {"Home, End", "likewise, the first or last piece so far"},
    {"C", "paused or in a replay: the AI plays on from here"},
    {"Tab", "the AI's view on or off"},
    {"T", "paused or in a replay: try a placement of your own"},
    {"H, F1", "this help on or off"},
    {"F12", "save the screen to a new zorvel-NNNN.png"},
};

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
    {"Start, Reset", "start a game; in a game, back to the title"},
    {"speedUp, speedDown", "a shorter or longer wait (Speed)"},
    {"Hard, Easy", "grey rows more or less often (Press)"},
    {"Change AI Depth", "look one or two pieces ahead (see Next)"},
    {"Edit", "paint a starting layout (Save Editmap keeps it)"},
};

// How the help is closed, as its keys' heading tells: with a key, or on a touch screen with the
// page's "?" button.
enum class HelpClosing : std::int32_t { Keys, TouchButton };

// The help's fill inside its yellow edge; where its lines go is the screen's geometry.
inline constexpr std::int32_t kHelpFill[3] = {16, 24, 48};
// The most lines (headings included) that fit at the tightest spacing.
inline constexpr std::int32_t kHelpMaxLines = (kHelpLastLineY - kHelpFirstLineY) / kHelpTightLineHeight + 1;

constexpr std::int32_t HelpLineCount(std::size_t keys) {
  return static_cast<std::int32_t>(3 + keys + std::size(kHelpLabels) + std::size(kHelpButtons));
}
constexpr std::int32_t HelpLineHeight(std::int32_t lines) {
  return std::min(kHelpRoomyLineHeight, (kHelpLastLineY - kHelpFirstLineY) / std::max(1, lines - 1));
}
inline constexpr std::int32_t kHelpLineHeight = HelpLineHeight(HelpLineCount(std::size(kHelpKeys)));
// How many more keys the help has room for.
inline constexpr std::int32_t kHelpKeysRoom = kHelpMaxLines - HelpLineCount(std::size(kHelpKeys));
static_assert(kHelpKeysRoom >= 0, "the help is full: merge key lines, or give it another layout");

// Draws the help over what the frame has drawn so far; `keys` other than kHelpKeys (at most
// kHelpKeysRoom more) try the layout. Allocates nothing.
void DrawHelpScreen(Canvas& canvas, HelpClosing closing = HelpClosing::Keys,
                    std::span<const HelpLine> keys = kHelpKeys);

}  // namespace zorvel
