#include "app/replay.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ai/placement_search.h"
#include "field/movement.h"
#include "field/piece_queue.h"
#include "field/random.h"
#include "field/row_clearing.h"
#include "files/safe_file.h"
#include "flow/play_step.h"
#include "flow/settings.h"

namespace zorvel {
namespace {

using Json = nlohmann::json;

// A record of a thousand games of a thousand pieces is about 650 MB.
inline constexpr std::size_t kMaxRecordBytes = std::size_t{1} << 30;

// A line that does not say what a record line says.
struct BadLine {
  std::string Message;
};

std::int32_t IntField(const Json& line, const char* key, std::int64_t low, std::int64_t high) {
  const auto it = line.find(key);
  if (it == line.end() || !it->is_number_integer())
    throw BadLine{std::string("no whole number \"") + key + "\""};
  const std::int64_t value = it->get<std::int64_t>();
  if (value < low || value > high) {
    throw BadLine{"\"" + std::string(key) + "\" is " + std::to_string(value) + ", not " +
                  std::to_string(low) + " to " + std::to_string(high)};
  }
  return static_cast<std::int32_t>(value);
}

std::int32_t KindOf(const Json& value, const char* key) {
  const std::int32_t kind = value.is_string() && value.get<std::string>().size() == 1
                                ? PieceKindFromLetter(value.get<std::string>()[0])
                                : 0;
  if (kind == 0) throw BadLine{std::string("\"") + key + "\" is not a piece letter"};
  return kind;
}

// `rows` arrays of ten cell codes, the first the bottom row.
template <class Cells>
void ReadRows(const Json& line, const char* key, std::int32_t rows, Cells& cells) {
  const auto it = line.find(key);
  if (it == line.end() || !it->is_array() || it->size() != static_cast<std::size_t>(rows)) {
    throw BadLine{"\"" + std::string(key) + "\" is not " + std::to_string(rows) + " rows"};
  }
  for (std::int32_t r = 1; r <= rows; ++r) {
    const Json& row = (*it)[static_cast<std::size_t>(r - 1)];
    if (!row.is_array() || row.size() != kColumns)
      throw BadLine{"\"" + std::string(key) + "\" has a row not of ten"};
    for (std::int32_t c = 1; c <= kColumns; ++c) {
      const Json& cell = row[static_cast<std::size_t>(c - 1)];
      if (!cell.is_number_integer() || cell.get<std::int64_t>() < 0 || cell.get<std::int64_t>() > 16) {
        throw BadLine{"\"" + std::string(key) + "\" has a cell that is no cell code"};
      }
      cells[c][r] = cell.get<std::int32_t>();
    }
  }
}

PieceRecord ReadPiece(const Json& line, std::int32_t game) {
  PieceRecord piece{};
  piece.Game = game;
  piece.Piece = IntField(line, "piece", 1, INT32_MAX);
  piece.Kind = KindOf(line.value("kind", Json()), "kind");
  const Json next = line.value("next", Json());
  if (!next.is_array() || next.size() != 2) throw BadLine{"\"next\" is not two pieces"};
  piece.Next[0] = KindOf(next[0], "next");
  piece.Next[1] = KindOf(next[1], "next");
  piece.Rotation = IntField(line, "rotation", 1, 4);
  piece.Column = IntField(line, "column", -2, kColumns);
  piece.Row = IntField(line, "row", 1, kGridRows);
  piece.Cleared = IntField(line, "cleared", 0, 4);
  const Json gap = line.value("garbage", Json());
  if (gap.is_null()) {
    piece.GarbageGap = 0;
  } else {
    piece.GarbageGap = IntField(line, "garbage", 1, kColumns);
  }
  ReadRows(line, "board", kRows, piece.Board.Cells);
  return piece;
}

void ReadStart(const Json& line, RecordedGame& recorded) {
  const auto seed = line.find("seed");
  if (!seed->is_number_unsigned() && !(seed->is_number_integer() && seed->get<std::int64_t>() >= 0)) {
    throw BadLine{"\"seed\" is not a whole number of 0 or more"};
  }
  recorded.Seed = seed->get<std::uint64_t>();
  recorded.Garbage = IntField(line, "garbage", 5, kGarbageOff);
  recorded.LookAhead = IntField(line, "lookahead", 1, 2);
  recorded.Map = EditMap{};
  ReadRows(line, "map", kEditMapRows, recorded.Map.Cells);
  recorded.HasStart = true;
}

GameEnd EndOf(const Json& line) {
  const Json end = line.value("end", Json());
  for (GameEnd e : {GameEnd::TopOut, GameEnd::MaxPieces, GameEnd::Stopped}) {
    if (end.is_string() && end.get<std::string>() == GameEndName(e)) return e;
  }
  throw BadLine{"\"end\" is not an ending of a game"};
}

// The whole file, read at start-up; only a regular file is read.
bool ReadRecordFile(const std::string& path, std::string& content, FileId& id, std::string& error) {
  const int fd = OpenInputFile(path, &id, error);
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || static_cast<std::uint64_t>(info.st_size) > kMaxRecordBytes) {
    ::close(fd);
    error = "cannot read " + path + ": larger than " + std::to_string(kMaxRecordBytes >> 20) + " MiB";
    return false;
  }
  content.resize(static_cast<std::size_t>(info.st_size));
  std::size_t got = 0;
  while (got < content.size()) {
    const ssize_t n = ::read(fd, content.data() + got, content.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  const int readError = got < content.size() ? errno : 0;
  ::close(fd);
  if (got < content.size()) {
    error = "cannot read " + path + ": " + (readError != 0 ? std::strerror(readError) : "it got shorter");
    return false;
  }
  return true;
}

void Disagree(ReplayRun& run, std::int32_t piece, const char* format, ...) {
  char what[200];
  va_list args;
  va_start(args, format);
  std::vsnprintf(what, sizeof what, format, args);
  va_end(args);
  run.Disagrees = true;
  std::snprintf(run.Message, sizeof run.Message, "Game %d, piece %d: %s", run.Recorded->Game, piece, what);
}

// PlayStep takes a plain function for the placement; the replay it reads is set just before each
// call, on the one thread that runs the game.
ReplayRun* replayTarget = nullptr;

void PlaceRecordedPiece(Game& game) {
  ReplayRun& run = *replayTarget;
  const RecordedGame& recorded = *run.Recorded;
  const std::int32_t n = game.PieceCount;
  // Whatever stops the replay leaves the piece where it spawned, unwritten.
  game.PieceLanded = 1;
  if (run.Finished || run.Disagrees) return;
  if (n > static_cast<std::int32_t>(recorded.Pieces.size())) {
    if (recorded.HasEnd && recorded.End == GameEnd::TopOut) {
      Disagree(run, n, "the record ends in a top-out, but this piece found room");
    } else {
      run.Finished = true;
    }
    return;
  }
  const PieceRecord& want = recorded.Pieces[static_cast<std::size_t>(n - 1)];
  const std::int32_t kind = game.Piece.Kind;
  if (kind != want.Kind) {
    Disagree(run, n, "the game's piece is %c, the record's %c", PieceLetter(kind), PieceLetter(want.Kind));
    return;
  }
  const std::int32_t next[2] = {game.Queue.Slots[1], KindAfterNext(game.Queue)};
  if (next[0] != want.Next[0] || next[1] != want.Next[1]) {
    Disagree(run, n, "the next pieces are %c %c, the record's %c %c", PieceLetter(next[0]),
             PieceLetter(next[1]), PieceLetter(want.Next[0]), PieceLetter(want.Next[1]));
    return;
  }
  while (run.NextChange < static_cast<std::int32_t>(recorded.Changes.size()) &&
         recorded.Changes[static_cast<std::size_t>(run.NextChange)].Piece <= n) {
    const RecordedChange& change = recorded.Changes[static_cast<std::size_t>(run.NextChange++)];
    game.InForce.GarbageInterval = change.Garbage;
    game.InForce.LookAhead = change.LookAhead;
  }
  const std::int32_t startRow = StartRow(kind, want.Rotation);
  if (PieceCollides(game.Field, game.Piece, want.Column, startRow, want.Rotation)) {
    Disagree(run, n, "rotation %d at column %d does not fit where it starts", want.Rotation, want.Column);
    return;
  }
  game.Piece.Rotation = want.Rotation;
  game.Piece.Column = want.Column;
  game.Piece.Row = startRow;
  game.PieceLanded = 0;
  DropPiece(game.Field, game.Piece, game.PieceShown, game.PieceLanded);
  if (game.Piece.Row != want.Row)
    Disagree(run, n, "it rests on row %d, the record says %d", game.Piece.Row, want.Row);
}

// The finished piece against its line: rows cleared, garbage gap, board.
void CheckFinishedPiece(ReplayRun& run, const Game& game) {
  const std::int32_t n = game.PieceCount;
  const PieceRecord& want = run.Recorded->Pieces[static_cast<std::size_t>(n - 1)];
  PieceRecord got;
  CapturePieceRecord(game, run.Recorded->Game, MarkedRowCount(game.Marks), got);
  if (got.Cleared != want.Cleared) {
    Disagree(run, n, "it clears %d rows, the record says %d", got.Cleared, want.Cleared);
    return;
  }
  if (got.GarbageGap != want.GarbageGap) {
    Disagree(run, n, "the garbage gap is %d, the record says %d (0: no garbage row)", got.GarbageGap,
             want.GarbageGap);
    return;
  }
  for (std::int32_t r = 1; r <= kRows; ++r) {
    for (std::int32_t c = 1; c <= kColumns; ++c) {
      if (got.Board.Cells[c][r] != want.Board.Cells[c][r]) {
        Disagree(run, n, "the board differs at column %d, row %d: %d, the record says %d", c, r,
                 got.Board.Cells[c][r], want.Board.Cells[c][r]);
        return;
      }
    }
  }
  run.Checked = n;
}

}  // namespace

bool ReadRecordedGame(const std::string& path, std::int32_t game, std::uint64_t seedWithoutStart,
                      const EditMap& mapWithoutStart, RecordedGame& recorded, std::string& error) {
  std::string content;
  FileId id;
  if (!ReadRecordFile(path, content, id, error)) return false;
  std::istringstream in(content);
  recorded = RecordedGame{};
  recorded.File = id;
  recorded.Path = path;
  recorded.Seed = seedWithoutStart;
  recorded.Map = mapWithoutStart;
  std::int32_t wanted = game;
  std::int32_t lowest = 0, highest = 0;
  std::string text;
  std::int64_t lineNumber = 0;
  bool anyLine = false;
  try {
    while (std::getline(in, text)) {
      ++lineNumber;
      if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
      const Json line = Json::parse(text, nullptr, false);
      if (line.is_discarded() || !line.is_object() || !line.contains("game")) {
        if (!anyLine) throw BadLine{"not a game record"};
        throw BadLine{"not a line of a game record"};
      }
      anyLine = true;
      const std::int32_t number = IntField(line, "game", 1, INT32_MAX);
      lowest = lowest == 0 ? number : std::min(lowest, number);
      highest = std::max(highest, number);
      if (wanted == 0) wanted = number;
      if (number != wanted) continue;
      recorded.Game = number;
      if (line.contains("piece")) {
        PieceRecord piece = ReadPiece(line, number);
        if (piece.Piece != static_cast<std::int32_t>(recorded.Pieces.size()) + 1) {
          throw BadLine{"piece " + std::to_string(piece.Piece) + " where piece " +
                        std::to_string(recorded.Pieces.size() + 1) + " was due"};
        }
        recorded.Pieces.push_back(piece);
      } else if (line.contains("change")) {
        recorded.Changes.push_back(RecordedChange{IntField(line, "change", 1, INT32_MAX),
                                                  IntField(line, "garbage", 5, kGarbageOff),
                                                  IntField(line, "lookahead", 1, 2)});
      } else if (line.contains("end")) {
        recorded.End = EndOf(line);
        recorded.HasEnd = true;
      } else if (line.contains("seed")) {
        ReadStart(line, recorded);
      }
    }
  } catch (const BadLine& bad) {
    error = path + ":" + std::to_string(lineNumber) + ": " + bad.Message;
    return false;
  } catch (const Json::exception& e) {
    error = path + ":" + std::to_string(lineNumber) + ": " + e.what();
    return false;
  }
  if (!anyLine) {
    error = path + ": not a game record (no lines)";
    return false;
  }
  if (recorded.Game == 0) {
    error = path + ": no game " + std::to_string(wanted) + " (it holds games " + std::to_string(lowest) +
            " to " + std::to_string(highest) + ")";
    return false;
  }
  if (!recorded.HasStart) {
    // The simulator states no settings: its first garbage row tells the interval.
    for (const PieceRecord& piece : recorded.Pieces) {
      if (piece.GarbageGap != 0) {
        recorded.Garbage = piece.Piece;
        break;
      }
    }
  }
  return true;
}

void StartReplay(ReplayRun& run, const RecordedGame& recorded, Game& game, std::int32_t fallInterval) {
  run = ReplayRun{};
  run.Recorded = &recorded;
  game.InForce.FallInterval = fallInterval;
  game.InForce.GarbageInterval = recorded.Garbage;
  game.InForce.LookAhead = recorded.LookAhead;
  CopyEditMapToPlayfield(game, recorded.Map);
  game.Random = SeededRandom(GameSeed(recorded.Seed, recorded.Game));
}

void ReplayPlayStep(ReplayRun& run, Game& game, AppState& appState, GameSettings& settings,
                    PanelRequests& requests) {
  // The record decides the garbage interval and look-ahead; only the pace is the panel's.
  requests.GarbageRequest = 0;
  requests.LookAheadRequest = 0;
  // A replay that stops at a spawn (the record has ended, or the piece is not the record's) leaves
  // the game as the frame found it rather than lock a piece that was never placed.
  const Game before = game;
  replayTarget = &run;
  if (PlayStep(game, settings, requests, PlaceRecordedPiece) == PlayOutcome::GameOverFinished) {
    appState = AppState::Reset;
  }
  replayTarget = nullptr;
  if (run.Finished || run.Disagrees) {
    game = before;
    return;
  }
  if (game.Phase == PlayPhase::GameOver &&
      game.PieceCount <= static_cast<std::int32_t>(run.Recorded->Pieces.size())) {
    Disagree(run, game.PieceCount, "the piece finds no room where it starts, the record goes on");
    return;
  }
  if (game.Phase == PlayPhase::Spawn && game.PieceCount > run.Checked) CheckFinishedPiece(run, game);
}

}  // namespace zorvel
