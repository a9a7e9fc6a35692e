// Every key the main window reacts to, and what it does on each screen: the one list from which the
// desktop's and the page's key mappings, the help and --help are made, and against which the manual
// page and the README are checked. Its texts are plain literals, kept here so a catalog can take them.
#pragma once

#include <cstdint>
#include <iterator>
#include <string_view>

namespace zorvel {

// The screens a key can act on, in the help's order. A replay that is paused reads as Pause.
enum class KeyMode : std::int32_t { Title, Game, Pause, Replay, Trial, Editor, Help };
inline constexpr std::int32_t kKeyModeCount = 7;

struct KeyBinding {
  int Code;                      // DirectInput keyboard code; 0 for the mouse
  const char* Name;              // as the help names it: SDL's name of the key
  const char* BrowserCode;       // the page's KeyboardEvent.code; null for the mouse
  const char* Title = nullptr;   // what it does on the title screen; null where nothing
  const char* Game = nullptr;    // in a running game
  const char* Pause = nullptr;   // in a paused game or replay
  const char* Replay = nullptr;  // in a replay that runs
  const char* Trial = nullptr;   // in a trial of a placement
  const char* Editor = nullptr;  // in the editor
  const char* Help = nullptr;    // while the help is shown, which takes the keys

  constexpr const char* In(KeyMode mode) const {
    switch (mode) {
      case KeyMode::Title:
        return Title;
      case KeyMode::Game:
        return Game;
      case KeyMode::Pause:
        return Pause;
      case KeyMode::Replay:
        return Replay;
      case KeyMode::Trial:
        return Trial;
      case KeyMode::Editor:
        return Editor;
      case KeyMode::Help:
        return Help;
    }
    return nullptr;
  }
};

// Keys that do the same on a screen share the text, and the help lists them on one line.
inline constexpr char kHelpOnOff[] = "this help on or off";
inline constexpr char kCloseHelp[] = "close this help";
inline constexpr char kSaveScreen[] = "save the screen to a new zorvel-NNNN.png";
inline constexpr char kAiView[] = "the AI's view on or off";
inline constexpr char kTitleChoice[] = "choose: start a game, or quit";
inline constexpr char kPieceBackOrOn[] = "a piece back or on";
inline constexpr char kPauseBackOrOn[] = "pause, and a piece back or on";
inline constexpr char kTenBackOrOn[] = "ten pieces back or on";
inline constexpr char kPauseTenBackOrOn[] = "pause, and ten pieces back or on";
inline constexpr char kFirstOrLast[] = "the first or last piece so far";
inline constexpr char kPauseFirstOrLast[] = "pause at the first or last piece so far";
inline constexpr char kPlayOn[] = "a new game: the AI plays on from here";
inline constexpr char kTry[] = "try a placement of your own";
inline constexpr char kColumnLeftOrRight[] = "the piece a column left or right";
inline constexpr char kTurn[] = "turn the piece";
inline constexpr char kLeaveTrial[] = "leave the trial; nothing changes";
inline constexpr char kAnotherPage[] = "the previous or next page";

// What the keys that do the same on every screen do.
inline constexpr KeyBinding kHelpKeysDo{.Code = 0,
                                        .Name = nullptr,
                                        .BrowserCode = nullptr,
                                        .Title = kHelpOnOff,
                                        .Game = kHelpOnOff,
                                        .Pause = kHelpOnOff,
                                        .Replay = kHelpOnOff,
                                        .Trial = kHelpOnOff,
                                        .Editor = kHelpOnOff,
                                        .Help = kCloseHelp};
inline constexpr KeyBinding kStepKeysDo{.Code = 0,
                                        .Name = nullptr,
                                        .BrowserCode = nullptr,
                                        .Pause = kPieceBackOrOn,
                                        .Replay = kPauseBackOrOn,
                                        .Trial = kColumnLeftOrRight,
                                        .Help = kAnotherPage};

// The key `code`, named `name` and `browserCode`, doing what `does` does.
constexpr KeyBinding SameAs(const KeyBinding& does, int code, const char* name, const char* browserCode) {
  KeyBinding key = does;
  key.Code = code;
  key.Name = name;
  key.BrowserCode = browserCode;
  return key;
}

// In the order the help lists them.
inline constexpr KeyBinding kKeyTable[] = {
    {.Code = 200, .Name = "Up", .BrowserCode = "ArrowUp", .Title = kTitleChoice, .Trial = kTurn},
    {.Code = 208, .Name = "Down", .BrowserCode = "ArrowDown", .Title = kTitleChoice},
    {.Code = 44, .Name = "Z", .BrowserCode = "KeyZ", .Title = "do what is chosen"},
    {.Code = 25, .Name = "P", .BrowserCode = "KeyP", .Game = "pause", .Pause = "go on", .Replay = "pause"},
    {.Code = 49, .Name = "N", .BrowserCode = "KeyN", .Pause = "on to the next piece"},
    SameAs(kStepKeysDo, 203, "Left", "ArrowLeft"),
    SameAs(kStepKeysDo, 205, "Right", "ArrowRight"),
    {.Code = 201,
     .Name = "PageUp",
     .BrowserCode = "PageUp",
     .Pause = kTenBackOrOn,
     .Replay = kPauseTenBackOrOn},
    {.Code = 209,
     .Name = "PageDown",
     .BrowserCode = "PageDown",
     .Pause = kTenBackOrOn,
     .Replay = kPauseTenBackOrOn},
    {.Code = 199, .Name = "Home", .BrowserCode = "Home", .Pause = kFirstOrLast, .Replay = kPauseFirstOrLast},
    {.Code = 207, .Name = "End", .BrowserCode = "End", .Pause = kFirstOrLast, .Replay = kPauseFirstOrLast},
    {.Code = 46, .Name = "C", .BrowserCode = "KeyC", .Pause = kPlayOn, .Replay = kPlayOn},
    {.Code = 20, .Name = "T", .BrowserCode = "KeyT", .Pause = kTry, .Replay = kTry, .Trial = kLeaveTrial},
    {.Code = 1, .Name = "Escape", .BrowserCode = "Escape", .Trial = kLeaveTrial},
    {.Code = 45, .Name = "X", .BrowserCode = "KeyX", .Trial = kTurn},
    {.Code = 0, .Name = "Mouse", .BrowserCode = nullptr, .Trial = "over a column: the piece goes there"},
    {.Code = 15,
     .Name = "Tab",
     .BrowserCode = "Tab",
     .Title = "the last game's result on or off",
     .Game = kAiView,
     .Pause = kAiView,
     .Replay = kAiView},
    {.Code = 0,
     .Name = "Left button",
     .BrowserCode = nullptr,
     .Editor = "on the field: paint with the chosen tile"},
    {.Code = 0,
     .Name = "Left button",
     .BrowserCode = nullptr,
     .Editor = "on the right: pick a tile, the eraser or CLEAR"},
    SameAs(kHelpKeysDo, 35, "H", "KeyH"),
    SameAs(kHelpKeysDo, 59, "F1", "F1"),
    {.Code = 88,
     .Name = "F12",
     .BrowserCode = "F12",
     .Title = kSaveScreen,
     .Game = kSaveScreen,
     .Pause = kSaveScreen,
     .Replay = kSaveScreen,
     .Trial = kSaveScreen,
     .Editor = kSaveScreen},
};

// The DirectInput code of the key named `name` in the table; a name it lacks does not compile.
consteval int KeyCodeNamed(std::string_view name) {
  for (const KeyBinding& key : kKeyTable) {
    if (key.Code != 0 && name == key.Name) return key.Code;
  }
  throw "no such key in kKeyTable";
}

// The keys the program's code reads by name.
inline constexpr int kKeyUp = KeyCodeNamed("Up");
inline constexpr int kKeyDown = KeyCodeNamed("Down");
inline constexpr int kKeyZ = KeyCodeNamed("Z");
inline constexpr int kKeyP = KeyCodeNamed("P");
inline constexpr int kKeyN = KeyCodeNamed("N");
inline constexpr int kKeyTab = KeyCodeNamed("Tab");
inline constexpr int kKeyH = KeyCodeNamed("H");
inline constexpr int kKeyF1 = KeyCodeNamed("F1");
inline constexpr int kKeyF12 = KeyCodeNamed("F12");
inline constexpr int kKeyT = KeyCodeNamed("T");
inline constexpr int kKeyEscape = KeyCodeNamed("Escape");
inline constexpr int kKeyX = KeyCodeNamed("X");
inline constexpr int kKeyC = KeyCodeNamed("C");
inline constexpr int kKeyLeft = KeyCodeNamed("Left");
inline constexpr int kKeyRight = KeyCodeNamed("Right");
inline constexpr int kKeyPageUp = KeyCodeNamed("PageUp");
inline constexpr int kKeyPageDown = KeyCodeNamed("PageDown");
inline constexpr int kKeyHome = KeyCodeNamed("Home");
inline constexpr int kKeyEnd = KeyCodeNamed("End");

}  // namespace zorvel
