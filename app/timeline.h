// Looking back over the pieces of the game on the screen: every finished piece's position is kept,
// so a paused game or a replay can be shown as it stood after any of them.
#pragma once

#include <cstdint>

#include "app/input.h"
#include "flow/continuation.h"
#include "flow/game.h"

namespace zorvel {

// How many of the latest pieces are kept: kTimelineCapacity x sizeof(Game) bytes, allocated with
// the program (about 1.3 MB).
inline constexpr std::int32_t kTimelineCapacity = 1000;

// Holding a timeline key repeats it after this many frames, once every kTimelineRepeatEvery.
inline constexpr std::int32_t kTimelineRepeatAfter = 20;
inline constexpr std::int32_t kTimelineRepeatEvery = 3;

// Whether a key held `keys` frames acts in this frame: on the frame it goes down, and repeated as
// above while it is held.
bool TimelineKeyHit(const KeyHoldCounters& keys, int keyCode);

// PageUp and PageDown move this many pieces.
inline constexpr std::int32_t kTimelinePage = 10;

// Cleared at every game's start.
struct Timeline {
  // Piece n's position (placed, its clear phase and any garbage row done, the next piece not yet
  // spawned) at Positions[(n - 1) % kTimelineCapacity], for the latest kTimelineCapacity pieces.
  Game Positions[kTimelineCapacity];
  std::int32_t First;  // the first piece this game kept: 1, or where a continued game started
  std::int32_t Last;   // the latest piece kept; 0 before the first
  std::int32_t Shown;  // the piece shown in place of the game; 0 shows the game itself
};

// What the timeline keys ask of the game itself.
enum class TimelineStep {
  None,      // no timeline key
  Moved,     // the shown position changed (or stayed at an end); the game stands still
  OnePiece,  // Right past the latest piece: the game goes on by one piece
};

void ClearTimeline(Timeline& timeline);

// Keeps the game's position once a piece has finished; call after every step of the game.
void KeepPosition(Timeline& timeline, const Game& game);

// The earliest piece still kept; 0 when none is.
std::int32_t FirstKept(const Timeline& timeline);

// The game as the screen shows it: the kept position looked at, or `live`.
const Game& ShownGame(const Timeline& timeline, const Game& live);

// Left/Right one piece back or on, PageUp/PageDown ten, Home/End the first/last piece kept; each on
// the frame its key goes down, and again while held. Going on past the latest piece shows the game
// itself again; going on from there, when the game stands where its latest piece left it, asks for
// one more piece.
TimelineStep TimelineInput(const KeyHoldCounters& keys, Timeline& timeline, const Game& live);

// Which piece's position is on the screen: `Shown`, or the latest piece when the game stands just
// where it left it; 0 when the game itself is shown between two pieces.
std::int32_t PieceOnScreen(const Timeline& timeline, const Game& live);

}  // namespace zorvel

namespace zorvel {

// C, on the frame it goes down: the position a new game is to play on from, the piece on the screen
// or, while the game itself is shown between two pieces, its latest piece. False without C, and
// before the game's first piece.
bool ContinueInput(const KeyHoldCounters& keys, const Timeline& timeline, const Game& live,
                   ContinuedPosition& position);

}  // namespace zorvel
