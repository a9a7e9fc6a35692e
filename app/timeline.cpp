/*
 * Keeps each finished piece's game in a ring of kTimelineCapacity slots, where piece n sits at (n
 * - 1) % kTimelineCapacity, and moves a shown piece over them with the timeline keys. Shown 0
 * means the live game is drawn. KeepPosition has to run after every game step so no piece is
 * missed. FirstKept marks where the ring has overwritten older pieces. ShownGame falls back to the
 * live game for anything outside that range.
 */
#include "app/timeline.h"

#include <algorithm>

namespace zorvel {
namespace {

// The key acts on its first held frame and then on every third frame from 23: 23, 26, 29 and so
// on.
bool Hit(const KeyHoldCounters& keys, int keyCode) {
  const std::int32_t held = KeyHeldFrames(keys, keyCode);
  return held == 1 ||
         (held > kTimelineRepeatAfter && (held - kTimelineRepeatAfter) % kTimelineRepeatEvery == 0);
}

// The game shows exactly its latest piece's position: looking at that piece is looking at the game.
bool AtLatest(const Timeline& timeline, const Game& live) {
  return timeline.Last > 0 && live.Phase == PlayPhase::Spawn && live.PieceCount == timeline.Last;
}

void Show(Timeline& timeline, const Game& live, std::int32_t piece) {
  piece = std::clamp(piece, FirstKept(timeline), timeline.Last);
  // Showing the latest piece while the live game stands exactly there is stored as 0, so a further
  // Right asks the game for one more piece.
  timeline.Shown = piece == timeline.Last && AtLatest(timeline, live) ? 0 : piece;
}

}  // namespace

bool TimelineKeyHit(const KeyHoldCounters& keys, int keyCode) {
  return Hit(keys, keyCode);
}

void ClearTimeline(Timeline& timeline) {
  timeline.Last = 0;
  timeline.Shown = 0;
}

void KeepPosition(Timeline& timeline, const Game& game) {
  // The count only rises on a new spawn, so repeated calls within one piece keep its first
  // position.
  if (game.Phase != PlayPhase::Spawn || game.PieceCount <= timeline.Last) return;
  if (timeline.Last == 0) timeline.First = game.PieceCount;
  timeline.Last = game.PieceCount;
  // Piece 1001 lands in slot 0, over piece 1.
  timeline.Positions[(timeline.Last - 1) % kTimelineCapacity] = game;
}

std::int32_t FirstKept(const Timeline& timeline) {
  // With First 1 and Last 1500 the earliest kept piece is 501; a continued game that started at
  // 120 never goes below 120.
  return timeline.Last == 0 ? 0 : std::max(timeline.First, timeline.Last - kTimelineCapacity + 1);
}

const Game& ShownGame(const Timeline& timeline, const Game& live) {
  if (timeline.Shown < FirstKept(timeline) || timeline.Shown == 0) return live;
  return timeline.Positions[(timeline.Shown - 1) % kTimelineCapacity];
}

std::int32_t PieceOnScreen(const Timeline& timeline, const Game& live) {
  if (timeline.Shown != 0) return timeline.Shown;
  return AtLatest(timeline, live) ? timeline.Last : 0;
}

TimelineStep TimelineInput(const KeyHoldCounters& keys, Timeline& timeline, const Game& live) {
  const std::int32_t piece = PieceOnScreen(timeline, live);
  // From the game between two pieces, one back is the latest piece.
  const std::int32_t from = piece != 0 ? piece : timeline.Last + 1;
  if (Hit(keys, kKeyLeft)) {
    if (timeline.Last > 0) Show(timeline, live, from - 1);
  } else if (Hit(keys, kKeyPageUp)) {
    if (timeline.Last > 0) Show(timeline, live, from - kTimelinePage);
  } else if (Hit(keys, kKeyHome)) {
    if (timeline.Last > 0) Show(timeline, live, FirstKept(timeline));
  } else if (Hit(keys, kKeyEnd)) {
    if (timeline.Last > 0) Show(timeline, live, timeline.Last);
  } else if (Hit(keys, kKeyRight)) {
    // Right from the live game lets the game itself move one piece on.
    if (piece == 0 || timeline.Shown == 0) {
      timeline.Shown = 0;
      return TimelineStep::OnePiece;
    }
    if (piece >= timeline.Last) {
      timeline.Shown = 0;
    } else {
      Show(timeline, live, piece + 1);
    }
  } else if (Hit(keys, kKeyPageDown)) {
    // PageDown past the latest piece returns to the live game rather than stopping at the last
    // kept one.
    if (piece == 0 || piece + kTimelinePage > timeline.Last) {
      timeline.Shown = 0;
    } else {
      Show(timeline, live, piece + kTimelinePage);
    }
  } else {
    return TimelineStep::None;
  }
  return TimelineStep::Moved;
}

bool ContinueInput(const KeyHoldCounters& keys, const Timeline& timeline, const Game& live,
                   ContinuedPosition& position) {
  if (KeyHeldFrames(keys, kKeyC) != 1 || timeline.Last == 0) return false;
  std::int32_t piece = PieceOnScreen(timeline, live);
  // Between pieces, the latest kept position is the one continued from.
  if (piece == 0) piece = timeline.Last;
  position = PositionOf(timeline.Positions[(piece - 1) % kTimelineCapacity]);
  return true;
}

}  // namespace zorvel
