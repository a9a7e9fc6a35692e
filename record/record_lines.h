// The game record: JSON Lines, one line per fact of a game. The desktop program, the simulator and
// the page write their records with these formatters (through the recorder) and every reader parses
// them with ParseRecordLine; no other code formats or parses a record line. The format is
// additive: readers tell lines apart by their keys and skip lines of kinds they do not know.
//
//   run     {"run":"zorvel-sim 1.0.0","seed":7,"games":4,"max_pieces":500,"shard":[1,1],
//            "lookahead":1,"garbage":55,"weights":"<16 hex digits>"}        what produced a trace
//   start   {"game":1,"seed":7,"speed":10,"garbage":55,"lookahead":1,"weights":"<16 hex digits>",
//            "map":[[row 1],...,[row 15]]}                     "weights" in the window's and the page's
//           a game that plays on from another's position adds
//            "from":{"game":1,"piece":40},"board":[[row 1],...,[row 20]],"queue":[14 letters or null],
//            "random":"<16 hex digits>","pieces":40,"clears":[3,1,0,0]
//   change  {"game":1,"change":12,"garbage":50,"lookahead":2}
//   piece   {"game":1,"piece":1,"kind":"T","next":["I","O"],"rotation":1,"column":4,"row":2,
//            "cleared":0,"garbage":null,"board":[[row 1],...,[row 20]]}
//   end     {"game":1,"end":"topout","pieces":90,"clears":[5,1,0,0]}
//   results the end line with "seed", "speed", "garbage", "lookahead" and "weights" added
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "field/edit_map.h"
#include "field/playfield.h"
#include "flow/continuation.h"
#include "flow/game.h"
#include "flow/game_result.h"

namespace zorvel {

// Every line fits; the longest, a piece line of two-digit cell codes, is under 1,000 bytes.
inline constexpr std::size_t kRecordLineCapacity = 4096;
using RecordLineBuffer = char[kRecordLineCapacity];

// Game g's seed (g from 1): the run's seed mixed with g. A start line states the run's seed.
std::uint64_t GameSeed(std::uint64_t runSeed, std::int32_t game);

// A run's seed as the command lines take it: plain decimal, 0 to 18446744073709551615; nothing for
// anything else ("-1", "0x10", "+5", empty, too large).
std::optional<std::uint64_t> ParseRunSeed(std::string_view text);

// What a front end says when ParseRunSeed refuses `text` given to `option`.
std::string BadSeedMessage(std::string_view option, std::string_view text);

// What produced a trace: the program and the run's settings. Games 1..Games of the run, of which
// this trace holds shard ShardIndex of ShardCount (games ShardIndex, ShardIndex + ShardCount, ...).
struct RunRecord {
  char Program[48];  // "zorvel-sim 1.0.0"
  std::uint64_t Seed;
  std::int32_t Games;
  std::int32_t MaxPieces;
  std::int32_t ShardIndex;
  std::int32_t ShardCount;
  std::int32_t LookAhead;
  std::int32_t Garbage;
  char Weights[17];  // digest of the AI's weights in play, 16 hex digits
};

// A game's first line: the run's seed and the settings and starting layout the game starts with.
struct StartRecord {
  std::int32_t Game;
  std::uint64_t Seed;  // the run's: the game plays from GameSeed(Seed, Game)
  std::int32_t Speed;  // the fall interval in frames
  std::int32_t Garbage;
  std::int32_t LookAhead;
  char Weights[17];  // digest of the AI's weights in play, as in the run line; "" where the line names none
  EditMap Map;       // rows 1..15 of the starting layout
  // A game that plays on from piece FromPiece of game FromGame starts from From instead of the
  // layout and its seed; FromGame 0 for a game that starts afresh.
  std::int32_t FromGame = 0;
  std::int32_t FromPiece = 0;
  ContinuedPosition From{};
};

// The pieces a game's start counts already: its first piece line is this one's next.
std::int32_t PiecesAtStart(const StartRecord& start);

// The garbage interval or look-ahead changed; in force from piece `Piece`'s lock delay on (it
// counts for that piece's garbage test).
struct ChangeRecord {
  std::int32_t Game;
  std::int32_t Piece;
  std::int32_t Garbage;
  std::int32_t LookAhead;
};

// One placed piece.
struct PieceRecord {
  std::int32_t Game;
  std::int32_t Piece;  // PieceCount after the spawn
  std::int32_t Kind;
  std::int32_t Next[2];  // queue slot 1 and the kind after it, at decision time
  std::int32_t Rotation;
  std::int32_t Column;      // reference column: the piece's cells lie in columns 1..10
  std::int32_t Row;         // resting reference row
  std::int32_t Cleared;     // rows this piece removed
  std::int32_t GarbageGap;  // gap column of a garbage row raised after it; 0 for none
  Playfield Board;          // rows 1..20 after the clear phase and any garbage row
};

// The pieces a finished game placed: a top-out counts the spawn that found no room, and a game left
// from the window may have counted the piece in play (`pieceLines` tells which).
std::int32_t PlacedPieces(const GameResult& result, std::int32_t pieceLines);

// Lines with "\n", formatted into `buffer`; each returns the length.
std::size_t FormatRunLine(const RunRecord& run, RecordLineBuffer& buffer);
std::size_t FormatStartLine(const StartRecord& start, RecordLineBuffer& buffer);
std::size_t FormatChangeLine(const ChangeRecord& change, RecordLineBuffer& buffer);
std::size_t FormatPieceLine(const PieceRecord& piece, RecordLineBuffer& buffer);
std::size_t FormatEndLine(const GameResult& result, RecordLineBuffer& buffer);
// The results file's line: the end line with the run's seed, the settings in force and, unless
// empty, the digest of the AI's weights in play, as the start line names them.
std::size_t FormatResultLine(const GameResult& result, std::uint64_t runSeed, const ValuesInForce& settings,
                             const char* weights, RecordLineBuffer& buffer);

enum class RecordLineKind : std::int32_t { Run, Start, Change, Piece, End, Other };

// One parsed line; only the member of its kind is filled. A results line reads as an end line.
struct RecordLine {
  RecordLineKind Kind;
  std::int32_t Game;  // 0 for a run line and for a line that names no game
  RunRecord Run;
  StartRecord Start;
  ChangeRecord Change;
  PieceRecord Piece;
  GameResult End;
};

// Parses one line (without its newline). A JSON object of no kind known here is Other. False with
// `error` (what is wrong, without the file and line) when the text is no JSON object or a line of
// a known kind has a value out of its range: the settings' ranges of flow/settings.h, rotations
// 1..4, reference columns where the piece's cells lie in columns 1..10, rows, cell codes 0..16.
bool ParseRecordLine(std::string_view text, RecordLine& line, std::string& error);

}  // namespace zorvel
